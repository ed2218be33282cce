#!/usr/bin/env bash
# Installs the Debian packages a make target needs, when they are missing.
# Usage: scripts/ensure-deps.sh run|test|bench|fuzz|deb|web
# As root it runs apt-get; otherwise it uses sudo when that works without a
# password prompt it cannot answer, and otherwise prints the line to run.
set -euo pipefail

# The program alone; the tests and benchmarks add GoogleTest, libvterm and
# the sound servers (private PulseAudio and PipeWire servers with a pipe
# sink, PipeWire's session manager and a session bus for it, and paplay and
# pacat to play known files into them; the benchmarks build in the same tree
# as the tests); the fuzzers build only the console libraries, with clang.
build=(cmake make g++ pkg-config libncurses-dev libsdl2-dev)
sound=(pulseaudio pulseaudio-utils pipewire-pulse wireplumber dbus-daemon)
case "${1:-run}" in
    run)   want=("${build[@]}") ;;
    test)  want=("${build[@]}" libgtest-dev libvterm-dev locales "${sound[@]}") ;;
    bench) want=("${build[@]}" libgtest-dev libvterm-dev "${sound[@]}") ;;
    fuzz)  want=("${build[@]}" clang libclang-rt-dev) ;;
    deb)   want=("${build[@]}" dpkg-dev debhelper lintian) ;;
    web)   want=(cmake make) ;;
    *) echo "usage: $0 run|test|bench|fuzz|deb|web" >&2; exit 2 ;;
esac

# The web page: emscripten builds it, Chromium and Firefox run its tests
# (Chromium its benchmark), Node.js and npm bring xterm.js and
# puppeteer-core.  A node that did not come from Debian's package (or an npm
# beside it) is used as it is.
web_npm=false
case "${1:-run}" in
    test|bench|web)
        web_npm=true
        want+=(emscripten)
        [[ "${1:-run}" == web ]] || want+=(chromium)
        [[ "${1:-run}" == test ]] && want+=(firefox-esr)
        command -v node >/dev/null 2>&1 || want+=(nodejs)
        command -v npm >/dev/null 2>&1 || want+=(npm)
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
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
}

if ! command -v dpkg-query >/dev/null 2>&1; then
    # Not Debian: the README lists what to install; let the build find out.
    npm_packages
    exit 0
fi

missing=()
for pkg in "${want[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    # A virtual package (libclang-rt-dev) shows no status: accept any provider.
    if [[ "$status" != *"install ok installed"* ]]; then
        if [[ "$pkg" == libclang-rt-dev ]] && compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
            continue
        fi
        missing+=("$pkg")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && { npm_packages; exit 0; }

line="apt-get update && apt-get install -y ${missing[*]}"
echo "Installing missing packages: ${missing[*]}"
# Another apt-get may hold the lock for a while (an unattended upgrade): wait for it.
lock=(-o DPkg::Lock::Timeout=900)
if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get "${lock[@]}" update -qq && apt-get "${lock[@]}" install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -qq &&
        sudo -n env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && [[ -t 0 ]]; then
    sudo sh -c "$line"
else
    echo "These packages are needed and cannot be installed without root:" >&2
    echo "    sudo sh -c '$line'" >&2
    exit 1
fi
npm_packages
