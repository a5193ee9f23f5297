#!/usr/bin/env bash
# Without a display the program cannot make its window: it says so in one line on stderr and ends
# with the status of a main window that cannot be made (-3, which the shell sees as 253), not a
# crash. Both with no display named and with one named whose server is not running.
#
#   no_display.sh PROGRAM
set -uo pipefail
want="karolux: cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set, or the server is"
want+=" not running)"
failures=0
check() {
    local what=$1 err status
    shift
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1 >/dev/null)
    status=$?
    echo "$what: status $status: $err"
    if [[ $status != 253 ]]; then
        echo "FAIL: $what: exit status $status, not 253 (-3)" >&2
        failures=$((failures + 1))
    fi
    if [[ $err != "$want" ]]; then
        echo "FAIL: $what: stderr is not the one line wanted" >&2
        failures=$((failures + 1))
    fi
}
check "no display" "$1"
# A display number no server listens on.
check "no server" env DISPLAY=:32719 WAYLAND_DISPLAY=wayland-32719 "$1"
exit $((failures > 0))
