#!/usr/bin/env python3
"""Instructions per call, counted by valgrind's callgrind, against a recorded baseline.

    instruction_counts.py --check  BASELINE PROGRAM   fails when a call executes more than
                                                      3% more instructions than its baseline
    instruction_counts.py --update BASELINE PROGRAM   writes the baseline from this build

PROGRAM is bench/instruction_counts.cpp built natively; it dumps callgrind's counts once per call
name (client requests), after kCalls calls. The counts are the same on any load of the machine;
they depend on the compiler, the C library and which of its copies the processor selects, so
the baseline is this toolchain's (Debian 12's GCC and glibc), recorded on an x86-64 machine.
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

CALLS = 16  # kCalls of instruction_counts.cpp
TOLERANCE = 0.03


def count(program):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out + ".%p", program],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        counts = {}
        for dump in glob.glob(out + ".*"):
            with open(dump, encoding="utf-8") as f:
                text = f.read()
            name = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
            total = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
            if name and total:
                counts[name.group(1)] = round(int(total.group(1)) / CALLS)
    if not counts:
        sys.exit("no counts: callgrind wrote no dump with a call's name")
    return counts


def read_baseline(path):
    baseline = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, number = line.rstrip("\n").rsplit("\t", 1)
                baseline[name] = int(number)
    return baseline


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--update", action="store_true")
    parser.add_argument("baseline")
    parser.add_argument("program")
    args = parser.parse_args()

    counts = count(args.program)
    if args.update:
        with open(args.baseline, "w", encoding="utf-8") as f:
            f.write("# Instructions per call, by valgrind --tool=callgrind (bench/instruction_counts.py).\n"
                    "# A call that executes more than 3% more fails ./test.sh; after a deliberate\n"
                    "# change, scripts/update-instruction-counts.sh writes this file again.\n")
            for name in sorted(counts):
                f.write(f"{name}\t{counts[name]}\n")
        print(f"{args.baseline}: {len(counts)} calls written")
        return 0

    baseline = read_baseline(args.baseline)
    failed = []
    for name in sorted(set(baseline) | set(counts)):
        if name not in counts:
            failed.append(f"{name}: in the baseline, not counted")
            continue
        if name not in baseline:
            failed.append(f"{name}: counted ({counts[name]}), not in the baseline")
            continue
        was, now = baseline[name], counts[name]
        change = (now - was) / was
        print(f"{name:50} {was:>9} {now:>9} {change:+7.1%}")
        if change > TOLERANCE:
            failed.append(f"{name}: {now} instructions, {change:+.1%} over its baseline of {was}")
    for line in failed:
        print("FAILED: " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
