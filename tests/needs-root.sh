# shellcheck shell=bash
# Sourced by the checks that need root. vostrel_needs_root WHAT WHY returns as root; otherwise
# it says that WHAT did not run and fails, so that a run that could not check never passes as
# one that did, unless VOSTREL_SKIP_ROOT_CHECKS=1 asks for the rest of ./test.sh to run without
# it (then it exits 0).
vostrel_needs_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  echo "NOT RUN: $1, which needs root ($2)"
  [ "${VOSTREL_SKIP_ROOT_CHECKS:-0}" = 1 ] && exit 0
  echo "run ./test.sh as root, or with VOSTREL_SKIP_ROOT_CHECKS=1 to leave this check out"
  exit 1
}
