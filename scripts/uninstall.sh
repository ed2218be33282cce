#!/usr/bin/env bash
# Removes what the last `cmake --install <build folder>` (make install) put
# in place, as CMake listed it in <build folder>/install_manifest.txt, under
# whatever prefix that install was given; then the list itself, so that a
# second run says there is nothing to remove.  The folders are left, as
# they may have been there before (GNU's make uninstall removes files only).
# DESTDIR, as for the install, is put before every path.  The list has no
# newline after its last line.
# Usage: scripts/uninstall.sh <build folder>
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 <build folder>" >&2; exit 2; }
manifest=$1/install_manifest.txt
if [[ ! -f "$manifest" ]]; then
    echo "Nothing to uninstall: $manifest is missing (make install writes it)." >&2
    exit 1
fi
removed=0
while IFS= read -r file || [[ -n "$file" ]]; do
    [[ -n "$file" ]] || continue
    path=${DESTDIR:-}$file
    if [[ -e "$path" || -L "$path" ]]; then
        rm -f -- "$path"
        echo "Removed $path"
        removed=$((removed + 1))
    fi
done <"$manifest"
rm -f -- "$manifest"
echo "Uninstalled: $removed files."
