#!/usr/bin/env bash
# Checks the source tarball as a packager would use it: unpacked in a
# folder of its own, it builds the program with `make build` with no git and
# no network, the program gives the version, and the Debian package built
# from it holds the same program as the one built from the tree (its
# --version and its size).  Run after `make dist` and `make deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(sortdemo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tarball=build-dist/sortdemo-$version.tar.gz
(cd build-dist && sha256sum --quiet -c "sortdemo-$version.tar.gz.sha256")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tarball" -C "$work"
src=$work/sortdemo-$version

# A git that fails loudly, first on the PATH: the build must not need one.
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git was called: $*" >&2\nexit 127\n' >"$work/no-git/git"
chmod +x "$work/no-git/git"

# No network: a network namespace of its own where the system allows one.
offline=()
if unshare -rn true 2>/dev/null; then
    offline=(unshare -rn)
elif unshare -n true 2>/dev/null; then
    offline=(unshare -n)
else
    echo "Note: no network namespace here; the tarball builds with the network as it is." >&2
fi

# Quiet unless it fails.
quietly() {
    if ! "$@" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        return 1
    fi
}

(cd "$src" && PATH="$work/no-git:$PATH" quietly "${offline[@]}" make build)
built=$("$src/build/sortdemo" --version)
built=${built%%$'\n'*}  # the name and version; the licence follows
[[ "$built" == "sortdemo $version" ]] || { echo "built from the tarball: '$built', not $version" >&2; exit 1; }
echo "From the tarball: $built"

# The Debian package from the tarball against the one from the tree.
(cd "$src" && PATH="$work/no-git:$PATH" quietly "${offline[@]}" scripts/build-deb.sh)
program_of() {
    local deb=$1 dir
    dir=$(mktemp -d -p "$work")
    dpkg-deb -x "$deb" "$dir"
    local said
    said=$("$dir/usr/games/sortdemo" --version)
    echo "${said%%$'\n'*} $(stat -c %s "$dir/usr/games/sortdemo")"
}
from_tree=$(program_of build-deb/sortdemo_"$version"*_*.deb)
from_tarball=$(program_of "$src"/build-deb/sortdemo_"$version"*_*.deb)
if [[ "$from_tree" != "$from_tarball" ]]; then
    echo "the packaged program differs: from the tree '$from_tree', from the tarball '$from_tarball'" >&2
    exit 1
fi
echo "Packaged from the tree and from the tarball alike: $from_tarball bytes"
