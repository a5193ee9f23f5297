#!/usr/bin/env bash
# The program's command line with no display at all: each refusal is one line naming what is
# wrong, then the usage hint, on stderr, with status 2 and before any display is sought (which
# would end with 253); --help and --version print and end with 0, the toolkit's own options
# beside them. And the keys and mouse as --help lists them are the README's and the manual
# page's.
#
#   command_line.sh PROGRAM VERSION SOURCE_DIR
set -uo pipefail
program=$1 version=$2 source=$3
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
usage="usage: karolux [--pattern ID|NAME] [--monitor N|NAME] [--slideshow SECONDS] [--resolve HOST[:PORT]] | --help | --version"

# --- Refusals: the arguments, then the line wanted ---------------------------------------------
refusals=(
    '--bogus' 'karolux: unknown option "--bogus"'
    '-bogus' 'karolux: unexpected argument "-bogus"'
    'grid' 'karolux: unexpected argument "grid"'
    '--pattern' 'karolux: --pattern needs a value (ID|NAME)'
    '--pattern 106' 'karolux: no pattern "106": give an id or a name that --help lists'
    '--pattern gird' 'karolux: no pattern "gird": give an id or a name that --help lists'
    '--pattern grid --pattern=red' 'karolux: --pattern is given twice'
    '--monitor 0' 'karolux: no monitor 0: monitors are numbered from 1'
    '--slideshow 0.4' 'karolux: --slideshow "0.4" is out of range: 0.5 to 3600 seconds'
    '--slideshow 3601' 'karolux: --slideshow "3601" is out of range: 0.5 to 3600 seconds'
    '--slideshow fast' 'karolux: --slideshow "fast" is no number of seconds (0.5 to 3600)'
    '--resolve host:99999' 'karolux: --resolve: "host:99999" is not HOST[:PORT]: the port must be a number from 1 to 65535'
    '--resolve [::1' 'karolux: --resolve: "[::1" is not HOST[:PORT]: the IPv6 address has no closing ]'
    '-platform offscreen --pattern=x' 'karolux: no pattern "x": give an id or a name that --help lists'
)
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
    read -ra args <<<"${refusals[i]}"
    want=${refusals[i + 1]}
    run "${args[@]}" >out.$$ 2>err.$$
    status=$?
    mapfile -t lines <err.$$
    [[ $status == 2 ]] || fail "${refusals[i]}: status $status, not 2"
    [[ ${#lines[@]} == 2 && ${lines[0]} == "$want" && ${lines[1]} == "$usage" ]] ||
        fail "${refusals[i]}: stderr is not the line and the usage hint: $(cat err.$$)"
    [[ -s out.$$ ]] && fail "${refusals[i]}: wrote to stdout"
done

# Control characters from the command line reach the terminal escaped.
run --pattern $'\e[2J\n' >/dev/null 2>err.$$
grep -q $'\e' err.$$ && fail "an escape character reached stderr"
[[ $(head -1 err.$$) == 'karolux: no pattern "\x1B[2J\n": give an id or a name that --help lists' ]] ||
    fail "the escaped refusal reads: $(head -1 err.$$)"

# --- --help and --version ----------------------------------------------------------------------
for args in '--help' '-h' '--pattern bogus --help' '-platform offscreen -reverse --help'; do
    read -ra words <<<"$args"
    run "${words[@]}" >out.$$ 2>err.$$
    status=$?
    [[ $status == 0 ]] || fail "$args: status $status"
    [[ $(head -1 out.$$) == "$usage" ]] || fail "$args: the help does not start with the usage"
    [[ -s err.$$ ]] && fail "$args: wrote to stderr: $(cat err.$$)"
done
help=$(run --help)
for args in '--version' '-platform xcb --version'; do
    read -ra words <<<"$args"
    got=$(run "${words[@]}" 2>err.$$)
    status=$?
    [[ $status == 0 && $got == "karolux $version" ]] || fail "$args: status $status, \"$got\""
done
rm -f out.$$ err.$$

# --- The keys and the mouse: --help, the README and the manual page say the same ---------------
readme=$source/README.md
if command -v man >/dev/null; then
    manual=$(MANWIDTH=200 man -l "$source/doc/karolux.1" 2>/dev/null | tr -s ' \n' '  ')
else
    manual=
    echo "man not found: the manual page is not compared"
fi
keys=$(sed -n '/^Keys and mouse:$/,/^$/p' <<<"$help" | sed '1d;/^$/d')
[[ $(wc -l <<<"$keys") -ge 9 ]] || fail "--help lists no keys: $keys"
while IFS= read -r line; do
    line=${line#  }
    if [[ $line =~ ^(.*[^ ])\ {2,}([^ ].*)$ ]]; then
        input=${BASH_REMATCH[1]} does=${BASH_REMATCH[2]}
        grep -qF "| $input | $does |" "$readme" || fail "README has no row \"| $input | $does |\""
        if [[ -n $manual ]]; then
            [[ $manual == *"$input $does"* ]] || fail "the manual page lacks \"$input\" \"$does\""
        fi
    else
        grep -qF "$line" "$readme" || fail "README lacks \"$line\""
        [[ -z $manual || $manual == *"$line"* ]] || fail "the manual page lacks \"$line\""
    fi
done <<<"$keys"

echo "command line: $failures failure(s)"
((failures == 0))
