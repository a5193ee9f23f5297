#!/usr/bin/env bash
# Without any display the program cannot make its window: it says so on stderr, in the words of
# its error box, and ends with a negative status (-3, which the shell sees as 253), not a crash.
#
#   no_display.sh PROGRAM
set -uo pipefail
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1 >/dev/null)
status=$?
echo "status $status: $err"
[[ $status == 253 ]] || { echo "FAIL: exit status $status, not 253 (-3)" >&2; exit 1; }
[[ $err == *"Karolux: Error code = -3: the main window could not be created."* ]] ||
    { echo "FAIL: no error message on stderr" >&2; exit 1; }
