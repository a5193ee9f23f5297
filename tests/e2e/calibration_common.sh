# What the calibration-mode runs share: our own calibration server driven one command at a time,
# the table of good messages, and waiting for the status screen or a message's picture. Sourced
# after common.sh; expects $out, $here and a function `screenshot NAME` that writes $out/NAME.png
# of the whole screen in device pixels; sets $port.

# The good messages in the server's table, each with a picture worked out by hand.
CALIBRATION_TABLE=(full window10 corners tenbit ties)

# Starts the server (not listening yet) and sets $port.
start_calibration_server() {
    rm -f "$out/port"
    coproc server { exec python3 "$here/calibration_server.py" "$out/port"; }
    helpers="$helpers $server_PID"
    for _ in $(seq 100); do [[ -s $out/port ]] && break; sleep 0.05; done
    [[ -s $out/port ]] || { echo "FAIL: the calibration server did not start" >&2; exit 1; }
    port=$(cat "$out/port")
}

# One command to the server; false, and a failure counted, unless it answers ok.
ask() {
    local answer
    echo "$*" >&"${server[1]}"
    read -r -t 15 answer <&"${server[0]}" || answer="fail $1: no answer"
    [[ $answer == ok ]] || { fail "server: $answer"; return 1; }
}

# Waits up to 3 s for the status screen, as $1.png: black with a little grey text, nothing else.
expect_status() {
    local other grey
    for _ in $(rounds 30); do
        screenshot "$1"
        other=$(convert "$out/$1.png" -fill black -opaque '#808080' -fill white +opaque black \
            -format '%[fx:round(mean*w*h)]' info:)
        grey=$(convert "$out/$1.png" -fill white -opaque '#808080' -fill black +opaque white \
            -format '%[fx:round(mean*w*h)]' info:)
        ((other == 0 && grey > 50)) && return 0
        sleep 0.1
    done
    fail "$1: not the status screen ($other pixels neither black nor grey, $grey grey)"
}

# Waits up to 3 s for the screen of W x H to show exactly message $1's picture, as $2.png.
expect_message() {
    ask expect "$1" "$W" "$H" "$out/expected-$1.ppm" &&
        { await_picture "$out/expected-$1.ppm" "$2" screenshot "$2" ||
            fail "$2: the screen differs from message $1 in $n pixels"; }
}
