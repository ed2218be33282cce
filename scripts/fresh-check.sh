#!/usr/bin/env bash
# A new user's first steps, on a fresh Debian 12 (bookworm): a minimal root
# made with debootstrap from the package registry this machine uses, a clean
# clone of the committed HEAD copied into it, `apt-get install make`, then
# the README's two commands run inside as root, `make run` on a
# pseudo-terminal of 80x50 (the menu answered with 0, the exit screen looked
# for, status 0) and `make test` with no terminal on its standard input.
# Every package, npm module, locale and terminfo entry the two need must
# come from the project's own install step: the root starts with nothing.
#
# Usage: scripts/fresh-check.sh [--keep]
#   --keep  leaves the root in place afterwards (its path is printed)
# Runs as root (debootstrap, mount, chroot); installs debootstrap if needed.
# The base system's packages, and nothing else, are kept between runs in
# SORTDEMO_FRESH_CACHE (default /var/cache/sortdemo-fresh), for a week.
set -euo pipefail

keep=false
case "${1:-}" in
    --keep) keep=true ;;
    "") ;;
    *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
esac
if [[ $(id -u) -ne 0 ]]; then
    echo "$0: needs root, for debootstrap, mount and chroot" >&2
    exit 1
fi
# The mounts are made in a mount namespace of the script's own, where the
# system allows one: none of them reaches the machine's, and they go with
# the namespace however the script ends.
if [[ -z "${SORTDEMO_FRESH_NAMESPACE:-}" ]] && unshare -m true 2>/dev/null; then
    SORTDEMO_FRESH_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse --short HEAD)
started=$SECONDS
step() { printf '=== %s (at %d s)\n' "$*" $((SECONDS - started)); }

command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap >/dev/null

work=$(mktemp -d "${TMPDIR:-/var/tmp}/sortdemo-fresh.XXXXXX")
root=$work/root
mounted=()
driver=
# Whatever way out: the program's driver and whatever still runs inside the
# root stopped, the mounts undone last first, and the root removed only
# once nothing is mounted inside it.
cleanup() {
    local status=$? i pid
    set +e
    [[ -n "$driver" ]] && kill "$driver" 2>/dev/null
    for pid in /proc/[0-9]*; do
        [[ "$(readlink "$pid/root" 2>/dev/null)" == "$root" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if grep -qF " $root" /proc/mounts; then
        echo "$0: still mounted inside $root; left in place" >&2
    elif $keep; then
        echo "The root is kept in $root"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The registry: the first bookworm source this machine's apt uses.
mirror=$(awk '/^URIs:/ {uri = $2} /^Suites:/ && / bookworm( |$)/ && uri {print uri; exit}' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[[ -n "$mirror" ]] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
mirror=${mirror:-http://deb.debian.org/debian}

step "The base system (debootstrap --variant=minbase bookworm, from $mirror)"
cache=${SORTDEMO_FRESH_CACHE:-/var/cache/sortdemo-fresh}
base=$cache/bookworm-minbase-$(dpkg --print-architecture).tgz
mkdir -p "$cache"
if [[ ! -f "$base" ]] || [[ -n $(find "$base" -mtime +7) ]]; then
    debootstrap --variant=minbase --make-tarball="$base.part" bookworm "$work/tarball" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { cat "$work/debootstrap.log" >&2; exit 1; }
    mv "$base.part" "$base"
fi
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { cat "$work/debootstrap.log" >&2; exit 1; }

# The same registries as this machine's, reached as it reaches them: its
# apt sources, the certificates it adds to the system's (which the root's
# ca-certificates takes in when a package brings it) and npm's settings.
if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
fi
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
[[ -f /etc/npmrc ]] && cp /etc/npmrc "$root/etc/npmrc"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# What the browsers and the pseudo-terminals need of the kernel.
mount_in() {
    mount "$@"
    mounted+=("${!#}")
}
mount_in -t proc proc "$root/proc"
mount_in -t sysfs sysfs "$root/sys"
mount_in --bind /dev "$root/dev"
mount_in -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount_in -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

step "A clean clone of $head"
git clone --quiet --no-hardlinks "$repo" "$root/root/sortdemo"

# Inside, as a new user's shell has it: root's home, the system's PATH, a
# terminal type, no locale.
inside() {
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=xterm-256color \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

step "apt-get install make"
inside sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make' \
    >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }

step "make run, on a terminal of 80x50, the menu answered with 0"
# script gives it a pseudo-terminal; the keys go in through a pipe once the
# menu's prompt is on the screen.
mkfifo "$work/keys"
script -qfec "chroot $root /usr/bin/env -i HOME=/root USER=root TERM=xterm-256color \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    sh -c 'stty rows 50 cols 80; cd /root/sortdemo && make run'" "$work/run.log" <"$work/keys" >/dev/null &
driver=$!
exec 3>"$work/keys"
shown() { grep -q "$1" "$work/run.log" 2>/dev/null; }
until shown 'Quit:'; do
    if ! kill -0 "$driver" 2>/dev/null; then
        cat "$work/run.log" >&2
        echo "$0: make run ended before its menu showed" >&2
        exit 1
    fi
    sleep 1
done
printf '0\r' >&3
run_status=0
wait "$driver" || run_status=$?
driver=
exec 3>&-
if [[ $run_status -ne 0 ]] || ! shown 'Program Ended'; then
    cat "$work/run.log" >&2
    echo "$0: make run ended with status $run_status$(shown 'Program Ended' || echo ', no exit screen')" >&2
    exit 1
fi
echo "The menu showed, 0 left it, the exit screen showed, status 0"

step "make test, no terminal on its standard input"
test_started=$SECONDS
if ! inside sh -c 'cd /root/sortdemo && make test' </dev/null >"$work/test.log" 2>&1; then
    cat "$work/test.log" >&2
    echo "$0: make test failed in the fresh root" >&2
    exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/test.log"
echo "make test took $((SECONDS - test_started)) s, installs included"

echo "=== Passed in $((SECONDS - started)) s: make run and make test of $head in a fresh bookworm root"
