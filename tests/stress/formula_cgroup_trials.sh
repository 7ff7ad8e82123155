#!/usr/bin/env bash
# A !Formula of ten million terms (an 85 MB script) run by tondra-run in a
# memory control group of 512 MiB, TRIALS times: each run must end with "Out
# of memory" and status 2, its --save-vars file written with what the
# statements before it set, never killed by the kernel.
#
#   tests/stress/formula_cgroup_trials.sh [TRIALS] [TONDRA_RUN]
#
# Needs root and a memory controller (cgroup v2, or v1's memory hierarchy);
# the group is made below this shell's own and removed afterwards. Exits 77
# (skipped) where none can be made.
set -euo pipefail
TRIALS=${1:-20}
RUN=${2:-$(dirname "$0")/../../build/bin/tondra-run}
LIMIT=$((512 << 20))

own_group() { # the mount point and this process's path in the hierarchy with memory
  local v1 v2
  v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ {print $3}' /proc/self/cgroup)
  v2=$(awk -F: '$1 == "0" {print $3}' /proc/self/cgroup)
  if [ -n "$v1" ]; then
    echo "$(awk '$9 == "cgroup" && $NF ~ /memory/ {print $5; exit}' /proc/self/mountinfo)$v1 v1"
  elif [ -n "$v2" ]; then
    echo "$(awk '$9 == "cgroup2" {print $5; exit}' /proc/self/mountinfo)$v2 v2"
  fi
}

read -r parent kind < <(own_group) || true
group=${parent%/}/tondra-formula-trial-$$
if [ "$(id -u)" -ne 0 ] || [ -z "${parent:-}" ] || ! mkdir "$group" 2>/dev/null; then
  echo "skipped: no memory control group can be made here (root and a memory controller needed)"
  exit 77
fi
work=$(mktemp -d)
cleanup() {
  rmdir "$group" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$kind" = v1 ]; then
  echo "$LIMIT" >"$group/memory.limit_in_bytes"
else
  echo "$LIMIT" >"$group/memory.max"
  echo 0 >"$group/memory.swap.max" 2>/dev/null || true
fi

/usr/bin/python3 - "$work/formula.tnd" <<'EOF'
import sys
terms = ("0.125*x", "0.1875*x") * 5000000
with open(sys.argv[1], "w") as f:
    f.write("a=1\n!create(s; 1000)\n!Formula(s; " + "+".join(terms) + ")\nb=2\n")
EOF

passed=0
for ((trial = 1; trial <= TRIALS; trial++)); do
  rm -f "$work/vars.txt"
  status=0
  sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$group" \
    "$RUN" --save-vars "$work/vars.txt" "$work/formula.tnd" 2>"$work/err" || status=$?
  vars=$(cat "$work/vars.txt" 2>/dev/null | tr -d '\r' | tr '\n' ' ' || true)
  if [ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "Out of memory" ] &&
    [ "$vars" = "Pi=3.14159265358979 a=1 e=2.71828182845905 " ]; then
    passed=$((passed + 1))
  else
    echo "trial $trial: status $status, stderr '$(cat "$work/err")', variables '$vars'"
  fi
done
echo "$passed of $TRIALS trials ended with \"Out of memory\", status 2 and the variables written"
[ "$passed" -eq "$TRIALS" ]
