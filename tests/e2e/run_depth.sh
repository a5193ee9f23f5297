#!/usr/bin/env bash
# The program end to end on a virtual X server of depth 30 or 24: on 30 its window gets a visual of
# depth 30 and the screen's 10-bit codes equal the exporter's --depth 10 pictures; on 24 the same
# program falls back to 8 bits and the codes equal the 8-bit pictures. Checked for the test card,
# the three patterns after it, the zone plate and the ramps, reached by key.
#
#   run_depth.sh PROGRAM EXPORTER XWD_CODES DEPTH [OUTPUT_DIR]
#
# Dumps and expected images stay in OUTPUT_DIR. Needs Xvfb, xdotool, xwd and xwininfo; exits with
# 77 (a skip) when one is missing.
set -uo pipefail
for tool in Xvfb xdotool xwd xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

program=$1 exporter=$2 codes=$3 depth=$4
out=${5:-$(mktemp -d /tmp/karolux-depth.XXXXXX)}
W=1920 H=1080
bits=8
[[ $depth == 30 ]] && bits=10
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.xwd
source "$here/common.sh"

start_xvfb -screen 0 "${W}x${H}x${depth}"
start_program
id=$(xdotool search --onlyvisible --name '^Karolux for Windows 2\.0$' | head -1)

# The window's own visual: what the program asked for and got.
got=$(xwininfo -id "$id" | sed -n 's/^ *Depth: *//p')
[[ $got == "$depth" ]] || fail "the window has depth $got on a server of depth $depth"

# Waits up to 5 s for the screen's codes to equal pattern $1 exported at $bits bits a channel.
expect_codes() {
    local want=$out/expected-$1.png result
    "$exporter" --pattern "$1" --size "${W}x${H}" --depth "$bits" --output "$want" >/dev/null ||
        { fail "the exporter failed for pattern $1"; return; }
    for _ in $(rounds 50); do
        xwd -root -silent >"$out/screen-$1.xwd"
        result=$("$codes" "$out/screen-$1.xwd" "$want") && return 0
        sleep 0.1
    done
    fail "pattern $1: the screen (bits a channel, pixels differing) is $result, not $bits 0"
}

expect_codes 107
for pattern in 101 102 103; do
    xdotool key Right
    expect_codes "$pattern"
done
# Back round from Karolux to the last patterns: the zone plate, then the ramps.
xdotool key Home Left
expect_codes 209
xdotool key Left Left Left Left Left
expect_codes 204

quit_with_escape
echo "depth $depth, $bits bits a channel: $failures failure(s); dumps in $out"
((failures == 0))
