#!/usr/bin/env python3
"""Mutation testing of src/ and tools/ against the native tests.

Each mutant changes one thing on one line: an arithmetic, bitwise, logical or comparison
operator, an integer constant (n becomes n + 1), a true/false result, or a wipe of a secret
(the call removed). The mutant is built in a copy of the tree; then

  - a mutant of code that runs only on a processor with a feature this one lacks (the burn's
    AVX-512 form) is skipped, said so, and not counted: no test here can run it;
  - a build that fails is stillborn, and not counted;
  - a build whose object files are byte for byte those of the unmutated tree is equivalent
    (the compiler made the same code of it: typically code that this build does not compile,
    such as a Windows branch, or an operator whose change cannot matter), and not counted;
  - otherwise the native tests run (every CTest test but the exhaustive calendar check, which
    runs too for a mutant of src/time/ that the others let through): a failure kills the
    mutant, a pass lets it survive.

The survivors are listed with the line as mutated; the score is killed / (killed + survived).

usage: scripts/mutate.py [--sample N] [--seed S] [--jobs J] [--files GLOB ...] [--list]
It takes minutes: a few seconds a mutant on each of J workers (default: half the cores).
"""
from __future__ import annotations

import argparse
import concurrent.futures
import fnmatch
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "mutants"
# What a worker's copy needs to build the native library, the tool and the tests.
TREE = ["CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md", "cmake", "src", "include",
        "tools", "tests", "docs", "bench"]
DEFAULT_FILES = ["src/*.cpp", "src/*.h", "tools/*.cpp", "tools/*.h"]
# Built only for Windows: no native test can see them.
NOT_NATIVE = {"src/platform/entry.cpp", "src/platform/freestanding.cpp"}
# Code that runs only where the processor has a feature: (file, the block's first line, its last
# line, each as it reads without its indentation, the feature as /proc/cpuinfo names it). A
# mutant within the block is skipped on a processor without the feature.
FEATURE_BLOCKS = [
    # The burn's clear of XMM16-XMM31, and its AVX form: the VEX clears and 32-byte stores.
    ("src/platform/burn.h", "je 3f", "3:", "avx512vl"),
    ("src/platform/burn.h", "3:", "jmp 2f", "avx"),
]

# Operator replacements, longest spelling first so that "<=" is not read as "<".
OPERATORS = [
    ("<<", ">>"), (">>", "<<"), ("<=", "<"), (">=", ">"), ("==", "!="), ("!=", "=="),
    ("&&", "||"), ("||", "&&"), ("+=", "-="), ("-=", "+="), ("|=", "&="), ("&=", "|="),
    (" < ", " <= "), (" > ", " >= "), (" + ", " - "), (" - ", " + "), (" * ", " + "),
    (" / ", " * "), (" % ", " / "), (" & ", " | "), (" | ", " & "), (" ^ ", " | "),
]
INTEGER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)([uU]?[lL]{0,2}[uU]?)(?![\w.])")
WIPE = re.compile(r"^(\s*)(?:\w+::)*SecureWipe\(.*\);\s*$")
RESULT = re.compile(r"\breturn (true|false);")


@dataclass(frozen=True)
class Mutant:
    path: str
    line: int  # 1-based
    text: str  # the line as mutated
    what: str


def masked(line: str) -> str:
    """The line with its comments and string and character literals blanked out."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            out.append(" " if c != quote else c)
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out).ljust(len(line))


def mutants_of(path: str, lines: list[str]) -> list[Mutant]:
    result = []
    in_assert = 0
    for number, line in enumerate(lines, 1):
        code = masked(line)
        stripped = code.strip()
        # Lines the compiler checks itself (static_assert), preprocessor lines and includes.
        if "static_assert" in code:
            in_assert = code.count("(") - code.count(")")
            continue
        if in_assert > 0:
            in_assert += code.count("(") - code.count(")")
            continue
        if not stripped or stripped.startswith("#"):
            continue
        if WIPE.match(line):
            indent = WIPE.match(line).group(1)
            result.append(Mutant(path, number, indent + "(void)0;", "wipe removed"))
            continue
        for old, new in OPERATORS:
            start = 0
            while (at := code.find(old, start)) >= 0:
                start = at + len(old)
                # Not part of a longer operator ("<<=", "->", "<=>", "&&" read as "&").
                before = code[at - 1] if at > 0 else " "
                after = code[at + len(old)] if at + len(old) < len(code) else " "
                if old.strip() == old and (before in "<>=!&|+-*/%^" or after in "<>=&|"):
                    continue
                if old.strip() in ("<", ">") and ("template" in code or "::" in code[at:at + 3]):
                    continue
                mutated = line[:at] + new + line[at + len(old):]
                result.append(Mutant(path, number, mutated, f"{old.strip()} -> {new.strip()}"))
        for m in INTEGER.finditer(code):
            digits = m.group(1)
            value = int(digits, 0) + 1
            spelled = hex(value) if digits.lower().startswith("0x") else str(value)
            mutated = line[:m.start(1)] + spelled + line[m.end(1):]
            result.append(Mutant(path, number, mutated, f"{digits} -> {spelled}"))
        for m in RESULT.finditer(code):
            flipped = "false" if m.group(1) == "true" else "true"
            mutated = line[:m.start(1)] + flipped + line[m.end(1):]
            result.append(Mutant(path, number, mutated, f"return {m.group(1)} -> {flipped}"))
    return result


def processor_features() -> set[str]:
    """The flags of this processor, as /proc/cpuinfo lists them (none where it cannot be read)."""
    try:
        text = Path("/proc/cpuinfo").read_text()
    except OSError:
        return set()
    return {flag for line in text.splitlines() if line.startswith("flags")
            for flag in line.split(":", 1)[1].split()}


def missing_feature(mutant: Mutant, features: set[str]) -> str | None:
    """The processor feature that the mutated line needs and this processor lacks, if any."""
    for path, first, last, feature in FEATURE_BLOCKS:
        if mutant.path != path or feature in features:
            continue
        lines = [line.strip() for line in (ROOT / path).read_text().split("\n")]
        start = next((n for n, line in enumerate(lines, 1) if line == first), None)
        end = next((n for n, line in enumerate(lines, 1) if line == last and start
                    and n >= start), None)
        if start is None or end is None:
            raise SystemExit(f"mutate: {path} has no block from {first!r} to {last!r}")
        if start <= mutant.line <= end:
            return feature
    return None


def run(cmd: list[str], cwd: Path, timeout: int, log: Path | None = None) -> bool:
    """Whether the command succeeds; its output goes to log when one is given. The command runs
    in a process group of its own, which a timeout ends whole: a mutant that loops forever in a
    program that a test started leaves nothing running on the machine. The group stays in this
    session: a session of its own would make the test runner its leader, and the terminal a test
    opens for the tool that runner's controlling terminal, with the tool in the background."""
    out = open(log, "wb") if log else subprocess.DEVNULL
    try:
        with subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, process_group=0) as process:
            try:
                return process.wait(timeout=timeout) == 0
            except subprocess.TimeoutExpired:
                return False
            finally:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
    finally:
        if log:
            out.close()


def objects_digest(build: Path) -> str:
    h = hashlib.sha256()
    for obj in sorted(build.rglob("*.o")):
        if "googletest" in obj.parts:
            continue
        h.update(str(obj.relative_to(build)).encode())
        h.update(obj.read_bytes())
    return h.hexdigest()


class Worker:
    def __init__(self, index: int):
        self.tree = WORK / f"w{index}"
        self.build = self.tree / "build"
        if self.tree.exists():
            shutil.rmtree(self.tree)
        self.tree.mkdir(parents=True)
        for name in TREE:
            source = ROOT / name
            if source.is_dir():
                shutil.copytree(source, self.tree / name)
            else:
                shutil.copy2(source, self.tree / name)
        configure = ["cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"]
        if not run(configure, self.tree, 600) or not self.make():
            raise SystemExit(f"mutate: the unmutated tree does not build in {self.tree}")
        self.baseline = objects_digest(self.build)
        if not self.tests(exhaustive=False, log=self.tree / "baseline.log"):
            raise SystemExit("mutate: the native tests fail on the unmutated tree: "
                             f"{self.tree / 'baseline.log'}")

    def make(self) -> bool:
        return run(["cmake", "--build", "build", "-j", "2"], self.tree, 900)

    def tests(self, exhaustive: bool, mutant: Mutant | None = None,
              log: Path | None = None) -> bool:
        """The native tests, quickest and most telling first, each run only while all before it
        passed: the same verdict as running them all, found sooner."""
        if exhaustive:
            return run(["ctest", "--test-dir", "build", "-L", "exhaustive", "--timeout", "900"],
                       self.tree, 1800)
        bin_dir = self.build / "bin"
        quick = [[str(bin_dir / "vostrel_tests"), "--gtest_brief=1",
                  "--gtest_filter=-*Gibibyte*"],
                 [str(bin_dir / "vostrel_alloc_failure_tests"), "--gtest_brief=1"],
                 [str(bin_dir / "vostrel_interposition_tests"), "--gtest_brief=1"]]
        cli = [[sys.executable, str(self.tree / "tests" / "cli_test.py"), str(bin_dir / "vostrel")]]
        steps = cli + quick if mutant and mutant.path.startswith("tools/") else quick + cli
        for step in steps:
            if not run(step, self.tree, 300, log):
                return False
        # The digests of a gibibyte and more take gigabytes each, too many for every worker at
        # once; they read nothing of the tool or the calendar, so the mutants of those and the
        # baseline leave them out (the unit tests' binary above filters them the same way).
        skip = ["-E", "Gibibyte"] if mutant is None or mutant.path.startswith(
            ("tools/", "src/time/")) else []
        return run(["ctest", "--test-dir", "build", "-j", "4", "--timeout", "300", "-LE",
                    "exhaustive", "--output-on-failure"] + skip, self.tree, 1800, log)

    def verdict(self, mutant: Mutant) -> str:
        target = self.tree / mutant.path
        original = target.read_text()
        lines = original.split("\n")
        lines[mutant.line - 1] = mutant.text
        target.write_text("\n".join(lines))
        try:
            if not self.make():
                return "stillborn"
            if objects_digest(self.build) == self.baseline:
                return "equivalent"
            if not self.tests(exhaustive=False, mutant=mutant):
                return "killed"
            if mutant.path.startswith("src/time/") and not self.tests(exhaustive=True):
                return "killed"
            return "survived"
        finally:
            target.write_text(original)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--files", nargs="+", default=DEFAULT_FILES,
                        help="globs of the files to mutate (default: src/ and tools/)")
    parser.add_argument("--sample", type=int, default=0, help="mutate only N random mutants")
    parser.add_argument("--seed", type=int, default=1, help="seed of the sample")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    args = parser.parse_args()

    tracked = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                             check=True).stdout.split()
    files = sorted(f for f in tracked if any(fnmatch.fnmatch(f, g) for g in args.files)
                   and f not in NOT_NATIVE)
    mutants = [m for f in files for m in mutants_of(f, (ROOT / f).read_text().split("\n"))]
    if args.sample and args.sample < len(mutants):
        mutants = sorted(random.Random(args.seed).sample(mutants, args.sample),
                         key=lambda m: (m.path, m.line))
    features = processor_features()
    skipped = {m: f for m in mutants if (f := missing_feature(m, features))}
    if args.list:
        for m in mutants:
            note = f" (skipped here: runs only with {skipped[m]})" if m in skipped else ""
            print(f"{m.path}:{m.line}: {m.what}: {m.text.strip()}{note}")
        print(f"{len(mutants)} mutants, {len(skipped)} of them skipped here")
        return 0

    print(f"mutate: {len(mutants)} mutants of {len(files)} files on {args.jobs} workers",
          flush=True)
    for m, feature in skipped.items():
        print(f"  skipped {m.path}:{m.line}: {m.what}: runs only with {feature}, "
              "which this processor lacks", flush=True)
    queue = [m for m in mutants if m not in skipped]
    verdicts: dict[Mutant, str] = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        workers = list(pool.map(Worker, range(args.jobs)))

    def drain(worker: Worker) -> None:
        while queue:
            mutant = queue.pop()
            verdicts[mutant] = worker.verdict(mutant)
            if verdicts[mutant] == "survived":
                print(f"  survived {mutant.path}:{mutant.line}: {mutant.what}", flush=True)
            done = len(verdicts)
            if done % 25 == 0:
                print(f"  {done}/{len(mutants) - len(skipped)}", flush=True)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(drain, workers))

    counts = {k: 0 for k in ("killed", "survived", "equivalent", "stillborn")}
    for v in verdicts.values():
        counts[v] += 1
    for m in sorted(verdicts, key=lambda m: (m.path, m.line)):
        if verdicts[m] == "survived":
            print(f"SURVIVED {m.path}:{m.line}: {m.what}: {m.text.strip()}")
    scored = counts["killed"] + counts["survived"]
    score = 100.0 * counts["killed"] / scored if scored else 100.0
    print(", ".join(f"{n} {k}" for k, n in counts.items()) + f"; score {score:.1f}%"
          + (f"; {len(skipped)} skipped, not counted (a processor feature this one lacks)"
             if skipped else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
