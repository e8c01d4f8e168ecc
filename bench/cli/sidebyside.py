#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times commands side by side: every round runs each command once, in turn, so that a busy
machine slows them all alike. Records each run's wall time, processor time and peak resident
memory (from wait4), and writes them as JSON.

Usage: sidebyside.py RUNS OUT.json NAME=COMMAND...   (one warm-up round first, not recorded)
"""
import json
import os
import shlex
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed with status {proc.returncode}")
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "peak_kb": usage.ru_maxrss}


def main():
    runs, out = int(sys.argv[1]), sys.argv[2]
    commands = [arg.split("=", 1) for arg in sys.argv[3:]]
    results = {name: [] for name, _ in commands}
    for round_ in range(runs + 1):
        for name, command in commands:
            sample = run_once(shlex.split(command))
            if round_ > 0:
                results[name].append(sample)
    json.dump(results, open(out, "w"), indent=1)


if __name__ == "__main__":
    main()
