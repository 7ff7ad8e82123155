#!/usr/bin/env bash
# The autosave of the real program under Xvfb, RUNS times (default 1): the
# program starts with a script file, a line is typed, and once the autosave
# is written the program is killed (SIGKILL, no chance to clean up). The
# next start offers the unsaved work; Recover (the box's default, Return)
# brings the text back with its file name ("*kept.tnd - Tondra"), and
# File/Save then writes it to that file, which removes the entry.
#   autosave_xvfb.sh TONDRA OUT [RUNS]
set -euo pipefail
TONDRA=$1
OUT=$2
RUNS=${3:-1}

if [ -z "${TONDRA_AUTOSAVE_INNER:-}" ]; then
    mkdir -p "$OUT"
    # -noreset: the server must not reset when the killed program, its only
    # client, goes, or the next start may find no display for a moment.
    exec env TONDRA_AUTOSAVE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
export XDG_STATE_HOME="$OUT/state"
# Every run is a first start: no settings kept from an earlier one.
export XDG_CONFIG_HOME="$OUT/config"
rm -rf "$XDG_CONFIG_HOME"
export LC_ALL=C
PID=
trap '[ -n "$PID" ] && kill -9 $PID 2>/dev/null || true' EXIT

fail() {
    echo "autosave: run $run: $*" >&2
    import -window root "$OUT/failure.png" 2>/dev/null || true
    exit 1
}

wait_window() {
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
    local tries=$(($1 * 10))
    shift
    while ! "$@" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

entries() {
    compgen -G "$XDG_STATE_HOME/tondra/*.autosave" >/dev/null
}

saved() {
    [ "$(tr -d '\r' <"$SCRIPT")" = $'a=1\nb=2' ]
}

SCRIPT="$OUT/kept.tnd"
for run in $(seq "$RUNS"); do
    rm -rf "$XDG_STATE_HOME"
    printf 'a=1\r\n' >"$SCRIPT"
    "$TONDRA" "$SCRIPT" >"$OUT/tondra-killed.log" 2>&1 &
    PID=$!
    wid=$(wait_window 'kept.tnd - Tondra') || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key ctrl+End Return
    xdotool type --delay 30 'b=2'
    wait_for 15 entries || fail "no autosave was written"
    kill -9 "$PID"
    wait "$PID" 2>/dev/null || true
    PID=

    "$TONDRA" >"$OUT/tondra-recovered.log" 2>&1 &
    PID=$!
    box=$(wait_window Tondra) || fail "the recovery was not offered"
    xdotool windowfocus --sync "$box"
    sleep 0.3
    xdotool key Return
    wid=$(wait_window '\*kept.tnd - Tondra') || fail "the recovered script has not its name"
    xdotool windowfocus --sync "$wid"
    sleep 0.3
    xdotool key ctrl+s
    wait_for 10 saved || fail "the saved script holds $(od -c "$SCRIPT")"
    wait_for 5 eval '! entries' || fail "the clean save left the autosave"
    kill "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
done
echo "autosave: $RUNS of $RUNS recovered"
