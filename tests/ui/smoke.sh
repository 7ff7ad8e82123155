#!/usr/bin/env bash
# Smoke test of the real program under Xvfb. The first session installs the
# build into OUT/prefix and starts examples/arithmetic.tnd the way a file
# manager does, through the installed desktop entry's Exec line, and takes a
# screenshot (OUT/smoke-exec.png: the file's name in the title, the line
# numbers). Each further session starts tondra, types a script, runs it with
# F5, takes a screenshot, then saves the output pane (its context menu) and
# the variables list (Variables/Save) through the real file dialogs and
# checks both files. The last session runs in a German locale: the output
# keeps "%g"'s "." while the variables list writes the user's ",". Between
# them, rulers_session shows a chirp and a spectrum in the signal window
# for screenshots of its rulers, and run_session stops a long run and closes the window
# during one.
#   smoke.sh TONDRA OUT BUILD (screenshots: OUT/smoke-exec.png, OUT/smoke-rulers.png,
#                              OUT/smoke-split.png, OUT/smoke-run.png, OUT/smoke-C.png,
#                              OUT/smoke-de.png)
set -euo pipefail
TONDRA=$1
OUT=$2
BUILD=$3
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${TONDRA_SMOKE_INNER:-}" ]; then
    mkdir -p "$OUT"
    exec env TONDRA_SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
# The sessions' unsaved work (each ends by a signal) is kept here, not in
# the user's state folder.
export XDG_STATE_HOME="$OUT/state"
# Every run is a first start: no settings kept from an earlier one.
export XDG_CONFIG_HOME="$OUT/config"
rm -rf "$XDG_CONFIG_HOME"
PID=
trap '[ -n "$PID" ] && kill $PID 2>/dev/null || true' EXIT

fail() {
    echo "smoke: $*" >&2
    import -window root "$OUT/failure.png" 2>/dev/null || true
    exit 1
}

# wait_window TITLE [SECONDS]: the id of the visible window with exactly that
# title.
wait_window() {
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

# open_dialog WINDOW KEYS...: sends the keys (after a right click into the
# output pane for "menu") until the "Save variables" dialog is up; a loaded
# machine may swallow keys sent before a menu has grabbed the keyboard.
open_dialog() {
    local wid=$1 attempt
    shift
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$wid"
        if [ "$1" = menu ]; then
            eval "$(xdotool getwindowgeometry --shell "$wid")"
            xdotool mousemove --window "$wid" $((WIDTH - 110)) $((HEIGHT - 90)) click 3
            sleep "$attempt"
            xdotool key Down Down Return
        else
            xdotool key "$1"
            sleep "$attempt"
            xdotool key "$2"
        fi
        DIALOG=$(wait_window "Save variables" 15) && [ -n "$DIALOG" ] && return 0
        xdotool key Escape
        sleep 1
        # A dialog that came up late is as good.
        DIALOG=$(xdotool search --onlyvisible --name '^Save variables$' | head -n1) &&
            [ -n "$DIALOG" ] && return 0
    done
    fail "the save dialog did not appear"
}

# save_through_dialog FILE: answers the open "Save variables" dialog.
save_through_dialog() {
    local dialog=$DIALOG
    xdotool windowfocus --sync "$dialog"
    sleep 0.5
    xdotool type --delay 10 "$1"
    xdotool key Return
    for _ in $(seq 50); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 was not written"
}

# session NAME EXPECTED_OUTPUT EXPECTED_VARIABLE [env assignments...]
session() {
    rm -rf "$XDG_STATE_HOME"
    local name=$1 output=$2 variable=$3
    shift 3
    rm -f "$OUT/output-$name.txt" "$OUT/vars-$name.txt" "$OUT/smoke-$name.png"
    env "$@" "$TONDRA" >"$OUT/tondra-$name.log" 2>&1 &
    PID=$!
    local wid
    wid=$(wait_window 'Untitled - Tondra') || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool type --delay 30 'a=6*7'
    xdotool key Return
    xdotool type --delay 30 'b=a/4'
    xdotool key Return
    xdotool type --delay 30 'a/2+0.5'
    xdotool key F5
    sleep 1
    import -window "$wid" "$OUT/smoke-$name.png"

    # The output pane sits at the bottom of the right-hand panel.
    open_dialog "$wid" menu
    save_through_dialog "$OUT/output-$name.txt"
    printf '%s\r\n' "$output" | cmp -s - "$OUT/output-$name.txt" ||
        fail "$name: output pane holds $(od -c "$OUT/output-$name.txt")"

    open_dialog "$wid" alt+v s
    save_through_dialog "$OUT/vars-$name.txt"
    grep -qx "$variable"$'\r' "$OUT/vars-$name.txt" ||
        fail "$name: no '$variable' in $(od -c "$OUT/vars-$name.txt")"

    kill "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
}

# exec_session: the desktop entry's Exec line with %f standing for the file.
# A window manager (twm, placing windows where they ask to be) draws the
# title bar for the screenshot; the later sessions run without one.
exec_session() {
    rm -rf "$XDG_STATE_HOME"
    local font
    : >"$OUT/twmrc"
    # Xvfb has only its built-in "fixed" font.
    for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
        echo "$font \"fixed\"" >>"$OUT/twmrc"
    done
    printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >>"$OUT/twmrc"
    twm -f "$OUT/twmrc" >"$OUT/twm.log" 2>&1 &
    local twm=$!
    rm -rf "$OUT/prefix"
    cmake --install "$BUILD" --prefix "$OUT/prefix" >/dev/null
    local entry="$OUT/prefix/share/applications/tondra.desktop" line word command=()
    # The install refreshed the caches whose tools exist.
    if command -v update-mime-database >/dev/null; then
        grep -q 'text/x-tondra-script' "$OUT/prefix/share/mime/globs2" ||
            fail "the installed MIME cache does not know text/x-tondra-script"
    fi
    if command -v update-desktop-database >/dev/null; then
        grep -q 'text/x-tondra-script=tondra.desktop' \
            "$OUT/prefix/share/applications/mimeinfo.cache" ||
            fail "the installed desktop cache has no application for text/x-tondra-script"
    fi
    line=$(sed -n 's/^Exec=//p' "$entry")
    [ -n "$line" ] || fail "no Exec line in $entry"
    read -ra words <<<"$line"
    for word in "${words[@]}"; do
        if [ "$word" = %f ]; then command+=(examples/arithmetic.tnd); else command+=("$word"); fi
    done
    (cd "$SOURCE" && exec env PATH="$OUT/prefix/bin:$PATH" LC_ALL=C "${command[@]}") \
        >"$OUT/tondra-exec.log" 2>&1 &
    PID=$!
    local wid
    wid=$(wait_window 'arithmetic.tnd - Tondra') ||
        fail "no window titled 'arithmetic.tnd - Tondra' for Exec=$line"
    sleep 1
    # With its frame: the title bar shows the window's title.
    import -frame -window "$wid" "$OUT/smoke-exec.png"
    kill "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
    kill "$twm"
    wait "$twm" 2>/dev/null || true
}

# mean_of WINDOW_SHOT X Y W H: the mean brightness (0 .. 1) of a region.
mean_of() {
    convert "$1" -crop "$4x$5+$2+$3" -colorspace Gray -format '%[fx:mean]' info:
}

# run_session: a long convolution (3 * 10^12 multiply-adds, many seconds
# on all cores) keeps the window alive. While it runs the
# window repaints a newly exposed area (a frozen window leaves it black) and
# shows its progress (OUT/smoke-run.png); Escape stops it, and the output
# pane then ends with "Stopped". A second run is ended by closing the window:
# the question, then the program exits at once with status 0.
run_session() {
    rm -rf "$XDG_STATE_HOME"
    local script="$OUT/conv.tnd"
    printf 'x=5\n!create(a;2000000)\n!create(k;2000000)\n!Fill(a;1)\n!Fill(k;2)\n!Convolution(k;a)\n' \
        >"$script"
    rm -f "$OUT/output-run.txt"
    env LC_ALL=C "$TONDRA" "$script" >"$OUT/tondra-run.log" 2>&1 &
    PID=$!
    local wid
    wid=$(wait_window 'conv.tnd - Tondra') || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key F5
    sleep 2
    xdotool windowsize --sync "$wid" 720 520
    sleep 1
    import -window "$wid" "$OUT/smoke-run.png"
    local mean
    mean=$(mean_of "$OUT/smoke-run.png" 560 100 150 300)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.5) }' ||
        fail "the window did not repaint during the run (mean $mean)"
    xdotool windowfocus --sync "$wid"
    xdotool key Escape
    sleep 1
    open_dialog "$wid" menu
    save_through_dialog "$OUT/output-run.txt"
    printf 'Stopped\r\n' | cmp -s - "$OUT/output-run.txt" ||
        fail "run: output pane holds $(od -c "$OUT/output-run.txt")"

    xdotool windowfocus --sync "$wid"
    xdotool key F5
    sleep 1
    xdotool key ctrl+q
    local box
    box=$(wait_window Tondra 15) || fail "no question when closing during a run"
    xdotool windowfocus --sync "$box"
    # Yes, since No is the default.
    xdotool key alt+y
    local status=0 waited
    for waited in $(seq 50); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && fail "the program did not end after closing during a run"
    wait "$PID" || status=$?
    PID=
    [ "$status" -eq 0 ] || fail "the program ended with status $status after closing during a run"
}

# rulers_session: a second of a chirp shown by !show in the signal window,
# at 900 x 560, for its screenshot (OUT/smoke-rulers.png): the time ruler
# under the plot and the value ruler beside it.
rulers_session() {
    rm -rf "$XDG_STATE_HOME"
    local script="$OUT/rulers.tnd"
    printf '!create(s;44100;1/44100)\n!Formula(s;0.8*sin(2*Pi*(100+20*x)*x))\n!show(s)\n' >"$script"
    rm -f "$OUT/smoke-rulers.png"
    env LC_ALL=C "$TONDRA" "$script" >"$OUT/tondra-rulers.log" 2>&1 &
    PID=$!
    local wid sig
    wid=$(wait_window 'rulers.tnd - Tondra') || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    xdotool key F5
    sig=$(wait_window 'Signal properties' 15) || fail "!show did not show the signal window"
    xdotool windowsize --sync "$sig" 900 560
    sleep 1.5
    import -window "$sig" "$OUT/smoke-rulers.png"
    # A spectrum in its split layout: the real and the imaginary half.
    xdotool windowfocus --sync "$wid"
    xdotool key ctrl+a
    xdotool type --delay 10 '!create(f;4096;1/16000);!Formula(f;sin(2*Pi*1000*x));!FFT(f);!show(f)'
    xdotool key F5
    sleep 1.5
    import -window "$sig" "$OUT/smoke-split.png"
    kill "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
}

exec_session
rulers_session
run_session
session C '21.5' 'b=10.5' LC_ALL=C

# A German locale compiled for this test alone.
LOCALES="$OUT/locale"
mkdir -p "$LOCALES"
localedef -i de_DE -f UTF-8 "$LOCALES/de_DE.UTF-8" >/dev/null 2>&1 ||
    [ -d "$LOCALES/de_DE.UTF-8" ] || fail "cannot build the de_DE.UTF-8 locale"
session de '21.5' 'b=10,5' LOCPATH="$LOCALES" LC_ALL=de_DE.UTF-8

echo "smoke: ok, screenshots in $OUT"
