#!/usr/bin/env bash
# Times the program on a virtual X server at 3840x2160, from outside, by watching the screen's
# pixels, side by side with the least a Qt program does to show a frame (karolux-minimal-qt):
#
#   start to first frame   from starting the program to its full first frame (the program: the
#                          test card; the minimal one: a dark-gray screen), median of 10 starts;
#   key to frame           from a key sent through XTest by the watcher itself to the full next
#                          frame (the program: Right, the test card to the Grid; the minimal one:
#                          dark gray to white), median of 10 keys.
#
#   bench/startup.sh [BUILD_DIR]      (default: build; use a release build for the figures)
#
# Needs Xvfb, xdotool, ImageMagick and g++ with the xcb and xcb-xtest headers (make startup
# installs them).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/shell/karolux
minimal=$build/bench/karolux-minimal-qt
exporter=$build/tools/karolux-render
size=3840x2160
W=${size%x*} H=${size#*x}
work=$(mktemp -d /tmp/karolux-startup.XXXXXX)
xvfb= app=

cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for f in "$program" "$minimal" "$exporter"; do
    [[ -x $f ]] || { echo "startup.sh: $f is missing; build first" >&2; exit 2; }
done
g++ -O2 -std=c++20 "$here/frame_watch.cpp" -lxcb -lxcb-xtest -o "$work/frame_watch"

rm -f "$work/display"
Xvfb -displayfd 4 -screen 0 "${size}x24" -nolisten tcp 4>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(tr -d '\n' <"$work/display")
export XDG_RUNTIME_DIR=$work

# The expected frame of pattern $1 as raw RGB bytes.
expected() {
    "$exporter" --pattern "$1" --size "$size" --output "$work/$1.png" >/dev/null
    convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb"
    echo "$work/$1.rgb"
}
card=$(expected 107)
grid=$(expected 101)

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts $1 ten times, timing its first frame $2; then times ten keys from frame $2 to $3 (Right),
# going back untimed with Left. Writes $4.start and $4.key. Further arguments go to $1.
measure() {
    local binary=$1 first=$2 next=$3 name=$4
    shift 4
    : >"$work/$name.start"
    for _ in $(seq 10); do
        "$work/frame_watch" "$first" "$W" "$H" -- "$binary" "$@" >>"$work/$name.start"
        app=$(pgrep -n -f "^$binary") || app=
        xdotool mousemove 10 10 click 3
        wait "$app" 2>/dev/null || true
        app=
    done
    "$work/frame_watch" "$first" "$W" "$H" -- "$binary" "$@" >/dev/null
    app=$(pgrep -n -f "^$binary")
    xdotool mousemove $((W / 2)) $((H / 2))  # the keys go to the window under the pointer
    sleep 0.3
    : >"$work/$name.key"
    for _ in $(seq 10); do
        "$work/frame_watch" "$next" "$W" "$H" --key Right >>"$work/$name.key"
        "$work/frame_watch" "$first" "$W" "$H" --key Left >/dev/null
    done
    xdotool click 3
    wait "$app" 2>/dev/null || true
    app=
}

# The test card by name: a plain start puts a hint over it for three seconds.
measure "$program" "$card" "$grid" karolux --pattern karolux
measure "$minimal" "#404040" "#ffffff" minimal

row() {
    local p m
    p=$(median <"$work/karolux.$1") m=$(median <"$work/minimal.$1")
    printf '| %s | %s ms | %s ms | %s |\n' "$2" "$p" "$m" "$(echo "scale=2; $p / $m" | bc)"
    echo "  runs: karolux $(tr '\n' ' ' <"$work/karolux.$1"); minimal $(tr '\n' ' ' <"$work/minimal.$1")" >&2
}
echo "| At $size | karolux | minimal Qt program | ratio |"
echo "|---|---|---|---|"
row start "start to first frame"
row key "key to frame"
