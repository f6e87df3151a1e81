#!/usr/bin/env bash
# Runs one libFuzzer program for a fixed time, starting from its seeds.
# New inputs go to a scratch folder, so the seed folder in the tree stays as
# it is. A crash, leak, sanitizer report or input slower than the timeout
# fails the run; the failing input is kept next to the test and printed with
# the command that replays it.
# Usage: run_fuzzer.sh <fuzzer> <seconds> <seed folder>
set -uo pipefail

fuzzer=$1
seconds=$2
seeds=$3
name=$(basename "$fuzzer")

if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
  echo "run_fuzzer: seed folder $seeds is missing or empty" >&2
  exit 1
fi

artifacts="$PWD/fuzz-artifacts/$name"
rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch" "$seeds"
rc=$?

if [ $rc -ne 0 ]; then
  for input in "$artifacts"/*; do
    [ -f "$input" ] || continue
    echo "run_fuzzer: failing input $input ($(stat -c %s "$input") bytes):"
    od -A x -t x1z -v "$input" | head -n 64
    echo "run_fuzzer: replay with: $fuzzer $input"
  done
fi
exit $rc
