#!/usr/bin/env python3
"""kvtool dist preview, checked as a release engineer uses it.

    dist_preview_check.py KVTOOL DEMO_DIR SCRATCH [--pages DIR] [--program-pages DIR]

Builds a distribution of two languages from the demo's (English and Italian, a language the
demo does not have), previews it and checks that there is one picture per page and language,
that the index shows them all and nothing else, that Italian shows its own texts, and that the
English pages are the program's own page pictures (--pages: page_pictures_tests' pictures,
pixel for pixel). With --program-pages it previews the demo itself and compares its English
pages with the pictures an end-to-end run of the program saved (compare_pages.py; exit 77 when
the run saved none).
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_pages  # noqa: E402

ITALIAN = {1: "Gioca", 2: "Installa", 4: "Leggimi", 5: "Esci", 10: "Installa", 11: "Accetto", 13: "Avanti",
           14: "Indietro", 15: "Annulla", 29: "Benvenuto", 39: "Introduzione", 49: "Licenza", 59: "Cartella",
           20: "Benvenuto! Questo programma installa $GAME$ sul tuo computer."}


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"dist-preview: {' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def two_language_distribution(kvtool, demo, work):
    """The demo's setup.cbf with English and Italian only, and the demo's disks beside it."""
    stage, dist = os.path.join(work, "setup"), os.path.join(work, "dist")
    for d in (stage, dist):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(dist)
    run(kvtool, "archive", "extract", os.path.join(demo, "setup.cbf"), stage)
    languages = os.path.join(stage, "Languages")
    for name in os.listdir(languages):
        if not name.upper().startswith("ENG."):
            os.remove(os.path.join(languages, name))
    for ext in ("la", "fnt", "mfnt"):
        shutil.copy(os.path.join(languages, f"ENG.{ext}"), os.path.join(languages, f"ITA.{ext}"))
    with open(os.path.join(languages, "ITA.txt"), "w", encoding="ascii", newline="\r\n") as f:
        f.write("// Italiano: a few texts of its own, the rest from Data.txt.\n#DEFINE GAME Korvanta\n")
        for slot, text in sorted(ITALIAN.items()):
            f.write(f"#{slot}:\n#ITA {text}\n")
    run(kvtool, "archive", "pack", os.path.join(dist, "setup.cbf"), stage)
    for disk in glob.glob(os.path.join(demo, "disk*.cbf")):
        os.symlink(os.path.abspath(disk), os.path.join(dist, os.path.basename(disk)))
    return dist


def pictures(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.png")))


def same_pixels(a, b):
    """The same picture but for the directory page's drives and path, which show the free space of
    the machine's drives at that moment (compare_pages.py counts that area apart)."""
    (w1, h1, pa), (w2, h2, pb) = compare_pages.pixels(a), compare_pages.pixels(b)
    name = os.path.basename(a)
    areas = compare_pages.DIRECTORY_AREA if name.startswith("p03-directory") else []
    return (w1, h1) == (w2, h2) and compare_pages.differing(pa, pb, w1, areas)[0] == 0


def check_two_languages(args):
    dist = two_language_distribution(args.kvtool, args.demo, args.scratch)
    out = os.path.join(args.scratch, "preview")
    shutil.rmtree(out, ignore_errors=True)
    result = run(args.kvtool, "dist", "preview", dist, out)
    print(result.stdout.strip())
    failures = []
    languages = sorted(d for d in os.listdir(out) if os.path.isdir(os.path.join(out, d)))
    if languages != ["ENG", "ITA"]:
        failures.append(f"languages previewed: {languages}, not ENG and ITA")
    names = {lang: pictures(os.path.join(out, lang)) for lang in languages}
    eng = names.get("ENG", [])
    # Every page of both walks, the dialog and the boxes, each once per language.
    for page in ("00", "01", "02", "03", "04", "08", "09", "10", "11", "12", "13", "14", "15", "16", "18"):
        if not any(n.startswith(f"p{page}-") for n in eng):
            failures.append(f"no picture of page {page}")
    for wanted in ("language.png", "p09-copy.png", "p09-disk-prompt.png", "p03-no-room.png", "p09-stop-question.png"):
        if wanted not in eng:
            failures.append(f"no {wanted}")
    if names.get("ITA") != eng:
        failures.append(f"the languages have different pictures: {sorted(set(eng) ^ set(names.get('ITA', [])))}")
    if not all(re.fullmatch(r"(p\d\d-[a-z-]+|language)\.png", n) for n in eng):
        failures.append(f"names outside pNN-<name>.png: {eng}")
    with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
        index = f.read()
    shown = sorted(re.findall(r'<img src="([^"]+)"', index))
    listed = sorted(f"{lang}/{n}" for lang in languages for n in names[lang])
    if shown != listed:
        failures.append(f"the index shows {sorted(set(shown) ^ set(listed))} differently from the pictures")
    if 'title="&quot;Avanti&quot;: 13' not in index and "&quot;Avanti&quot;: 13" not in index:
        failures.append("the index does not give the slot of Italian's Next (13)")
    # Italian shows its own words where it has them, English's pictures elsewhere the same.
    for name, differs in (("p00-start.png", True), ("p02-license.png", True), ("language.png", False)):
        if same_pixels(os.path.join(out, "ENG", name), os.path.join(out, "ITA", name)) == differs:
            failures.append(f"{name}: Italian {'looks like' if differs else 'differs from'} English")
    # The English pages are the program's own composition (the dialog lists other languages).
    if args.pages:
        compared = 0
        for name in eng:
            theirs = os.path.join(args.pages, name)
            if name == "language.png" or not os.path.exists(theirs):
                continue
            compared += 1
            if not same_pixels(os.path.join(out, "ENG", name), theirs):
                failures.append(f"{name} differs from the program's page picture {theirs}")
        if compared < 15:
            failures.append(f"only {compared} pages to compare in {args.pages}")
    for f in failures:
        print("  " + f)
    print("dist-preview: " + ("FAILED" if failures else f"{len(eng)} pictures in each of {languages}, as the program's"))
    return 1 if failures else 0


def check_against_program(args):
    out = os.path.join(args.scratch, "preview-demo")
    shutil.rmtree(out, ignore_errors=True)
    run(args.kvtool, "dist", "preview", args.demo, out)
    # The program's run names the keep page by its ticks (both ticked, as the preview shows it),
    # and asks for disk 2 a third of the way through, where the preview asks for disk 1 at once.
    eng = os.path.join(args.scratch, "preview-compared")
    shutil.rmtree(eng, ignore_errors=True)
    shutil.copytree(os.path.join(out, "ENG"), eng)
    os.rename(os.path.join(eng, "p16-keep.png"), os.path.join(eng, "p16-keep-both.png"))
    os.remove(os.path.join(eng, "p09-disk-prompt.png"))
    sys.argv = ["compare_pages.py", args.program_pages, eng, "--diffs", os.path.join(args.scratch, "preview-diff")]
    return compare_pages.main()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kvtool")
    parser.add_argument("demo")
    parser.add_argument("scratch")
    parser.add_argument("--pages")
    parser.add_argument("--program-pages")
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    return check_against_program(args) if args.program_pages else check_two_languages(args)


if __name__ == "__main__":
    sys.exit(main())
