#!/usr/bin/env bash
# What an installation holds, checked on a `cmake --install` into a scratch folder: both manual
# pages render without a warning, the AppStream metainfo validates against the installed tree and
# names this version, and the icons have their sizes and stay sharp (only the icon's own colours;
# the whole multiples are its pixels as blocks). Without man, appstreamcli or ImageMagick it exits
# with 77, which CTest reports as a skip.
#
#   check_install.sh BUILD_DIR OUT_DIR VERSION
set -uo pipefail
build=$1 out=$2 version=$3
for tool in man appstreamcli convert identify compare; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$out" && mkdir -p "$out"
prefix=$out/prefix
cmake --install "$build" --prefix "$prefix" >"$out/install.log" ||
    { echo "FAIL: cmake --install failed" >&2; cat "$out/install.log" >&2; exit 1; }
share=$prefix/share

for f in bin/karolux bin/karolux-render share/applications/karolux.desktop; do
    [[ -f $prefix/$f ]] || fail "$f is not installed"
done

for page in karolux karolux-render; do
    file=$share/man/man1/$page.1
    [[ -f $file ]] || { fail "$page.1 is not installed"; continue; }
    text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$out/$page.warnings")
    [[ $? == 0 && -n $text ]] || fail "man -l $page.1 did not render"
    # Only the formatter's words count: man itself may complain about the locale.
    grep -E "warning|error" "$out/$page.warnings" &&
        fail "man -l $page.1 warns: $(head -3 "$out/$page.warnings")"
    grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
    grep -q "Karolux $version" <<<"$text" || fail "$page.1 does not say version $version"
done

metainfo=$share/metainfo/org.karolux.karolux.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net "$metainfo" >"$out/validate.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$out/validate.log")"
    appstreamcli validate-tree --no-net "$prefix" >"$out/validate-tree.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$out/validate-tree.log")"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metainfo has no release $version"
else
    fail "the metainfo is not installed"
fi

colours() { convert "$1" -unique-colors txt:- | awk 'NR > 1 { print $3 }' | sort; }
icons=$share/icons/hicolor
base=$icons/32x32/apps/karolux.png
palette=$(colours "$base")
for size in 16 22 24 32 48 64 128 256; do
    icon=$icons/${size}x${size}/apps/karolux.png
    [[ -f $icon ]] || { fail "no ${size}x$size icon"; continue; }
    got=$(identify -format '%wx%h' "$icon")
    [[ $got == "${size}x$size" ]] || fail "the ${size}x$size icon is $got"
    extra=$(comm -13 <(echo "$palette") <(colours "$icon"))
    [[ -z $extra ]] ||
        fail "the ${size}x$size icon has blended colours: $(echo $extra | head -c 80)"
    if ((size % 32 == 0)); then
        convert "$base" -filter point -resize "${size}x$size" "$out/blocks$size.png"
        n=$(compare -metric AE "$icon" "$out/blocks$size.png" null: 2>&1)
        [[ $n == 0 ]] ||
            fail "the ${size}x$size icon is not the 32x32 one in blocks ($n pixels differ)"
    fi
done

((failures == 0)) && echo "installation checked: manual pages, metainfo, icons"
exit $((failures > 0))
