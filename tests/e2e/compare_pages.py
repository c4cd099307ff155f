#!/usr/bin/env python3
"""Compares the pictures of the pages that two end-to-end runs (demo_run.py) saved: both builds
draw with the same font and picture files, so a page must come out the same pixel for pixel.

    compare_pages.py NATIVE_DIR WINDOWS_DIR [--diffs DIR]

Prints the number of differing pixels of every page both runs saved; for a page that differs,
a picture with the differing pixels marked in red goes to DIR (default WINDOWS_DIR/../e2e-diff).
Pictures of programs other than the setup program (the welcome message) are not compared, and
areas drawn with a system font are counted apart: Wine draws its glyphs with GDI, the native
build with FreeType.
Exit 0 when every page is the same, 1 when one differs, 77 when a run saved no pages.
"""

import argparse
import glob
import os
import subprocess
import sys

# Drawn by Wine's own message box in both runs, not by the setup program.
NOT_OURS = {"welcome-message.png", "failure.png"}
# Areas (x, y, width, height) of a page drawn with a font made from a system font description:
# the directory page's path line and folder browser (page at 250, 97: from y S - 1 to the page's
# bottom). They also show the drives' free space, which differs between the runs.
DIRECTORY_AREA = [(250, 97 + 15, 292, 160 - 15)]
SYSTEM_FONT_AREAS = {name: DIRECTORY_AREA for name in ("p03-directory.png", "p03-directory-again.png",
                                                       "k03-directory.png", "k03-directory-picked.png")}
# The stop question is asked while the copy runs: below it, its bars show how far each run had got.
SYSTEM_FONT_AREAS["p09-stop-question.png"] = [(250, 97 + 85, 292, 160 - 85)]


def pixels(path):
    """Width, height and RGB bytes of a picture."""
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = out.split(maxsplit=4)
    return int(fields[1]), int(fields[2]), fields[4]


def differing(a, b, width, areas):
    """Differing pixels outside the areas and inside them."""
    outside = inside = 0
    for i in range(0, len(a), 3):
        if a[i:i + 3] != b[i:i + 3]:
            x, y = (i // 3) % width, (i // 3) // width
            if any(ax <= x < ax + aw and ay <= y < ay + ah for ax, ay, aw, ah in areas):
                inside += 1
            else:
                outside += 1
    return outside, inside


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("native")
    parser.add_argument("windows")
    parser.add_argument("--diffs")
    args = parser.parse_args()
    diffs = args.diffs or os.path.join(os.path.dirname(os.path.abspath(args.windows)), "e2e-diff")

    names = {os.path.basename(p) for p in glob.glob(os.path.join(args.native, "*.png"))} - NOT_OURS
    other = {os.path.basename(p) for p in glob.glob(os.path.join(args.windows, "*.png"))} - NOT_OURS
    if not names or not other:
        print(f"compare-pages: no pages saved in {args.native if not names else args.windows}")
        return 77
    os.makedirs(diffs, exist_ok=True)
    for old in glob.glob(os.path.join(diffs, "*.png")):
        os.remove(old)

    status = system_font = 0
    for name in sorted(names | other):
        if name not in names or name not in other:
            print(f"  {name}: only in {'the native' if name in names else 'the Windows'} run")
            continue
        native, windows = os.path.join(args.native, name), os.path.join(args.windows, name)
        (w1, h1, a), (w2, h2, b) = pixels(native), pixels(windows)
        if (w1, h1) != (w2, h2):
            print(f"  {name}: {w1} x {h1} natively, {w2} x {h2} under Wine")
            status = 1
            continue
        count, apart = differing(a, b, w1, SYSTEM_FONT_AREAS.get(name, []))
        note = f" ({apart} in text of a system font)" if apart else ""
        print(f"  {name}: {count} differing pixels{note}" if count else f"  {name}: the same{note}")
        system_font += apart
        if count or apart:
            status = 1 if count else status
            subprocess.run(["compare", "-highlight-color", "red", native, windows, os.path.join(diffs, name)],
                           capture_output=True)
    if status:
        print(f"compare-pages: the builds draw pages differently; marked pictures in {diffs}")
    else:
        print("compare-pages: every page both runs saved is the same on both builds" +
              (" but for text of a system font" if system_font else ""))
    return status


if __name__ == "__main__":
    sys.exit(main())
