#!/usr/bin/env python3
"""Builds the demo distribution with scripts/make-demo.sh and checks that it is complete and
consistent, as the setup program will read it:

- the text files load without a problem for every language, and each language other than
  English translates every text the program shows;
- every character a language shows has a glyph in the font it is drawn with;
- every file the texts name (pictures, icons, fonts, licenses, extra programs, link icons and
  documents, the main program) is where the program looks for it, and the pictures decode;
- the disk archives are the ones the disk count asks for, verify, hold only their own folder,
  and expand to exactly the files the game's generator writes, with the edge cases it promises.

    demo_distribution_check.py KVTOOL DIST_DIR
"""

import filecmp
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = 65536

# Slots a language shows and so must translate: page and button texts, the link text of the
# network page and the disk prompts (309 + N). The window title (300) is narrow and may stay.
def shown_slots(disks):
    return set(range(1, 200)) | {304} | set(range(310, 310 + disks))

# Slots drawn with the menu font: the step buttons and the headings of item pages.
MENU_FONT_SLOTS = {1, 2, 3, 4, 5, 9, 125}
PICTURE_SLOTS = list(range(200, 215)) + [222]
ICONS = [
    "Icon_combo", "Icon_combo_mo", "Icon_scroll_up", "Icon_scroll_up_mo", "Icon_scroll_dn",
    "Icon_scroll_dn_mo", "Icon_scroll_lf", "Icon_scroll_lf_mo", "Icon_scroll_rg", "Icon_scroll_rg_mo",
    "Icon_slide", "Icon_slide_mo", "Icon_scrollbutton", "Icon_scrollbutton_down", "Icon_scrollbutton_up",
    "Icon_scrollbutton_scroll", "ft_file", "ft_dir", "ft_dir_o",
]
# Files of the medium that the registration copies when their slot is given: (slot, test). The
# program takes 411, 441 and 443 when they are "set" (not empty, not NONE), 417 and 433 when they
# are not empty.
MEDIUM_FILE_SLOTS = [(301, "given"), (411, "given"), (441, "given"), (443, "given"),
                     (417, "not empty"), (433, "not empty")]
# The language dialog's own texts, drawn with tahoma08.fnt before any language is loaded.
DIALOG_TEXTS = ["Select language", "Ok", "Quit", "English mature", "Deutch", "Russian"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def unescape(text):
    """The text of a `kvtool text dump` line."""
    return re.sub(r"\\(u[0-9A-F]{4}|n|t|\\)",
                  lambda m: {"n": "\n", "t": "\t", "\\": "\\"}.get(m.group(1)) or chr(int(m.group(1)[1:], 16)),
                  text)


def dump(kvtool, path, language, base=None):
    args = [kvtool, "text", "dump", path, language] + (["--base", base] if base else [])
    slots = {}
    for line in run(*args).splitlines():
        number, _, text = line.partition("\t")
        slots[int(number)] = unescape(text)
    return slots


def given(text):
    return text != "" and text.upper() != "NONE"


def glyphs(kvtool, font):
    return {int(m) for m in re.findall(r"container type 0x1003 id (\d+)", run(kvtool, "store", "dump", font))}


def missing_glyphs(text, font_glyphs):
    return sorted({c for c in text if c != "\n" and ord(c) not in font_glyphs})


def read_license(path):
    data = open(path, "rb").read()
    if data[:2] == b"\xff\xfe":
        return data[2:].decode("utf-16-le")
    # Without the mark the reader widens the bytes up to the first zero byte.
    return data.split(b"\0")[0].decode("latin-1")


class Archive:
    """The names of an archive, found without regard to case as the program finds them."""

    def __init__(self, kvtool, path):
        self.names = [line.split("\t")[2] for line in run(kvtool, "archive", "list", path).splitlines()]
        self.upper = {n.upper() for n in self.names}

    def has(self, name):
        return name.upper() in self.upper

    def has_folder(self, name):
        prefix = name.upper().rstrip("\\") + "\\"
        return any(n.startswith(prefix) for n in self.upper)


def check_texts(kvtool, setup_dir, setup, disks):
    base = os.path.join(setup_dir, "Data.txt")
    lang_dir = os.path.join(setup_dir, "Languages")
    languages = sorted(f[:-4].upper() for f in os.listdir(lang_dir) if f.lower().endswith(".txt"))
    for required in ("ENG", "GER"):
        if required not in languages:
            fail(f"no language file for {required}")
    text_files = [os.path.join(lang_dir, f"{l}.txt") for l in languages]
    report = subprocess.run([kvtool, "text", "check", "--strict", base] + text_files, capture_output=True, text=True)
    if report.returncode != 0:
        fail("kvtool text check reports problems:\n" + report.stdout + report.stderr)

    english = dump(kvtool, base, "ENG")
    tahoma08 = glyphs(kvtool, os.path.join(setup_dir, "tahoma08.fnt"))
    for text in DIALOG_TEXTS:
        if missing_glyphs(text, tahoma08):
            fail(f"tahoma08.fnt lacks glyphs for the language dialog's '{text}'")

    beyond_latin1 = []
    merged = {}
    for language in languages:
        path = os.path.join(lang_dir, f"{language}.txt")
        own = dump(kvtool, path, language)
        slots = dump(kvtool, path, language, base)
        merged[language] = slots
        if language != "ENG":
            untranslated = sorted(s for s in shown_slots(disks) if s in english and s not in own)
            if untranslated:
                fail(f"{language}.txt leaves slots {untranslated} in English")
        for ext in ("la", "fnt", "mfnt"):
            if not setup.has(f"Languages\\{language}.{ext}"):
                fail(f"Languages\\{language}.{ext} is missing")
        la = os.path.join(lang_dir, f"{language}.la")
        license_text = read_license(la) if os.path.exists(la) else ""
        if len(license_text.strip()) < 200:
            fail(f"{language}.la holds no license text")
        shown = "".join(slots[s] for s in shown_slots(disks) if s in slots) + license_text
        if any(ord(c) > 255 for c in shown):
            beyond_latin1.append(language)
        for font, text in ((f"{language}.fnt", shown),
                           (f"{language}.mfnt", "".join(slots.get(s, "") for s in MENU_FONT_SLOTS))):
            font_path = os.path.join(lang_dir, font)
            if os.path.exists(font_path):
                lacking = missing_glyphs(text, glyphs(kvtool, font_path))
                if lacking:
                    fail(f"{font} has no glyph for {''.join(lacking)!r}")
    if not beyond_latin1:
        fail("no language shows characters beyond Latin-1")
    if len(languages) < 3:
        fail(f"only {len(languages)} languages: {languages}")
    return merged


def check_named_files(kvtool, dist, setup, merged, installed):
    setup_cbf = os.path.join(dist, "setup.cbf")
    for name in ("tahoma08.fnt", "tahoma15.fnt"):
        if not setup.has(name):
            fail(f"{name} is missing")
    pictures = [f"Icons\\{icon}.tga" for icon in ICONS]
    for language, slots in merged.items():
        pictures += [slots.get(s, "") for s in PICTURE_SLOTS]
        for slot, rule in MEDIUM_FILE_SLOTS:
            name = slots.get(slot, "")
            if (given(name) if rule == "given" else name != "") and not setup.has(name):
                fail(f"{language}: slot {slot} names '{name}', which setup.cbf does not hold")
        if given(slots.get(302, "")):
            if not setup.has(slots[302]) or not setup.has_folder(slots.get(303, "")):
                fail(f"{language}: the second extra program (302, 303) is not on the medium")
        if given(slots.get(306, "")) and not os.path.isfile(os.path.join(dist, slots[306])):
            fail(f"{language}: the document of slot 306 '{slots[306]}' is not beside the setup program")
        for slot in (400, 415):
            if slots.get(slot, "").lower() not in installed:
                fail(f"{language}: slot {slot} '{slots.get(slot)}' is not among the game's files")
    for name in sorted(set(pictures)):
        info = subprocess.run([kvtool, "image", "info", f"{setup_cbf}:{name}"], capture_output=True, text=True)
        if info.returncode != 0:
            fail(f"picture '{name}' cannot be read: {info.stderr.strip()}")
    welcome = merged["ENG"].get(301, "")
    if given(welcome):
        data = run(kvtool, "archive", "cat", setup_cbf, welcome, encoding="latin-1")
        pe = data.find("PE\0\0", 0, 512)
        if not data.startswith("MZ") or pe < 0 or data[pe + 4:pe + 6] != "\x64\x86":
            fail(f"{welcome} is not a 64-bit Windows program")


def check_tree(directory, disks):
    """The promises of the generator: the cases the copy must get right are all in the tree."""
    sizes, names, depth, total = [], [], 0, 0
    for top, _, files in os.walk(directory):
        for f in files:
            rel = os.path.relpath(os.path.join(top, f), directory)
            size = os.path.getsize(os.path.join(top, f))
            sizes.append(size)
            names.append(rel)
            depth = max(depth, rel.count(os.sep))
            total += size
    expect = [
        (0 in sizes, "an empty file"),
        (BLOCK in sizes and BLOCK + 1 in sizes, "files of 65,536 and 65,537 bytes"),
        (depth >= 6, "folders nested six deep"),
        (any(n.split(os.sep, 1)[1] == n.split(os.sep, 1)[1].upper() for n in names), "upper-case names"),
        (200 <= len(names) <= 1000, f"a few hundred files (has {len(names)})"),
        (80e6 <= total <= 120e6, f"about 100 MB (has {total})"),
        (sorted(os.listdir(directory)) == [f"disk{n:02d}" for n in range(1, disks + 1)], "one folder per disk"),
    ]
    for ok, what in expect:
        if not ok:
            fail(f"the game's tree lacks {what}")
    return {n.split(os.sep, 1)[1].replace(os.sep, "\\").lower() for n in names}


def same_trees(a, b):
    """Differences between two folders, as paths."""
    cmp = filecmp.dircmp(a, b)
    out = [os.path.join(a, n) for n in cmp.left_only] + [os.path.join(b, n) for n in cmp.right_only]
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    out += [os.path.join(a, n) for n in mismatch + errors]
    for d in cmp.common_dirs:
        out += same_trees(os.path.join(a, d), os.path.join(b, d))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: demo_distribution_check.py KVTOOL DIST_DIR")
    kvtool, dist = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env = dict(os.environ, KVTOOL=kvtool)
    build = subprocess.run([os.path.join(ROOT, "scripts", "make-demo.sh"), dist], env=env)
    if build.returncode != 0:
        sys.exit("FAIL: make-demo.sh failed")

    with tempfile.TemporaryDirectory(prefix="kv-demo-check-") as tmp:
        archives = sorted(f for f in os.listdir(dist) if f.lower().endswith(".cbf"))
        for a in archives:
            verify = subprocess.run([kvtool, "archive", "verify", os.path.join(dist, a)], capture_output=True,
                                    text=True)
            if verify.returncode != 0:
                fail(f"{a} does not verify:\n{verify.stdout}{verify.stderr}")
        setup_dir = os.path.join(tmp, "setup")
        run(kvtool, "archive", "extract", os.path.join(dist, "setup.cbf"), setup_dir)
        setup = Archive(kvtool, os.path.join(dist, "setup.cbf"))

        disk_names = [a for a in archives if re.fullmatch(r"disk\d\d\.cbf", a)]
        english = dump(kvtool, os.path.join(setup_dir, "Data.txt"), "ENG")
        disks = int(english.get(309, "1"))
        if disk_names != [f"disk{n:02d}.cbf" for n in range(1, disks + 1)]:
            fail(f"slot 309 asks for {disks} disks; the medium has {disk_names}")

        expanded = os.path.join(tmp, "expanded")
        for d in disk_names:
            folder = d[:-4]
            if not all(n.upper().startswith(folder.upper() + "\\") for n in Archive(kvtool, os.path.join(dist, d)).names):
                fail(f"{d} holds names outside its folder {folder}")
            extract = subprocess.run([kvtool, "archive", "extract", os.path.join(dist, d), expanded],
                                     capture_output=True, text=True)
            if extract.returncode != 0:
                fail(f"{d} does not expand: {extract.stderr.strip()}")
        generated = os.path.join(tmp, "generated")
        run(sys.executable, os.path.join(ROOT, "demo", "game_tree.py"), generated)
        for path in same_trees(generated, expanded):
            fail(f"the disks and the generator differ at {os.path.relpath(path, tmp)}")
        installed = check_tree(generated, disks)

        merged = check_texts(kvtool, setup_dir, setup, disks)
        check_named_files(kvtool, dist, setup, merged, installed)

    if failures:
        print(f"{len(failures)} problem(s) in the demo distribution {dist}")
        return 1
    print(f"the demo distribution {dist} is complete: {len(archives)} archives, {len(merged)} languages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
