#!/usr/bin/env bash
# How fast karolux-render writes PNG files at 3840x2160, and beside it, in the same run, the same
# pictures written by GStreamer (videotestsrc ! pngenc), ffmpeg (lavfi) and ImageMagick where they
# are installed (Debian: gstreamer1.0-tools gstreamer1.0-plugins-good ffmpeg imagemagick).
#
#   bench/export_bench.sh [BUILD_DIR]     # default build-release (cmake --preset release)
#
# Every figure is the median of five runs, in seconds of wall time; "cpu" is user + system time.
# One core means `taskset -c 0` (and one thread for ffmpeg and ImageMagick). Prints Markdown
# tables.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
render=$build/tools/karolux-render
[ -x "$render" ] || { echo "no $render: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
W=3840 H=2160
runs=5

# Runs "$@" five times; prints the medians "wall cpu" in seconds.
measure() {
    local walls=() cpus=() t
    for _ in $(seq $runs); do
        t=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
        walls+=("$(awk '{print $1}' <<<"$t")")
        cpus+=("$(awk '{printf "%.3f", $2 + $3}' <<<"$t")")
    done
    echo "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 3p) $(printf '%s\n' "${cpus[@]}" | sort -n | sed -n 3p)"
}
bytes() { stat -c %s "$1"; }
fresh() { rm -rf "$out/$1"; mkdir -p "$out/$1"; }

echo "## karolux-render, all patterns at ${W}x${H}"
echo
echo "| run | wall s | cpu s |"
echo "|---|---|---|"
batch() { fresh "$1"; shift; "$@"; }
read -r wall cpu < <(measure batch one taskset -c 0 "$render" --pattern all --size ${W}x${H} --output "$out/one/b")
echo "| 18 files, one core | $wall | $cpu |"
read -r wall cpu < <(measure batch all "$render" --pattern all --size ${W}x${H} --output "$out/all/b")
echo "| 18 files, all $(nproc) cores | $wall | $cpu |"
echo
echo "| id | file | bytes | wall s, one core | cpu s |"
echo "|---|---|---|---|---|"
fresh single
while read -r id name _; do
    file=$out/single/$id.png
    read -r wall cpu < <(measure taskset -c 0 "$render" --pattern "$id" --size ${W}x${H} --output "$file")
    echo "| $id | $id-$name.png | $(bytes "$file") | $wall | $cpu |"
done < <("$render" --list)
echo

echo "## The same pictures by other encoders, one core"
echo
echo "White: pattern 104 (white, its last row and column black), a white frame elsewhere. 1-pixel"
echo "checkers: pattern 105 (black and white, black at the top left); GStreamer's are red and green."
echo
echo "| encoder | white: bytes | white: wall s | 1-pixel checkers: bytes | 1-pixel checkers: wall s |"
echo "|---|---|---|---|---|"
fresh other
row() {  # NAME WHITE-COMMAND... -- CHECKER-COMMAND...; each writes $out/other/w.png, c.png
    local name=$1 white=() checker=() w c
    shift
    while [ "$1" != -- ]; do white+=("$1"); shift; done
    shift
    checker=("$@")
    read -r w _ < <(measure "${white[@]}")
    read -r c _ < <(measure "${checker[@]}")
    echo "| $name | $(bytes "$out/other/w.png") | $w | $(bytes "$out/other/c.png") | $c |"
}
row "karolux-render (104, 105)" taskset -c 0 "$render" --pattern 104 --size ${W}x${H} --output "$out/other/w.png" -- \
    taskset -c 0 "$render" --pattern 105 --size ${W}x${H} --output "$out/other/c.png"
if command -v gst-launch-1.0 >/dev/null; then
    gst() { taskset -c 0 gst-launch-1.0 -q videotestsrc pattern="$1" num-buffers=1 ! "video/x-raw,format=RGB,width=$W,height=$H" ! pngenc ! filesink location="$2"; }
    row "GStreamer pngenc" gst white "$out/other/w.png" -- gst checkers-1 "$out/other/c.png"
fi
if command -v ffmpeg >/dev/null; then
    ff() { taskset -c 0 ffmpeg -threads 1 -v error -y -f lavfi -i "$1" -frames:v 1 -pix_fmt rgb24 "$2"; }
    row "ffmpeg" ff "color=white:s=${W}x${H}" "$out/other/w.png" -- \
        ff "nullsrc=s=${W}x${H},format=gray,geq=lum='255*mod(X+Y,2)',format=rgb24" "$out/other/c.png"
fi
if command -v convert >/dev/null; then
    im() { MAGICK_THREAD_LIMIT=1 taskset -c 0 convert "$@"; }
    row "ImageMagick" im -size ${W}x${H} xc:white -type TrueColor "PNG24:$out/other/w.png" -- \
        im -size 2x2 xc:white -fill black -draw 'point 0,0 point 1,1' -write mpr:c +delete \
        -size ${W}x${H} tile:mpr:c -type TrueColor "PNG24:$out/other/c.png"
fi
