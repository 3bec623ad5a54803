#!/usr/bin/env bash
# The same bytes from any checkout path: a second checkout of the sources, in a folder of
# another name and depth, built by its own ./build.sh, must give a dist/ whose every file is the
# same bytes (and every link the same target) as this checkout's.
#
#   tests/reproducible.sh build     makes and builds the second checkout (./test.sh runs it
#                                   beside its own ./build.sh)
#   tests/reproducible.sh compare   compares the two dist/ folders, listing what differs
#
# The second checkout holds what this one would commit (scripts/copy-sources.sh), in a repository
# of its own so that its build reads it as a checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
other=$root/build/reproducible/a-checkout-in-another-folder

case ${1:-} in
  build)
    rm -rf "$root/build/reproducible"
    "$root/scripts/copy-sources.sh" "$other"
    git -C "$other" init -q
    git -C "$other" add -A
    "$other/build.sh"
    ;;
  compare)
    [ -d "$root/dist" ] || { echo "no dist/ in $root: run ./build.sh"; exit 1; }
    [ -d "$other/dist" ] || { echo "no dist/ in $other: run $0 build"; exit 1; }
    # listing DIST: each file with its checksum, each link with its target, by path.
    listing() {
      (cd "$1" && find . \( -type f -o -type l \) -print0 | LC_ALL=C sort -z |
        while IFS= read -r -d '' path; do
          if [ -L "$path" ]; then printf '%s -> %s\n' "$path" "$(readlink "$path")"
          else printf '%s %s\n' "$path" "$(sha256sum <"$path" | cut -d' ' -f1)"; fi
        done)
    }
    here=$(listing "$root/dist")
    there=$(listing "$other/dist")
    count=$(wc -l <<<"$here")
    [ "$count" -gt 20 ] || { echo "dist/ holds only $count files"; exit 1; }
    if [ "$here" != "$there" ]; then
      echo "dist/ differs between $root and $other:"
      # diff exits 1 for the lines it lists, and the check fails with it.
      diff <(printf '%s\n' "$here") <(printf '%s\n' "$there")
      exit 1
    fi
    echo "ok   $count files of dist/: the same bytes from $other"
    ;;
  *)
    echo "usage: $0 build|compare" >&2
    exit 2
    ;;
esac
