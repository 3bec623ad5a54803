#!/usr/bin/env bash
# Copies the checkout's sources into DEST: what it would commit, the tracked files and the new
# ones that are not ignored, as they are now (none of build/ or dist/).
#
#   scripts/copy-sources.sh DEST
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: copy-sources.sh DEST}
mkdir -p "$dest"
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  while IFS= read -r -d '' f; do
    if [ -e "$root/$f" ] || [ -L "$root/$f" ]; then printf '%s\0' "$f"; fi  # not if deleted
  done |
  tar -c -C "$root" --null -T - | tar -x -C "$dest"
