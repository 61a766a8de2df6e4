#!/usr/bin/env bash
# Makes the README's picture: a real run of pirsut on the sample schedule in a tmux pane with a
# UTF-8 locale, captured with its colours (capture-pane -e), turned into HTML by aha and
# photographed by headless Chromium.
#
#   tools/screenshot.sh [PROGRAM [PNG [WORD...]]]
#
# PROGRAM defaults to build/pirsut and PNG to docs/screenshot.png; the WORDs, the program's
# options, to /M /D12/22 /E9, and ROWS in the environment sets the pane's height (26 lines by
# default). Needs the Debian packages tmux, aha, chromium and fonts-noto-cjk (a monospaced font
# whose Japanese characters are exactly two columns wide). The dates are those of the current
# year; the README's picture starts on 22 December, its picture of the holidays is made by
#
#   ROWS=19 tools/screenshot.sh build/pirsut docs/holidays.png /M /D5/1 /S0 /E6 --holidays
#
# and its picture of the month grid by
#
#   ROWS=23 tools/screenshot.sh build/pirsut docs/month.png --month --holidays /D1/29 /S0 /E3
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/pirsut}")
png=${2:-docs/screenshot.png}
words=(/M /D12/22 /E9)  # 22 to 31 December: both weekend colours and three entries
if [ $# -gt 2 ]; then words=("${@:3}"); fi
columns=80
rows=${ROWS:-26}  # the command, the title, 10 days of two lines, 3 entries and the shell's prompt

missing=()
for tool in tmux aha chromium fc-list; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "screenshot.sh: missing ${missing[*]}; apt-get install tmux aha chromium fonts-noto-cjk" >&2
  exit 1
fi
font="Noto Sans Mono CJK JP"
if ! fc-list | grep -q "$font"; then
  echo "screenshot.sh: the font $font is missing; apt-get install fonts-noto-cjk" >&2
  exit 1
fi
[ -x "$program" ] || { echo "screenshot.sh: no program $program; build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-screenshot-XXXXXX")
socket="pirsut-screenshot-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The run, in a clean environment: a UTF-8 locale, colours on, the sample as the schedule file.
cp sample/Welmar.dat "$work/Welmar.dat"
run=(env -i PATH="$PATH" TERM=xterm-256color LC_ALL=C.UTF-8 PIRSUT="$work/Welmar.dat"
     "$program" "${words[@]}")
printf -v command '%q ' "${run[@]}"
printf -v shown '%s ' pirsut "${words[@]}"
script="printf '\$ %s\\n' '${shown% }'; ${command}</dev/null; printf '\$ '"
script+="; tmux -L $socket wait-for -S pirsut-done; sleep 60"

tmux -u -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" bash --norc -c "$script"
tmux -L "$socket" set-option -g status off >/dev/null
timeout 30 tmux -L "$socket" wait-for pirsut-done
tmux -L "$socket" capture-pane -e -p -J -t 0 >"$work/pane.txt"

# The page: the pane's text with its colours (xterm's palette), on a black terminal of exactly
# the pane's size.
cell_width=9  # half the size of the font: each column is half an em of the monospaced font
line_height=20
padding=12
{
  cat <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: #000; }
pre { margin: 0; padding: ${padding}px; color: #e5e5e5; font: 18px/${line_height}px "${font}";
      white-space: pre; }
.black { color: #000; } .red { color: #cd0000; } .green { color: #00cd00; }
.yellow { color: #cdcd00; } .blue { color: #0000ee; } .purple { color: #cd00cd; }
.cyan { color: #00cdcd; } .white { color: #e5e5e5; } .dimgray { color: #7f7f7f; }
.bold { font-weight: bold; } .underline { text-decoration: underline; }
</style></head><body><pre>
HTML
  aha --no-header --stylesheet <"$work/pane.txt"
  echo '</pre></body></html>'
} >"$work/pane.html"

width=$((columns * cell_width + 2 * padding))
height=$((rows * line_height + 2 * padding))
browser=(chromium --headless --disable-gpu --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --hide-scrollbars
         --user-data-dir="$work/profile" --window-size="$width,$height")
# Chromium refuses to run as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then browser+=(--no-sandbox); fi
mkdir -p "$(dirname "$png")"
"${browser[@]}" --screenshot="$work/shot.png" "file://$work/pane.html" >"$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log" >&2; exit 1; }
cp "$work/shot.png" "$png"
echo "wrote $png (${width}x${height})"
