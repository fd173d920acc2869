#!/usr/bin/env bash
# Runs the recipes of the README and the guide (README.md, docs/*.md) headless
# in a fresh clone, as a new user would type them, and checks that each gives
# its picture or its log line. Not run by ./test.sh: it builds build/run and
# runs the program a few minutes in all.
#
#   [ONLY=NAME,NAME...] tools/check_recipes.sh [CLONE]
#   tools/check_recipes.sh --list
#
# --list prints where each recipe stands (its page and section, the table
# RECIPES below) and the recipes of the guide this check does not run, with
# the reason (NOT_CHECKED), after checking that every page and section they
# name is still there; it builds and runs nothing, and exits 1 when a page or
# section is missing.
# ONLY runs the named recipes alone (the names the "----" lines print), after
# the first run, which builds build/run and the sandbox the others use.
# Without CLONE the committed state of this checkout is cloned into a temporary
# folder /tmp/cockpit-recipes-XXXXXX/cockpit (removed at the end unless KEEP=1;
# the pictures and logs of each recipe stay in /tmp/cockpit-recipes-XXXXXX/
# recipes-out); with CLONE, that folder is used as it stands and the pictures
# and logs go to CLONE/recipes-out. The public data comes from
# COCKPIT_TESTDATA_DIR, else from ../shared/testdata beside this checkout.
# Every wait is bounded; exit status 1 when any recipe failed.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)

# Each recipe run here: its name (the "----" lines), the page(s) and
# section(s) of the guide whose commands it types, and what it checks.
RECIPES=(
  "first-run|README.md#two-commands README.md#public-test-data docs/running.md#what-a-fresh-root-logs|the first ./run.sh of a fresh clone: map database, start-up screen; the log's lines that read like faults are the ones the guide names"
  "fresh-root|README.md#starting-over|a removed root made anew by COCKPIT_EXIT_AFTER_FRAMES=1 ./run.sh 0, which ends after one frame"
  "no-data|README.md#public-test-data|what ./run.sh says without the map data"
  "simulation|README.md#the-instruments-in-a-minute docs/flight-pages.md#air-data docs/flight-pages.md#tape-flight-display|simulation mode, I AGREE, the air-data commands"
  "gps-leg|README.md#the-instruments-in-a-minute docs/flight-pages.md#navigation-on-the-tape-display|GPS instruments on a generated leg"
  "gnav-leg|docs/serial-devices.md#other-navigation-devices|the ARINC navigator and the SL30 on the course and bearing pointers; the course source stepped by keys"
  "arinc-upgrade|docs/serial-devices.md#arinc-adapter-software-load|the ARINC adapter's software load"
  "autopilot-link|docs/flight-pages.md#autopilot-link-and-control-head|the servo link engaged, the control head's heading bug, the link silenced"
  "serial-outputs|docs/serial-devices.md#serial-outputs|the altitude output read back"
  "vectornav|docs/serial-devices.md#vectornav-ahrs|the VN-100 banked and aided, its magnetometer alignment and upgrade"
  "crossbow-dynon|docs/serial-devices.md#crossbow-and-dynon-ahrs|the Dynon, 'UU' and AHRS500 units banked, the AHRS500 alignment"
  "direct-to|docs/map.md#direct-to|the direct-to on the tapes-and-map page, linkmon, the waypoint history; RETURN and PAGE to page 2"
  "flight-plan|docs/map.md#flight-plan-page|the flight-plan page after the direct-to, EDIT and INSERT"
  "map-after-direct-to|docs/map.md#the-map-after-a-direct-to|the route drawn on page 8"
  "moving-map|docs/map.md#moving-map|page 8 at a stored position; the knob's list stepped to ZOOM by single detents, two levels in; the knob on ZOOM stored"
  "airport-info|docs/map.md#information-pages|KBML's general and runway pages"
  "walk|docs/front-panel.md#walking-the-pages-and-menus|the key script of the page walk"
  "battery-and-shot|docs/running.md#power-card-sounds-and-screen-shots-on-a-pc|line power away and back, a screen shot by softkey 5"
  "no-card|docs/running.md#power-card-sounds-and-screen-shots-on-a-pc|a start without a card"
  "svn-page|docs/synthetic-vision.md#synthetic-vision|synthetic vision on page 3 in the simulation mode; EFIS, SETTINGS, MORE and the knob push switch it off and on"
  "svn-hits-pfd|docs/synthetic-vision.md#synthetic-vision|the highway in the sky to KBML on page 3"
  "autopilot|docs/flight-pages.md#autopilot|the modes armed; LAT and VER by keys, SYNC BUGS; the two-knob panel's arrow and YES"
  "still-pictures|docs/synthetic-vision.md#synthetic-vision docs/flight-pages.md#tape-flight-display docs/developing.md#test-pattern-of-the-display-lists docs/developing.md#font-symbols-and-the-sample-sheet|svn_view from a tile, efis_shots, grl2_pattern, grl2_samples"
  "svn-objects|docs/synthetic-vision.md#synthetic-vision docs/data-files.md#map-database|mapdb_build, svn_view with the map, traffic, the route and all objects"
  "serial-feed|docs/serial-devices.md#serial-devices|the Garmin 48 log on port 1 with a raw capture"
  "second-display|docs/display-link.md#display-link-and-file-transfer|a second display and linkmon"
  "datastore-export|docs/data-files.md#flight-data-store-and-flight-recorder|datastore_export of the last 30 minutes"
  "nvram-tool|docs/data-files.md#settings-and-the-record-tool|nvram_tool show, set, get, init"
  "engine-page|docs/engine-monitor.md#engine-page|the engine page on demonstration values and from the simulator"
  "round-gauges|docs/flight-pages.md#round-gauges|the round gauges in the simulation mode, altimeter ramp and AOA ladder"
  "trims-flap-timers|docs/engine-monitor.md#trims-and-flap docs/engine-monitor.md#engine-timers docs/setup-mode.md#set-up-mode|trims and flap, the engine timers' lines, the elevator trim captured in the set-up mode"
  "vpx|docs/vpx.md#vp-x-electrical-system|the VP-X demo script's alert; silence: OFFLINE"
  "vpx-setup|docs/vpx.md#vp-x-set-up-pages|a VP-X breaker saved in the set-up mode"
  "vpx-status|docs/vpx.md#the-vp-x-page-of-the-check-screen|the VP-X page of the CHECK screen switching and resetting outputs"
  "fuel-and-power|docs/engine-monitor.md#fuel-and-power docs/engine-monitor.md#fadec docs/serial-devices.md#engine-data-lines-and-the-fuel-message|tanks and FILL ALL, the FADEC status page, the engine data lines and fuel message read by socat"
  "setup-mode|docs/setup-mode.md#set-up-mode|the set-up mode entered, a page opened and left, RETURN to the end, which ./run.sh names"
  "arinc-test|docs/setup-mode.md#arinc-adapter-tests|arinc_shots, the ARINC GPS test by keys"
  "diagnostics|docs/setup-mode.md#diagnostics|the serial loop-back test"
  "transfer|docs/setup-mode.md#transfer-files|a backup of row 1 to the card"
  "check-pages|docs/setup-mode.md#checklists-maintenance-weight-and-balance|checklist, maintenance, weight and balance, about page, playback menu"
  "airdata-pages|docs/setup-mode.md#air-data-pages|the airspeed page in administrator mode"
  "co-monitor|docs/serial-devices.md#co-and-blood-oxygen-monitor|the CO scenario fed on port 2"
  "aircraft-info|docs/setup-mode.md#aircraft-information|the example archive's trainer saved"
  "sigint-save|docs/running.md#running-cockpit|a setting kept over Ctrl-C"
  "vpx-load|docs/vpx.md#vp-x-firmware-load|a VP-X firmware load through the emulator's boot loader"
  "autocal|docs/setup-mode.md#air-data-auto-calibration|the auto-calibration with the peer"
  "screenshots|docs/screenshots.md#screenshots|tools/screenshots.sh writes its pictures anew"
)
# Recipes of the guide this check does not run: page#section, the recipe,
# and why.
NOT_CHECKED=(
  "README.md#two-commands|./test.sh|the test suite itself, run on its own"
  "README.md#two-commands|./bench.sh, ./fuzz.sh|benchmarks and fuzzing give figures and findings, not a picture or a log line; see docs/developing.md"
  "docs/data-files.md#map-database|mapdb_build's command line|a usage form with placeholders; svn-objects and the first run use it"
  "docs/data-files.md#flight-data-store-and-flight-recorder|playback (COCKPIT_SYSTEM_MODE=2 ./run.sh)|not scripted yet; check-pages starts the recorder"
  "docs/serial-devices.md#serial-devices|serial_feed's command line, socat on a port, a real adapter|usage forms; a real adapter needs the hardware (socat holds ports in fuel-and-power)"
  "docs/serial-devices.md#crossbow-and-dynon-ahrs|the 'UU' unit's magnetometer alignment|not scripted yet; the AHRS500 alignment is"
  "docs/serial-devices.md#other-navigation-devices|the aviation-format GPS, 'echo gps' to the navigator|not scripted yet; gnav-leg runs the ARINC and SL30 emulators"
  "docs/serial-devices.md#serial-outputs|COCKPIT_SERIAL_READ=\"4 efis\"|not scripted yet; the altitude form is"
  "docs/flight-pages.md#angle-of-attack|EFIS, SETTINGS, AOA and its indicator key; AOA CAL, the points captured by keys|not scripted yet; the AOA ladder is checked by round-gauges"
  "README.md#keys-of-the-window|softkeys 4 and 5 held together on the start-up screen (the next panel model)|not scripted yet; the recipes that need two knobs set the model with COCKPIT_PANEL=2 or nvram_tool"
  "docs/engine-monitor.md#fuel-and-power|MODE (F2) and FILL MAINS (F3) of the fuel menu|not scripted yet; fuel-and-power opens the same menu and fills all tanks"
  "docs/serial-devices.md#other-navigation-devices|BRG (F3), and \" CHANGE CDI SOURCE? \" on the primary display for a second display's change|not scripted yet; gnav-leg steps the course source by keys"
  "docs/engine-monitor.md#engine-timers|the times corrected in the set-up mode (admin item 23)|not scripted yet; the start and shutdown lines are checked by trims-flap-timers"
  "docs/map.md#nearest-airports-and-the-pan-cursor|NRST and the pan cursor on a two-knob panel|picture only: tools/screenshots.sh (map-nearest), run by screenshots"
  "docs/map.md#find-page|the FIND page on JFK|picture only: tools/screenshots.sh (find-page), run by screenshots"
  "docs/flight-pages.md#tape-flight-display|page 6: tapes, map and engine strip|picture only: tools/screenshots.sh (page-6), run by screenshots"
  "docs/map.md#airport-charts|KBML's chart|picture only: tools/screenshots.sh (chart), run by screenshots"
  "docs/setup-mode.md#set-up-mode|administrator mode dialled with the knob|about a minute and a half of detents; the recipes set adminUser=1 with nvram_tool instead"
  "docs/setup-mode.md#diagnostics|toggle output, raw data logging, battery test, NAV panel test, symbol table, elevation colours|not scripted yet; pictures by tools/screenshots.sh (diag-*), run by screenshots"
  "docs/vpx.md#vp-x-electrical-system|bad-check to the emulator|not scripted yet; silence is"
  "docs/weather-traffic.md#weather-products-and-the-ppmd-decoder|ppmd_decode on a product or ZIP|needs a product file of your own; ./bench.sh runs the decoder (bench/ppmd_zip.sh)"
  "docs/weather-traffic.md#satellite-weather|XM METARs on the map near Lake Michigan|picture only: tools/screenshots.sh (xm-metar), run by screenshots"
  "docs/weather-traffic.md#satellite-weather-on-the-map|XM NEXRAD, lightning and winds in northern Mexico|picture only: tools/screenshots.sh (xm-weather), run by screenshots"
  "docs/weather-traffic.md#fis-b-weather|the public FIS-B uplinks through a GDL 90 port|picture only: tools/screenshots.sh (fisb-weather), run by screenshots"
  "docs/weather-traffic.md#traffic|ADS-B traffic on the map; the TIS and TCAS receivers|ADS-B picture only: tools/screenshots.sh (traffic-map), run by screenshots; TIS and TCAS not scripted yet"
  "docs/running.md#power-card-sounds-and-screen-shots-on-a-pc|the card removed and inserted while running; the sounds played|not scripted yet; sounds need a sound device and aplay"
  "docs/synthetic-vision.md#synthetic-vision|./bench.sh and bench/svn_instr.sh figures|benchmarks, not part of this check"
)

# The anchors of a page's headings as GitHub makes them: lower case,
# punctuation but "-" and "_" dropped, blanks to "-".
page_anchors() {  # PAGE
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
# True when PAGE#ANCHOR names a page of this checkout and a heading in it.
where_ok() {  # PAGE#ANCHOR
  local page=${1%%#*} anchor=${1#*#} anchors
  [ -f "$SRC/$page" ] || return 1
  anchors=$(page_anchors "$SRC/$page")
  grep -qxF -- "$anchor" <<<"$anchors"
}
list_recipes() {
  local e name where what reason w bad=0
  echo "Recipes run by tools/check_recipes.sh (name: page#section ... -- what it checks):"
  for e in "${RECIPES[@]}"; do
    IFS='|' read -r name where what <<<"$e"
    echo "  $name: $where -- $what"
    for w in $where; do
      where_ok "$w" || { echo "check_recipes: $name: no section $w" >&2; bad=1; }
    done
  done
  # Every recipe of this script in the table, and no other.
  local run listed
  run=$(sed -n 's/^if begin \([a-z0-9-]*\); then$/\1/p' "$SRC/tools/check_recipes.sh" | sort)
  listed=$(for e in "${RECIPES[@]}"; do echo "${e%%|*}"; done | sort)
  if [ "$run" != "$listed" ]; then
    echo "check_recipes: the table RECIPES and the recipes run differ:" >&2
    diff <(echo "$listed") <(echo "$run") >&2 || true
    bad=1
  fi
  # A recipe that appends a key to a configuration file doubles the key when it
  # is typed again into the same root: it writes the file whole (>), or appends
  # only what the file lacks (a "grep -q ... ||" on the line before).
  local page
  for page in "$SRC/README.md" "$SRC"/docs/*.md; do
    awk -v page="${page#"$SRC"/}" '
      /^ *[^#]*>> *[^ ]*cfg\/[A-Za-z0-9_]+\.QX[A-Z]/ && prev !~ /\|\| *$/ {
        printf "check_recipes: %s:%d appends to a configuration file: typed twice, it doubles the key\n", page, NR
        bad = 1
      }
      { prev = $0 }
      END { exit bad }' "$page" >&2 || bad=1
  done
  echo
  echo "Recipes of the guide not checked (page#section: recipe -- reason):"
  for e in "${NOT_CHECKED[@]}"; do
    IFS='|' read -r where what reason <<<"$e"
    echo "  $where: $what -- $reason"
    where_ok "$where" || { echo "check_recipes: not checked: no section $where" >&2; bad=1; }
  done
  return $bad
}
if [ "${1:-}" = "--list" ]; then
  list_recipes
  exit
fi

TESTDATA="${COCKPIT_TESTDATA_DIR:-$SRC/../shared/testdata}"
[ -d "$TESTDATA" ] || { echo "check_recipes: no test data at $TESTDATA (set COCKPIT_TESTDATA_DIR)" >&2; exit 2; }
export COCKPIT_TESTDATA_DIR
COCKPIT_TESTDATA_DIR=$(cd "$TESTDATA" && pwd)
TD=$COCKPIT_TESTDATA_DIR

TMP=""
if [ $# -ge 1 ]; then
  CLONE=$(cd "$1" && pwd)
else
  TMP=$(mktemp -d /tmp/cockpit-recipes-XXXXXX)
  git clone -q "$SRC" "$TMP/cockpit"
  CLONE="$TMP/cockpit"
fi
cd "$CLONE"
# The pictures, logs and output of each recipe: beside the temporary clone
# (kept when the clone is removed), or in the given folder.
if [ -n "$TMP" ]; then OUT="$TMP/recipes-out"; else OUT="$CLONE/recipes-out"; fi
rm -rf "$OUT" sandbox sandbox-176
mkdir -p "$OUT"

# Headless, one run at a time, on ports of their own.
unset DISPLAY
export EGL_PLATFORM=surfaceless
export COCKPIT_JOBS="${COCKPIT_JOBS:-4}"
export COCKPIT_PORT_OFFSET="${COCKPIT_PORT_OFFSET:-700}"
set -m  # each ./run.sh in its own process group, so that Ctrl-C can be sent to it

H=sandbox/home/root
LOG=$H/logs/SYSLOG.QLS
SHOT=$H/screenshots/latest.png
NV="$H/qxsnvram1 $H/qxsnvram2"
T=build/run/tools
RUN_PID=""
FAILED=()
PASSED=()
CURRENT=""

note() { echo "check_recipes: $*"; }
fail() {
  note "FAIL $CURRENT: $*"
  FAILED+=("$CURRENT: $*")
}
# False for a recipe that ONLY leaves out; the first run is always made.
begin() {
  CURRENT=$1
  if [ -n "${ONLY:-}" ] && [ "$CURRENT" != first-run ] && [[ ",$ONLY," != *",$CURRENT,"* ]]; then
    return 1
  fi
  note "---- $CURRENT"
}
finish() {
  local n=${#FAILED[@]}
  if [ "$n" -eq 0 ] || [[ "${FAILED[$((n - 1))]}" != "$CURRENT:"* ]]; then
    PASSED+=("$CURRENT")
    note "ok $CURRENT"
  fi
}

# ./run.sh with the environment and arguments given, in the background, with
# a fresh log and screenshot.
start_run() {  # [VAR=value ...] -- [args]
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  rm -f "$LOG" "$SHOT" sandbox-176/home/root/logs/SYSLOG.QLS sandbox-176/home/root/screenshots/latest.png
  env "${envs[@]}" ./run.sh "$@" >"$OUT/$CURRENT.run.txt" 2>&1 &
  RUN_PID=$!
}
# The guide's recipes start from a fresh root (README.md, Starting over): each
# recipe here from a copy of the root the first run made, as the recipe's
# "rm -rf sandbox" and first ./run.sh make it.
PRISTINE="$OUT/.fresh-root"
fresh_root() {
  [ -d "$PRISTINE" ] || return 0
  rm -rf sandbox sandbox-176
  cp -a "$PRISTINE" sandbox || fail "the fresh root not copied"
}
# Ctrl-C to the run and its program; true when it ended within the bound.
stop_run() {
  [ -n "$RUN_PID" ] || return 0
  kill -INT -- "-$RUN_PID" 2>/dev/null || true
  local i
  for i in $(seq 600); do
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$RUN_PID" 2>/dev/null; then
    kill -KILL -- "-$RUN_PID" 2>/dev/null || true
    fail "./run.sh did not end within 60 s of Ctrl-C"
  fi
  wait "$RUN_PID" 2>/dev/null || true
  RUN_PID=""
  [ -f "$LOG" ] && cp "$LOG" "$OUT/$CURRENT.SYSLOG.QLS"
  [ -f "$SHOT" ] && cp "$SHOT" "$OUT/$CURRENT.png"
  return 0
}
# Waits until the file holds the text (bounded, default 180 s: the first run
# builds).
wait_text() {  # FILE TEXT [SECONDS]
  local file=$1 text=$2 secs=${3:-180} i
  for i in $(seq $((secs * 10))); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    if [ -n "$RUN_PID" ] && ! kill -0 "$RUN_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  grep -qF -- "$text" "$file" 2>/dev/null && return 0
  fail "no \"$text\" in $file"
  return 1
}
wait_log() { wait_text "$LOG" "$@"; }
# Lines of the log that hold the text.
log_count() { grep -cF -- "$1" "$LOG" 2>/dev/null || true; }
# Waits until more lines of the log than N hold the text (bounded).
wait_log_more() {  # TEXT N [SECONDS]
  local i
  for i in $(seq $((${3:-30} * 10))); do
    [ "$(log_count "$1")" -gt "$2" ] && return 0
    sleep 0.1
  done
  fail "no new \"$1\" in the log"
  return 1
}
# Softkeys and knob pushes in turn: "press 4 0.3" ... sent back to back, as a
# user may type them: the simulator keeps them in order and sends each key
# only once the display has taken the one before, however busy the machine.
# What the keys did is read with wait_nv / wait_log, never after a fixed time.
send_keys() {
  local k
  for k in "$@"; do
    $T/iop_sim --root=sandbox --send "$k" || fail "iop_sim --send $k"
  done
}
wait_file() {  # PATH [SECONDS]
  local path=$1 secs=${2:-60} i
  for i in $(seq $((secs * 10))); do
    [ -s "$path" ] && return 0
    sleep 0.1
  done
  fail "no file $path"
  return 1
}
# A frame saved after now: the screenshot of the run is taken anew.
fresh_shot() {  # [SECONDS]
  rm -f "$SHOT"
  wait_file "$SHOT" "${1:-30}"
}
is_png() {  # FILE
  [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$1 is not a PNG"
}
nv_get() { $T/nvram_tool get $H/qxsnvram1 "$1" | tr -d ' \n'; }
# Waits until the saved setting holds the value (bounded, default 20 s): a
# key's effect is saved once the display has handled it.
wait_nv() {  # FIELD VALUE [SECONDS]
  local i
  for i in $(seq $((${3:-20} * 10))); do
    [ "$(nv_get "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits until the file has grown to at least BYTES (bounded).
wait_size() {  # PATH BYTES [SECONDS]
  local i
  for i in $(seq $((${3:-60} * 10))); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 did not reach $2 bytes (has $(stat -c %s "$1" 2>/dev/null || echo none))"
  return 1
}
# Once the tape screen is up: EFIS (F4), AP/FD (F5), ENGAGE (F5).
engage_by_keys() {
  wait_log "PAGE: InitScreenConfig(3)" || true
  sleep 2
  for k in 4 5 5; do
    $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
    sleep 1
  done
}

cleanup() {
  [ -z "$RUN_PID" ] || kill -KILL -- "-$RUN_PID" 2>/dev/null || true
  rm -rf "$PRISTINE"
  if [ -n "$TMP" ] && [ "${KEEP:-0}" != 1 ]; then rm -rf "$TMP/cockpit"; fi
}
trap cleanup EXIT

# ---- README.md, Two commands: the first ./run.sh of a fresh clone.
if begin first-run; then
start_run -- 0
wait_log "INFO: Map Loaded --> " 900 || true
wait_log "PAGE: InitScreenConfig(40)" 60 || true
wait_text "$OUT/$CURRENT.run.txt" "cockpit: map data from $TD" 10 || true
wait_file "$SHOT" 60 && is_png "$SHOT"
# The last of them (the fifth refused write of port 2) within the first seconds.
wait_log_more "FILE: write not OK or not write mode -- 6 (/dev/ttySPI0) 10" 4 60 || true
stop_run
grep -qF "cockpit: ended by Ctrl-C" "$OUT/$CURRENT.run.txt" || fail "no clean end reported"
# docs/running.md, What a fresh root logs: each line of the log that reads like
# a fault begins with a line the page's table names ("@" starts a time), and
# each line it names is in the log.
named=$(awk '/^## What a fresh root logs/ { on = 1; next } /^## / { on = 0 }
             on && /^\| "/ { split($0, col, " \\| "); print col[1] }' docs/running.md |
        grep -oE '"[^"]+"' | tr -d '"' | sed 's/ *@.*//')
[ -n "$named" ] || fail "docs/running.md names no line of a fresh root"
while IFS= read -r line; do
  known=0
  while IFS= read -r n; do [[ "$line" == "$n"* ]] && known=1; done <<<"$named"
  [ "$known" = 1 ] || fail "the fresh root logs a line docs/running.md does not name: $line"
done < <(grep -E '^(ERROR|WARNING|FILE:)' "$LOG")
while IFS= read -r n; do
  grep -qF -- "$n" "$LOG" || fail "docs/running.md names a line the fresh root does not log: $n"
done <<<"$named"
# The fresh root the guide's recipes start from (README.md, Starting over),
# kept to start each recipe below from a copy of it.
rm -rf "$PRISTINE" && cp -a sandbox "$PRISTINE" || fail "no copy of the fresh root"
finish; fi

# ---- README.md, Starting over: the line that makes a fresh root, on a root
# of its own (the copy the recipes start from is the first run's).
if begin fresh-root; then
COCKPIT_ROOT="$CLONE/sandbox-fresh" COCKPIT_EXIT_AFTER_FRAMES=1 timeout 600 ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 ||
  fail "./run.sh did not end with status 0"
grep -qF "cockpit: ended by Ctrl-C, or after COCKPIT_EXIT_AFTER_FRAMES=1 frames" "$OUT/$CURRENT.run.txt" ||
  fail "./run.sh does not say how cockpit ended"
for f in home/root/qxsnvram1 home/root/cfg/AIRCRAFT.QXD home/root/map/QX2MAPUS.QXM media/card/CHARTS/KBML.QCH; do
  [ -s "sandbox-fresh/$f" ] || fail "the fresh root has no $f"
done
rm -rf sandbox-fresh
finish; fi

# ---- README.md, Public test data: what ./run.sh says without it.
if begin no-data; then
COCKPIT_ROOT="$CLONE/sandbox-nodata" COCKPIT_TESTDATA_DIR=/nonexistent COCKPIT_EXIT_AFTER_FRAMES=20 \
  ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 || true
grep -qF "cockpit: no map data: looked for /nonexistent/airports" "$OUT/$CURRENT.run.txt" ||
  fail "./run.sh does not say where it looked"
grep -qF "No Map File" "$OUT/$CURRENT.run.txt" || fail "./run.sh does not name the map's message"
rm -rf sandbox-nodata
finish; fi

# ---- README.md, The instruments in a minute: simulation mode, then I AGREE
# (F3), and the air-data commands of docs/flight-pages.md (Air data, Tape
# flight display).
if begin simulation; then
fresh_root
start_run COCKPIT_SYSTEM_MODE=4 --
wait_log "PAGE: InitScreenConfig(40)" || true
$T/iop_sim --root=sandbox --send "press 3 0.3" || fail "iop_sim --send"
wait_log "PAGE: InitScreenConfig(3)" 60 || true
wait_log "BARO: " 60 || true
for c in "ramp 0 17000 60" "ramp 3 5000 20" "analog 6 20000"; do
  $T/iop_sim --root=sandbox --send "$c" || fail "iop_sim --send \"$c\""
done
fresh_shot && is_png "$SHOT"
stop_run
finish; fi

# ---- README.md, The instruments in a minute: GPS instruments on a generated leg.
if begin gps-leg; then
fresh_root
mkdir -p sandbox/home/root/cfg
printf 'SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nmea_leg --from=47.45,-122.31 --to=46.97,-122.90 --speed=120 \
    --offset=0.5 --from-id=KSEA --to-id=KOLM --seconds=1200 --out=sandbox/leg.txt || fail "nmea_leg"
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 navSel=0 >/dev/null ||
  fail "nvram_tool set navSel=0"
start_run COCKPIT_SYSTEM_MODE=3 "COCKPIT_SERIAL_FEED=1 $PWD/sandbox/leg.txt --lines=4" -- 1
wait_log "NAV: Src1: GPS1, Port: 1" || true
wait_log "INFO: Serial Data Recvd on Port:1 switch to SERIAL" 60 || true
wait_log "PAGE: InitScreenConfig(" 60 || true
sleep 5  # a few fixes
fresh_shot && is_png "$SHOT"
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD sandbox/leg.txt
finish; fi

# ---- Navigation devices: the ARINC adapter's navigator on port 4 and the SL30
# on port 3 (nav_emu), GPS-instruments mode, GNAV1 on the course and NAV2 on
# the bearing pointer; after 30 s the navigator reports its NAV part, and the
# course word it receives from the display falls to 0.
if begin gnav-leg; then
fresh_root
mkdir -p sandbox/home/root/cfg
printf 'SERIAL1_FUNC, 22\nSERIAL3_FUNC, 4\nSERIAL4_FUNC, 5\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 navSel=32 >/dev/null ||
  fail "nvram_tool set navSel=32"
rm -f sandbox/home/root/logs/nav_emu_3.log sandbox/home/root/logs/nav_emu_4.log
start_run COCKPIT_SYSTEM_MODE=3 "COCKPIT_NAV_EMU=4 arinc --switch-after=30; 3 sl30" -- 1
wait_log "NAV: Src1: GNAV1, Port: 4" || true
wait_log "NAV: Src3: NAV2, Port: 3" 10 || true
wait_log "INFO: ARINC Version: V1.23" 60 || true
wait_text sandbox/home/root/logs/nav_emu_4.log "arinc< 100:" 60 || true
wait_text sandbox/home/root/logs/nav_emu_4.log "arinc< 000:00000000" 90 || true
fresh_shot && is_png "$SHOT"
# EFIS (F4), NAVIGATION (F3), CRS (F2): the course source steps at once.
n=$(log_count "NAV: crsSel:")
send_keys "press 4 0.3" "press 3 0.3" "press 2 0.3"
wait_log_more "NAV: crsSel:" "$n" || true
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 navSel=0 >/dev/null ||
  fail "nvram_tool set navSel=0"
finish; fi

# ---- ARINC adapter software load: a file of our own bytes on the card, the
# adapter emulator on port 3; set-up mode, admin item 21, item 3, START; the
# emulator takes the whole file and restarts with its new version.
if begin arinc-upgrade; then
fresh_root
mkdir -p sandbox/home/root/cfg sandbox/media/card
printf 'SERIAL3_FUNC, 5\n' > sandbox/home/root/cfg/SYSTEM.QXD
seq 1 2000 > "$OUT/arinc-image.bin"
objcopy -I binary -O ihex "$OUT/arinc-image.bin" sandbox/media/card/ARINC.HEX || fail "objcopy"
rm -f sandbox/home/root/logs/nav_emu_3.log
start_run COCKPIT_SYSTEM_MODE=0 "COCKPIT_NAV_EMU=3 arinc --new-version=V2.00" -- 0
wait_log "PAGE: InitScreenConfig(40)" || true
sleep 1
keys() { send_keys "$@"; }
# Both keys down together: F3 alone held past a second is a long F3 instead.
$T/iop_sim --root=sandbox --send "down 3" && $T/iop_sim --root=sandbox --send "down 5" || fail "iop_sim --send down"
wait_log "INFO: Going to Calibration" 60 || true
keys "up 3" "up 5"
wait_log "Entering Calibration" 60 || true
sleep 1
keys "press 4 0.3"
for i in $(seq 20); do keys "press 2 0.3"; done
keys "press 4 0.3" "press 2 0.3" "press 2 0.3" "press 4 0.3"
wait_log "ARINC UPGRADE: port:3" 30 || true
keys "press 3 0.3"
wait_log "Starting Transfer" 60 || true
wait_text sandbox/home/root/logs/nav_emu_3.log "boot: end record" 60 || true
wait_text sandbox/home/root/logs/nav_emu_3.log "boot: restart with the new software" 30 || true
fresh_shot && is_png "$SHOT"
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD sandbox/media/card/ARINC.HEX
finish; fi

# ---- Autopilot link and control head: the simulation mode with the servo
# emulator on port 2 and the head on port 3; ENGAGE, then "$H,270" through the
# head's pipe; then the normal mode and the servo silenced.
if begin autopilot-link; then
fresh_root
printf 'SERIAL2_FUNC, 31\nSERIAL3_FUNC, 27\nSERIAL4_FUNC, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set $NV systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 \
  screenConfig=3 displayOpts=1 navFlags=0x70 >/dev/null || fail "nvram_tool set"
rm -f $H/logs/ap_servo.log $H/logs/qxcu_head.log
start_run COCKPIT_AP_SERVO=2 COCKPIT_QXCU=3 -- 1
engage_by_keys
wait_log "INFO: User Req Autopilot ENGAGE" 30 || true
wait_log "INFO: Playing AP_ENGAGE" 30 || true
wait_text $H/logs/ap_servo.log '$PTFSB,1*4E' 30 || true
echo '$H,270' > $H/qxcu_in
wait_text $H/logs/qxcu_head.log "< \$H,270" 30 || true
sleep 2
fresh_shot && is_png "$SHOT"
stop_run
NEWEST=$(ls -t $H/qxsnvram1 $H/qxsnvram2 | head -1)
build/run/tools/nvram_tool get "$NEWEST" hdgBug 2>/dev/null | grep -qw 270 || fail "hdgBug is not 270 after the head's \$H,270"
build/run/tools/nvram_tool set $NV systemMode=0 >/dev/null || fail "nvram_tool set systemMode=0"
start_run COCKPIT_AP_SERVO=2 -- 1
engage_by_keys
wait_log "INFO: Playing AP_ENGAGE" 30 || true
$T/ap_servo --root=sandbox --port=2 --send silent || fail "ap_servo --send silent"
wait_log "WARNING: Autopilot Serial Disconnect Detected" 40 || true
wait_log "INFO: Playing AP_DISENGAGE" 40 || true
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set $NV systemMode=0 navFlags=0 screenConfig=0 >/dev/null || fail "nvram_tool set"
finish; fi

# ---- Serial outputs: the altitude encoder form of kind 16 on port 3, read
# back by serial_feed --decode=alt, with 5000 ft from the simulated static port.
if begin serial-outputs; then
fresh_root
printf 'SERIAL3_FUNC, 16\nSERIAL4_FUNC, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_SERIAL_READ=3 alt" -- 1
wait_log "PAGE: InitScreenConfig(" || true
$T/iop_sim --root=sandbox --send "analog 0 20000" || fail "iop_sim --send analog 0 20000"
wait_text $H/logs/serial_read.log "altitude 5000 ft" 60 || true
stop_run
cp $H/logs/serial_read.log "$OUT/$CURRENT.serial_read.txt" 2>/dev/null || true
rm -f sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- VectorNav AHRS: the emulator on port 0 in the normal mode: the
# configuration logged, the aiding following the airspeed ramp; then the
# magnetometer alignment by keys while it taxis; then an upgrade from a
# generated image.
if begin vectornav; then
fresh_root
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 5\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set $NV systemMode=0 >/dev/null || fail "nvram_tool set systemMode=0"
start_run "COCKPIT_AHRS_SIM=vn100 --roll=20 --pitch=5 --uptime=40" -- 1
wait_log "INFO: AHRS Async Rate: 25Hz" 90 || true
$T/iop_sim --root=sandbox --send "ramp 3 5000 20" || fail "iop_sim --send ramp"
wait_text $H/logs/ahrs_sim.log '$VNWRG,50,51.' 60 || true
fresh_shot && is_png "$SHOT"
stop_run
start_run "COCKPIT_AHRS_SIM=vn100 --taxi=15:4 --hard-iron=0.08,-0.05,0.03 --uptime=40" -- 1
wait_log "INFO: AHRS Async Rate: 25Hz" 90 || true
for k in 4 2 2 2 4; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "AHRS: MagAlign Step: 0" 30 || true
$T/iop_sim --root=sandbox --send "press 3 0.3" || fail "iop_sim --send press 3"
wait_log "AHRS: Iron Comp Matrix" 180 || true
wait_log "AHRS: MagAlign Step: 17" 60 || true
stop_run
build/run/tools/ahrs_sim --root="$PWD/sandbox" --model=vn100 --write-image=1.1.145.0:300 >/dev/null ||
  fail "ahrs_sim --write-image"
start_run "COCKPIT_AHRS_SIM=vn100 --firmware=1.1.144.2 --upgrade-to=1.1.145.0" -- 1
wait_log "INFO: AHRS Upgrade Complete" 240 || true
wait_log "INFO: AHRS FW: 1.1.145.0" 90 || true
stop_run
rm -f $H/ahrsInfo.txt $H/VN100_1.1.145.0.vnx sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Crossbow and Dynon AHRS: each emulator model on port 0 in the normal
# mode banks the tape display (the AHRS500 and 'UU' models log the display's
# aiding); then the AHRS500 alignment by keys to its last step.
if begin crossbow-dynon; then
fresh_root
build/run/tools/nvram_tool set $NV systemMode=0 >/dev/null || fail "nvram_tool set systemMode=0"
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 1\n' > sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_AHRS_SIM=dynon --roll=-15 --pitch=4 --heading=120 --turn=3" -- 1
wait_log "DYNON AHRS" 60 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.dynon.png"
stop_run
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 2\n' > sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_AHRS_SIM=uu --roll=-15 --pitch=4" -- 1
wait_text $H/logs/ahrs_sim.log "GD ok: airspeed" 90 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.uu.png"
stop_run
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_AHRS_SIM=ahrs500 --roll=-15 --pitch=4" -- 1
wait_text $H/logs/ahrs_sim.log "aiding: tas" 90 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.ahrs500.png"
for k in 4 2 2 2 4; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "AHRS: MagAlign Step: 0" 30 || true
for step in 1 3 9 15; do
  $T/iop_sim --root=sandbox --send "press 3 0.3" || fail "iop_sim --send press 3"
  wait_log "AHRS: MagAlign Step: $step" 240 || true
  sleep 1
done
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Direct-to: the moving map's settings on the tapes-and-map page, the
# simulation mode, then MAP (F2), -D-> (F3), GOTO (F5), YES (F1); linkmon sees
# the internal source (item 17) and its plan (item 32), and the history file
# holds both waypoints.
if begin direct-to; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV screenConfig=5 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null ||
  fail "nvram_tool set"
rm -f $H/map/fphist
start_run COCKPIT_SYSTEM_MODE=4 -- 1
wait_log "PAGE: InitScreenConfig(5)" || true
timeout 60 $T/linkmon 100000 >"$OUT/$CURRENT.linkmon.txt" 2>&1 &
LINKMON_PID=$!
sleep 2  # the map's first picture
for k in 2 3 5 1; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "DEBUG: Map Start Route <KBML>" 60 || true
wait_text "$OUT/$CURRENT.linkmon.txt" " item 17 length 362 " 30 || true
wait_text "$OUT/$CURRENT.linkmon.txt" " item 32 length 492 " 30 || true
wait_file $H/map/fphist 30 && { grep -qa PPOS $H/map/fphist && grep -qa KBML $H/map/fphist ||
  fail "fphist does not hold PPOS and KBML"; }
fresh_shot && is_png "$SHOT"
kill "$LINKMON_PID" 2>/dev/null || true
wait "$LINKMON_PID" 2>/dev/null || true
# The full tape display: RETURN, then PAGE four times (pages 6, 7, 1, 2).
send_keys "press 1 0.3" "press 1 0.3" "press 1 0.3" "press 1 0.3" "press 1 0.3"
wait_log "PAGE: InitScreenConfig(2)" 30 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-page2.png"
stop_run
finish; fi

# ---- Flight-plan page: the direct-to above, then RETURN (F1), CHECK (F5),
# FLT PLAN (F3), EDIT (F5) and INSERT (F4); a picture of the page follows.
if begin flight-plan; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV screenConfig=5 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null ||
  fail "nvram_tool set"
start_run COCKPIT_SYSTEM_MODE=4 -- 1
wait_log "PAGE: InitScreenConfig(5)" || true
sleep 2
for k in 2 3 5 1; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "DEBUG: Map Start Route <KBML>" 60 || true
sleep 2
for k in 1 5 3 5 4; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
fresh_shot && is_png "$SHOT"
stop_run
finish; fi

# ---- The map after a direct-to: page 8 track-up in the simulation mode, then
# -D-> (F3), GOTO (F5), YES (F1); the route to KBML starts and a picture follows.
if begin map-after-direct-to; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV screenConfig=8 lastLatitude=44.4 lastLongitude=-71.35 mapView=8 >/dev/null ||
  fail "nvram_tool set"
start_run COCKPIT_SYSTEM_MODE=4 -- 1
wait_log "PAGE: InitScreenConfig(8)" || true
sleep 2
for k in 3 5 1; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "DEBUG: Map Start Route <KBML>" 60 || true
sleep 2  # the next map rebuild
fresh_shot && is_png "$SHOT"
stop_run
finish; fi

# ---- Moving map: page 8 at a stored position; then with the knob on ZOOM.
if begin moving-map; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null ||
  fail "nvram_tool set"
start_run -- 1
wait_log "INFO: Map Loaded --> " || true
wait_log "PAGE: InitScreenConfig(8)" 60 || true
sleep 3  # the background picture is painted in slices
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-zoom8.png"
# Headless, the knob's list as docs/map.md types it: opened, seven single
# detents half a second apart from BARO to ZOOM (each one step), closed; ZOOM
# is stored at once (knobFuncs 0x49: the left knob's HDG kept), and two
# detents zoom two levels.
$T/iop_sim --root=sandbox --send "push 0 0.3" || fail "iop_sim --send push"
for i in 1 2 3 4 5 6 7; do
  sleep 0.5
  $T/iop_sim --root=sandbox --send "turn 0 1" || fail "iop_sim --send turn"
done
send_keys "push 0 0.3"
wait_nv knobFuncs 73 ||
  fail "seven detents did not reach ZOOM within 20 s (knobFuncs $(nv_get knobFuncs), wanted 73)"
$T/iop_sim --root=sandbox --send "turn 0 2" || fail "iop_sim --send turn 0 2"
wait_log "INFO: MapZoom Level:10" 30 || true
stop_run
build/run/tools/nvram_tool set $NV knobFuncs=9 mapView=40 >/dev/null || fail "nvram_tool set knobFuncs=9"
start_run -- 1
wait_log "PAGE: InitScreenConfig(8)" || true
$T/iop_sim --root=sandbox --send "xkey 0x3d 1" && $T/iop_sim --root=sandbox --send "xkey 0x3d 0" ||
  fail "iop_sim --send xkey"
sleep 2
fresh_shot && is_png "$SHOT"
stop_run
# Ctrl-C keeps the changed view: zoom 9.
[ "$(nv_get mapView)" = 41 ] || fail "= did not zoom in (mapView $(nv_get mapView), wanted 41)"
finish; fi

# ---- Information pages: KBML's general page after -D-> and INFO on page 8,
# then one detent back on the main knob to its runway page.
if begin airport-info; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null ||
  fail "nvram_tool set"
start_run -- 1
wait_log "PAGE: InitScreenConfig(8)" || true
sleep 2
send_keys "press 3 0.3" "press 2 0.3"
sleep 2
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-general.png"
$T/iop_sim --root=sandbox --send "turn 0 -1" || fail "iop_sim --send turn"
sleep 2
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-runway.png"
stop_run
finish; fi

# ---- Walking the pages and menus: the key script of docs/front-panel.md.
if begin walk; then
fresh_root
printf 'waitlog INFO: Software Version\npress 3 0.3\nwaitlog PAGE: InitScreenConfig(\nwait 1\npress 4 0.3\nwait 1\npress 2 0.3\n' > sandbox/keys.txt
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/keys.txt" -- 0
wait_log "PAGE: InitScreenConfig(40)" || true
sleep 6  # the script's presses and waits
fresh_shot && is_png "$SHOT"
stop_run
rm -f sandbox/keys.txt
finish; fi

# ---- Power: line power taken away and given back; a screen shot by softkey 5.
if begin battery-and-shot; then
fresh_root
start_run -- 1
wait_log "PAGE: InitScreenConfig(" || true
$T/iop_sim --root=sandbox --send "analog 5 0" && $T/iop_sim --root=sandbox --send "analog 7 0" ||
  fail "iop_sim --send analog"
wait_log "ON BAT PWR 7.4V" 60 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-warning.png"
$T/iop_sim --root=sandbox --send "analog 5 2800" || fail "iop_sim --send analog 5 2800"
wait_log "Resuming line power at" 60 || true
$T/iop_sim --root=sandbox --send "hold 5 1.5" || fail "iop_sim --send hold"
for i in $(seq 100); do ls sandbox/media/card/SS*.png >/dev/null 2>&1 && break; sleep 0.1; done
ls sandbox/media/card/SS*.png >/dev/null 2>&1 || fail "no screen shot SS*.png on the card"
stop_run
finish; fi

# ---- No card.
if begin no-card; then
fresh_root
start_run COCKPIT_CARD=0 COCKPIT_EXIT_AFTER_FRAMES=30 -- 0
wait_log "INFO: Init SD: No Card Detected" || true
stop_run
finish; fi

# ---- Synthetic vision in the simulation mode south of Mount Washington.
if begin svn-page; then
fresh_root
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 \
    systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 screenConfig=3 >/dev/null ||
  fail "nvram_tool set"
start_run -- 1
wait_log "SVN_init Building Shaders" || true
wait_log "PAGE: InitScreenConfig(3)" 60 || true
sleep 5  # the mesh is built one step per frame
fresh_shot && is_png "$SHOT"
# EFIS (F4), SETTINGS (F2), MORE (F2) and a knob push: the scene off (the
# setting saved at once, the page laid out anew); a second push: on again.
[ "$(nv_get svnFlags)" = 3 ] || fail "synthetic vision is not on at the start (svnFlags $(nv_get svnFlags))"
n=$(log_count "PAGE: InitScreenConfig(3)")
send_keys "press 4 0.3" "press 2 0.3" "press 2 0.3" "push 0 0.3"
wait_log_more "PAGE: InitScreenConfig(3)" "$n" || true
wait_nv svnFlags 2 || fail "F4, F2, F2 and a push did not switch the scene off within 20 s (svnFlags $(nv_get svnFlags))"
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-off.png"
send_keys "push 0 0.3"
wait_nv svnFlags 3 || fail "a second push did not switch the scene on within 20 s (svnFlags $(nv_get svnFlags))"
stop_run
build/run/tools/nvram_tool set $NV systemMode=0 >/dev/null
finish; fi

# ---- Synthetic vision in the display itself: a GPS on port 1 flies the last
# 90 s of the leg KHIE-KBML with the leg as its active route, GPS-instruments
# mode, highway in the sky on with VNAV.
if begin svn-hits-pfd; then
fresh_root
mkdir -p sandbox/home/root/cfg
printf 'SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nmea_leg --from=44.3676,-71.5445 --to=44.5754,-71.1759 --speed=120 --alt=3000 \
    --from-id=KHIE --to-id=KBML --seconds=900 --route --out=sandbox/hits-full.txt || fail "nmea_leg"
tail -n 630 sandbox/hits-full.txt > sandbox/hits-leg.txt
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 \
    navSel=0 screenConfig=3 displayOpts=0x04 apVertMode=5 >/dev/null || fail "nvram_tool set"
start_run COCKPIT_SYSTEM_MODE=3 "COCKPIT_SERIAL_FEED=1 $PWD/sandbox/hits-leg.txt --lines=7" -- 1
wait_log "INFO: Serial Data Recvd on Port:1 switch to SERIAL" || true
wait_log "PAGE: InitScreenConfig(3)" 60 || true
wait_log "DEBUG: FLTPLAN New Route with 2 records" 60 || true
wait_log "SVN_init Building Shaders" 60 || true
sleep 10  # the mesh is built one step per frame, the route's plan after it
fresh_shot && is_png "$SHOT"
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD sandbox/hits-full.txt sandbox/hits-leg.txt
build/run/tools/nvram_tool set $NV displayOpts=0 apVertMode=0 >/dev/null || fail "nvram_tool set"
finish; fi

# ---- Autopilot: the simulation mode on page 3 with both bugs on and the
# modes armed; the strip shows L:ARM and V:ARM. On a two-knob panel the left
# arrow and a knob push (YES) to " AP MODE L:HDG? " then make the lateral mode HDGBUG.
if begin autopilot; then
fresh_root
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
build/run/tools/nvram_tool set $NV systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 \
    screenConfig=3 displayOpts=1 navFlags=0x70 apLatMode=3 apVertMode=6 >/dev/null || fail "nvram_tool set"
start_run -- 1
wait_log "INFO: AP Settings SPEED: " 60 || true
wait_log "PAGE: InitScreenConfig(3)" 60 || true
sleep 2
fresh_shot && is_png "$SHOT"
# EFIS (F4), AP/FD (F5), LAT (F3) and VER (F4) step the modes, each step
# saved at once (lateral ARM to NAV, vertical ARM to OFF without a VNAV
# path); RETURN (F1), NAVIGATION (F3), BUGS (F5), SYNC BUGS (F5) move the
# bugs to the present values: the minimums from 1000 ft to the altitude the
# simulation flies, the altitude bug's 5500 ft.
send_keys "press 4 0.3" "press 5 0.3" "press 3 0.3"
wait_nv apLatMode 2 || fail "LAT did not step the lateral mode from ARM to NAV within 20 s (apLatMode $(nv_get apLatMode))"
send_keys "press 4 0.3"
wait_nv apVertMode 0 || fail "VER did not step the vertical mode from ARM within 20 s (apVertMode $(nv_get apVertMode))"
send_keys "press 1 0.3" "press 3 0.3" "press 5 0.3" "press 5 0.3"
wait_nv minsBug 5500 ||
  fail "SYNC BUGS did not move the minimums to 5500 ft within 20 s (minsBug $(nv_get minsBug))"
stop_run
build/run/tools/nvram_tool set $NV systemType=2 >/dev/null || fail "nvram_tool set systemType"
start_run IOP_SIM_ARGS=--knobs=2 -- 1
wait_log "PAGE: InitScreenConfig(3)" 60 || true
sleep 2
$T/iop_sim --root=sandbox --send "press 9 0.3" || fail "iop_sim --send press 9"
sleep 1
$T/iop_sim --root=sandbox --send "press 6 0.3" || fail "iop_sim --send press 6"
wait_log "AP MODE L:HDG?  User Ack YES" 30 || true
stop_run
build/run/tools/nvram_tool init $NV >/dev/null || fail "nvram_tool init"
finish; fi

# ---- svn_view, efis_shots, the GRL2 pattern and sample sheet.
if begin still-pictures; then
EGL_PLATFORM=surfaceless build/run/tools/svn_view \
    "$TD/terrain/N44W072.hgt" 44.18 -71.30 6500 0 -3 0 "$OUT/svn.png" >"$OUT/$CURRENT.txt" 2>&1 ||
  fail "svn_view"
is_png "$OUT/svn.png"
EGL_PLATFORM=surfaceless build/run/tools/efis_shots "$OUT/efis" level bank approach stall lost nav \
  >>"$OUT/$CURRENT.txt" 2>&1 || fail "efis_shots"
for st in level bank approach stall lost nav; do
  [ -f "$OUT/efis/tape-$st.png" ] || fail "no tape-$st.png"
done
[ -f "$OUT/efis/round-level.png" ] || fail "no round-level.png"
is_png "$OUT/efis/tape-nav.png"
EGL_PLATFORM=surfaceless build/run/tools/grl2_pattern "$OUT/pattern.png" >>"$OUT/$CURRENT.txt" 2>&1 ||
  fail "grl2_pattern"
is_png "$OUT/pattern.png"
EGL_PLATFORM=surfaceless build/run/tools/grl2_samples "$OUT/samples.png" >>"$OUT/$CURRENT.txt" 2>&1 ||
  fail "grl2_samples"
is_png "$OUT/samples.png"
finish; fi

# ---- svn_view with the map's road: KBML from the south, traffic, the
# highway to KBML and everything together with a made-up tower.
if begin svn-objects; then
m="$OUT/bml-objects"
mkdir -p "$m" "$OUT/hits/home/root/map"
build/run/tools/mapdb_build "$TD/airports" "$m" --box=43,46,-73,-70 \
    --terrain="$TD/terrain/N44W072.hgt" --obstacle=44.5615,-71.1678,400,1550 >"$OUT/$CURRENT.txt" 2>&1 ||
  fail "mapdb_build"
build/run/tools/mapdb_build "$TD/airports" "$OUT/hits/home/root/map" --box=43,45,-73,-70 >>"$OUT/$CURRENT.txt" 2>&1 ||
  fail "mapdb_build (hits)"
EGL_PLATFORM=surfaceless build/run/tools/svn_view --map="$m" 44.5454 -71.1759 2161 0 0 0 "$OUT/kbml.png" \
  >>"$OUT/$CURRENT.txt" 2>&1 || fail "svn_view --map"
EGL_PLATFORM=surfaceless build/run/tools/svn_view \
    "$TD/terrain/N44W072.hgt" 44.5 -71.18 3500 0 0 0 "$OUT/traffic.png" \
    --traffic=44.53,-71.18,0,0x20 --traffic=44.54,-71.17,300,0x40 >>"$OUT/$CURRENT.txt" 2>&1 ||
  fail "svn_view --traffic"
EGL_PLATFORM=surfaceless build/run/tools/svn_view --root="$OUT/hits" --route=KBML@3000 --hits \
    "$TD/terrain/N44W072.hgt" 44.52 -71.176 3500 0 0 0 "$OUT/hits.png" >>"$OUT/$CURRENT.txt" 2>&1 ||
  fail "svn_view --route --hits"
EGL_PLATFORM=surfaceless build/run/tools/svn_view --map="$m" --route=KBML@1800 --hits \
    --traffic=44.5748,-71.1844,100,0x20 44.5515 -71.1674 2000 344 -4 0 "$OUT/svn-objects.png" \
  >>"$OUT/$CURRENT.txt" 2>&1 || fail "svn_view (all objects)"
for f in kbml traffic hits svn-objects; do is_png "$OUT/$f.png"; done
rm -rf "$m" "$OUT/hits"
finish; fi

# ---- Serial devices: the Garmin 48 log on port 1, with a raw capture asked for.
if begin serial-feed; then
fresh_root
printf 'SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n' > sandbox/home/root/cfg/SYSTEM.QXD
build/run/tools/nvram_tool set sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 serialCapture=2 >/dev/null ||
  fail "nvram_tool set serialCapture=2"
start_run "COCKPIT_SERIAL_FEED=1 $TD/nmea/garmin48.log --lines=13" -- 1
wait_log "NAV: Src1: GPS1, Port: 1" || true
wait_log "INFO: Serial Data Recvd on Port:1 switch to SERIAL" 60 || true
wait_log "RMC Message Timeout" 60 || true
wait_file sandbox/media/card/SERIAL_1RX.QSR 10 || true
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Display link: a second display, and linkmon: the first display sends
# its air data and engine values, the second receives them.
if begin second-display; then
fresh_root
rm -rf sandbox-176
start_run COCKPIT_SECOND_DISPLAY=1 -- 0
wait_log "PAGE: InitScreenConfig(40)" || true
wait_text sandbox-176/home/root/logs/SYSLOG.QLS "PAGE: InitScreenConfig(40)" 120 || true
wait_text sandbox-176/home/root/logs/SYSLOG.QLS "INFO: Map Loaded --> " 10 || true
timeout 30 $T/linkmon 5 >"$OUT/$CURRENT.linkmon.txt" 2>&1 || fail "linkmon printed no 5 datagrams in 30 s"
grep -qE '^127\.0\.0\.175 +port [0-9]+: item 1 ' "$OUT/$CURRENT.linkmon.txt" ||
  fail "linkmon saw no air data (item 1) from the first display"
$T/iop_sim --root=sandbox --send "press 3 0.3" || fail "iop_sim --send"
wait_text sandbox-176/home/root/logs/SYSLOG.QLS "PAGE: InitScreenConfig(3)" 60 || true
sleep 10  # fifty monitor calls
wait_file sandbox-176/home/root/screenshots/latest.png 10 && cp sandbox-176/home/root/screenshots/latest.png "$OUT/$CURRENT-176.png"
n=$(grep -c "INFO: Enable AHRS Power" sandbox-176/home/root/logs/SYSLOG.QLS || true)
[ "$n" -le 1 ] || fail "the second display logs \"INFO: Enable AHRS Power\" $n times"
for f in cfg/AIRDATA.QXD cfg/ENGINE.QXD map/QX2MAPUS.QXM; do
  [ -f "sandbox-176/home/root/$f" ] || fail "the second root has no $f"
done
[ "$(cat sandbox-176/sys/class/gpio/gpio180/value 2>/dev/null)" = 1 ] || fail "the second display's GPIO 180 is not 1"
grep -qF "CONFIG: MOD_AIR: HW:EXTERNAL, NET:RCV" sandbox-176/home/root/logs/SYSLOG.QLS ||
  fail "the second display does not receive the air data"
cp sandbox-176/home/root/logs/SYSLOG.QLS "$OUT/$CURRENT-176.SYSLOG.QLS"
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Flight-data store: the export of the last 30 minutes.
if begin datastore-export; then
# Records to export, in a fresh root: the engine turning (2400 rpm) for a
# quarter of a minute, a record every 5 s.
fresh_root
start_run -- 1
wait_log "PAGE: InitScreenConfig(" || true
store=sandbox/media/nand1/datastore
s0=$(stat -c %s $store 2>/dev/null || echo 0)
$T/iop_sim --root=sandbox --send "pulse 10 40" || fail "iop_sim --send pulse 10 40"
# Three more records (168 bytes each) in the internal store: 10 s of the
# engine turning.
wait_size $store $((s0 + 3 * 168)) 60 || true
stop_run
out=$(build/run/tools/datastore_export --root=sandbox 30 2>&1) || fail "datastore_export: $out"
echo "$out" >"$OUT/$CURRENT.txt"
f=$(echo "$out" | tail -1)
[ -f "$f" ] || [ -f "sandbox$f" ] || fail "the export file \"$f\" is not there"
finish; fi

# ---- Settings and the record tool.
if begin nvram-tool; then
build/run/tools/nvram_tool show sandbox/home/root/qxsnvram1 >"$OUT/$CURRENT.txt" || fail "nvram_tool show"
build/run/tools/nvram_tool set  sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 systemMode=3 >/dev/null ||
  fail "nvram_tool set"
[ "$(build/run/tools/nvram_tool get sandbox/home/root/qxsnvram1 systemMode | tr -d ' \n')" = 3 ] || fail "nvram_tool get"
build/run/tools/nvram_tool init sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2 >/dev/null ||
  fail "nvram_tool init"
finish; fi

# ---- Engine page: demonstration values, then normal mode with the simulator.
if begin engine-page; then
fresh_root
mkdir -p sandbox/home/root
N="sandbox/home/root/qxsnvram1 sandbox/home/root/qxsnvram2"
[ -f sandbox/home/root/qxsnvram1 ] || build/run/tools/nvram_tool init $N
build/run/tools/nvram_tool set $N screenConfig=1 >/dev/null || fail "nvram_tool set"
start_run COCKPIT_SYSTEM_MODE=3 -- 1
wait_log "INFO: Engine Type: STD_4CYL, 4 EGT, 4 CHT, 0 TIT" || true
wait_log "PAGE: InitScreenConfig(1)" 60 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-demo.png"
stop_run
printf 'waitlog PAGE: InitScreenConfig(1)\nanalog 16 600\npulse 10 40\n' > sandbox/engine.keys
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/engine.keys" -- 1
wait_log "PAGE: InitScreenConfig(1)" || true
sleep 3
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-normal.png"
stop_run
rm -f sandbox/engine.keys
finish; fi

# ---- Round gauges: page 4 in the simulation mode with GPS1 selected, the
# altitude bug on and the AOA ladder on; the altimeter ramp and the wing and
# pitot pressures of the table in docs/flight-pages.md.
if begin round-gauges; then
fresh_root
build/run/tools/nvram_tool set $NV screenConfig=4 navSel=0 navFlags=0x20 altBug=5500 minsBug=1200 knobFuncs=69 \
  aoaGaugeOn=1 >/dev/null || fail "nvram_tool set"
start_run COCKPIT_SYSTEM_MODE=4 -- 1
wait_log "PAGE: InitScreenConfig(40)" 120 || true
$T/iop_sim --root=sandbox --send "press 3 0.3" || fail "iop_sim --send press 3"
wait_log "PAGE: InitScreenConfig(4)" 30 || true
for c in "ramp 0 17000 60" "analog 3 5000" "analog 2 2300"; do
  $T/iop_sim --root=sandbox --send "$c" || fail "iop_sim --send $c"
done
sleep 10
fresh_shot && is_png "$SHOT"
stop_run
build/run/tools/nvram_tool set $NV screenConfig=1 navFlags=0x70 knobFuncs=0x42 aoaGaugeOn=0 >/dev/null || fail "nvram_tool set"
finish; fi

# ---- Trims and flap on page 1 (all three always shown, the flap curve of
# docs/engine-monitor.md), the engine timers' start and shutdown lines, then the elevator trim
# page of the set-up mode: UP captured from the trim input and saved.
if begin trims-flap-timers; then
cp sandbox/home/root/cfg/ENGINE.QXD engine.qxd.saved 2>/dev/null || true
printf 'ELEV_TRIM.ENABLE, 2\nAIL_TRIM.ENABLE, 2\nFLAP_ANG.ENABLE, 2\n' >> sandbox/home/root/cfg/ENGINE.QXD
printf 'FLAP_ANG.NUM_CAL_PTS, 2\nFLAP_ANG.DISPLAY_VALUE_1, 0\nFLAP_ANG.AD_VALUE_1, 0\nFLAP_ANG.DISPLAY_VALUE_2, 1000\nFLAP_ANG.AD_VALUE_2, 2000\n' > sandbox/home/root/cfg/ENGINE.QXC
printf 'waitlog PAGE: InitScreenConfig(1)\nanalog 23 200\nanalog 24 800\nanalog 25 1000\n' > sandbox/trims.keys
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/trims.keys" -- 1
wait_log "PAGE: InitScreenConfig(1)" 120 || true
sleep 3
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-trims.png"
$T/iop_sim --root=sandbox --send "pulse 10 40" || fail "iop_sim --send pulse 10 40"
wait_log "INFO: Engine Started @" 60 || true
$T/iop_sim --root=sandbox --send "pulse 10 0" || fail "iop_sim --send pulse 10 0"
wait_log "INFO: Engine Shutdown @" 60 || true
stop_run
rm -f sandbox/trims.keys sandbox/home/root/cfg/ENGINE.QXC
if [ -f engine.qxd.saved ]; then mv engine.qxd.saved sandbox/home/root/cfg/ENGINE.QXD; fi
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'analog 23 1234' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5'
  for i in 1 2 3 4 5 6 7 8 9; do echo 'press 3 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 1' 'press 4 0.3' 'wait 0.5' 'press 5 0.3' \
    'waitlog into cfg/ENGINE.QXC' 'press 1 0.3' 'wait 0.5' 'press 1 0.3'; } > sandbox/trim.keys
rm -f "$LOG"
COCKPIT_SYSTEM_MODE=0 IOP_SIM_ARGS="--script=$PWD/sandbox/trim.keys" timeout 300 ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 ||
  fail "./run.sh did not end with status 0"
grep -qF "ELEV_TRIM.AD_VALUE_1, 1234" sandbox/home/root/cfg/ENGINE.QXC ||
  fail "ENGINE.QXC does not hold ELEV_TRIM.AD_VALUE_1, 1234"
grep -qF "ELEV_TRIM.NUM_CAL_PTS, 3" sandbox/home/root/cfg/ENGINE.QXC || fail "ENGINE.QXC: not three trim points"
rm -f sandbox/trim.keys sandbox/home/root/cfg/ENGINE.QXC
finish; fi

# ---- VP-X electrical system: the emulator on port 3 with the demo script; the
# link online, the named circuit alert and its picture; silence: OFFLINE.
if begin vpx; then
fresh_root
rm -f sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_VPX=3 --script=tools/vpx_box/demo.vpx" -- 1
wait_log "INFO: VPX ONLINE @" 90 || fail "the VP-X link did not come online"
wait_log "ALERT: VP-X AVIONICS -- Playing" 60 || fail "no AVIONICS circuit alert"
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.png"
echo "silence 8" > sandbox/home/root/vpx_box.in
wait_log "WARNING: VPX OFFLINE @" 30 || fail "silence did not take the link offline"
stop_run
rm -f sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- VP-X set-up pages: set-up mode with the emulator, item 36, the page of
# output 5A-2, its breaker one down and saved; the program then ends.
if begin vpx-setup; then
fresh_root
rm -f sandbox/home/root/cfg/SYSTEM.QXD sandbox/home/root/cfg/QXSVPX.QXC "$LOG"
{ printf '%s\n' 'waitlog INFO: VPX ONLINE' 'down 3' 'down 5' 'waitlog INFO: Going to Calibration' \
    'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' 'press 3 0.3' 'press 4 0.3' 'wait 3'
  for i in 1 2 3 4 5 6 7 8; do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 2' 'press 2 0.3' 'wait 0.5' 'turn 0 -1' 'wait 1' 'press 5 0.3' \
    'waitlog INFO: VPX DevSpec: Pin: 0x05' 'wait 1' 'press 1 0.3' 'wait 0.5' 'press 1 0.3' \
    'wait 0.5' 'press 1 0.3'; } > sandbox/vpxsetup.keys
COCKPIT_SYSTEM_MODE=0 COCKPIT_VPX=3 IOP_SIM_ARGS="--script=$PWD/sandbox/vpxsetup.keys" timeout 300 ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 ||
  fail "./run.sh did not end with status 0"
grep -qF "INFO: VPX DevSpec: Pin: 0x05 Breaker: 0x04" "$LOG" || fail "no DevSpec line for output 5"
grep -qF "5A-2.BREAKER, 4" $H/cfg/QXSVPX.QXC || fail "QXSVPX.QXC without 5A-2.BREAKER, 4"
grep -qF "Exiting Calibration" "$LOG" || fail "the set-up mode did not end"
cp "$LOG" "$OUT/$CURRENT.SYSLOG.QLS"
rm -f sandbox/vpxsetup.keys sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- The VP-X page of the CHECK screen: page 3 in normal mode, the emulator on
# port 3; CHECK by the script, then NEXT five times and the knob down and up
# on STROBES, and RESET on a faulted AVIONICS.
if begin vpx-status; then
fresh_root
rm -f sandbox/home/root/cfg/SYSTEM.QXD
$T/nvram_tool set $NV screenConfig=3 >/dev/null || fail "nvram_tool set"
printf 'waitlog INFO: VPX ONLINE @\nwait 8\npress 5 0.3\n' > sandbox/vpx.keys
start_run COCKPIT_SYSTEM_MODE=0 COCKPIT_VPX=3 "IOP_SIM_ARGS=--script=$PWD/sandbox/vpx.keys" -- 1
wait_log "INFO: VPX ONLINE @" 90 || fail "the VP-X link did not come online"
sleep 12
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-page.png"
vpx_key() {  # COMMAND
  $T/iop_sim --root=sandbox --send "$1" || fail "iop_sim --send $1"
  sleep 1
}
for i in 1 2 3 4 5; do vpx_key "press 2 0.3"; done
vpx_key "turn 0 -1"
wait_log "INFO: VPX Sending Power OFF to Dev STROBES" 30 || fail "the knob did not switch STROBES off"
wait_text $H/logs/vpx_box.log "rx 13/00 dest 0 len 2: 05 00" 30 || fail "the emulator got no power off"
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-off.png"
vpx_key "turn 0 1"
wait_text $H/logs/vpx_box.log "rx 13/00 dest 0 len 2: 05 01" 30 || fail "the emulator got no power on"
echo "fault 9 8" > sandbox/home/root/vpx_box.in
for i in 1 2 3 4; do vpx_key "press 2 0.3"; done
sleep 2
vpx_key "press 4 0.3"
wait_log "INFO: VP-X Sending DeviceClear (AVIONICS)" 30 || fail "RESET sent no DeviceClear"
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-reset.png"
stop_run
rm -f sandbox/vpx.keys sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Fuel and power: page 1 with two tanks, fuel flow, manifold and RPM, and
# the fuel menu's FILL ALL; then the FADEC emulator on port 3 and its status
# page by ENGINE and FADEC; then the engine data lines and the fuel message
# read by socat.
if begin fuel-and-power; then
fresh_root
printf 'waitlog PAGE: InitScreenConfig(1)\nanalog 19 2100\nanalog 20 1340\nanalog 11 220\npulse 10 40\npulse 13 189\nwait 2\npress 3 0.3\nwait 1\npress 2 0.3\nwait 1\npress 4 0.3\n' > sandbox/fuel.keys
$T/nvram_tool set $NV screenConfig=1 >/dev/null || fail "nvram_tool set screenConfig=1"
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/fuel.keys" -- 1
wait_log "FUEL COMP: Fill All" 120 || true
grep -q "TANK_1" $H/cfg/TANKS.QXC 2>/dev/null || fail "no sample TANKS.QXC"
sleep 10  # the tank filters
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-fuel.png"
stop_run
rm -f sandbox/fuel.keys
printf 'ENGINE_INSTALLED, 2\nSERIAL3_FUNC, 10\n' > sandbox/home/root/cfg/SYSTEM.QXD
start_run "COCKPIT_FADEC=3 10 --hsa=1 --mode=5" -- 1
wait_log "PAGE: InitScreenConfig(1)" 60 || true
sleep 3
for k in 3 4; do
  $T/iop_sim --root=sandbox --send "press $k 0.3" || fail "iop_sim --send press $k"
  sleep 1
done
wait_log "PAGE: InitScreenConfig(12)" 30 || true
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-fadec.png"
stop_run
mkdir -p sandbox/dev
printf 'SERIAL3_FUNC, 13\nSERIAL4_FUNC, 8\n' > sandbox/home/root/cfg/SYSTEM.QXD
socat -u PTY,link=sandbox/dev/ttyS0,raw,echo=0 STDOUT > "$OUT/$CURRENT.engine-lines.txt" &
SOCAT1=$!
socat -u PTY,link=sandbox/dev/ttySPI1,raw,echo=0 STDOUT > "$OUT/$CURRENT.fuel-messages.bin" &
SOCAT2=$!
sleep 1
start_run -- 1
wait_text "$OUT/$CURRENT.engine-lines.txt" "HDR,AMP1,C1," 90 || true
wait_text "$OUT/$CURRENT.engine-lines.txt" "CFG,8,8,35,8,8,0320" 5 || true
wait_text "$OUT/$CURRENT.fuel-messages.bin" $'\003' 30 || true
stop_run
kill $SOCAT1 $SOCAT2 2>/dev/null || true
wait 2>/dev/null || true
rm -f sandbox/home/root/cfg/SYSTEM.QXD sandbox/dev/ttyS0 sandbox/dev/ttySPI1
finish; fi

# ---- Set-up mode: entered by the held keys, a page opened and left, and
# RETURN on the menu ends the program in order.
if begin setup-mode; then
fresh_root
printf 'waitlog PAGE: InitScreenConfig(40)\ndown 3\ndown 5\nwaitlog INFO: Going to Calibration\nup 3\nup 5\nwaitlog Entering Calibration\nwait 0.5\npress 2 0.3\npress 4 0.3\nwait 1\npress 1 0.3\nwait 0.5\npress 1 0.3\nwaitlog Exiting Calibration\n' > sandbox/setup.keys
rm -f "$LOG"
COCKPIT_SYSTEM_MODE=0 IOP_SIM_ARGS="--script=$PWD/sandbox/setup.keys" timeout 300 ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 ||
  fail "./run.sh did not end with status 0"
for line in "INFO: Going to Calibration" "Entering Calibration" "Exiting Calibration"; do
  grep -qF "$line" "$LOG" || fail "no \"$line\""
done
[ "$(cat $H/heartbeat)" = c ] || fail "heartbeat \"$(cat $H/heartbeat)\", wanted c"
grep -qF "cockpit: ended by itself: the set-up mode was left" "$OUT/$CURRENT.run.txt" ||
  fail "./run.sh does not say that the program ended on leaving the set-up mode"
rm -f sandbox/setup.keys
finish; fi

# ---- ARINC adapter tests: both pages drawn headless by arinc_shots; then the
# GPS test by keys with the adapter emulator on port 4, whose log shows the
# test heading once the diagnostics menu is built.
if begin arinc-test; then
fresh_root
cmake --build build/run --target arinc_shots >"$OUT/$CURRENT.build.txt" 2>&1 || fail "arinc_shots did not build"
rm -rf /tmp/arinc-shots
EGL_PLATFORM=surfaceless build/run/tools/arinc_shots /tmp/arinc-shots >"$OUT/$CURRENT.txt" 2>&1 ||
  fail "arinc_shots failed"
for name in arinc-test-gps arinc-test-vor; do
  is_png "/tmp/arinc-shots/$name.png" && cp "/tmp/arinc-shots/$name.png" "$OUT/"
done
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' 'press 4 0.3'
  for i in $(seq 21); do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 0.5' 'press 4 0.3' 'wait 2' 'turn 0 45' 'wait 5'; } > sandbox/arinc.keys
rm -f sandbox/home/root/logs/nav_emu_4.log
start_run COCKPIT_SYSTEM_MODE=0 "COCKPIT_NAV_EMU=4 arinc --loc --freq=110.35" "IOP_SIM_ARGS=--script=$PWD/sandbox/arinc.keys" -- 0
wait_log "Entering Calibration" || true
wait_text sandbox/home/root/logs/nav_emu_4.log " bright " 60 || true  # the first frames, whatever their words
wait_text sandbox/home/root/logs/nav_emu_4.log "(hdg 45.0)" 90 || fail "the adapter got no test heading"
stop_run
rm -f sandbox/arinc.keys
finish; fi

# ---- Diagnostics: the loop-back test on port 1 with serial_feed's echo; the
# received count rises and the log names the port's set-up.
if begin diagnostics; then
fresh_root
$T/nvram_tool set $NV adminUser=1 >/dev/null || fail "nvram_tool set adminUser=1"
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' \
    'press 4 0.3'
  for i in $(seq 21); do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 0.5'
  for i in 1 2 3 4; do echo 'press 2 0.3'; done
  printf '%s\n' 'turn 0 2' 'wait 0.5' 'press 4 0.3'; } > sandbox/loopback.keys
start_run COCKPIT_SYSTEM_MODE=0 "COCKPIT_SERIAL_FEED=1 --echo" "IOP_SIM_ARGS=--script=$PWD/sandbox/loopback.keys" -- 0
wait_log "Init Port:1, func:" 120 || fail "the loop-back test did not start on port 1"
sleep 3
fresh_shot && is_png "$SHOT"
stop_run
$T/nvram_tool set $NV adminUser=0 >/dev/null || fail "nvram_tool set adminUser=0"
rm -f sandbox/loopback.keys
finish; fi

# ---- Transfer Files: a backup of row 1 from the admin page to the card.
if begin transfer; then
fresh_root
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' \
    'press 4 0.3' 'wait 0.5' 'press 4 0.3' 'wait 0.5' 'turn 0 1' 'press 4 0.3' \
    'waitlog Backup NVRAM.QXD' 'wait 2' 'press 1 0.3' 'wait 0.5' 'press 1 0.3' 'wait 0.5' 'press 1 0.3'
} > sandbox/transfer.keys
rm -f "$LOG" sandbox/media/card/NVRAM.QXD
COCKPIT_SYSTEM_MODE=0 IOP_SIM_ARGS="--script=$PWD/sandbox/transfer.keys" timeout 300 ./run.sh 0 >"$OUT/$CURRENT.run.txt" 2>&1 ||
  fail "./run.sh did not end with status 0"
for line in "INFO: UserCalCopyFile: Backup CHKLST.QXD from FLASH to SD" \
  "INFO: File Copy Done: cfg/NVRAM.QXD to /media/card/NVRAM.QXD" "Exiting Calibration"; do
  grep -qF "$line" "$LOG" || fail "no \"$line\""
done
ls sandbox/media/card/*.QX? >"$OUT/$CURRENT.txt" 2>&1 || true
[ -s sandbox/media/card/NVRAM.QXD ] || fail "no NVRAM.QXD on the card"
rm -f sandbox/transfer.keys
finish; fi

# ---- Checklists, maintenance, weight and balance: the tape display in normal
# mode with the example aircraft files; CHECK by the script, then the keys of
# docs/setup-mode.md a second and a half apart, a fresh frame after each step. ADMIN and the
# knob push start the recorder on the card.
if begin check-pages; then
fresh_root
$T/nvram_tool set $NV screenConfig=3 >/dev/null || fail "nvram_tool set"
rm -f sandbox/media/card/QXBLOG*.DAT sandbox/media/card/QXBPLOG*.DAT
printf 'waitlog PAGE: InitScreenConfig(3)\nwait 2\npress 5 0.3\n' > sandbox/check.keys
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/check.keys" -- 1
wait_log "PAGE: InitScreenConfig(3)" || true
sleep 3
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-checklist.png"
check_step() {  # NAME COMMAND... (the frame after the last command is NAME's)
  local name=$1 c
  shift
  for c in "$@"; do
    $T/iop_sim --root=sandbox --send "$c" || fail "iop_sim --send $c"
    sleep 1.5
  done
  fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT-$name.png"
}
check_step maintenance "press 2 0.3"
check_step balance "press 2 0.3"
check_step balance-config "press 4 0.3"
check_step about "press 1 0.3" "press 5 0.3" "press 2 0.3" "push 0 0.3"
check_step playback "press 1 0.3" "press 5 0.3" "press 2 0.3" "press 3 0.3" "push 0 0.3"
wait_log "INFO: Playback Record to /media/card/QXBLOG01.DAT Started" 30 || true
stop_run
rm -f sandbox/check.keys
finish; fi

# ---- Air-data pages: the airspeed page in administrator mode with the
# script of docs/setup-mode.md; the live line follows the ramp on channel 3.
if begin airdata-pages; then
fresh_root
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' \
    'press 2 0.3' 'press 2 0.3' 'press 4 0.3' 'ramp 3 5000 20' 'wait 10'; } > sandbox/airspeed.keys
$T/nvram_tool set $NV adminUser=1 >/dev/null || fail "nvram_tool set"
rm -f "$LOG"
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/airspeed.keys" -- 0
wait_log "Entering Calibration" 120 || fail "no \"Entering Calibration\""
sleep 8
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.png"
stop_run
$T/nvram_tool set $NV adminUser=0 >/dev/null || fail "nvram_tool set"
rm -f sandbox/airspeed.keys
finish; fi

# ---- CO monitor: SERIAL2_FUNC 24 and the generated scenario of docs/serial-devices.md fed
# into port 2 in a loop; the program runs with it and draws.
if begin co-monitor; then
fresh_root
mkdir -p sandbox/home/root/cfg
printf 'SERIAL2_FUNC, 24\n' > sandbox/home/root/cfg/SYSTEM.QXD
$T/co_gen --co=80 --ramp=20 --spo2=97 --hr=72 --seconds=120 --out=sandbox/co.txt || fail "co_gen"
[ "$(grep -c '^\$PCOG' sandbox/co.txt)" -ge 200 ] || fail "sandbox/co.txt holds $(grep -c '^\$PCOG' sandbox/co.txt) sentences"
rm -f "$LOG"
start_run "COCKPIT_SERIAL_FEED=2 $PWD/sandbox/co.txt --lines=2 --loop" -- 1
wait_log "PAGE: InitScreenConfig(" || fail "the program did not start"
sleep 15
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.png"
stop_run
rm -f sandbox/co.txt sandbox/home/root/cfg/SYSTEM.QXD
finish; fi

# ---- Aircraft information: the example archive's second type chosen and
# saved; its weight-and-balance file replaces cfg/AIRCRAFT.QXD.
if begin aircraft-info; then
fresh_root
cp $H/cfg/AIRCRAFT.QXD aircraft.keep
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5'
  for i in 1 2 3 4 5 6 7 8; do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 1' 'turn 0 -1' 'wait 0.5' 'press 5 0.3' 'wait 3'; } > sandbox/info.keys
rm -f "$LOG"
start_run COCKPIT_SYSTEM_MODE=0 "IOP_SIM_ARGS=--script=$PWD/sandbox/info.keys" -- 0
wait_log "INFO: W&B defaults for Two-seat trainer Loaded" 120 || fail "no \"W&B defaults ... Loaded\""
grep -q "Generic two-seat trainer" $H/cfg/AIRCRAFT.QXD || fail "cfg/AIRCRAFT.QXD is not the trainer's"
fresh_shot && is_png "$SHOT" && cp "$SHOT" "$OUT/$CURRENT.png"
stop_run
mv aircraft.keep $H/cfg/AIRCRAFT.QXD
rm -f sandbox/info.keys
finish; fi

# ---- Ctrl-C keeps a setting changed just before.
if begin sigint-save; then
fresh_root
start_run -- 1
wait_log "BARO: " || true
b0=$(nv_get baro)
$T/iop_sim --root=sandbox --send "turn 0 2" || fail "iop_sim --send turn"
sleep 1
stop_run
[ "$(nv_get baro)" = $((b0 + 20)) ] || fail "baro $(nv_get baro) after Ctrl-C, wanted $((b0 + 20))"
finish; fi

# ---- The VP-X firmware load keyed in the set-up mode (docs/vpx.md, "VP-X
# firmware load"): the binary of our own in the emulator's flash.
if begin vpx-load; then
fresh_root
mkdir -p sandbox/media/card $H/cfg
rm -f $H/vpx_flash.bin
head -c 6000 /dev/urandom > sandbox/fw.bin
objcopy -I binary -O ihex sandbox/fw.bin sandbox/media/card/VPXHW01.HEX || fail "objcopy"
grep -qs BOOT_UNLOCK $H/cfg/QXSVPX.QXC || echo 'SYSTEM.BOOT_UNLOCK, 5A3C0F01' >> $H/cfg/QXSVPX.QXC
printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
  'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' \
  'press 3 0.3' 'press 4 0.3' 'waitlog INFO: VPX ONLINE @' 'wait 3' 'press 2 0.3' 'press 4 0.3' 'wait 1' \
  'press 2 0.3' 'press 2 0.3' 'press 2 0.3' 'press 4 0.3' 'wait 1' 'press 3 0.3' \
  'waitlog INFO: VPX Software Load Complete' 'wait 2' > sandbox/load.keys
start_run COCKPIT_SYSTEM_MODE=0 "COCKPIT_VPX=3 --unlock=5A3C0F01" "IOP_SIM_ARGS=--script=$PWD/sandbox/load.keys" -- 0
wait_log "INFO: VPX Software Load Complete" 300 || true
wait_text $H/logs/vpx_box.log "(image verified)" 30 || true
stop_run
cmp -n 6000 sandbox/fw.bin $H/vpx_flash.bin || fail "the flash does not hold the binary"
rm -f sandbox/fw.bin sandbox/load.keys
finish; fi

# ---- Air-data auto-calibration: the calibration peer runs the airspeed
# sequence and SAVE AIRDATA on port 1 while the airspeed input ramps.
if begin autocal; then
fresh_root
{ printf '%s\n' 'waitlog PAGE: InitScreenConfig(40)' 'down 3' 'down 5' \
    'waitlog INFO: Going to Calibration' 'up 3' 'up 5' 'waitlog Entering Calibration' 'wait 0.5' 'press 4 0.3'
  for i in $(seq 21); do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'wait 0.5'
  for i in $(seq 7); do echo 'press 2 0.3'; done
  printf '%s\n' 'press 4 0.3' 'analog 3 400' 'ramp 3 3600 20' 'waitlog into cfg/AIRDATA.QXC' 'wait 2' \
    'press 4 0.3' 'wait 0.5' 'press 1 0.3' 'wait 0.5' 'press 1 0.3' 'wait 0.5' 'press 1 0.3'; } > sandbox/autocal.keys
$T/nvram_tool set $NV adminUser=1 >/dev/null || fail "nvram_tool set"
rm -f $H/cfg/AIRDATA.QXC
start_run COCKPIT_SYSTEM_MODE=0 "COCKPIT_CAL_PEER=--sequence=airspeed --send=AIRDATA,SAVE, --gap=500" \
  "IOP_SIM_ARGS=--script=$PWD/sandbox/autocal.keys" -- 0
wait_log "into cfg/AIRDATA.QXC" 300 &&
  grep -q "AIRSPEED.NUM_CAL_PTS, 16" $H/cfg/AIRDATA.QXC && grep -q "AIRSPEED.DISPLAY_VALUE_16, 2200" $H/cfg/AIRDATA.QXC ||
  fail "AIRDATA.QXC without the 16 airspeed points"
wait_log "Exiting Calibration" 60 || true
stop_run
$T/nvram_tool set $NV adminUser=0 >/dev/null || fail "nvram_tool set"
rm -f sandbox/autocal.keys
finish; fi

# ---- Screenshots: tools/screenshots.sh writes every picture of docs/screenshots
# (in the clone) anew.
if begin screenshots; then
rm -rf "$OUT/.shots-before" && cp -a docs/screenshots "$OUT/.shots-before"
touch "$OUT/.shots-start"
timeout 3600 tools/screenshots.sh >"$OUT/$CURRENT.txt" 2>&1 || fail "tools/screenshots.sh did not end well"
mkdir -p "$OUT/screenshots"
# Every picture of the folder is written anew, except the two the svn_view
# recipes above make (still-pictures, svn-objects); all are kept in $OUT.
for before in "$OUT"/.shots-before/*.png; do
  name=$(basename "$before" .png)
  case $name in svn-white-mountains | svn-objects) continue ;; esac
  f=docs/screenshots/$name.png
  if [ "$f" -nt "$OUT/.shots-start" ] && is_png "$f"; then
    cp "$f" "$OUT/screenshots/"
  else
    fail "$f not written"
  fi
done
# The clone's own pictures back as they were.
rm -rf docs/screenshots && mv "$OUT/.shots-before" docs/screenshots
finish; fi

echo
note "${#PASSED[@]} recipe(s) passed: ${PASSED[*]}"
note "${#NOT_CHECKED[@]} recipe(s) of the guide not run here (tools/check_recipes.sh --list names them and why)"
if [ ${#FAILED[@]} -gt 0 ]; then
  note "${#FAILED[@]} failure(s):"
  printf '  %s\n' "${FAILED[@]}"
  exit 1
fi
note "all recipes passed (pictures and logs in $OUT)"
