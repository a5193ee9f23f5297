#!/usr/bin/env bash
# The program end to end on a virtual X server of one size: its first screen equals the
# exporter's test card, a left click opens the menu 20 left of and 45 above the click, the menu's
# commands show their patterns, the About dialog shows its pictures and texts and leaves the
# pattern as it was, the zone plate reaches the screen unresampled, and a right click ends the
# program with status 0 within a second.
#
#   run_e2e.sh PROGRAM EXPORTER WxH [PIXEL_RATIO] [OUTPUT_DIR]
#
# Screenshots, expected images and differences stay in OUTPUT_DIR (a new temporary folder when
# none is given) for a look afterwards. Needs Xvfb, xdotool and ImageMagick; exits with 77 (a
# skip) when one is missing.
set -uo pipefail
for tool in Xvfb xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

program=$1 exporter=$2 size=$3 ratio=${4:-1}
out=${5:-$(mktemp -d /tmp/karolux-e2e.XXXXXX)}
W=${size%x*} H=${size#*x}
# The About dialog's and the menu picture's pixels are shown at the nearer whole multiple of the
# pixel ratio, the smaller at a tie.
k=$(awk -v r="$ratio" 'BEGIN { k = 1; while (r - k > 0.5) k++; print k }')
here=$(cd "$(dirname "$0")" && pwd)
resources=$(cd "$here/../../resources" && pwd)
# In sanitizer builds: what the system's libraries leak is not the program's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
mkdir -p "$out"
rm -f "$out"/*.png
source "$here/common.sh"

# --- The server and the program -------------------------------------------------------------
start_xvfb -screen 0 "${W}x${H}x24"
if [[ $ratio != 1 ]]; then export QT_SCALE_FACTOR=$ratio; fi

# Started on the test card by name: a plain start shows a hint over it for a while (run_start.sh).
start_program --pattern karolux

# --- Helpers ---------------------------------------------------------------------------------
shot() { import -window root "$out/$1.png"; }



# Waits up to 3 s for the screen to show pattern $1 exactly; the last screenshot is $2.png.
expect_pattern() {
    await_picture "$(expected "$1")" "$2" shot "$2" ||
        fail "$2: the screen differs from pattern $1 in $n pixels"
}

# The geometry (x y w h) of the first visible window other than the main one whose name matches.
other_window() {
    local id x y w h
    for _ in $(seq 60); do
        for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$id" | tr 'A-Z' 'a-z' | sed 's/^/g_/')"
            if [[ $g_width != "$W" || $g_height != "$H" ]] && ((g_width > 1 && g_height > 1)); then
                echo "$g_x $g_y $g_width $g_height"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

open_menu() {
    xdotool mousemove 300 200 click 1
    read -r mx my mw mh < <(other_window '') || { fail "no menu opened"; return 1; }
}

# --- The first screen: the test card ----------------------------------------------------------
convert "$resources/aboutbmp.bmp" -scale "$((100 * k))%" "$out/aboutbmp-x$k.png"
expect_pattern 107 start

# --- The menu: where it opens, and two commands -----------------------------------------------
if open_menu; then
    # The menu is asked for at (280, 155); at a fractional pixel ratio the toolkit places it in
    # whole logical pixels, which may move it by one device pixel.
    slack=0
    [[ $ratio != 1 ]] && slack=1
    if ((mx < 280 - slack || mx > 280 + slack || my < 155 - slack || my > 155 + slack)); then
        fail "the menu opened at ($mx, $my), not at (280, 155)"
    fi
    shot menu
    # The menu's picture, away from the pointer (hovered, it is inverted): whole, at k times its
    # size, not blurred.
    xdotool mousemove $((W - 2)) $((H - 2))
    sleep 0.2
    shot menu-away
    convert "$out/menu-away.png" -crop "${mw}x$((mh < 60 * k ? mh : 60 * k))+${mx}+${my}" +repage \
        "$out/menu-top.png"
    best=$(compare -metric AE -subimage-search "$out/menu-top.png" "$out/aboutbmp-x$k.png" \
        null: 2>&1 | cut -d' ' -f1)
    [[ $best == 0 ]] || fail "the menu's picture is not shown whole at ${k}x ($best pixels off)"
    # From the keyboard, away from the pointer: the picture, "Karolux", "Grid".
    xdotool mousemove $((W - 2)) $((H - 2)) key Down Down Down Return
    expect_pattern 101 grid
fi
if open_menu; then
    # "Color screen" is the sixth entry the keyboard reaches; "RED" the sixth of its submenu.
    xdotool mousemove $((W - 2)) $((H - 2)) key Down Down Down Down Down Down Right
    sleep 0.2
    xdotool key Down Down Down Down Down Return
    expect_pattern 114 red
fi

# --- About: opened from the picture entry, closed with OK -------------------------------------
if open_menu; then
    # A click within the double-click interval of the one that opened the menu picks nothing.
    sleep 0.6
    xdotool mousemove $((mx + 20)) $((my + 10)) click 1
    if read -r dx dy dw dh < <(other_window '^About$'); then
        sleep 0.3
        shot about
        convert "$out/about.png" -crop "${dw}x${dh}+${dx}+${dy}" +repage "$out/about-client.png"
        convert "$out/about-client.png" -crop $((132 * k))x$((30 * k))+$((46 * k))+$((8 * k)) \
            +repage "$out/about-title.png"
        n=$(differing "$out/about-title.png" "$out/aboutbmp-x$k.png")
        [[ $n == 0 ]] || fail "the title picture at (46, 8) x$k differs in $n pixels"
        # The warning picture's height follows the paragraph's: found wherever it lies, in a copy
        # of every k-th pixel (a search at full size takes long), then compared whole there.
        convert "$resources/warning.bmp" -scale "$((100 * k))%" "$out/warning-x$k.png"
        convert "$out/about-client.png" -sample "$((100 / k))%" "$out/about-client-1x.png"
        read -r best wx wy < <(compare -metric AE -subimage-search "$out/about-client-1x.png" \
            "$resources/warning.bmp" null: 2>&1 | tr '@,' '  ')
        found=
        if [[ $best == 0 ]]; then
            for oy in $(seq $((1 - k)) $((k - 1))); do
                for ox in $(seq $((1 - k)) $((k - 1))); do
                    convert "$out/about-client.png" -crop "$(identify -format %wx%h \
                        "$out/warning-x$k.png")+$((wx * k + ox))+$((wy * k + oy))" +repage \
                        "$out/about-warning.png"
                    [[ $(differing "$out/about-warning.png" "$out/warning-x$k.png") == 0 ]] && found=1
                done
            done
        fi
        [[ -n $found ]] || fail "the warning picture is not shown whole at ${k}x"
        dark=$(convert "$out/about-client.png" -crop "$((dw - 15 * k))x$((40 * k))+$((10 * k))+$((42 * k))" +repage \
            -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:)
        ((dark > 50)) || fail "no paragraph text below the title picture ($dark dark pixels)"
        # OK sits at (114, 159), 50 x 14 of the template's 168 x 177 dialog units.
        xdotool mousemove $((dx + dw * 139 / 168)) $((dy + dh * 166 / 177)) click 1
        expect_pattern 114 after-about
    else
        fail "the About dialog did not open"
    fi
fi

# --- The More patterns submenu: the zone plate shows any resampling on the way to the screen --
if open_menu; then
    # "More patterns" is the eleventh entry the keyboard reaches; "Zone plate" the ninth of its
    # submenu.
    xdotool mousemove $((W - 2)) $((H - 2)) key Down Down Down Down Down Down Down Down Down Down \
        Down Right
    sleep 0.2
    xdotool key Down Down Down Down Down Down Down Down Return
    expect_pattern 209 zone-plate
fi

# --- A right click ends the program at once with status 0 -------------------------------------
xdotool mousemove 300 200
start=$(date +%s%N)
xdotool click 3
for _ in $(rounds 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
wait "$app"
status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
app=
[[ $status == 0 ]] || fail "exit status $status after the right click"
((elapsed < 1000)) || fail "the program took $elapsed ms to end"

echo "$size at ratio $ratio: $failures failure(s); screenshots in $out"
((failures == 0))
