# What the end-to-end scripts share: failure counting, cleaning up the server and the program, a
# virtual X server, and comparing pictures. Sourced; expects $out, and sets $xvfb, $app, $failures.
failures=0
xvfb= app=

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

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
}

# Pixels in which two images differ (ImageMagick writes the count to stderr).
differing() { compare -metric AE "$1" "$2" "${3:-null:}" 2>&1 >/dev/null | cut -d' ' -f1; }

# Runs the screenshot command "$@" (which writes $out/NAME.png) for up to 3 s until the picture
# equals WANT. On failure leaves the count of differing pixels in $n and a difference image.
await_picture() {
    local want=$1 name=$2
    shift 2
    n=
    for _ in $(seq 30); do
        "$@"
        n=$(differing "$out/$name.png" "$want")
        [[ $n == 0 ]] && return 0
        sleep 0.1
    done
    differing "$out/$name.png" "$want" "$out/$name-diff.png" >/dev/null
    return 1
}
