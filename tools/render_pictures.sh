#!/usr/bin/env bash
# Renders the sample BBS's ANSI bulletins to PNG pictures with ansilove, as a caller's terminal
# would show them (docs/pictures/<NAME>.png), korcolor's screen from a real run in an 80x25
# tmux terminal (docs/pictures/KORCOLOR.png), and the web page as headless Chromium draws it after
# forty nightly runs on a copy of the sample whose log grows (faketime gives each run its night): its
# top in an 800x560 window (docs/pictures/WEB.png), and at 1280 and 360 pixels wide
# (docs/pictures/HISTORY-1280.png, HISTORY-360.png). tools/setup.sh --pictures installs what it needs.
set -euo pipefail
source "$(dirname "$0")/demo_lib.sh"
build_demo --pictures
cmake --build --preset demo --target generate_callers_log >/dev/null
copy_sample
mkdir -p docs/pictures
(cd "$work/drive_c/KORVAL" &&
  KORVAL_DRIVE_C="$work/drive_c" SFPATH='C:\SF' KORVAL_SITENAME="The Sample Board" \
    "$root/build-demo/korval/korval" --web "$work/www" >/dev/null)
for file in "$work"/drive_c/SF/BULLETIN/*.CLR; do
  name=$(basename "$file" .CLR)
  # The lead-in (form feed, 2, 3) and the trailer (16) are for the BBS host, not the screen.
  tr -d '\014\002\003\020' <"$file" >"$work/$name.ans"
  ansilove -q -o "docs/pictures/$name.png" "$work/$name.ans" >/dev/null
  echo "docs/pictures/$name.png"
done

# Forty nights on a second copy, its log growing by a night's lines before each run.
cp -r "$work/drive_c" "$work/nights"
log="$work/nights/SF/LOGS/CALLERS.LOG"
for night in $(seq 0 39); do
  [ "$night" -eq 0 ] || "$root/build-demo/bench/generate_callers_log" $((3000 + night * 53 % 2000)) \
    --seed $((night + 1)) >>"$log"
  (cd "$work/nights/KORVAL" &&
    TZ=Europe/Berlin KORVAL_DRIVE_C="$work/nights" SFPATH='C:\SF' KORVAL_SITENAME="The Sample Board" \
      faketime "$(date -u -d "2026-12-01 +$night day" +%F) 04:15:00" "$root/build-demo/korval/korval" \
      --web "$work/history" >/dev/null)
done

# The web page's top in a window of 800x560, and at 1280 and 360 pixels wide.
profile=$(mktemp -d)
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # Chromium's sandbox refuses to run as root
for shot in WEB:800,560 HISTORY-1280:1280,1500 HISTORY-360:360,1800; do
  chromium --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
    --window-size="${shot#*:}" --screenshot="$root/docs/pictures/${shot%%:*}.png" "file://$work/history/index.html" \
    >/dev/null 2>&1
  echo "docs/pictures/${shot%%:*}.png"
done
rm -rf "$profile"

# korcolor on the copy's STATCOL.CFG: the sample's colours chosen again, the eighth not yet
# accepted. Each colour starts at 15; "+" and "-" step it round 1 to 15.
socket="korval-pictures-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null; rm -rf "$work"' EXIT
tmx new-session -d -s korcolor -x 80 -y 25 -c "$work/drive_c/KORVAL" \
  "env LC_ALL=C.UTF-8 KORVAL_SITENAME='The Sample Board' '$root/build-demo/korcolor/korcolor'; sleep 60" \; \
  set-option -g status off
# Waits up to ten seconds for the text on korcolor's screen.
wait_for_screen() {
  local tries=0
  until tmx capture-pane -p -t korcolor | grep -qF -- "$1"; do
    [ "$tries" -lt 100 ] || { echo "korcolor never showed: $1" >&2; exit 1; }
    sleep 0.1
    tries=$((tries + 1))
  done
}
wait_for_screen '[EXTERIOR BOX]  Press +/- To Change Color'
for steps in + - ------ '' ---- -- --------; do
  [ -z "$steps" ] || tmx send-keys -t korcolor -l -- "$steps"
  tmx send-keys -t korcolor Enter
done
wait_for_screen '[INTERIOR TOTALS]  Press +/- To Change Color'
tmx send-keys -t korcolor -l -- ---
sleep 0.5
# Each row placed by position (no line ends for ansilove to wrap), each colour as a whole PC
# colour (tmux writes only the foreground, 90-97 for the bright eight), the glyphs in code page 437.
tmx capture-pane -p -e -t korcolor |
  awk '{ printf "\033[%d;1H%s", NR, $0 }' |
  sed -E 's/\x1b\[9([0-7])m/\x1b[0;1;3\1m/g; s/\x1b\[3([0-7])m/\x1b[0;3\1m/g; s/\x1b\[39m/\x1b[0;37m/g' |
  iconv -f UTF-8 -t CP437 >"$work/KORCOLOR.ans"
ansilove -q -o docs/pictures/KORCOLOR.png "$work/KORCOLOR.ans" >/dev/null
echo "docs/pictures/KORCOLOR.png"
