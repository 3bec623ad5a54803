#!/usr/bin/env python3
"""Checks that an unpacked archive holds what the README it carries names: every relative link
and picture, every path under the archive's folder of dist/ that the text gives (dist/win32/include,
dist\\win32\\lib\\VostrelLib.lib), and every entry of that folder in the README's tree of dist/.

    archive_readme.py FOLDER WORLD

FOLDER is the archive's unpacked top folder, WORLD the folder of dist/ that it packs (win32, win64,
winarm64, linux). Prints each path checked; exits 1 when one is missing."""
import os
import re
import sys

folder, world = sys.argv[1:3]
with open(os.path.join(folder, "README.md"), encoding="utf-8") as f:
    text = f.read()

named = set()
# Links and pictures: [text](path) and ![text](path), but not addresses or anchors.
for target in re.findall(r"\]\(([^)\s]+)\)", text):
    if not re.match(r"[a-z]+:|#", target):
        named.add(target.split("#")[0])
# Paths under dist/WORLD in either separator, without the sentence's closing punctuation.
for path in re.findall(r"dist[/\\]" + re.escape(world) + r"((?:[/\\][\w.+*-]+)+)", text):
    named.add(path.replace("\\", "/").strip("/").rstrip(".,;:"))
# The tree of dist/: each entry below WORLD/, at its depth ("│   " or "    " a level).
tree = text[text.index("## What `dist/` holds"):]
tree = tree[tree.index("```\n") + 4:]
tree = tree[:tree.index("```")]
stack = []
for line in tree.splitlines():
    mark = line.find("── ")
    if mark < 0:
        continue
    depth = mark // 4
    stack[depth:] = [line[mark + 3:].split()[0].rstrip("/")]
    if depth > 0 and stack[0] == world:
        named.add("/".join(stack[1:]))
# An entry with a wildcard is not a path of the archive; none of the README's dist/WORLD is one.
if not named or any("*" in path for path in named):
    sys.exit(f"archive_readme: no path, or a wildcard among {sorted(named)}")

missing = [path for path in sorted(named) if not os.path.lexists(os.path.join(folder, path))]
for path in sorted(named):
    print(("MISSING " if path in missing else "ok      ") + path)
sys.exit(1 if missing else 0)
