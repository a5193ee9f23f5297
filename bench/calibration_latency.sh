#!/usr/bin/env bash
# Times calibration mode from outside on a virtual X server: from the calibration server's write
# of a message to the full frame it asks for on the screen, full fields alternating between white
# and grey, median of 20 messages, at 1920x1080 and 3840x2160. The write is made by a new shell
# process through the server (tests/e2e/calibration_server.py), whose start is counted too. Then
# 3 s with nothing sent: the program's CPU time and its threads' context switches meanwhile.
#
#   bench/calibration_latency.sh [BUILD_DIR]      (default: build; use a release build)
#
# Needs Xvfb, xdotool, ImageMagick, python3 and g++ with the xcb and xcb-xtest headers.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/shell/karolux
work=$(mktemp -d /tmp/karolux-calibration-latency.XXXXXX)
xvfb= app= server_pid=

cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

g++ -O2 -std=c++20 "$here/frame_watch.cpp" -lxcb -lxcb-xtest -o "$work/frame_watch"
export XDG_RUNTIME_DIR=$work
# The program's user and system time in clock ticks, and its threads' context switches so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
switches() { cat /proc/"$app"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for size in 1920x1080 3840x2160; do
    W=${size%x*} H=${size#*x}
    rm -f "$work/display" "$work/port"
    Xvfb -displayfd 4 -screen 0 "${size}x24" -nolisten tcp 4>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
    export DISPLAY=:$(tr -d '\n' <"$work/display")

    # The server reads commands from a named pipe, so that the process frame_watch starts can
    # write one; this shell keeps both pipes open between commands.
    rm -f "$work/in" "$work/out"
    mkfifo "$work/in" "$work/out"
    python3 "$here/../tests/e2e/calibration_server.py" "$work/port" <"$work/in" >"$work/out" &
    server_pid=$!
    exec 5>"$work/in" 6<"$work/out"
    ask() { echo "$*" >&5 && read -r answer <&6 && [[ $answer == ok ]]; }
    for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
    ask listen
    "$program" --resolve "127.0.0.1:$(cat "$work/port")" 2>/dev/null &
    app=$!
    ask accept
    for name in full grey; do
        ask expect "$name" "$W" "$H" "$work/$name.ppm"
        convert "$work/$name.ppm" -depth 8 "rgb:$work/$name.rgb"
    done
    : >"$work/times.txt"
    for i in $(seq 20); do
        name=full
        ((i % 2)) && name=grey
        "$work/frame_watch" "$work/$name.rgb" "$W" "$H" -- \
            sh -c "echo send $name >'$work/in'" >>"$work/times.txt"
        read -r answer <&6
    done
    echo "message to frame at $size: median $(median <"$work/times.txt") ms" \
        "(runs: $(tr '\n' ' ' <"$work/times.txt"))"
    # Idle: waiting for the next message should cost nothing.
    cpu0=$(cpu_ticks) switches0=$(switches)
    sleep 3
    echo "idle for 3 s at $size: $((($(cpu_ticks) - cpu0) * 1000 / $(getconf CLK_TCK))) ms of CPU," \
        "$(($(switches) - switches0)) context switches"
    kill "$app" && wait "$app" 2>/dev/null || true
    app=
    ask quit || true
    exec 5>&- 6<&-
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    kill "$xvfb" && wait "$xvfb" 2>/dev/null || true
    xvfb=
done
