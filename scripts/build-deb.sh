#!/usr/bin/env bash
# Builds the Debian binary package into build-deb/.  The sources (the files
# git tracks, and new files it does not ignore) are copied to build-deb/src
# and dpkg-buildpackage runs on that copy, so the build leaves nothing behind
# in the tree and its products (the .deb, .buildinfo and .changes) land in
# build-deb/.  DEB_BUILD_OPTIONS is passed on as it is; with nocheck in it
# the tests are neither built nor run, and the build uses the nocheck
# profile, so that their build dependencies need not be installed.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-deb
rm -rf "$out"
mkdir -p "$out/src"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            # A tracked file deleted in the work tree is not part of it.
            [[ -e "$file" ]] && printf '%s\0' "$file"
        done |
        tar --null -T - -cf - | tar -xf - -C "$out/src"
else
    tar --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$out/src"
fi

profiles=()
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
    profiles=(-Pnocheck)
fi
(cd "$out/src" && dpkg-buildpackage -b -us -uc -J"${JOBS:-auto}" "${profiles[@]}")
echo "Built: $(ls "$out"/sortdemo_*.deb)"
