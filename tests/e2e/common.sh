# What the end-to-end scripts share: failure counting, cleaning up the server and the program, a
# virtual X server or a headless Wayland compositor, starting and ending the program, and comparing
# pictures. Sourced; expects $out (and $program, $exporter, $W, $H for the program and picture
# helpers), and sets $xvfb, $sway, $app, $failures; $helpers lists further processes to end. A
# failed run's files are moved to $out.failed by the next run in the same folder.
failures=0
xvfb= sway= sway_run= app= helpers=
# Waits for the program last this many times longer in a sanitizer build, which runs, and above
# all exits, several times slower; what a wait's failure says holds for the plain build.
patience=${KAROLUX_E2E_PATIENCE:-1}
# The rounds of a waiting loop: $1 times the patience.
rounds() { seq $(($1 * patience)); }

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
cleanup() {
    local status=$?
    # Marked for the next run in the same folder (make test runs a failed test once more), which
    # then keeps this one's pictures and logs beside its own.
    ((status != 0 && status != 77)) && : >"$out/FAILED"
    [[ -n $app ]] && kill "$app" 2>/dev/null
    for pid in $helpers; do kill "$pid" 2>/dev/null; done
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    [[ -n $sway ]] && kill "$sway" 2>/dev/null
    wait 2>/dev/null
    [[ -n $sway_run ]] && rm -rf "$sway_run"
}
trap cleanup EXIT
if [[ -e $out/FAILED ]]; then
    rm -rf "$out.failed"
    mkdir -p "$out.failed"
    mv "$out"/* "$out.failed"/ 2>/dev/null
    rm -f "$out.failed/FAILED"
    echo "NOTE: the last run in $out failed; its files are in $out.failed" >&2
fi

# Starts Xvfb with the given arguments on a free display and points DISPLAY at it.
start_xvfb() {
    # A number left by an earlier run would point at a server that is gone, or at another's.
    rm -f "$out/display"
    Xvfb -displayfd 4 "$@" -nolisten tcp 4>"$out/display" 2>"$out/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $out/display ]] && break; sleep 0.05; done
    [[ -s $out/display ]] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(tr -d '\n' <"$out/display")
    export XDG_RUNTIME_DIR=$out
    # A Wayland desktop around the tests would count as the X server's compositor.
    unset WAYLAND_DISPLAY
}

# Starts sway headless with the config text $1 (one output, HEADLESS-1) and points the clients of
# this script at it: WAYLAND_DISPLAY, SWAYSOCK, and an XDG_RUNTIME_DIR of their own. The compositor
# refuses to run as root, so then it runs as nobody, in a runtime folder under /tmp that nobody
# owns and can reach wherever the build tree is.
start_sway() {
    local as=()
    sway_run=$(mktemp -d /tmp/karolux-sway.XXXXXX) || { echo "FAIL: no folder in /tmp" >&2; exit 1; }
    local run=$sway_run
    rm -rf "$out/client-run"
    mkdir -p "$out/client-run"
    chmod 700 "$run" "$out/client-run"
    if [[ $(id -u) == 0 ]]; then
        chown 65534:65534 "$run"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    printf '%s\n' "$1" >"$run/sway.conf"
    chmod 644 "$run/sway.conf"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman XDG_RUNTIME_DIR=$run \
        WAYLAND_DISPLAY= DISPLAY= "${as[@]}" sway -c "$run/sway.conf" >"$out/sway.log" 2>&1 &
    sway=$!
    for _ in $(seq 100); do
        [[ -S $run/wayland-1 ]] && compgen -G "$run/sway-ipc.*" >/dev/null && break
        sleep 0.05
    done
    [[ -S $run/wayland-1 ]] || { echo "FAIL: sway did not start: $(tail -3 "$out/sway.log")" >&2; exit 1; }
    export WAYLAND_DISPLAY=$run/wayland-1 XDG_RUNTIME_DIR=$out/client-run
    SWAYSOCK=$(compgen -G "$run/sway-ipc.*" | head -1)
    export SWAYSOCK
    unset DISPLAY
    for _ in $(seq 100); do swaymsg -t get_outputs >/dev/null 2>&1 && break; sleep 0.05; done
}

# Pixels in which two images differ (ImageMagick writes the count to stderr).
differing() { compare -metric AE "$1" "$2" "${3:-null:}" 2>&1 >/dev/null | cut -d' ' -f1; }

# Runs the screenshot command "$@" (which writes $out/NAME.png) for up to 3 s until the picture
# equals WANT. On failure leaves the count of differing pixels in $n and a difference image.
await_picture() {
    local want=$1 name=$2
    shift 2
    n=
    for _ in $(rounds 30); do
        "$@"
        n=$(differing "$out/$name.png" "$want")
        [[ $n == 0 ]] && return 0
        sleep 0.1
    done
    differing "$out/$name.png" "$want" "$out/$name-diff.png" >/dev/null
    return 1
}

# Starts the program with the given arguments and waits for its main window.
start_program() {
    "$program" "$@" >"$out/program.log" 2>&1 &
    app=$!
    timeout 10 xdotool search --sync --onlyvisible --name '^Karolux for Windows 2\.0$' \
        >/dev/null || { echo "FAIL: the main window did not appear ($*)" >&2; exit 1; }
}

# Esc ends the program at once with status 0; $* says which run it was.
quit_with_escape() {
    xdotool key Escape
    for _ in $(rounds 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
    wait "$app"
    local status=$?
    app=
    [[ $status == 0 ]] || fail "exit status $status after Esc${*:+ ($*)}"
}

# The exporter's picture of pattern $1 at size $2 (W x H when not given), made once.
expected() {
    local size=${2:-${W}x${H}}
    [[ -f $out/expected-$1-$size.png ]] ||
        "$exporter" --pattern "$1" --size "$size" --output "$out/expected-$1-$size.png" >/dev/null
    echo "$out/expected-$1-$size.png"
}
