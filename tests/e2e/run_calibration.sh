#!/usr/bin/env bash
# The program in calibration mode on a virtual X server of 640 x 480, fed by our own calibration
# server: started before the server listens, it shows the status on black; then every message of
# the table shows exactly its picture; each bad input is ignored with one line and the last
# picture stays, over the same or a new connection; a message cut short, the server going away
# and coming back; a right click ends it with status 0.
#
#   run_calibration.sh PROGRAM [OUTPUT_DIR]
#
# Needs Xvfb, xdotool, ImageMagick and python3; exits with 77 (a skip) when one is missing.
set -uo pipefail
for tool in Xvfb xdotool import compare convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

program=$1
out=${2:-$(mktemp -d /tmp/karolux-calibration.XXXXXX)}
W=640 H=480
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.ppm
source "$here/common.sh"
source "$here/calibration_common.sh"

screenshot() { import -window root "$out/$1.png"; }
# Lines the program wrote that are not about connecting.
complaints() { grep -cv 'connected to the calibration program' "$out/program.log"; }

start_calibration_server
start_xvfb -screen 0 "${W}x${H}x24"
"$program" --resolve "127.0.0.1:$port" >"$out/program.log" 2>&1 &
app=$!
timeout 10 xdotool search --sync --onlyvisible --name '^Karolux for Windows 2\.0$' >/dev/null ||
    { echo "FAIL: the main window did not appear" >&2; exit 1; }

# --- Before the server listens, and once connected ----------------------------------------------
expect_status waiting
ask listen && ask accept
expect_status connected

# --- The table of messages ----------------------------------------------------------------------
for name in "${CALIBRATION_TABLE[@]}"; do
    ask send "$name" && expect_message "$name" "$name"
done

# --- Bad input: one line each, the last picture stays -------------------------------------------
before=$(complaints)
for name in bad-value bad-bits bad-negative bad-nan bad-element bad-xml bad-entity; do
    ask send "$name"
done
ask send window10 && expect_message window10 after-bad
sleep 0.2
ask send ties && expect_message ties after-bad-2
said=$(($(complaints) - before))
((said == 7)) || fail "7 bad messages, $said lines"
for n in 0 65537; do
    before=$(complaints)
    ask length "$n" && ask closed && ask accept
    expect_message ties "after-length-$n"
    said=$(($(complaints) - before))
    ((said == 1)) || fail "length $n: $said lines, not 1"
    grep -q "message length $n " "$out/program.log" || fail "length $n: not said"
done

# --- Cut short, gone and back -------------------------------------------------------------------
ask half corners && ask accept
expect_message ties after-half
grep -q 'in the middle of a message' "$out/program.log" || fail "the cut message is not said"
ask stop
expect_status lost
ask listen && ask accept
expect_message ties after-restart
ask send corners && expect_message corners back

# --- The pointer is hidden, a left click opens nothing, a right click ends it -----------------------
xdotool mousemove 100 100 click 1
sleep 0.3
screenshot after-click
n=$(differing "$out/after-click.png" "$out/expected-corners.ppm")
[[ $n == 0 ]] || fail "a left click changed $n pixels (a menu?)"
xdotool click 3
for _ in $(rounds 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then
    fail "the program still runs a second after the right click"
else
    wait "$app"
    status=$?
    app=
    [[ $status == 0 ]] || fail "exit status $status after the right click"
fi
ask quit

if ((failures)); then
    echo "$failures failures; the pictures are in $out" >&2
    cat "$out/program.log" >&2
    exit 1
fi
echo "calibration mode: all as expected"
