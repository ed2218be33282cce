#!/usr/bin/env bash
# Takes the screenshots that the AppStream metadata shows, doc/terminal-menu.png
# and doc/terminal-sort.png, from the program in build/ (make build) running
# in a real xterm of 80x50 with the PC's 16 colours, on a private Xvfb
# display, typed at with xdotool: the menu after one run of each sort method,
# then a Bubble Sort at 1 ms a row, some nine seconds in.
# Needs xvfb, xterm, xdotool, imagemagick and fonts-dejavu-core.
# Usage: scripts/terminal-screenshots.sh [display number, default 77]
set -euo pipefail
cd "$(dirname "$0")/.."

display=:${1:-77}
program=$PWD/build/sortdemo
[[ -x "$program" ]] || { echo "$0: no $program: run make build first" >&2; exit 1; }
for tool in Xvfb xterm xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is missing" >&2; exit 1; }
done

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
xterm_pid=
trap 'kill $xterm_pid $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

palette=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa 555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)
resources=(-xrm 'XTerm*scrollBar: false')
for i in "${!palette[@]}"; do
    resources+=(-xrm "XTerm*color$i: #${palette[$i]}")
done
xterm "${resources[@]}" -bg black -fg '#aaaaaa' -fa 'DejaVu Sans Mono' -fs 11 -geometry 80x50+0+0 \
    -T sortdemo -e "$program" &
xterm_pid=$!
window=
for _ in $(seq 50); do
    window=$(xdotool search --name '^sortdemo$' 2>/dev/null | head -1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "$0: the xterm did not open" >&2; exit 1; }
# No window manager: the keyboard goes to the window under the pointer.
xdotool mousemove 300 300
sleep 2

typed() {  # a line typed at a prompt
    xdotool type --delay 80 "$1"
    xdotool key Return
}
shot() {  # file: the window as it is, without the capture's date chunks
    import -window "$window" "$1"
    convert "$1" -strip "$1"
}

typed 1; sleep 3; xdotool key Return; sleep 1
typed 2; sleep 3; xdotool key Return; sleep 1
shot doc/terminal-menu.png
typed 10; sleep 1; typed 1; sleep 1
typed 1; sleep 9
shot doc/terminal-sort.png
xdotool key Escape; sleep 1
typed 0
wait "$xterm_pid" || true
xterm_pid=
echo doc/terminal-menu.png doc/terminal-sort.png
