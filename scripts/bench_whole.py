"""Whole-process comparisons of the release build against the standard tools, in one run:
unattended installs (/VERYSILENT) of generated game trees against `tar --zstd -xf` and `cp -r` of
the same trees, `kvtool archive pack` against `tar -I 'zstd -TN' -cf`, the system calls an
install makes per file (strace -c), and the peak memory of a large install. Runs are interleaved
(one of each per round) so that the load of a shared machine falls on all alike; each line gives
the median and the range of the rounds and the ratio of the medians.

Usage: scripts/bench-whole.sh [--rounds N] [--only NAME,...]  (scripts/bench-whole.sh builds first)
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("KV_BUILD", os.path.join(ROOT, "build"))
SETUP = os.path.join(BUILD, "bench", "app", "setup")
KVTOOL = os.path.join(BUILD, "bench", "tools", "kvtool")
DEMO_SETUP = os.path.join(BUILD, "demo", "setup.cbf")  # the demo's setup data, as dist build made it


def log(text):
    print(text, flush=True)


# ---- the trees ----

def small_files(root, count, size, folders=100):
    """`count` files of `size` bytes of text-like data in `folders` folders."""
    rng = random.Random(count)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(500)]
    for i in range(count):
        folder = os.path.join(root, "Data", f"Area{i % folders:03d}")
        os.makedirs(folder, exist_ok=True)
        text = bytearray()
        while len(text) < size:
            text += rng.choice(words) + b" "
        with open(os.path.join(folder, f"file{i:05d}.dat"), "wb") as f:
            f.write(text[:size])


def game_tree(root, megabytes):
    """A game-like tree: mostly compressible tables and texts, some incompressible media."""
    rng = random.Random(megabytes)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(2000)]
    total, n = megabytes << 20, 0
    while total > 0:
        kind = rng.randrange(100)
        size = min(total, 1024 + rng.randrange(32768) if kind < 75 else
                   32768 + rng.randrange(229376) if kind < 98 else 262144 + rng.randrange(3932160))
        folder = os.path.join(root, "Data", f"Area{n % 8}", f"Zone{n // 8 % 8}")
        os.makedirs(folder, exist_ok=True)
        if n % 5 == 4:
            data = rng.randbytes(size)
        else:
            data = bytearray()
            while len(data) < size:
                data += b" ".join(rng.choices(words, k=64)) + b"\r\n"
            data = bytes(data[:size])
        with open(os.path.join(folder, f"file{n}.dat"), "wb") as f:
            f.write(data)
        total -= size
        n += 1


class Distribution:
    """A distribution of one disk made from `tree`: setup.cbf of the demo with one disk, disk01.cbf,
    the program beside them; and the same tree as a zstd tar."""

    def __init__(self, work, name, make_tree):
        self.dir = os.path.join(work, name)
        self.tree = os.path.join(self.dir, "tree")
        self.dist = os.path.join(self.dir, "dist")
        self.tar = os.path.join(self.dir, "tree.tar.zst")
        if os.path.exists(os.path.join(self.dir, "ready")):
            shutil.copy2(SETUP, os.path.join(self.dist, "setup"))  # the program as built now
            return
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.tree, "disk01"))
        make_tree(os.path.join(self.tree, "disk01"))
        os.makedirs(self.dist)
        stage = os.path.join(self.dir, "setup")
        run([KVTOOL, "archive", "extract", DEMO_SETUP, stage])
        data = os.path.join(stage, "Data.txt")
        with open(data, "rb") as f:
            text = f.read()
        text = re.sub(rb"#308:\r?\n#ENG [0-9]+", b"#308:\n#ENG 1", text)
        text = re.sub(rb"#309:\r?\n#ENG [0-9]+", b"#309:\n#ENG 1", text)
        with open(data, "wb") as f:
            f.write(text)
        run([KVTOOL, "archive", "pack", os.path.join(self.dist, "setup.cbf"), stage, "--force"])
        run([KVTOOL, "archive", "pack", os.path.join(self.dist, "disk01.cbf"), self.tree, "-j", "8", "--force"])
        shutil.copy2(SETUP, os.path.join(self.dist, "setup"))
        run(["tar", "--zstd", "-cf", self.tar, "-C", os.path.join(self.tree, "disk01"), "."])
        open(os.path.join(self.dir, "ready"), "w").close()

    def files(self):
        return sum(len(f) for _, _, f in os.walk(self.tree))


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)


# ---- the measured commands ----

class Install:
    """setup /VERYSILENT into C:\\Game on a machine folder of its own, removed after each run."""

    def __init__(self, dist, work, prefix=()):
        self.dist, self.prefix = dist, list(prefix)
        self.machine = os.path.join(work, "machine")
        self.target = os.path.join(self.machine, "drive_c", "Game")

    def command(self):
        return self.prefix + [os.path.join(self.dist.dist, "setup"), "/VERYSILENT", "/DIR=C:\\Game", "/LANG=ENG",
                              "/NOEXTRAS"]

    def __call__(self):
        shutil.rmtree(self.machine, ignore_errors=True)
        os.makedirs(self.machine)
        env = dict(os.environ, KV_MACHINE=self.machine)
        env.pop("DISPLAY", None)
        started = time.perf_counter()
        subprocess.run(self.command(), cwd=self.dist.dist, env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - started


def timed(command, before=None):
    def go():
        if before:
            before()
        started = time.perf_counter()
        run(command)
        return time.perf_counter() - started
    return go


def fresh_folder(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return make


def compare(title, measures, rounds, anchors):
    """Runs the measures interleaved and prints each one's median, range, and ratios to anchors."""
    times = {name: [] for name in measures}
    for _ in range(rounds):
        for name, measure in measures.items():
            times[name].append(measure())
    load = os.getloadavg()[0]
    log(f"== {title} ({rounds} rounds, load {load:.1f})")
    medians = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        ratios = "".join(f"  {medians[name] / medians[a]:.2f}x {a}" for a in anchors if a != name)
        log(f"  {name:28s} median {1000 * medians[name]:9.1f} ms  range {1000 * min(t):8.1f}..{1000 * max(t):8.1f}"
            + ratios)
    return medians


def syscalls_of(command, env, cwd):
    """The system calls of a whole run and its threads, by name (strace -f -c)."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        subprocess.run(["strace", "-f", "-c", "-o", out.name] + command, cwd=cwd, env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = {}
        for line in out.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
        return counts


def per_file_syscalls(big, small, work):
    """System calls per installed file: the difference between a large and a one-file install,
    over the difference of their file counts, so that the fixed costs of a run drop out."""
    def count(dist):
        install = Install(dist, work)
        shutil.rmtree(install.machine, ignore_errors=True)
        os.makedirs(install.machine)
        env = dict(os.environ, KV_MACHINE=install.machine)
        env.pop("DISPLAY", None)
        return syscalls_of(install.command(), env, dist.dist)
    many, one = count(big), count(small)
    files = big.files() - small.files()
    per = {name: (many.get(name, 0) - one.get(name, 0)) / files for name in many}
    total = sum(per.values())
    log(f"== system calls per installed file ({files} files): {total:.1f}")
    log("  " + ", ".join(f"{name} {n:.2f}" for name, n in sorted(per.items(), key=lambda x: -x[1]) if n >= 0.05))
    log(f"  the one-file install makes {sum(one.values())} in all")
    return total


def peak_memory(dist, work):
    """The largest resident size of an install (GNU time's maximum RSS), in MB."""
    install = Install(dist, work, ["/usr/bin/time", "-f", "%M"])
    shutil.rmtree(install.machine, ignore_errors=True)
    os.makedirs(install.machine)
    env = dict(os.environ, KV_MACHINE=install.machine)
    env.pop("DISPLAY", None)
    done = subprocess.run(install.command(), cwd=dist.dist, env=env, check=True, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    kb = int(done.stderr.strip().splitlines()[-1])
    log(f"== peak memory of an install of {dist.files()} files: {kb / 1024:.1f} MB")
    return kb / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="small,one,syscalls,large,pack,memory")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "kv-bench-whole"))
    args = parser.parse_args()
    only = set(args.only.split(","))
    os.makedirs(args.work, exist_ok=True)
    scratch = os.path.join(args.work, "scratch")
    log(f"bench-whole: {os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}")

    small = Distribution(args.work, "small-10000", lambda root: small_files(root, 10000, 1024))
    one = Distribution(args.work, "one-file", lambda root: small_files(root, 1, 1024))
    untar = os.path.join(scratch, "untar")
    if "small" in only:
        compare("10,000 files of 1 KB", {
            "setup /VERYSILENT": Install(small, scratch),
            "tar --zstd -xf": timed(["tar", "--zstd", "-xf", small.tar, "-C", untar], fresh_folder(untar)),
        }, args.rounds, ["tar --zstd -xf"])
    if "one" in only:
        compare("one file of 1 KB", {
            "setup /VERYSILENT": Install(one, scratch),
            "tar --zstd -xf": timed(["tar", "--zstd", "-xf", one.tar, "-C", untar], fresh_folder(untar)),
        }, args.rounds, ["tar --zstd -xf"])
    if "syscalls" in only:
        per_file_syscalls(small, one, scratch)
    if "large" in only:
        large = Distribution(args.work, "game-200", lambda root: game_tree(root, 200))
        copy = os.path.join(scratch, "copy")
        compare("200 MB game tree", {
            "setup /VERYSILENT": Install(large, scratch),
            "tar --zstd -xf": timed(["tar", "--zstd", "-xf", large.tar, "-C", untar], fresh_folder(untar)),
            "cp -r": timed(["cp", "-r", os.path.join(large.tree, "disk01"), copy],
                           lambda: shutil.rmtree(copy, ignore_errors=True)),
        }, args.rounds, ["tar --zstd -xf", "cp -r"])
    if "pack" in only:
        large = Distribution(args.work, "game-200", lambda root: game_tree(root, 200))
        out = os.path.join(scratch, "packed")
        os.makedirs(out, exist_ok=True)
        threads = min(8, os.cpu_count() or 1)
        packs = {f"kvtool pack -j {j}": timed([KVTOOL, "archive", "pack", os.path.join(out, f"j{j}.cbf"), large.tree,
                                               "-j", str(j), "--force"]) for j in sorted({1, threads})}
        packs[f"tar -I 'zstd -T{threads}' -cf"] = timed(
            ["tar", "-I", f"zstd -T{threads}", "-cf", os.path.join(out, "tree.tar.zst"), "-C", large.tree, "."])
        compare("packing the 200 MB game tree", packs, args.rounds, list(packs)[-1:] + ["kvtool pack -j 1"])
        sums = {subprocess.run(["sha256sum", os.path.join(out, f"j{j}.cbf")], capture_output=True,
                               text=True).stdout.split()[0] for j in sorted({1, threads})}
        log("  output byte-identical for every -j" if len(sums) == 1 else "  OUTPUTS DIFFER between -j")
    if "memory" in only:
        huge = Distribution(args.work, "small-50000", lambda root: small_files(root, 50000, 256, folders=250))
        peak_memory(huge, scratch)
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
