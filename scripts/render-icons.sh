#!/usr/bin/env bash
# Renders the icon's PNGs from its drawings in data/icons/*.svg, for the
# hicolor theme (data/icons/sortdemo-<size>.png) and for the web page
# (web/icons/), with librsvg's rsvg-convert and ImageMagick.  The PNGs are
# committed, so that building the program or the package needs neither tool;
# run this after changing a drawing, and commit what it writes.
# With --check it writes nothing: it renders into a scratch folder and fails
# when a committed file differs from its drawing by a single pixel.
# Usage: scripts/render-icons.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
    --check) check=true ;;
    "") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
for tool in rsvg-convert convert compare identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is missing (librsvg2-bin, imagemagick)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every drawing is on a pixel grid (icon.svg on 64 units, icon-<size>.svg on
# <size>), so a rendering at a whole multiple of its grid has no blended
# edge and is the same, pixel for pixel, with any version of librsvg.
render() {  # svg size out
    rsvg-convert --width "$2" --height "$2" --output "$3" "data/icons/$1"
}

# What each committed file is made from: "<file> <drawing> <size>".
targets=()
for size in 16 22 24 32 48; do
    targets+=("data/icons/sortdemo-$size.png icon-$size.svg $size")
done
for size in 64 128 256 512; do
    targets+=("data/icons/sortdemo-$size.png icon.svg $size")
done
targets+=("web/icons/favicon-32.png icon-32.svg 32"
          "web/icons/icon-192.png icon.svg 192"
          "web/icons/icon-512.png icon.svg 512"
          "web/icons/icon-maskable-192.png icon-maskable.svg 192"
          "web/icons/icon-maskable-512.png icon-maskable.svg 512")

mkdir -p "$work/data/icons" "$work/web/icons"
for target in "${targets[@]}"; do
    read -r file svg size <<<"$target"
    render "$svg" "$size" "$work/$file"
done
# The apple-touch icon is the screen alone, its margin cut off, 180 px with
# no transparency at all: iOS rounds its corners itself, and fills what is
# transparent with black or white as it likes.  No time or date chunks, so
# that the same drawing gives the same bytes.
render icon.svg 192 "$work/touch.png"
convert "$work/touch.png" -crop 180x180+6+6 +repage -background '#000000' -alpha remove -alpha off -strip \
    -define png:exclude-chunks=date,time "PNG24:$work/web/icons/apple-touch-icon.png"
targets+=("web/icons/apple-touch-icon.png")
# Tabs draw the favicon at 16 px or twice that: the 16 px drawing, whose
# pixels stay whole at both.
cp data/icons/icon-16.svg "$work/web/icons/favicon.svg"

if ! $check; then
    mkdir -p web/icons
    cp "$work/web/icons/favicon.svg" web/icons/favicon.svg
    for target in "${targets[@]}"; do
        read -r file _ <<<"$target"
        cp "$work/$file" "$file"
        echo "$file"
    done
    echo web/icons/favicon.svg
    exit 0
fi

failed=0
cmp -s "$work/web/icons/favicon.svg" web/icons/favicon.svg ||
    { echo "web/icons/favicon.svg is not data/icons/icon-16.svg" >&2; failed=1; }
for target in "${targets[@]}"; do
    read -r file _ <<<"$target"
    if [[ ! -f "$file" ]]; then
        echo "$file is missing" >&2
        failed=1
        continue
    fi
    want=$(identify -format '%wx%h' "$work/$file")
    got=$(identify -format '%wx%h' "$file")
    if [[ "$got" != "$want" ]]; then
        echo "$file is $got, not $want" >&2
        failed=1
        continue
    fi
    # compare prints how many pixels differ (ImageMagick 7 the share of them
    # after it, in brackets), and exits 1 when any do.
    differing=$(compare -metric AE "$file" "$work/$file" null: 2>&1) || true
    differing=${differing%% *}
    if [[ "$differing" != 0 ]]; then
        echo "$file differs from its drawing in $differing pixels: run scripts/render-icons.sh" >&2
        failed=1
    fi
done
if [[ "$(identify -format '%[channels]' web/icons/apple-touch-icon.png)" == *a* ]]; then
    echo "web/icons/apple-touch-icon.png has an alpha channel" >&2
    failed=1
fi
exit "$failed"
