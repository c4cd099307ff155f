"""Reads Google Benchmark JSON on stdin and prints each benchmark's time per item against the
anchors measured in the same run: a benchmark named BM_Anchor_<x> is an anchor, and every other
benchmark is shown as (its time / anchor time) for each anchor with the same argument suffix."""
import json
import sys


def split(name):
    base, _, arg = name.partition("/")
    return base, arg


def main():
    data = json.load(sys.stdin)
    runs = [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    anchors = {}
    for b in runs:
        base, arg = split(b["name"])
        if base.startswith("BM_Anchor_"):
            anchors.setdefault(arg, []).append((base[len("BM_Anchor_"):], b["real_time"]))
    for b in runs:
        base, arg = split(b["name"])
        if base.startswith("BM_Anchor_"):
            continue
        parts = [f"{b['real_time']:.1f} {b['time_unit']}"]
        for anchor, t in anchors.get(arg, anchors.get("", [])):
            parts.append(f"{b['real_time'] / t:.2f}x {anchor}")
        print(f"{b['name']:<40} " + "  ".join(parts))


main()
