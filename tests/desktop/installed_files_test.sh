#!/usr/bin/env bash
# Installs the build under a scratch prefix, as `make install PREFIX=...`
# does, and checks what puts the program on a desktop there
# (scripts/check-desktop-files.sh): the menu entry must start the program
# installed under that prefix.  The AppStream metadata's newest release must
# be the version in CMakeLists.txt, on the date debian/changelog gives it.
# Then make uninstall's script must take away every file the install put
# there.
# Usage: installed_files_test.sh <build folder> <source folder> <version>
set -euo pipefail
build=$1 source=$2 version=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "$log" >&2
    exit 1
fi
failed=0
"$source/scripts/check-desktop-files.sh" "" "$prefix" || failed=1
entry=$prefix/share/applications/org.example.sortdemo.desktop
if ! grep -qx "Exec=$prefix/bin/sortdemo" "$entry"; then
    echo "the menu entry does not start $prefix/bin/sortdemo: $(grep '^Exec=' "$entry")" >&2
    failed=1
fi

newest=$(grep -m1 '<release ' "$prefix/share/metainfo/org.example.sortdemo.metainfo.xml")
release_version=$(sed -n 's/.* version="\([^"]*\)".*/\1/p' <<<"$newest")
release_date=$(sed -n 's/.* date="\([^"]*\)".*/\1/p' <<<"$newest")
if [[ "$release_version" != "$version" ]]; then
    echo "the newest release in the AppStream metadata is '$release_version', CMakeLists.txt says $version" >&2
    failed=1
fi
# The date of the entry's trailer line, " -- name <address>  date".
changelog_date=$(awk -v v="$version" '
    $1 == "sortdemo" && index($2, "(" v) == 1 { found = 1; next }
    found && /^ -- / { sub(/^ -- .*>  /, ""); print; exit }' "$source/debian/changelog")
if [[ -z "$changelog_date" ]]; then
    echo "debian/changelog has no entry for $version" >&2
    failed=1
elif [[ "$(date -u -d "$changelog_date" +%F)" != "$release_date" ]]; then
    echo "the AppStream metadata dates $version $release_date, debian/changelog $changelog_date" >&2
    failed=1
fi

if ! log=$("$source/scripts/uninstall.sh" "$build" 2>&1); then
    echo "$log" >&2
    failed=1
fi
if left=$(find "$prefix" ! -type d) && [[ -n "$left" ]]; then
    echo "left after uninstalling: $left" >&2
    failed=1
fi
exit "$failed"
