#!/usr/bin/env bash
# Smoke test of the real program under Xvfb: start tondra, type a script,
# run it with F5, take a screenshot (OUT/smoke.png), then save the output
# pane through its context menu and check what it holds.
#   smoke.sh TONDRA OUT
set -euo pipefail
TONDRA=$1
OUT=$2

if [ -z "${TONDRA_SMOKE_INNER:-}" ]; then
    mkdir -p "$OUT"
    exec env TONDRA_SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
rm -f "$OUT/output.txt" "$OUT/smoke.png"

"$TONDRA" >"$OUT/tondra.log" 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT

fail() {
    echo "smoke: $*" >&2
    import -window root "$OUT/failure.png" 2>/dev/null || true
    exit 1
}

WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tondra$' | head -n1) ||
    fail "the main window did not appear"
xdotool windowfocus --sync "$WID"
sleep 0.5
xdotool type --delay 30 'a=6*7'
xdotool key Return
xdotool type --delay 30 'a/2+0.5'
xdotool key F5
sleep 1
import -window "$WID" "$OUT/smoke.png"

# The output pane sits at the bottom of the right-hand panel.
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove --window "$WID" $((WIDTH - 110)) $((HEIGHT - 90)) click 3
sleep 0.5
xdotool key Down Down Return
DIALOG=$(timeout 20 xdotool search --sync --onlyvisible --name '^Save variables$' | head -n1) ||
    fail "the save dialog did not appear"
xdotool windowfocus --sync "$DIALOG"
sleep 0.5
xdotool type --delay 10 "$OUT/output.txt"
xdotool key Return
for _ in $(seq 50); do
    [ -s "$OUT/output.txt" ] && break
    sleep 0.1
done
[ -s "$OUT/output.txt" ] || fail "the output pane was not saved"
printf '21.5\r\n' | cmp - "$OUT/output.txt" || fail "unexpected output: $(od -c "$OUT/output.txt")"
echo "smoke: ok, screenshot in $OUT/smoke.png"
