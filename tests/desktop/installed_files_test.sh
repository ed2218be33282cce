#!/usr/bin/env bash
# Installs the build under a scratch prefix, as `make install PREFIX=...`
# does, and checks what puts the program on a desktop there: every file in
# its place, the menu entry starting the installed program in a terminal,
# each icon of the size its folder says, and the menu entry and the AppStream
# metadata without a word from their validators, hints and pedantic notes
# included.  The metadata's newest release must be the version in
# CMakeLists.txt, on the date debian/changelog gives it.
# Usage: installed_files_test.sh <build folder> <source folder> <version>
set -euo pipefail
build=$1 source=$2 version=$3
id=org.example.sortdemo

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "$log" >&2
    exit 1
fi

failed=0
fail() {
    echo "$*" >&2
    failed=1
}

entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
sizes=(16 22 24 32 48 64 128 256 512)
for file in "$entry" "$metainfo" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
    [[ -f "$file" ]] || fail "not installed: ${file#"$prefix"/}"
done
for size in "${sizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [[ -f "$icon" ]] || { fail "not installed: ${icon#"$prefix"/}"; continue; }
    got=$(identify -format '%wx%h' "$icon")
    [[ "$got" == "${size}x$size" ]] || fail "the ${size}x$size icon is $got"
done
[[ $failed -eq 0 ]] || exit 1

if ! said=$(desktop-file-validate "$entry" 2>&1) || [[ -n "$said" ]]; then
    fail "desktop-file-validate: $said"
fi
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ "$exec_line" == "$prefix/bin/sortdemo" ]] || fail "Exec=$exec_line, not the installed $prefix/bin/sortdemo"
[[ -x "$prefix/bin/sortdemo" ]] || fail "$prefix/bin/sortdemo is not an installed program"
grep -qx 'Terminal=true' "$entry" || fail "the menu entry does not open a terminal"
grep -qx "Icon=$id" "$entry" || fail "the menu entry's icon is not $id"

# validate-tree checks the metadata against the menu entry beside it.  It
# succeeds with notes, so any note at all fails here.
said=$(appstreamcli validate-tree --no-net --pedantic "$prefix" 2>&1) || fail "appstreamcli: $said"
grep -qE '^ *[EWIP]: ' <<<"$said" && fail "appstreamcli: $said"

newest=$(grep -m1 '<release ' "$metainfo")
release_version=$(sed -n 's/.* version="\([^"]*\)".*/\1/p' <<<"$newest")
release_date=$(sed -n 's/.* date="\([^"]*\)".*/\1/p' <<<"$newest")
[[ "$release_version" == "$version" ]] ||
    fail "the newest release in the metadata is '$release_version', CMakeLists.txt says $version"
changelog_date=$(awk -v v="$version" '
    $1 == "sortdemo" && index($2, "(" v) == 1 { found = 1; next }
    found && /^ -- / { sub(/^ -- .*>  /, ""); print; exit }' "$source/debian/changelog")
if [[ -z "$changelog_date" ]]; then
    fail "debian/changelog has no entry for $version"
elif [[ "$(date -u -d "$changelog_date" +%F)" != "$release_date" ]]; then
    fail "the metadata dates $version $release_date, debian/changelog $changelog_date"
fi
exit "$failed"
