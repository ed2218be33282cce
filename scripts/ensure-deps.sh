#!/usr/bin/env bash
# Installs the Debian packages a make target needs, when they are missing.
# Usage: scripts/ensure-deps.sh run|test|sanitize|tsan|bench|fuzz|deb|web|clang|libcxx|mutate [build folder]
# As root it runs apt-get; otherwise it uses sudo when that works without a
# password prompt it cannot answer, and otherwise prints the line to run.
# What apt-get and dpkg print is kept in a log, shown only when they fail:
# an install is one line.
#
# The web page's tools come with `test` unless its web tests are off:
# SORTDEMO_WEB_TESTS=OFF, or a build folder (the second argument) configured
# with -DSORTDEMO_WEB_TESTS=OFF.
set -euo pipefail

# The program alone; the tests and benchmarks add GoogleTest, libvterm, tmux
# (the message of a window one row short inside it) and
# the sound servers (private PulseAudio and PipeWire servers with a pipe
# sink, PipeWire's session manager and a session bus for it, and paplay and
# pacat to play known files into them; the benchmarks build in the same tree
# as the tests); the sanitizer builds run the same tests but those of the
# web page; the frame benchmark sets the writer beside S-Lang and termbox
# (and ncurses, which the program needs anyway); the fuzzers build only the console libraries, with clang and
# its libFuzzer runtime, and libvterm, which the frame writer's fuzzer draws into.  The menu entry, the AppStream metadata and the
# icons are checked by their validators, by rsvg-convert and by ImageMagick,
# in the tests, and the validators check the Debian package's copies too.
# The screen tests load the terminfo entries of terminals that ncurses-base
# leaves to ncurses-term (st-256color) and kitty-terminfo (xterm-kitty),
# and build a locale that writes
# numbers with a comma (locales).
build=(cmake make g++ pkg-config libncurses-dev libsdl2-dev)
desktop=(desktop-file-utils appstream)
sound=(pulseaudio pulseaudio-utils pipewire-pulse wireplumber dbus-daemon)
tests=("${build[@]}" libgtest-dev libvterm-dev locales ncurses-term kitty-terminfo tmux "${sound[@]}" "${desktop[@]}" librsvg2-bin
       imagemagick)
# The unit and terminal tests with clang, against libstdc++ with Debian's
# GoogleTest, or against libc++ with GoogleTest's source built alongside;
# with g++ for the mutation tests, whose tool is Python's and whose copies
# of the tree share their compiles through ccache.
check=(libvterm-dev locales ncurses-term)
target=${1:-run}
case "$target" in
    run)   want=("${build[@]}") ;;
    test|sanitize|tsan) want=("${tests[@]}") ;;
    bench) want=("${build[@]}" libgtest-dev libvterm-dev "${sound[@]}" libslang2-dev libtermbox-dev) ;;
    fuzz)  want=("${build[@]}" clang libclang-rt-dev libvterm-dev) ;;
    deb)   want=("${build[@]}" dpkg-dev debhelper lintian "${desktop[@]}")
           # The package's build runs the unit and terminal tests, unless told nocheck.
           [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] || want+=(libgtest-dev libvterm-dev ncurses-term) ;;
    web)   want=(cmake make) ;;
    clang) want=("${build[@]}" "${check[@]}" clang libgtest-dev) ;;
    libcxx) want=("${build[@]}" "${check[@]}" clang googletest libc++-dev libc++abi-dev) ;;
    mutate) want=("${build[@]}" "${check[@]}" libgtest-dev python3 ccache) ;;
    *) echo "usage: $0 run|test|sanitize|tsan|bench|fuzz|deb|web|clang|libcxx|mutate [build folder]" >&2; exit 2 ;;
esac

# Whether the tests of the web page are on: unless switched off, as they
# are by default in CMake.
web_tests_on() {
    case "${SORTDEMO_WEB_TESTS:-}" in
        OFF|off|0|NO|no|FALSE|false) return 1 ;;
        "") ;;
        *) return 0 ;;
    esac
    local cache="${2:-}/CMakeCache.txt"
    [[ -n "${2:-}" && -f "$cache" ]] && grep -q '^SORTDEMO_WEB_TESTS:BOOL=OFF$' "$cache" && return 1
    return 0
}

# The web page: emscripten builds it, Chromium and Firefox run its tests
# (Chromium its benchmark), Node.js and npm bring xterm.js and
# puppeteer-core, and Python runs the server the tests and make serve-web
# use.  A node that did not come from Debian's package (or an npm beside it)
# is used as it is.
web_npm=false
case "$target" in
    test|bench|web)
        if [[ "$target" != test ]] || web_tests_on "$@"; then
            web_npm=true
            want+=(emscripten python3)
            [[ "$target" == web ]] || want+=(chromium)
            [[ "$target" == test ]] && want+=(firefox-esr)
            command -v node >/dev/null 2>&1 || want+=(nodejs)
            command -v npm >/dev/null 2>&1 || want+=(npm)
        fi
        ;;
esac

# npm ci from web/package-lock.json, when web/node_modules is older than it.
npm_packages() {
    $web_npm || return 0
    local web
    web="$(dirname "$0")/../web"
    if [[ -e "$web/node_modules/.package-lock.json" && ! "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]]; then
        return 0
    fi
    echo "Installing the web page's npm packages (npm ci in web/)"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

if ! command -v dpkg-query >/dev/null 2>&1; then
    # Not Debian: the README lists what to install; let the build find out.
    npm_packages
    exit 0
fi

# Whether clang finds a libFuzzer runtime for this machine: Debian's
# libclang-rt-dev brings the one of the default clang, and the package of a
# clang of another version (libclang-rt-16-dev for clang-16 as clang) does
# as well.
have_fuzzer_runtime() {
    local dir
    command -v clang >/dev/null 2>&1 || return 1
    dir=$(clang --print-runtime-dir 2>/dev/null) || return 1
    compgen -G "$dir/libclang_rt.fuzzer*.a" >/dev/null
}

missing=()
for pkg in "${want[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != *"install ok installed"* ]]; then
        [[ "$pkg" == libclang-rt-dev ]] && have_fuzzer_runtime && continue
        missing+=("$pkg")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && { npm_packages; exit 0; }

# Only what the packages need, not what they recommend (a session manager's
# logind and rtkit, a browser's extras), without questions or progress bars.
# Another apt-get may hold the lock for a while (an unattended upgrade): wait
# for it.
options=(-o DPkg::Lock::Timeout=900 -o Dpkg::Use-Pty=0 -qq)
line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1 && [[ -t 0 ]]; then
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "These packages are needed and cannot be installed without root:" >&2
    echo "    sudo sh -c '$line'" >&2
    exit 1
fi
echo "Installing missing packages: ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/sortdemo-apt.XXXXXX")
if ! { "${as_root[@]}" apt-get "${options[@]}" update &&
       "${as_root[@]}" apt-get "${options[@]}" install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Installing failed; to try by hand: sudo sh -c '$line'" >&2
    exit 1
fi
rm -f "$log"
npm_packages
