#!/usr/bin/env bash
# Checks what puts the program on a desktop as it is installed: the menu
# entry, the AppStream metadata and every icon in its place under
# <root><prefix>/share, each PNG of the size its folder says, the entry
# starting the installed program (its Exec a full path, found under <root>)
# in a terminal, under the same name as the metadata's and with a generic
# name, and the entry and the metadata, checked against each other, without
# a word from their validators: hints and pedantic notes fail too.
# <root> is where the tree was installed to (a DESTDIR, the unpacked .deb),
# empty for an install in place; <prefix> is the one it was installed for.
# The tree must hold this program alone (a scratch prefix, the package's
# files): the metadata check reads all the metadata under the prefix.
# Usage: scripts/check-desktop-files.sh <root> <prefix>
# Needs desktop-file-validate (desktop-file-utils) and appstreamcli
# (appstream).
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 <root> <prefix>" >&2; exit 2; }
root=$1 prefix=$2
share=$root$prefix/share
id=org.example.sortdemo

failed=0
fail() {
    echo "$*" >&2
    failed=1
}

entry=$share/applications/$id.desktop
for file in "$entry" "$share/metainfo/$id.metainfo.xml" "$share/icons/hicolor/scalable/apps/$id.svg"; do
    [[ -f "$file" ]] || fail "not installed: $file"
done
# A PNG's width and height are the two big-endian words after its IHDR tag.
png_size() {
    local words
    words=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
    echo "$((16#${words:0:8}))x$((16#${words:8:8}))"
}
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    if [[ ! -f "$icon" ]]; then
        fail "not installed: $icon"
    elif [[ "$(png_size "$icon")" != "${size}x$size" ]]; then
        fail "$icon is $(png_size "$icon")"
    fi
done
[[ $failed -eq 0 ]] || exit 1

if ! said=$(desktop-file-validate "$entry" 2>&1) || [[ -n "$said" ]]; then
    fail "desktop-file-validate: $said"
fi
program=$(sed -n 's/^Exec=//p' "$entry")
[[ "$program" == /* && -x "$root$program" && ! -d "$root$program" ]] ||
    fail "the menu entry starts '$program', which is not an installed program"
grep -qx 'Terminal=true' "$entry" || fail "the menu entry does not open a terminal"
grep -qx "Icon=$id" "$entry" || fail "the menu entry's icon is not $id"
# A menu shows the entry's Name, a software centre the metadata's: the same
# words, and a generic name beside them.
name=$(sed -n 's/^Name=//p' "$entry")
metainfo_name=$(sed -n 's:^ *<name>\(.*\)</name>$:\1:p' "$share/metainfo/$id.metainfo.xml")
[[ "$name" == "$metainfo_name" ]] ||
    fail "the menu entry is named '$name', the AppStream metadata '$metainfo_name'"
grep -q '^GenericName=.' "$entry" || fail "the menu entry has no GenericName"

# validate-tree reads the metadata with the menu entry beside it.  It
# succeeds with notes, so any note at all fails here.
said=$(appstreamcli validate-tree --no-net --pedantic "$root$prefix" 2>&1) || fail "appstreamcli: $said"
if grep -qE '^ *[EWIP]: ' <<<"$said"; then
    fail "appstreamcli: $said"
fi
exit "$failed"
