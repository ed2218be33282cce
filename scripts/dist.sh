#!/usr/bin/env bash
# Builds the source tarball build-dist/sortdemo-<version>.tar.gz from the
# committed tree (git archive of HEAD: what git tracks, no build folders, no
# node_modules), with its SHA-256 sum beside it.  The same commit gives the
# same bytes: git archive stamps every file with the commit's time, and gzip
# leaves out its own name and time.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(sortdemo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
name=sortdemo-$version
out=build-dist
mkdir -p "$out"

if ! git diff --quiet HEAD -- 2>/dev/null; then
    echo "Note: the tarball holds the last commit; uncommitted changes are not in it." >&2
fi
git archive --format=tar --prefix="$name/" HEAD | gzip -9 -n >"$out/$name.tar.gz"
(cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
echo "Built: $out/$name.tar.gz ($(cut -d' ' -f1 "$out/$name.tar.gz.sha256"))"
