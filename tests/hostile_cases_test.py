#!/usr/bin/env python3
"""The shared table of hostile cases (tests/hostile_cases.json) through the C++ API, and the
exports where a case applies, by hostile_cases_runner.

Usage: hostile_cases_test.py TABLE [EMULATOR] RUNNER

The C++ API takes bytes: a case whose texts a surface must first write in a code page (an
encoding other than UTF-8) belongs to the surfaces that have code pages, and a case listed for
other surfaces only is left to them. Every other case runs; none running is a failure.
"""
import json
import subprocess
import sys

SURFACE = "cxx"
TEXTS = {"name", "password", "text", "answer"}


def encoded(case):
    """The case as the runner's line, or None when it is not the C++ API's."""
    if SURFACE not in case.get("surfaces", [SURFACE]):
        return None
    args = case["args"]
    if args.get("encoding", "utf-8") != "utf-8":
        return None
    fields = [case["call"]]
    for name, value in args.items():
        if name == "encoding":
            continue
        if name in TEXTS or name == "key":
            fields.append(f"{name}=-" if value is None else f"{name}={value.encode().hex()}")
        else:
            fields.append(f"{name}={int(value)}")
    return " ".join(fields)


def expected(case):
    expect = case["expect"]
    if expect.get("refused"):
        return "refused"
    value = expect["value"]
    if isinstance(value, bool):
        return "value " + ("true" if value else "false")
    if isinstance(value, dict):
        return f"value {value['seconds']} {value['millis']}"
    if isinstance(value, list):
        return "value " + " ".join(str(v) for v in value)
    return f"value {value}"


def main():
    table, command = sys.argv[1], sys.argv[2:]
    with open(table, encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    chosen = [(case, line) for case in cases if (line := encoded(case)) is not None]
    if not chosen:
        print("no case of the table is the C++ API's")
        return 1
    run = subprocess.run(command, input="".join(line + "\n" for _, line in chosen),
                         capture_output=True, text=True, check=False)
    answers = run.stdout.splitlines()
    if run.returncode != 0 or len(answers) != len(chosen):
        print(f"the runner failed (status {run.returncode}, {len(answers)} answers of "
              f"{len(chosen)}): {run.stderr}")
        return 1
    failed = 0
    for (case, _), answer in zip(chosen, answers):
        if answer != expected(case):
            failed += 1
            print(f"FAIL {case['id']}: {answer!r}, expected {expected(case)!r}")
    print(f"{len(chosen) - failed} of {len(chosen)} cases of the table agree "
          f"({len(cases) - len(chosen)} are other surfaces')")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
