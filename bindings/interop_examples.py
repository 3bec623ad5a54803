#!/usr/bin/env python3
"""Runs every example of docs/INTEROP.md that is marked `<!-- run: KIND; expect: A | B -->`, each
with its own toolchain against dist/, and checks that its output holds each expected line.

    interop_examples.py GUIDE DIST WORK

Python examples run with this interpreter (the virtual environment that has the package), shell
examples (`sh`) with bash, offline, in a folder of their own where `dist` is DIST."""
import os
import re
import subprocess
import sys

guide, dist, work = sys.argv[1:4]
work = os.path.abspath(work)
dist = os.path.abspath(dist)
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
lib = os.path.join(dist, "linux", "lib")
env = dict(os.environ, LD_LIBRARY_PATH=lib)

BLOCK = re.compile(r"<!-- run: ([\w-]+)(?:; expect: (.*?))? -->\n```\w+\n(.*?)\n```", re.S)


def run(kind, source, folder):
    def path(name):
        return os.path.join(folder, name)

    def write(name):
        with open(path(name), "w") as f:
            f.write(source + "\n")
        return path(name)

    if kind == "c":
        subprocess.run(["cc", write("example.c"), "-I", os.path.join(dist, "linux", "include"),
                        "-L", lib, "-lvostrel", "-o", path("example")], check=True)
        return [path("example")]
    if kind == "csharp":
        subprocess.run(["mcs", "-nologo", "-out:" + path("example.exe"),
                        os.path.join(root, "bindings", "dotnet", "VostrelLib.cs"),
                        write("example.cs")], check=True)
        with open(path("example.exe.config"), "w") as f:
            f.write('<configuration><dllmap dll="VostrelLib.dll" target="libvostrel.so.1"/>'
                    "</configuration>\n")
        return ["mono", path("example.exe")]
    if kind == "pascal":
        subprocess.run(["fpc", "-v0", "-Fu" + os.path.join(root, "bindings", "pascal"),
                        "-Fl" + lib, "-FU" + folder, "-FE" + folder, write("example.pas")],
                       check=True, stdout=subprocess.DEVNULL)
        return [path("example")]
    if kind == "js":
        # The npm package installed from dist/npm into the example's own folder, offline.
        tarballs = sorted(n for n in os.listdir(os.path.join(dist, "npm")) if n.endswith(".tgz"))
        with open(path("package.json"), "w") as f:
            f.write('{"name": "example", "private": true, "type": "module"}\n')
        subprocess.run(["npm", "install", "--offline", "--no-audit", "--no-fund", "--silent",
                        os.path.join(dist, "npm", tarballs[-1])], cwd=folder, check=True)
        return ["node", write("example.js")]
    if kind in ("python-ctypes", "python-package"):
        return [sys.executable, write("example.py")]
    if kind == "sh":
        # Shell commands as a user of Debian types them: the system's own programs (python3 is
        # Debian's), in a folder where dist/ is the build's, with a home of their own (no cache
        # of an earlier run) and no network, offline as they promise.
        os.symlink(dist, path("dist"))
        os.makedirs(path("home"))
        return ["env", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + path("home"), "unshare",
                "--net", "--map-current-user", "bash", "-euo", "pipefail", write("example.sh")]
    raise SystemExit(f"interop_examples: no runner for examples of kind {kind!r}")


def main():
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    examples = BLOCK.findall(text)
    if not examples:
        raise SystemExit(f"interop_examples: no runnable example in {guide}")
    failed = 0
    for number, (kind, expect, source) in enumerate(examples, 1):
        folder = os.path.join(work, f"example{number}-{kind}")
        os.makedirs(folder)
        try:
            command = run(kind, source, folder)
            out = subprocess.run(command, env=env, cwd=folder, capture_output=True, text=True,
                                 timeout=600 if kind == "sh" else 120)
            lines = out.stdout.splitlines()
            missing = [e.strip() for e in expect.split("|") if e.strip() not in lines]
            problem = f"exit {out.returncode}: {out.stderr[-2000:]}" if out.returncode else (
                f"missing {missing} in {lines}" if missing else None)
        except subprocess.CalledProcessError as e:
            problem = f"did not build: {e}"
        if problem:
            failed += 1
            print(f"FAIL {kind} example: {problem}")
        else:
            print(f"ok   {kind} example")
    print(f"{len(examples) - failed} of {len(examples)} examples passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
