#!/usr/bin/env python3
"""Writes the files of the demo game, the contents of its three distribution disks.

    game_tree.py OUT_DIR

OUT_DIR receives disk01/, disk02/ and disk03/, each the top-level folder of one disk archive.
The tree is the same on every run and every machine: every byte comes from a seeded generator,
and every file gets the same time stamp, so the packed archives are the same too. About 100 MB
in a few hundred files: texts, structured binaries, incompressible data (music and movies),
empty files, files of exactly one copy block (65,536 bytes) and one byte more, folders nested
six deep and names in upper case. No two files differ only in letter case, across all disks,
because the setup program installs them under lower-case names into one folder.
"""

import math
import os
import random
import shutil
import struct
import sys

SEED = 0x4B56
STAMP = 1126699200  # 2005-09-14 12:00 UTC, the demo's release
BLOCK = 65536

WORDS = (
    "the valley road river caravan trader salt iron silk wool town gate bridge north winter "
    "spring market guild lantern map mountain pass camp fire horse wagon toll coin letter "
    "captain scout storm snow harbour tower well orchard mill and of to in at with for from "
    "by over under across beyond quiet old new long short bright dark cold warm"
).split()


def text(rng, size, line_end="\r\n"):
    """Readable-looking prose, exactly size bytes."""
    parts, length, line = [], 0, 0
    while length < size:
        word = rng.choice(WORDS)
        if line + len(word) > 72:
            word = line_end + word
            line = len(word) - len(line_end)
        elif line:
            word = " " + word
            line += len(word)
        else:
            line = len(word)
        parts.append(word)
        length += len(word)
    return "".join(parts).encode("ascii")[:size]


def noise(rng, size):
    """Incompressible bytes."""
    return rng.randbytes(size)


def records(rng, size):
    """A binary file of 16-byte records, as game data tables are: a running number, fields that
    repeat with small changes in runs of rows, and a random word."""
    head = b"KVDT" + struct.pack("<II", 1, size)
    body = bytearray()
    row = 0
    while len(head) + len(body) < size:
        run = rng.randrange(8, 64)
        block = bytearray(rng.randbytes(16) * run)
        block[0::16] = bytes((row + i) & 0xFF for i in range(run))
        block[1::16] = bytes(((row + i) >> 8) & 0xFF for i in range(run))
        block[2::16] = bytes(run)
        block[3::16] = bytes(run)
        block[14::16] = rng.randbytes(run)
        block[15::16] = rng.randbytes(run)
        body += block
        row += run
    return (head + bytes(body))[:size]


def program(rng, size):
    """Something shaped like a Windows program: the MZ and PE headers, then code-like bytes."""
    head = b"MZ" + bytes(58) + struct.pack("<I", 0x80) + bytes(0x80 - 64) + b"PE\0\0"
    opcodes = [rng.randbytes(rng.randrange(1, 8)) for _ in range(300)]
    body, length = [], len(head)
    while length < size:
        piece = opcodes[min(int(rng.expovariate(0.02)), len(opcodes) - 1)]
        body.append(piece)
        length += len(piece)
    return (head + b"".join(body))[:size]


def sound(rng, size):
    """A RIFF wave file of 16-bit mono samples: a tone with a little hiss in the low byte."""
    count = max(0, (size - 44) // 2)
    period = rng.randrange(20, 400)
    amp = rng.randrange(2000, 12000)
    tone = struct.pack("<%dh" % period, *[int(amp * math.sin(2 * math.pi * i / period)) for i in range(period)])
    data = bytearray((tone * (count // period + 1))[:2 * count])
    data[0::2] = rng.randbytes(count)
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, 22050, 44100, 2, 16) + b"data" + struct.pack("<I", len(data))
    return (head + bytes(data)).ljust(size, b"\0")[:size]


def plan(rng):
    """Every file of the game as (path with forward slashes, content maker, size)."""
    files = []

    def add(path, make, size):
        files.append((path, make, size))

    # Disk 1: the programs, settings, the first maps and the edge cases of the copy.
    d = "disk01/"
    add(d + "Korvanta.exe", program, 3_200_000)
    add(d + "README.TXT", text, 9_000)
    add(d + "Tools/MapEdit.exe", program, 1_100_000)
    add(d + "Tools/MapEdit.txt", text, 4_000)
    add(d + "CFG/Default.cfg", text, 2_500)
    add(d + "CFG/Keys.cfg", text, 1_200)
    add(d + "CFG/User.cfg", text, 0)
    add(d + "Data/Empty.dat", noise, 0)
    add(d + "Data/Block65536.bin", noise, BLOCK)
    add(d + "Data/Block65537.bin", noise, BLOCK + 1)
    add(d + "Data/Block65535.bin", records, BLOCK - 1)
    add(d + "Data/Block131072.bin", noise, 2 * BLOCK)
    for r in range(1, 5):
        region = f"{d}Data/Maps/Region{r:02d}/"
        for m in range(1, 9):
            add(f"{region}Map{m:02d}.map", records, rng.randrange(200_000, 900_000))
            add(f"{region}Map{m:02d}.txt", text, rng.randrange(1_000, 12_000))
        add(region + "NOTES.TXT", text, 0)
    deep = d + "Data/Maps/Region01/Towns/Harbour/Inner/Cellar/"
    for n in range(1, 4):
        add(f"{deep}Room{n}.map", records, rng.randrange(10_000, 60_000))
    for t in range(1, 13):
        add(f"{d}Data/Textures/Ground{t:02d}.tex", noise, rng.randrange(400_000, 900_000))

    # Disk 2: sound. Upper-case folders share the installed folder "data" with disk 1.
    d = "disk02/"
    for t in range(1, 9):
        add(f"{d}Data/Sound/Music/Track{t:02d}.ogg", noise, rng.randrange(2_000_000, 3_000_000))
    for e in range(1, 61):
        add(f"{d}Data/Sound/Effects/fx{e:03d}.wav", sound, rng.randrange(4_000, 90_000))
    for lang in ("EN", "DE", "RU"):
        for s in range(1, 21):
            add(f"{d}DATA/SPEECH/{lang}/LINE{s:03d}.WAV", sound, rng.randrange(20_000, 120_000))
    add(d + "DATA/SPEECH/INDEX.TXT", text, 6_000)
    for r in range(5, 7):
        for m in range(1, 5):
            add(f"{d}Data/Maps/Region{r:02d}/Map{m:02d}.map", records, rng.randrange(300_000, 700_000))

    # Disk 3: movies, dialogue texts, models and documents.
    d = "disk03/"
    add(d + "Movies/Intro.bik", noise, 16_000_000)
    add(d + "Movies/Credits.bik", noise, 7_500_000)
    for c in range(1, 101):
        add(f"{d}Data/Text/Dialogue{c:03d}.txt", text, rng.randrange(5_000, 60_000))
    for m in range(1, 41):
        add(f"{d}Data/Models/Model{m:02d}.mdl", records, rng.randrange(50_000, 350_000))
    add(d + "Docs/Manual.html", text, 40_000)
    add(d + "Docs/History.txt", text, 15_000)
    add(d + "Docs/Empty.txt", text, 0)
    return files


def check(files):
    installed = {}
    for path, _, _ in files:
        key = path.split("/", 1)[1].lower()
        if key in installed:
            sys.exit(f"game_tree: {path} and {installed[key]} install to the same file")
        installed[key] = path


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: game_tree.py OUT_DIR")
    out = sys.argv[1]
    rng = random.Random(SEED)
    files = plan(rng)
    check(files)
    if os.path.exists(out):
        shutil.rmtree(out)
    total = 0
    for path, make, size in files:
        # Each file has a generator of its own, so a change to one file leaves the others as they are.
        data = make(random.Random(f"{SEED}:{path}"), size)
        assert len(data) == size, path
        full = os.path.join(out, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        os.utime(full, (STAMP, STAMP))
        total += size
    print(f"game_tree: {len(files)} files, {total} bytes in {out}")


if __name__ == "__main__":
    main()
