#!/usr/bin/env bash
# The program end to end as a native client of a headless Wayland compositor (sway), screenshots
# in the output's device pixels compared to the exporter's images at that size. One case a run:
#
#   scale1 scale2 scale1.5 scale1.25   a 1920x1080 output at that scale: every pattern in menu
#                                      order exact, the overlay over it and gone, a right click
#                                      ends the program with status 0
#   monitors   two outputs: it opens on the focused one, Tab and the middle button move it, each
#              output shows the pattern at its own size; Esc ends it with status 0; --monitor
#              opens it on the output named
#   fallback   at scale 1.5 without our own frames (KAROLUX_WAYLAND_PRESENTER=off): the program
#              says at start, on stderr and on screen for a few seconds, that it is not 1:1 and
#              what to do
#   uneven1.75 the same at 175 %, which leaves a 1920x1080 output no whole logical size: the
#              compositor resamples whatever it is given
#   xwayland   as an X client beside a compositor at scale 2: it says that it is scaled there
#   live       the scale changes 1 -> 1.5 -> 2 and the mode 1920x1080 -> 1600x900 while it runs:
#              exact after each
#   input      the menu opens at the click and Esc closes it, A opens the About dialog, which
#              takes the keyboard (Return, Esc and Space close it) and gives it back
#   calibration1 calibration1.5   calibration mode at that scale, fed by our own calibration
#              server (python3): the status on black before it listens, then every message of
#              its table exactly in the output's device pixels; a right click ends it
#   depth8     at scale 1 without our own frames: the toolkit's 8-bit drawing, exact against the
#              exporter's 8-bit pictures where the 10-bit ones differ
#
# sway offers 10-bit shared-memory formats, so our own frames have 10 bits a channel; its output
# and so the screenshot have 8, each code's top eight bits, which PNG_TOP8 makes of the
# exporter's --depth 10 pictures. Where a More pattern's 10-bit levels differ from its 8-bit ones
# (White level, Gray steps, the zone plate) that tells the depths apart.
#
#   run_wayland.sh PROGRAM EXPORTER VIRTUAL_INPUT PNG_TOP8 CASE [OUTPUT_DIR]
#
# Screenshots, expected images and differences stay in OUTPUT_DIR. Needs sway, swaymsg, grim, jq
# and ImageMagick, and python3 for calibration mode; exits with 77 (a skip) when one is missing.
set -uo pipefail
for tool in sway swaymsg grim jq compare convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done
if [[ $(id -u) == 0 ]] && ! command -v setpriv >/dev/null; then
    echo "SKIP: setpriv not found (sway does not run as root)"
    exit 77
fi

program=$1 exporter=$2 input=$3 top8=$4 case=$5
out=${6:-$(mktemp -d /tmp/karolux-wayland.XXXXXX)}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
# Qt's Wayland plugin leaves its proxies at exit: whole stacks, so that the suppression finds it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
mkdir -p "$out"
rm -f "$out"/*.png
source "$here/common.sh"

TITLE='Karolux for Windows 2.0'
# Menu order, as Right steps through it from the test card.
ORDER=(107 101 102 103 110 111 112 113 104 114 115 116 105 109 117 118 120 119
    201 202 203 204 205 206 207 208 209)

# --- Helpers -----------------------------------------------------------------------------------

# The bits a channel of the program's frames: 8 only without our own frames.
bits=10
[[ $case == depth8 ]] && bits=8

# The exporter's picture of pattern $1 at size $2 as the screenshot shows it, made once.
expected() {
    local png=$out/expected$bits-$1-$2.png
    if [[ ! -f $png ]]; then
        "$exporter" --pattern "$1" --size "$2" --depth "$bits" --output "$out/exported.png" \
            >/dev/null && "$top8" "$out/exported.png" "$png"
    fi
    echo "$png"
}

# The screenshot of output $1 in its device pixels, as $2.png.
shot() { grim -o "$1" "$out/$2.png"; }

# Waits up to 3 s for output $2 of size $3 (WxH) to show pattern $1 exactly, as $4.png.
expect_pattern() {
    local want box said
    want=$(expected "$1" "$3")
    await_picture "$want" "$4" shot "$2" "$4" && return
    # Where they differ says what it is when the pictures are gone: a notice in a corner, a
    # stale band, or the whole picture.
    box=$(difference_box "$4" "$want")
    said=$(tail -2 "$out/program.log" | tr '\n' ' ')
    fail "$4: $2 differs from pattern $1 at $3 in $n pixels, within ${box:-?} (W H X Y)" \
        "${said:+; the program said: $said}"
}

# The output that the program's full-screen window is on, empty when none.
window_output() {
    swaymsg -t get_tree | jq -r --arg t "$TITLE" '.nodes[] | select(.type == "output")
        | select([.. | objects | select(.name? == $t and .fullscreen_mode? == 1)] | length > 0)
        | .name'
}

expect_window_on() {
    local on=
    for _ in $(seq 60); do
        on=$(window_output)
        [[ $on == "$1" ]] && return 0
        sleep 0.05
    done
    fail "the window is full screen on '${on:-nothing}', not on $1"
}

# The pointer and the keyboard: commands to the virtual input client (move X Y W H, click BUTTON,
# key NAME). One keyboard with one keymap stays in the seat throughout: keys sent by a keyboard
# made for each, with a keymap of its own, were now and then lost on a loaded machine.
start_input() {
    rm -f "$out/input"
    mkfifo "$out/input"
    "$input" <"$out/input" >"$out/input.log" 2>&1 &
    helpers="$helpers $!"
    exec 5>"$out/input"
}
point() { echo "$*" >&5; }
key() { point key "$1"; }

# Starts the program with these arguments and waits for its full-screen window.
launch_wayland_program() {
    QT_QPA_PLATFORM=wayland "$program" "$@" >"$out/program.log" 2>&1 &
    app=$!
    for _ in $(seq 200); do
        [[ -n $(window_output) ]] && return 0
        kill -0 "$app" 2>/dev/null || break
        sleep 0.05
    done
    echo "FAIL: the main window did not appear: $(tail -3 "$out/program.log")" >&2
    exit 1
}
# On the test card, without the start hint in its corner.
start_wayland_program() { launch_wayland_program --pattern 107 "$@"; }

# Waits up to three seconds for the program to end after $1, with status 0: the toolkit's
# goodbye to the compositor takes a round trip, which a loaded machine can hold up.
expect_exit() {
    for _ in $(rounds 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
    if kill -0 "$app" 2>/dev/null; then
        # Whether its window is still up tells a lost key or click from an exit that hangs.
        local where state
        where=$(window_output | sort -u | paste -sd ' ')
        state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$app/status" 2>/dev/null)
        [[ -n $where ]] && where="still on $where" || where=gone
        fail "the program still runs three seconds after $1 (its window $where;" \
            "state ${state:-unknown})"
        # Where each of its threads is, for a hang; and which window has the keyboard, for a key
        # lost on the way.
        if command -v gdb >/dev/null; then
            timeout 30 gdb -batch -ex 'thread apply all bt' -p "$app" >"$out/hang-threads.txt" 2>&1
            echo "NOTE: its threads are in $out/hang-threads.txt" >&2
        fi
        swaymsg -t get_tree >"$out/hang-tree.json" 2>&1
        swaymsg -t get_seats >"$out/hang-seats.json" 2>&1
        # Ended here, so that the rest of the case runs against a program of its own.
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
        app=
        return
    fi
    wait "$app"
    local status=$?
    app=
    [[ $status == 0 ]] || fail "exit status $status after $1"
}

# The bounding box (W H X Y) of the pixels in which $1.png differs from $2, empty when none.
difference_box() {
    compare "$out/$1.png" "$2" -compose src -highlight-color white -lowlight-color black \
        "$out/$1-box.png" 2>/dev/null
    convert "$out/$1-box.png" -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+'
}

# --- The compositor, a keyboard and a pointer ---------------------------------------------------

output_config=$'output HEADLESS-1 resolution 1920x1080 position 0 0\ndefault_border none'
case $case in
    scale*) output_config+=$'\noutput HEADLESS-1 scale '"${case#scale}" ;;
    fallback) output_config+=$'\noutput HEADLESS-1 scale 1.5' ;;
    uneven*) output_config+=$'\noutput HEADLESS-1 scale '"${case#uneven}" ;;
    xwayland) output_config+=$'\noutput HEADLESS-1 scale 2' ;;
    calibration*) output_config+=$'\noutput HEADLESS-1 scale '"${case#calibration}" ;;
esac
start_sway "$output_config"
start_input

case $case in
scale*)
    scale=${case#scale}
    start_wayland_program
    for id in "${ORDER[@]}"; do
        [[ $id == 107 ]] || key Right
        expect_pattern "$id" HEADLESS-1 1920x1080 "scale$scale-$id"
    done
    # The overlay: over the pattern in the top left corner, then gone without a trace.
    key i
    sleep 0.3
    shot HEADLESS-1 overlay
    read -r bw bh bx by < <(difference_box overlay "$(expected 209 1920x1080)")
    if [[ -z ${bw:-} ]]; then
        fail "the overlay did not appear"
    elif ((bx + bw > 960 || by + bh > 540)); then
        fail "the overlay reaches beyond the top left quarter (${bw}x${bh}+$bx+$by)"
    fi
    sleep 3.2
    expect_pattern 209 HEADLESS-1 1920x1080 after-overlay
    point move 300 200 1920 1080
    point click right
    expect_exit "the right click"
    ;;

monitors)
    # A second output to the right of the first, smaller, and the focus on it.
    swaymsg create_output >/dev/null
    swaymsg output HEADLESS-2 resolution 1280x720 position 1920 0 >/dev/null
    swaymsg focus output HEADLESS-2 >/dev/null
    start_wayland_program
    expect_window_on HEADLESS-2
    expect_pattern 107 HEADLESS-2 1280x720 second-start
    key Tab
    expect_window_on HEADLESS-1
    expect_pattern 107 HEADLESS-1 1920x1080 first-after-tab
    key Right
    expect_pattern 101 HEADLESS-1 1920x1080 first-grid
    point move 500 400 3200 1080
    point click middle
    expect_window_on HEADLESS-2
    expect_pattern 101 HEADLESS-2 1280x720 second-after-middle-click
    # The keyboard goes where the pointer is, which the window has just left: the pointer follows
    # it, as a user's eyes and hand would.
    point move 2500 400 3200 1080
    key Escape
    expect_exit Esc
    # --monitor has the compositor put it on that output, wherever the focus is.
    swaymsg focus output HEADLESS-2 >/dev/null
    start_wayland_program --monitor HEADLESS-1
    expect_window_on HEADLESS-1
    expect_pattern 107 HEADLESS-1 1920x1080 first-by-name
    # The keyboard stays on the focused output (the compositor's rule): a right click ends it.
    point move 500 400 3200 1080
    point click right
    expect_exit "a right click"
    ;;

fallback | uneven1.75)
    if [[ $case == fallback ]]; then
        KAROLUX_WAYLAND_PRESENTER=off start_wayland_program
    else
        start_wayland_program
    fi
    sleep 1
    shot HEADLESS-1 notice
    grep -q 'not 1:1: set the display scale to 100 % or 200 %' "$out/program.log" ||
        fail "no word on stderr that the picture is not 1:1: $(cat "$out/program.log")"
    sleep 6
    shot HEADLESS-1 after-notice
    read -r bw bh bx by < <(difference_box notice "$out/after-notice.png")
    if [[ -z ${bw:-} ]]; then
        fail "no notice on screen"
    elif ((bx + bw > 1920 * 3 / 4 || by + bh > 540)); then
        fail "the notice is not in the top left (${bw}x${bh}+$bx+$by)"
    fi
    key Escape
    expect_exit Esc
    ;;

xwayland)
    # As an X client on a desktop whose compositor scales by 2 (an X server of its own stands in
    # for the compositor's): it says so, and to run natively.
    command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not found"; exit 77; }
    wayland=$WAYLAND_DISPLAY
    start_xvfb -screen 0 1920x1080x24
    export XDG_RUNTIME_DIR=$out/client-run WAYLAND_DISPLAY=$wayland
    QT_QPA_PLATFORM=xcb "$program" --pattern 107 >"$out/program.log" 2>&1 &
    app=$!
    for _ in $(seq 100); do
        grep -q 'run natively' "$out/program.log" && break
        sleep 0.05
    done
    grep -q 'not 1:1: run natively (QT_QPA_PLATFORM=wayland) or set the display scale to 100 %' \
        "$out/program.log" || fail "no word that the picture is scaled: $(cat "$out/program.log")"
    kill "$app"
    wait "$app" 2>/dev/null
    app=
    ;;

live)
    start_wayland_program
    expect_pattern 107 HEADLESS-1 1920x1080 live-scale1
    for scale in 1.5 2; do
        swaymsg output HEADLESS-1 scale $scale >/dev/null
        sleep 0.3
        expect_pattern 107 HEADLESS-1 1920x1080 "live-scale$scale"
    done
    swaymsg output HEADLESS-1 scale 1 resolution 1600x900 >/dev/null
    sleep 0.3
    expect_pattern 107 HEADLESS-1 1600x900 live-1600x900
    key Right
    expect_pattern 101 HEADLESS-1 1600x900 live-1600x900-grid
    key Escape
    expect_exit Esc
    ;;

input)
    start_wayland_program
    expect_pattern 107 HEADLESS-1 1920x1080 input-start
    # The menu's top left is 20 left of and 45 above the click.
    point move 300 200 1920 1080
    point click left
    for _ in $(rounds 30); do
        sleep 0.1
        shot HEADLESS-1 menu
        read -r bw bh bx by < <(difference_box menu "$(expected 107 1920x1080)")
        # More than the pointer: the menu.
        [[ -n ${bw:-} ]] && ((bw * bh > 10000)) && break
    done
    if [[ -z ${bw:-} ]]; then
        fail "no menu opened"
    elif ((bx < 279 || bx > 281 || by < 154 || by > 156)); then
        fail "the menu opened at ($bx, $by), not at (280, 155)"
    fi
    key Escape
    sleep 2.2  # the pointer hides
    expect_pattern 107 HEADLESS-1 1920x1080 menu-closed
    # About takes the keyboard: Return, Esc and Space close it, and the next key is the main
    # window's again.
    for close in Return Escape space; do
        key a
        for _ in $(rounds 30); do
            sleep 0.1
            shot HEADLESS-1 "about-$close"
            n=$(differing "$out/about-$close.png" "$(expected 107 1920x1080)")
            ((n > 1000)) && break
        done
        ((n > 1000)) || fail "the About dialog did not appear ($n pixels changed)"
        key "$close"
        expect_pattern 107 HEADLESS-1 1920x1080 "about-closed-by-$close"
    done
    key Right
    expect_pattern 101 HEADLESS-1 1920x1080 after-about
    key Escape
    expect_exit Esc
    ;;

calibration*)
    command -v python3 >/dev/null || { echo "SKIP: python3 not found"; exit 77; }
    W=1920 H=1080
    source "$here/calibration_common.sh"
    screenshot() { shot HEADLESS-1 "$1"; }
    start_calibration_server
    launch_wayland_program --resolve "127.0.0.1:$port"
    expect_status waiting
    ask listen && ask accept
    for name in "${CALIBRATION_TABLE[@]}"; do
        ask send "$name" && expect_message "$name" "$name"
    done
    point move 300 200 1920 1080
    point click right
    expect_exit "the right click"
    ask quit
    ;;

depth8)
    KAROLUX_WAYLAND_PRESENTER=off start_wayland_program
    expect_pattern 107 HEADLESS-1 1920x1080 depth8-107
    # From the test card back round to the zone plate, then Gray steps and White level.
    key Home
    key Left
    expect_pattern 209 HEADLESS-1 1920x1080 depth8-209
    for _ in 1 2 3 4; do key Left; done
    expect_pattern 205 HEADLESS-1 1920x1080 depth8-205
    key Left
    key Left
    expect_pattern 203 HEADLESS-1 1920x1080 depth8-203
    key Escape
    expect_exit Esc
    ;;

*)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac

echo "wayland $case: $failures failure(s); screenshots in $out"
((failures == 0))
