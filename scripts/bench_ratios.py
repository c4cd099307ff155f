"""Reads Google Benchmark JSON on stdin and prints each benchmark's time per item against the
anchors measured in the same run: a benchmark named BM_Anchor_<x> is an anchor, and every other
benchmark is shown as (its time / anchor time) for each anchor with the same argument suffix."""
import json
import sys


# Fields every Google Benchmark run carries; anything else is a counter the benchmark set.
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "bytes_per_second", "items_per_second", "label", "error_occurred", "error_message",
    "aggregate_name", "aggregate_unit",
}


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
        if "bytes_per_second" in b:
            parts.append(f"{b['bytes_per_second'] / 1e6:.0f} MB/s")
        for key, value in b.items():
            if key not in STANDARD_KEYS and isinstance(value, (int, float)):
                parts.append(f"{key} {value:.3f}")
        for anchor, t in anchors.get(arg, anchors.get("", [])):
            parts.append(f"{b['real_time'] / t:.2f}x {anchor}")
        print(f"{b['name']:<40} " + "  ".join(parts))


main()
