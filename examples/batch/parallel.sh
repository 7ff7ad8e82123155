#!/usr/bin/env bash
# GNU parallel over tondra-run: spectrum.tnd for every wave file of IN, the
# spectrum y of each as OUT/NAME.txt (one sample per line), JOBS at a time.
#
#   parallel.sh IN OUT [JOBS]        (JOBS: default one per core)
#
# TONDRA_RUN names the runner (default: tondra-run on PATH). The same line
# runs on several machines with parallel's --sshlogin. A file that fails is
# named on standard error (after tondra-run's own message) and the others
# go on; the exit status is then 1.
set -euo pipefail
in=$1 out=$2 jobs=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
run=${TONDRA_RUN:-tondra-run}
mkdir -p "$out"
failed=0
find "$in" -maxdepth 1 -name '*.wav' -print0 |
  parallel -0 -j "$jobs" \
    "$run" --import x={} --export "y=$out/{/.}.txt" "$here/spectrum.tnd" '>' /dev/null \
    '||' '{' echo "failed: {}" '>&2;' exit 1';' '}' || failed=$?
if [ "$failed" -ne 0 ]; then
  echo "$failed file(s) failed" >&2
  exit 1
fi
