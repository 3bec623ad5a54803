#!/usr/bin/env python3
"""Rewrites a MinGW cross build's compile_commands.json for clang-tidy.

clang-tidy runs its own clang, which neither knows a few of GCC's flags (and clang 16's
-mguard=cf) nor finds the MinGW C++ headers by itself: each command is given to clang++ for the
build's triple, with the header folders that the MinGW g++ searches, and without those flags.
A command run through cmake/gcc-launcher.sh (the 32-bit DLL's code, which GCC compiles) is read
as the command of the compiler it names after GCC.

usage: clang-compile-db.py BUILD_DIR TRIPLE OUT_DIR
"""
import json
import os
import shlex
import subprocess
import sys

GCC_ONLY = ("-mstringop-strategy=", "-fno-tree-loop-distribute-patterns", "-mguard=")


def search_folders(compiler: str) -> list[str]:
    """The folders the compiler searches for <...> headers, in its order."""
    out = subprocess.run([compiler, "-xc++", "-E", "-v", "-"], input="", text=True,
                         capture_output=True, check=True).stderr.splitlines()
    start = out.index("#include <...> search starts here:") + 1
    end = out.index("End of search list.")
    return [line.strip() for line in out[start:end]]


def main() -> int:
    build, triple, out_dir = sys.argv[1:]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    # The C++ library's folders and the MinGW headers; clang brings its own intrinsics, which
    # GCC's folder would hide.
    folders = [f for f in search_folders(f"{triple}-g++-posix") if "/lib/gcc/" not in f or "/c++" in f]
    result = []
    for entry in commands:
        if not entry["file"].endswith(".cpp"):
            continue
        args = shlex.split(entry["command"])
        # The launcher, the GCC it runs, the compiler CMake named; or the compiler alone.
        args = args[3:] if args[0].endswith("gcc-launcher.sh") else args[1:]
        args = [a for a in args if not a.startswith(GCC_ONLY)]
        isystem = [x for folder in folders for x in ("-isystem", folder)]
        entry["command"] = shlex.join(["clang++", f"--target={triple}", *isystem, *args])
        result.append(entry)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
