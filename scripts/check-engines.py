#!/usr/bin/env python3
"""Every locked npm dependency runs on the Node.js that Debian 12 installs.

Each project's package.json states the oldest Node.js it supports in "engines" (Debian 12's
nodejs); every package of its package-lock.json must admit that version in its own "engines",
or the project's tests fail on a bare Debian 12 while passing where Node.js is newer.
Run with the folders that hold a package-lock.json; exits 1 naming each package that does not.
"""
import json
import re
import sys
from pathlib import Path

VERSION = re.compile(r"^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?$")


def parse(text):
    """A version or x-range as (major, minor, patch), None for a wildcard part."""
    match = VERSION.match(text)
    if not match:
        raise ValueError(f"cannot read the version {text!r}")
    return tuple(None if p is None or p in "xX*" else int(p) for p in match.groups())


def filled(parts):
    return tuple(0 if p is None else p for p in parts)


def upper(parts):
    """The first version above an x-range (1.2 -> 1.3.0, 1 -> 2.0.0)."""
    major, minor, patch = parts
    if minor is None:
        return (major + 1, 0, 0)
    if patch is None:
        return (major, minor + 1, 0)
    return (major, minor, patch + 1)


def admits(comparator, version):
    match = re.match(r"^(>=|<=|>|<|=|\^|~)?\s*(.+)$", comparator)
    op, parts = match.group(1) or "", parse(match.group(2))
    low = filled(parts)
    if op == ">=":
        return version >= low
    if op == ">":
        return version >= upper(parts) if None in parts else version > low
    if op == "<":
        return version < low
    if op == "<=":
        return version < upper(parts) if None in parts else version <= low
    if op == "^":
        major, minor, _ = low
        top = (major + 1, 0, 0) if major else ((0, minor + 1, 0) if minor else upper(parts))
        return low <= version < top
    if op == "~":
        major, minor, _ = low
        top = (major, minor + 1, 0) if parts[1] is not None else (major + 1, 0, 0)
        return low <= version < top
    if parts[0] is None:
        return True
    return low <= version < upper(parts) if None in parts else version == low


def satisfies(range_text, version):
    for alternative in range_text.split("||"):
        # "1.2 - 2.3" is a range; otherwise comparators are separated by white space.
        hyphen = re.match(r"^\s*(\S+)\s+-\s+(\S+)\s*$", alternative)
        comparators = ([">=" + hyphen.group(1), "<=" + hyphen.group(2)] if hyphen
                       else alternative.split())
        if all(admits(c, version) for c in comparators or ["*"]):
            return True
    return False


def floor_of(range_text):
    match = re.fullmatch(r"\s*>=\s*(\S+)\s*", range_text)
    if not match:
        raise ValueError(f'the project\'s "engines" must be ">=VERSION", not {range_text!r}')
    return filled(parse(match.group(1)))


def main(folders):
    faults = []
    for folder in map(Path, folders):
        project = json.loads((folder / "package.json").read_text())
        declared = project.get("engines", {}).get("node")
        if not declared:
            faults.append(f'{folder}/package.json: no "engines" naming the oldest Node.js')
            continue
        floor = floor_of(declared)
        lock = json.loads((folder / "package-lock.json").read_text())
        for name, package in lock.get("packages", {}).items():
            wanted = package.get("engines", {}).get("node") if name else None
            if wanted and not satisfies(wanted, floor):
                faults.append(f"{folder}: {name.removeprefix('node_modules/')} "
                              f"{package.get('version')} needs Node.js {wanted}, "
                              f"below it is {'.'.join(map(str, floor))} ({declared})")
    for fault in faults:
        print(f"check-engines: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: check-engines.py FOLDER...")
    sys.exit(main(sys.argv[1:]))
