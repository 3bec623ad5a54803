#!/usr/bin/env bash
# Writes bench/instruction_counts.txt, the instructions each call executes (callgrind), from the
# native build: after a deliberate change to what a call does, so that ./test.sh compares with it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native --target vostrel_instruction_counts
python3 bench/instruction_counts.py --update bench/instruction_counts.txt \
  build/native/bin/vostrel_instruction_counts
