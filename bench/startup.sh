#!/usr/bin/env bash
# Times the program on a virtual X server, from outside, by watching the screen's pixels:
#
#   start to first frame   from starting the program to the full test card on a 1920x1080
#                          screen (goal: at most 150 ms), median of 10 starts;
#   command to frame       from the key that chooses "Grid" in the open menu to the full Grid on
#                          a 3840x2160 screen (goal: at most 16 ms), median of 10 commands. The
#                          key is sent by a new xdotool process, whose start is counted too; its
#                          own time is given beside.
#
#   bench/startup.sh [BUILD_DIR]      (default: build; use a release build for the figures)
#
# Needs Xvfb, xdotool, ImageMagick and g++ with the xcb headers.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/shell/karolux
exporter=$build/tools/karolux-render
work=$(mktemp -d /tmp/karolux-startup.XXXXXX)
xvfb= app=

cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

g++ -O2 -std=c++20 "$here/frame_watch.cpp" -lxcb -o "$work/frame_watch"

start_server() {
    [[ -n $xvfb ]] && kill "$xvfb" && wait "$xvfb" 2>/dev/null
    rm -f "$work/display"
    Xvfb -displayfd 4 -screen 0 "$1x24" -nolisten tcp 4>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
    export DISPLAY=:$(tr -d '\n' <"$work/display")
}

# The expected frame of pattern $1 at size $2 as raw RGB bytes.
expected() {
    "$exporter" --pattern "$1" --size "$2" --output "$work/$1-$2.png" >/dev/null
    convert "$work/$1-$2.png" -depth 8 "rgb:$work/$1-$2.rgb"
    echo "$work/$1-$2.rgb"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

quit_program() {
    xdotool mousemove 10 10 click 3
    wait "$app" 2>/dev/null || true
    app=
}

export XDG_RUNTIME_DIR=$work

# --- Start to first frame, 1920x1080 -----------------------------------------------------------
start_server 1920x1080
card=$(expected 107 1920x1080)
: >"$work/start.txt"
for _ in $(seq 10); do
    # frame_watch starts the program; the newest karolux process is it. On the test card by name:
    # a plain start puts a hint over it for three seconds.
    "$work/frame_watch" "$card" 1920 1080 -- "$program" --pattern karolux >>"$work/start.txt"
    app=$(pgrep -n -f "^$program") || app=
    quit_program
done
echo "start to first frame at 1920x1080: median $(median <"$work/start.txt") ms" \
    "(runs: $(tr '\n' ' ' <"$work/start.txt"))"

# --- Command to frame, 3840x2160 ---------------------------------------------------------------
start_server 3840x2160
card=$(expected 107 3840x2160)
grid=$(expected 101 3840x2160)
"$work/frame_watch" "$card" 3840 2160 -- "$program" --pattern karolux >/dev/null
app=$(pgrep -n -f "^$program")

open_menu() {
    xdotool mousemove 300 200 click 1
    sleep 0.3
    xdotool mousemove 3830 2150
}
: >"$work/command.txt"
: >"$work/xdotool.txt"
for _ in $(seq 10); do
    open_menu
    xdotool key --delay 0 Down Down Down  # the picture, "Karolux", "Grid"
    "$work/frame_watch" "$grid" 3840 2160 -- xdotool key --delay 0 Return >>"$work/command.txt"
    # Back to the test card, untimed.
    open_menu
    xdotool key --delay 0 Down Down Return
    "$work/frame_watch" "$card" 3840 2160 -- true >/dev/null
    # The key's own cost: a new xdotool process sending a key nothing answers.
    s=$(date +%s%N)
    xdotool key --delay 0 shift
    echo "scale=1; ($(date +%s%N) - $s) / 1000000" | bc >>"$work/xdotool.txt"
done
quit_program
echo "command to frame at 3840x2160: median $(median <"$work/command.txt") ms" \
    "(runs: $(tr '\n' ' ' <"$work/command.txt")), of which the xdotool process about" \
    "$(median <"$work/xdotool.txt") ms"
