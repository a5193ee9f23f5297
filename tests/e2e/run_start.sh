#!/usr/bin/env bash
# How the program starts, end to end on a virtual X server of 640x480, against the exporter's
# pictures: the hint at a plain start in the bottom left corner, gone after three seconds without
# a trace; the help box of F1 and '?' in the top left corner until the next key; --pattern by id
# and by name, with the toolkit's options beside it, on the first screen and without the hint;
# --slideshow stepping in menu order until a key; --monitor refused for a monitor there is not;
# and a double click that leaves the pattern as it was, where a later single pick works.
#
#   run_start.sh PROGRAM EXPORTER [OUTPUT_DIR]
#
# Screenshots, expected images and differences stay in OUTPUT_DIR. Needs Xvfb, xdotool and
# ImageMagick; exits with 77 (a skip) when one is missing.
set -uo pipefail
for tool in Xvfb xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
program=$1 exporter=$2
out=${3:-$(mktemp -d /tmp/karolux-start.XXXXXX)}
W=640 H=480
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
mkdir -p "$out"
rm -f "$out"/*.png
source "$here/common.sh"

# -noreset: a server that resets when its last client leaves refuses the next one for a moment.
start_xvfb -noreset -screen 0 "${W}x${H}x24"

shot() { import -window root "$out/$1.png"; }
expect_pattern() {
    await_picture "$(expected "$1")" "$2" shot "$2" ||
        fail "$2: the screen differs from pattern $1 in $n pixels"
}
# The box (WxH+X+Y) in which screenshot $1 differs from pattern $2.
differences() {
    compare "$out/$1.png" "$(expected "$2")" -compose src -highlight-color white \
        -lowlight-color black "$out/$1-diff.png" 2>/dev/null
    convert "$out/$1-diff.png" -trim -format '%wx%h%X%Y' info: 2>/dev/null
}

# Polls for up to 3 s until screenshot $1 differs from pattern $2 in a box that `fits` (given
# the box as W H X Y) accepts; leaves the last box in $box.
await_box() {
    local name=$1 id=$2 fits=$3
    for _ in $(rounds 30); do
        shot "$name"
        box=$(differences "$name" "$id")
        if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
            $fits "${BASH_REMATCH[@]:1}"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
# One line in the bottom left corner.
hint_box() { (($3 < 40 && $4 + $2 > H - 40 && $4 > H / 2 && $2 < 80)); }
# Lines of text in the top left corner.
help_box() { (($3 < 40 && $4 < 40 && $2 > 100 && $3 + $1 < W)); }

# --- A plain start: the hint ----------------------------------------------------------------
start_program
await_box hint 107 hint_box || fail "no one-line hint in the bottom left corner at start ($box)"
sleep 3
expect_pattern 107 after-hint

# --- The help: F1 and '?', gone at the next key -------------------------------------------------
for key in F1 question; do
    xdotool key $key
    await_box "help-$key" 107 help_box ||
        fail "$key shows no box of lines in the top left corner ($box)"
    sleep 3.2
    shot "help-$key-later"
    [[ $(differing "$out/help-$key-later.png" "$out/help-$key.png") == 0 ]] ||
        fail "the help of $key went by itself"
    xdotool key x
    expect_pattern 107 "after-help-$key"
done
quit_with_escape plain start

# --- --pattern by id and by name, the toolkit's options beside it: no hint -------------------
# The hint would stand for three seconds: the pattern whole within 1.5 s shows there was none.
for args in "--pattern 101" "-reverse --pattern=Gray-0-25 -platform xcb"; do
    read -ra words <<<"$args"
    want=101
    [[ $args == *Gray* ]] && want=111
    start_program "${words[@]}"
    name=start-${want}
    ok=
    for _ in $(rounds 15); do
        shot "$name"
        [[ $(differing "$out/$name.png" "$(expected $want)") == 0 ]] && { ok=1; break; }
        sleep 0.1
    done
    [[ -n $ok ]] || fail "$args: the screen is not pattern $want within 1.5 s"
    quit_with_escape "$args"
done

# --- --monitor: one the server has, and one it has not ----------------------------------------
start_program --monitor 1 --pattern grid
expect_pattern 101 monitor-1
quit_with_escape --monitor 1
err=$("$program" --monitor 2 2>&1 >/dev/null)
status=$?
[[ $status == 2 ]] || fail "--monitor 2 of 1: status $status, not 2"
[[ $(grep '^karolux:' <<<"$err") == 'karolux: no monitor "2": there is 1: 1 '* ]] ||
    fail "--monitor 2 of 1: $err"

# --- The slideshow: one step a second in menu order, until a key ------------------------------
start_program --slideshow 1 --pattern vert
expect_pattern 118 slide-vert
expect_pattern 120 slide-both
xdotool key x
sleep 0.2
shot slide-stopped
sleep 2.2
shot slide-still
[[ $(differing "$out/slide-still.png" "$out/slide-stopped.png") == 0 ]] ||
    fail "the slideshow went on after a key"
quit_with_escape slideshow

# --- A double click picks nothing; a single pick afterwards does --------------------------------
start_program --pattern grid
expect_pattern 101 before-double-click
# The second click lands where "Karolux" is in the menu the first one opens.
xdotool mousemove 300 200 click --repeat 2 --delay 100 1
sleep 0.7
xdotool key Escape # closes the menu if it is open; the window would end otherwise
sleep 0.3
if kill -0 "$app" 2>/dev/null; then
    expect_pattern 101 after-double-click
    xdotool click 1
    sleep 0.7
    xdotool click 1
    expect_pattern 107 after-single-pick
    quit_with_escape double click
else
    fail "no menu was open after the double click: Escape ended the program"
    app=
fi

echo "start: $failures failure(s); screenshots in $out"
((failures == 0))
