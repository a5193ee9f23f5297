#!/usr/bin/env bash
# The program end to end on one virtual X server split into two monitors of different sizes,
# 1024x768 on the left and 800x600 to its right: it opens on the monitor under the pointer with
# that monitor's size, Tab and the middle button move it to the other one, each monitor shows the
# exporter's image for its own size, the I key's overlay appears in the corner and leaves no trace,
# the arrow keys step through the patterns, Esc ends the program with status 0, --monitor
# opens it on the monitor of its number or name wherever the pointer is, and a change of the
# monitor's size while it runs lays the pattern out afresh, however the program reads it.
#
#   run_monitors.sh PROGRAM EXPORTER [OUTPUT_DIR]
#
# Screenshots, expected images and differences stay in OUTPUT_DIR. Needs Xvfb, xrandr, xdotool
# and ImageMagick; exits with 77 (a skip) when one is missing.
set -uo pipefail

program=$1 exporter=$2
out=${3:-$(mktemp -d /tmp/karolux-monitors.XXXXXX)}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
for tool in Xvfb xrandr xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png
source "$here/common.sh"

# --- The server, split in two ------------------------------------------------------------------
# -noreset: the monitors are the server's state and would go with a reset when xrandr leaves.
start_xvfb -noreset -screen 0 1824x768x24
xrandr --setmonitor LEFT 1024/271x768/203+0+0 screen >/dev/null &&
    xrandr --setmonitor RIGHT 800/211x600/159+1024+0 none >/dev/null ||
    { echo "FAIL: the server cannot be split into monitors" >&2; exit 1; }
xrandr --listmonitors >"$out/monitors.txt"
grep -q '^Monitors: 2$' "$out/monitors.txt" ||
    { echo "FAIL: not two monitors: $(cat "$out/monitors.txt")" >&2; exit 1; }

# --- Helpers -----------------------------------------------------------------------------------

# The screenshot of one monitor's area: crop $1 (WxH+X+Y) of the root window, as $2.png.
shot() {
    import -window root "$out/root-$2.png"
    convert "$out/root-$2.png" -crop "$1" +repage "$out/$2.png"
}

# Waits up to 3 s for the area $2 (WxH+X+Y) to show pattern $1 at size WxH exactly.
expect_pattern() {
    await_picture "$(expected "$1" "${2%%+*}")" "$3" shot "$2" "$3" ||
        fail "$3: the monitor $2 differs from pattern $1 at its size in $n pixels"
}

# Waits up to 3 s for the main window to have the geometry $1 (WxH+X+Y).
expect_window_at() {
    local id g
    # Up to 10 s: a monitor set anew reaches the program through the server's and Qt's events,
    # which a loaded machine can hold up for seconds.
    for _ in $(rounds 200); do
        id=$(xdotool search --onlyvisible --name '^Karolux for Windows 2\.0$' 2>/dev/null | head -1)
        if [[ -n $id ]]; then
            eval "$(xdotool getwindowgeometry --shell "$id" | tr 'A-Z' 'a-z' | sed 's/^/g_/')"
            g="${g_width}x${g_height}+${g_x}+${g_y}"
            [[ $g == "$1" ]] && return 0
        fi
        sleep 0.05
    done
    fail "the window is at ${g:-nowhere}, not at $1; the server has" \
        "$(xrandr --listmonitors | tail -n +2 | tr -s ' \n' ' ')"
}

# The pointer at ($1, $2), then the program with the rest as its arguments, on the test card by
# name (a plain start shows a hint over it for a while).
start() {
    xdotool mousemove "$1" "$2"
    shift 2
    start_program --pattern karolux "$@"
}

LEFT=1024x768+0+0 RIGHT=800x600+1024+0

# --- Opened with the pointer on the left monitor ----------------------------------------------
start 500 400
expect_window_at $LEFT
expect_pattern 107 $LEFT left-start
quit_with_escape

# --- Opened with the pointer on the right monitor ---------------------------------------------
start 1300 100
expect_window_at $RIGHT
expect_pattern 107 $RIGHT right-start

# The overlay: in the top left corner of the monitor, over the pattern, gone after 3 s without a
# trace.
xdotool key i
sleep 0.3
shot $RIGHT overlay
n=$(differing "$out/overlay.png" "$(expected 107 800x600)" "$out/overlay-diff.png")
((n > 0)) || fail "the overlay did not appear"
# Outside the top left quarter the screen is still the pattern.
for part in 400x600+400+0 800x300+0+300; do
    convert "$out/overlay.png" -crop $part +repage "$out/overlay-part.png"
    convert "$(expected 107 800x600)" -crop $part +repage "$out/expected-part.png"
    n=$(differing "$out/overlay-part.png" "$out/expected-part.png")
    [[ $n == 0 ]] || fail "the overlay reaches beyond the top left corner ($n pixels in $part)"
done
sleep 3.2
expect_pattern 107 $RIGHT after-overlay

# Tab moves the window to the left monitor, laid out for its size; the keys work there.
xdotool key Tab
expect_window_at $LEFT
expect_pattern 107 $LEFT left-after-tab
xdotool key Right
expect_pattern 101 $LEFT left-grid
xdotool key Left Left
expect_pattern 209 $LEFT left-zone-plate

# A middle click moves it back.
xdotool mousemove 500 400 click 2
expect_window_at $RIGHT
expect_pattern 209 $RIGHT right-after-middle-click
quit_with_escape

# --- Opened on the monitor of choice, wherever the pointer is -----------------------------------
# By number as the I box shows them (the server lists LEFT first), and by name in any case.
start 500 400 --monitor 2
expect_window_at $RIGHT
expect_pattern 107 $RIGHT right-by-number
quit_with_escape
start 1300 100 --monitor left
expect_window_at $LEFT
expect_pattern 107 $LEFT left-by-name
quit_with_escape
err=$("$program" --monitor 3 2>&1 >/dev/null)
[[ $? == 2 && $(grep '^karolux:' <<<"$err") == 'karolux: no monitor "3": there are 2: 1 "LEFT", 2 "RIGHT"' ]] ||
    fail "--monitor 3 of 2: $err"

# --- The monitor it is on set anew with another size while it runs ------------------------------
# Laid out afresh for that size, no restart.
start 1300 100
expect_window_at $RIGHT
xrandr --delmonitor RIGHT >/dev/null &&
    xrandr --setmonitor RIGHT 640/169x480/127+1024+0 none >/dev/null ||
    fail "the right monitor cannot be changed"
expect_window_at 640x480+1024+0
expect_pattern 107 640x480+1024+0 right-changed
xdotool key Right
expect_pattern 101 640x480+1024+0 right-changed-grid
# The same two steps read at once, as a busy program reads them: the toolkit then finds the
# monitor again under its name, changed in place. The program is stopped so that it cannot read
# between them.
kill -STOP "$app"
xrandr --delmonitor RIGHT >/dev/null &&
    xrandr --setmonitor RIGHT 800/211x600/159+1024+0 none >/dev/null ||
    fail "the right monitor cannot be changed back"
kill -CONT "$app"
expect_window_at $RIGHT
expect_pattern 101 $RIGHT right-changed-back-grid
quit_with_escape

echo "two monitors: $failures failure(s); screenshots in $out"
((failures == 0))
