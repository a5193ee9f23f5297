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
    Xvfb -displayfd 4 "$@" -nolisten tcp 4>"$out/display" 2>"$out/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $out/display ]] && break; sleep 0.05; done
    [[ -s $out/display ]] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(tr -d '\n' <"$out/display")
    export XDG_RUNTIME_DIR=$out
}

# Pixels in which two images differ (ImageMagick writes the count to stderr).
differing() { compare -metric AE "$1" "$2" "${3:-null:}" 2>&1 >/dev/null | cut -d' ' -f1; }
