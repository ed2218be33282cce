#!/usr/bin/env bash
# Builds the web page into build-web/site with emscripten: Debian's package,
# or any emcmake on PATH.  Targets named as arguments are built too (the
# tests' programs for node).  Warnings are errors when SORTDEMO_WERROR is ON,
# or when CI is set and it is not.
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten runs its JavaScript tools with the node on PATH; one that is not
# Debian's does not look in /usr/share/nodejs, where Debian's emscripten
# finds the acorn parser they need.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
werror=${SORTDEMO_WERROR:-$([[ -n "${CI:-}" ]] && echo ON || echo OFF)}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# What configuring prints is shown only when it fails.
if ! log=$(emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSORTDEMO_WERROR="$werror" 2>&1); then
    echo "$log" >&2
    exit 1
fi
# The test build runs this from one of its targets; the make of the web
# build is a build of its own, not a part of that make's.
unset MAKEFLAGS MFLAGS MAKELEVEL
cmake --build build-web -j "$jobs" --target all "$@"
