#!/usr/bin/env bash
# Installs what is missing, builds and runs cockpit in a sandbox root folder.
#   ./run.sh [restart-flag]      restart-flag non-zero skips the liability screen
#   ./run.sh --help              the options and every variable read here
# Each root gets its own display-link port offset (<root>/port_offset) unless
# COCKPIT_PORT_OFFSET is set.
# COCKPIT_SECOND_DISPLAY=1 also starts a second display, unit 176, in the root
# <root>-176 with its own simulated I/O processor (and window or screenshots);
# the two talk over the display link on loopback (127.0.0.175 and .176): the
# first sends its air data and engine values, the second shows them.
# The root folder is ./sandbox, or COCKPIT_ROOT when set. With DISPLAY set the
# display shows in a window; without, it runs headless and saves the shown frame
# as <root>/home/root/screenshots/latest.png at once, every
# COCKPIT_SCREENSHOT_SECONDS seconds (default 5) and at the end. Ctrl-C ends it.
# The unit has an SD card (<root>/media/card) unless COCKPIT_CARD=0.
# A root in use (by another ./run.sh or a cockpit) is left alone: ./run.sh says
# so and ends with status 1 before it builds or starts anything. Two ./run.sh
# in one checkout build one at a time.
set -euo pipefail
cd "$(dirname "$0")"

# ./run.sh --help: this script's usage and the variables it reads, at once,
# before any build or root is touched (cockpit's own options: build/run/cockpit
# --help, there once the first ./run.sh has built it).
usage() {
  cat <<'USAGE'
usage: ./run.sh [RESTART]
       ./run.sh --help

Installs what is missing, builds build/run, prepares the root folder (example
files, map database, charts, sounds) and runs cockpit in it with the simulated
I/O processor and the command runner beside it. RESTART is passed on to
cockpit: a non-zero number skips the liability screen and has the heartbeat
file written. Ctrl-C ends the run; ./run.sh says how cockpit ended.
cockpit's own options: build/run/cockpit --help, once the first ./run.sh
has built it.

Environment (all optional; docs/running.md says more):
  DISPLAY                      set: a window; unset: headless, with screenshots
  COCKPIT_ROOT=DIR             the root folder (default ./sandbox)
  COCKPIT_TESTDATA_DIR=DIR     the public data of the map (default ../shared/testdata)
  COCKPIT_JOBS=N               build jobs (default: every core)
  COCKPIT_SCREENSHOT_SECONDS=N headless: latest.png every N seconds (default 5)
  COCKPIT_EXIT_AFTER_FRAMES=N  cockpit ends after N frames as on Ctrl-C
  COCKPIT_CARD=0               start without an SD card
  COCKPIT_PORT_OFFSET=N        display-link port offset (default: one per root,
                               kept in <root>/port_offset)
  COCKPIT_SECOND_DISPLAY=1     a second display, unit 176, in the root <root>-176
  COCKPIT_SYSTEM_MODE=N        the system mode set before the start: 0 normal,
                               2 playback, 3 GPS instruments, 4 simulation
  COCKPIT_PANEL=2              a two-knob panel (settings record and simulator)
  COCKPIT_NVRAM="NAME=V ..."   settings-record fields set before the start
                               (nvram_tool's names)
  IOP_SIM_ARGS="..."           options of the simulated I/O processor
                               (--knobs=2, --script=FILE, ...)
  COCKPIT_SERIAL_FEED="PORT FILE [options]"  a file fed into a serial port
  COCKPIT_SERIAL_READ="PORT alt|efis"        an output port decoded into
                                             logs/serial_read.log
  COCKPIT_NAV_EMU="PORT avtn|arinc|sl30 [options]; ..."  navigation devices
  COCKPIT_NAV_LEG="..."        the leg they fly (nav_emu's leg options)
  COCKPIT_AHRS_SIM="MODEL [options]"   an AHRS on port 0 (vn100, dynon, uu, ahrs500)
  COCKPIT_AP_SERVO="PORT [options]"    the autopilot servo computer
  COCKPIT_QXCU="PORT [INPUT [options]]"  the autopilot control head
  COCKPIT_FADEC="PORT KIND [options]"  a FADEC (KIND 9 or 10)
  COCKPIT_VPX="PORT [options]"         the VP-X electrical controller
  COCKPIT_TRAFFIC="PORT gdl90|tis|tcas [options]"  a traffic receiver
  COCKPIT_CAL_PEER="[options]" the calibration computer on port 1
  XM_BOX_ARGS="..."            options of the stand-in XM receiver box
  COCKPIT_WX_PRODUCTS=1        the box sends generated weather products
  COCKPIT_WX_TFR_AT=LAT,LON    where their TFRs lie (default 28.0,-107.0)
  COCKPIT_WX_STORMS=LAT,LON    where their NEXRAD and lightning lie (the same)
USAGE
}
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
  esac
done

ROOT="${COCKPIT_ROOT:-$PWD/sandbox}"
BUILD=build/run

# One session a root. A second ./run.sh on a root in use would start a second
# simulated I/O processor there, which takes over the root's device sockets and
# removes them when it ends: the running display would lose its keys. So each
# root of this run is claimed before anything is built or started, and a root
# in use is left as it is. The lock <root>/run.lock (on descriptor FD, held
# until this script ends) keeps out another ./run.sh, building, preparing or
# running; the display's own lock, <root>/home/root/cockpit.lock, a cockpit
# started otherwise.
claim_root() {  # ROOT FD
  local root=$1 fd=$2
  mkdir -p "$root/home/root"
  eval "exec $fd<>\"\$root/run.lock\""
  flock -n "$fd" || root_in_use "$root" ./run.sh "$root/run.lock"
  printf '%s\n' "$$" >"$root/run.lock"
  root_free_of_cockpit "$root"
}
root_free_of_cockpit() {  # ROOT
  local lock="$1/home/root/cockpit.lock" rc=0
  [ -f "$lock" ] || return 0
  flock -n -s -E 75 "$lock" true || rc=$?
  [ "$rc" -ne 75 ] || root_in_use "$1" cockpit "$lock"
}
root_in_use() {  # ROOT WHO LOCKFILE (which holds the holder's pid)
  local pid
  pid=$(head -c 20 "$3" 2>/dev/null | tr -dc 0-9) || true
  echo "cockpit: the root folder $1 is in use by another $2${pid:+ (pid $pid)}; not started" >&2
  exit 1
}
claim_root "$ROOT" 8
[ -z "${COCKPIT_SECOND_DISPLAY:-}" ] || claim_root "${ROOT}-176" 9

. scripts/deps.sh
cockpit_install_deps

# One build at a time in this checkout: two ./run.sh at once (two sandboxes)
# would otherwise write the same files of build/run; the second waits.
mkdir -p "$BUILD"
exec 7<>"$BUILD/build.lock"
if ! flock -n 7; then
  echo "cockpit: waiting for the build of another ./run.sh in $PWD/$BUILD"
  flock 7
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOCKPIT_TESTS=OFF >/dev/null
# The program, its stand-ins and every tool the recipes of README.md and docs/ use.
cmake --build "$BUILD" -j "$(cockpit_jobs)" --target cockpit iop_sim nvram_tool logo_gen aircraft_pic mapdb_build chart_make serial_feed sound_gen cmd_runner \
  satwxd xm_box linkmon datastore_export nmea_leg nav_emu ap_servo qxcu_head svn_view efis_shots grl2_pattern grl2_samples \
  ppmd_decode wx_samples ahrs_sim fadec_sim vpx_box traffic_gen uatwxd_stub wx_products co_gen cal_peer
exec 7>&-

# A cockpit started by hand while this one built.
root_free_of_cockpit "$ROOT"
[ -z "${COCKPIT_SECOND_DISPLAY:-}" ] || root_free_of_cockpit "${ROOT}-176"

if [ -z "${DISPLAY:-}" ]; then
  export EGL_PLATFORM=surfaceless
  export COCKPIT_SCREENSHOT_SECONDS="${COCKPIT_SCREENSHOT_SECONDS:-5}"
  echo "cockpit: headless; screenshots in $ROOT/home/root/screenshots/latest.png"
  [ -z "${COCKPIT_SECOND_DISPLAY:-}" ] ||
    echo "cockpit: the second display's screenshots in ${ROOT}-176/home/root/screenshots/latest.png"
  # With no window to type into, keys come from another terminal: the line of
  # each root started.
  echo "cockpit: a key from another terminal (softkey 3, I AGREE on the start-up screen; docs/front-panel.md):"
  echo "  $(printf '%q' "$PWD/$BUILD/tools/iop_sim") $(printf '%q' "--root=$ROOT") --send \"press 3 0.3\""
  if [ -n "${COCKPIT_SECOND_DISPLAY:-}" ]; then
    echo "cockpit: the second display's keys (I AGREE on either display takes both past the start-up screen;"
    echo "  pressed again on the other, softkey 3 is its ENGINE; docs/display-link.md):"
    echo "  $(printf '%q' "$PWD/$BUILD/tools/iop_sim") $(printf '%q' "--root=${ROOT}-176") --send \"press 3 0.3\""
  fi
fi

# The public data the map is made from: the OurAirports US files (airports/),
# SRTM terrain tiles (terrain/*.hgt[.zip]) and the magnetic model (wmm/WMM.COF),
# in ../shared/testdata beside the checkout or COCKPIT_TESTDATA_DIR (see
# README.md, Public test data, for where each comes from).
TESTDATA="${COCKPIT_TESTDATA_DIR:-$PWD/../shared/testdata}"
TERRAIN_ARGS=()
for hgt in "$TESTDATA"/terrain/*.hgt "$TESTDATA"/terrain/*.hgt.zip; do
  [ -f "$hgt" ] && TERRAIN_ARGS+=("--terrain=$hgt")
done
if [ -d "$TESTDATA/airports" ]; then
  echo "cockpit: map data from $TESTDATA (airports/, ${#TERRAIN_ARGS[@]} terrain tile(s), wmm/WMM.COF)"
else
  echo "cockpit: no map data: looked for $TESTDATA/airports (OurAirports US files), $TESTDATA/terrain/*.hgt"
  echo "  (SRTM tiles) and $TESTDATA/wmm/WMM.COF; a root without a map database then shows"
  echo "  \"No Map File\". Set COCKPIT_TESTDATA_DIR=/path/to/testdata (see README.md, Public test data)."
fi

# A root as a display unit finds it on the board: configuration, logo, map
# database, GPIO, backlight and card files, sounds. Each file is made only when
# the root has none.
prepare_root() {
  local root="$1" f logo pin
  mkdir -p "$root/home/root/cfg" "$root/media/card"  # the card folder: captures and logs go there
  mkdir -p "$root/media/nand1"  # the internal storage: the flight-data store
  mkdir -p "$root/home/root/logs"
  # Example air-data files (instruments on, V-speeds, linear curves with the
  # fixed 0 and 40 kt points) and AOA points; see the tables of docs/flight-pages.md.
  for f in AIRDATA.QXD AIRDATA.QXC AOA.QXC; do
    [ -f "$root/home/root/cfg/$f" ] || cp "tools/cfg/$f" "$root/home/root/cfg/$f"
  done
  # The AOA (wing pressure) curve, for a root whose air-data curves predate it.
  grep -q '^WINGPRES\.' "$root/home/root/cfg/AIRDATA.QXC" ||
    grep '^WINGPRES\.' tools/cfg/AIRDATA.QXC >>"$root/home/root/cfg/AIRDATA.QXC"
  # An engine description of our own (a four-cylinder with plausible limits):
  # with no limits every engine value would show red.
  [ -f "$root/home/root/cfg/ENGINE.QXD" ] || cp scripts/samples/ENGINE.QXD "$root/home/root/cfg/ENGINE.QXD"
  # EGT, TIT and CHT curves of our own: EGT and TIT half a degree F a count
  # (4000 is 2000 F), CHT a tenth of a degree a count.
  [ -f "$root/home/root/cfg/EGTCHT.QXC" ] || cp tools/cfg/EGTCHT.QXC "$root/home/root/cfg/EGTCHT.QXC"
  # Tank tables of our own: each column a straight line from empty at A/D 200
  # (300 in flight) to 25.0 gallons at 4000.
  [ -f "$root/home/root/cfg/TANKS.QXC" ] || cp tools/cfg/TANKS.QXC "$root/home/root/cfg/TANKS.QXC"
  # The aircraft data of our own: checklists (lists 0, 2 and 5), a generic
  # four-seat single with two tanks and its picture (tools/aircraft_pic),
  # maintenance items of which one is due whatever the date, and the file-system
  # version that the about page shows.
  for f in CHKLST.QXD AIRCRAFT.QXD MAINT.QXD; do
    [ -f "$root/home/root/cfg/$f" ] || cp "tools/cfg/$f" "$root/home/root/cfg/$f"
  done
  [ -f "$root/home/root/cfg/AIRCRAFT.QXB" ] || "$BUILD/tools/aircraft_pic" "$root/home/root/cfg/AIRCRAFT.QXB"
  # The aircraft-type defaults archive of the aircraft information page: the
  # four-seat single above and a two-seat trainer, each with the picture.
  if [ ! -f "$root/home/root/cfg/WBDEF.QXZ" ]; then
    local stage
    stage=$(mktemp -d)
    printf '3\nFour-seat single,Generic_single\nTwo-seat trainer,Generic_trainer\n' >"$stage/QXSFLIST.QXF"
    mkdir -p "$stage/Generic_single" "$stage/Generic_trainer"
    cp tools/cfg/AIRCRAFT.QXD "$stage/Generic_single/AIRCRAFT.QXD"
    cp tools/cfg/wbdef/TRAINER.QXD "$stage/Generic_trainer/AIRCRAFT.QXD"
    "$BUILD/tools/aircraft_pic" "$stage/Generic_single/AIRCRAFT.QXB"
    cp "$stage/Generic_single/AIRCRAFT.QXB" "$stage/Generic_trainer/AIRCRAFT.QXB"
    tar -czf "$root/home/root/cfg/WBDEF.QXZ" -C "$stage" QXSFLIST.QXF Generic_single Generic_trainer
    rm -rf "$stage"
  fi
  mkdir -p "$root/etc"
  [ -f "$root/etc/fsversion" ] || cp tools/cfg/fsversion "$root/etc/fsversion"
  # The start-up logo (our own neutral picture), for both map regions.
  for logo in qxslogo_640x186.bmp qxslogojepp_640x186.bmp; do
    [ -f "$root/home/root/$logo" ] || "$BUILD/tools/logo_gen" "$root/home/root/$logo"
  done
  # The map database: the US one written from the OurAirports files
  # (tools/mapdb_build) when the root has no map file, or only a terrain file
  # without tiles; its terrain from the SRTM tiles (White Mountains and the east
  # tip of Hawaii). The magnetic model beside it.
  local ter="$root/home/root/map/QX2TERUS.QXM"
  if [ -d "$TESTDATA/airports" ] && { [ ! -f "$root/home/root/map/QX2MAPUS.QXM" ] ||
       { [ ${#TERRAIN_ARGS[@]} -gt 0 ] && [ "$(stat -c %s "$ter" 2>/dev/null || echo 0)" -le 20800 ]; }; }; then
    mkdir -p "$root/home/root/map"
    "$BUILD/tools/mapdb_build" "$TESTDATA/airports" "$root/home/root/map" "${TERRAIN_ARGS[@]}"
  fi
  if [ -f "$TESTDATA/wmm/WMM.COF" ] && [ ! -f "$root/home/root/map/WMM.COF" ]; then
    mkdir -p "$root/home/root/map"
    cp "$TESTDATA/wmm/WMM.COF" "$root/home/root/map/WMM.COF"
  fi
  # Airport charts of our own drawing on the card (tools/chart_make): the
  # diagram from the map database's runways and an information page, for KBML
  # and a few airports around it, each written when missing.
  local charts=() ident
  for ident in KBML KHIE KLEB KCON; do
    [ -f "$root/media/card/CHARTS/$ident.QCH" ] || charts+=("$ident")
  done
  if [ ${#charts[@]} -gt 0 ] && [ -f "$root/home/root/map/QX2MAPUS.QXM" ]; then
    "$BUILD/tools/chart_make" "$root" "${charts[@]}" || echo "cockpit: some charts were not written"
  fi
  # The board's files that the display writes: GPIO values and the backlight.
  for pin in 58 89 90 91 92 133 159 161 179 180 181; do mkdir -p "$root/sys/class/gpio/gpio$pin"; done
  mkdir -p "$root/sys/devices/omapdss/display0/panel"
  touch "$root/sys/devices/omapdss/display0/panel/backlight_level"
  # The SD card is in while <root>/sys/block/mmcblk0 exists; COCKPIT_CARD=0
  # runs without one. Its files are <root>/media/card.
  if [ "${COCKPIT_CARD:-1}" = 0 ]; then
    rm -rf "$root/sys/block/mmcblk0" "$root/sys/block/mmcblk1"
  else
    mkdir -p "$root/sys/block/mmcblk0"
  fi
  # The sound files (our own tones) that the command runner plays.
  if [ ! -f "$root/home/root/sounds/BEEP.QSW" ]; then
    mkdir -p "$root/home/root/sounds"
    "$BUILD/tools/sound_gen" "$root/home/root/sounds"
  fi
  # The weather servers the display starts: satwxd, and the FIS-B server
  # stand-in. Renamed into place, as a server of an earlier run may still run.
  cp "$BUILD/satwxd/satwxd" "$root/home/root/satwxd.QXE.new"
  mv -f "$root/home/root/satwxd.QXE.new" "$root/home/root/satwxd.QXE"
  cp "$BUILD/tools/uatwxd_stub" "$root/home/root/uatwxd.QXE.new"
  mv -f "$root/home/root/uatwxd.QXE.new" "$root/home/root/uatwxd.QXE"
}

prepare_root "$ROOT"

# The display-link ports: each root its own, made from its path, so that two
# sandboxes on one machine never hear each other (a second display of this run
# shares the first's); a COCKPIT_PORT_OFFSET set by the user is kept, for
# example the same one for two roots that should talk. Tools run beside the
# display (linkmon) take the value the root keeps in <root>/port_offset.
if [ -z "${COCKPIT_PORT_OFFSET:-}" ]; then
  ROOT_SUM=$(realpath "$ROOT" | cksum | cut -d' ' -f1)
  COCKPIT_PORT_OFFSET=$((1000 + ROOT_SUM % 380 * 37))
fi
export COCKPIT_PORT_OFFSET
printf '%s\n' "$COCKPIT_PORT_OFFSET" >"$ROOT/port_offset"
echo "cockpit: display link ports offset by $COCKPIT_PORT_OFFSET (kept in $ROOT/port_offset)"
echo "cockpit: root $ROOT (log in $ROOT/home/root/logs/SYSLOG.QLS)"
[ -f "$ROOT/home/root/map/QX2MAPUS.QXM" ] || [ -f "$ROOT/media/card/QX2MAPUS.QXM" ] ||
  echo "cockpit: $ROOT has no map database: the map pages show \"No Map File\""

# The settings record stays in the root between runs. COCKPIT_SYSTEM_MODE sets
# its system mode before the start (0 NORMAL, 2 PLAYBACK, 3 GPS INSTRUMENTS,
# 4 simulation); a root without a record gets the factory defaults first.
if [ -n "${COCKPIT_SYSTEM_MODE:-}" ]; then
  NV1="$ROOT/home/root/qxsnvram1" NV2="$ROOT/home/root/qxsnvram2"
  [ -f "$NV1" ] && [ -f "$NV2" ] || "$BUILD/tools/nvram_tool" init "$NV1" "$NV2"
  "$BUILD/tools/nvram_tool" set "$NV1" "$NV2" "systemMode=$COCKPIT_SYSTEM_MODE"
fi

# COCKPIT_PANEL=2 runs a two-knob panel (the arrow keys and the second knob):
# the panel model of the settings record (systemType 2) and the simulated I/O
# processor (--knobs=2) must agree, or the display reads the key packets of
# the other model and the arrow keys never arrive (the setting stays in the
# root's record). COCKPIT_NVRAM="name=value ..." sets settings-record
# fields before the run (nvram_tool's names; for example "knobFuncs=0x49": knob
# 0 on ZOOM, whose arrows pan the map, knob 1 on HDG).
NVRAM_SET=()
case "${COCKPIT_PANEL:-}" in
  2) NVRAM_SET+=("systemType=2"); IOP_SIM_ARGS="--knobs=2 ${IOP_SIM_ARGS:-}" ;;
esac
# shellcheck disable=SC2206
[ -z "${COCKPIT_NVRAM:-}" ] || NVRAM_SET+=(${COCKPIT_NVRAM})
if [ ${#NVRAM_SET[@]} -gt 0 ]; then
  NV1="$ROOT/home/root/qxsnvram1" NV2="$ROOT/home/root/qxsnvram2"
  [ -f "$NV1" ] && [ -f "$NV2" ] || "$BUILD/tools/nvram_tool" init "$NV1" "$NV2"
  "$BUILD/tools/nvram_tool" set "$NV1" "$NV2" "${NVRAM_SET[@]}"
fi

# What the script started, stopped when it ends: the second display by the
# signal of Ctrl-C (it closes down as the first does), the helpers by SIGTERM.
STOP_INT=""
STOP=""
# shellcheck disable=SC2086,SC2317
cleanup() {
  { [ -z "$STOP_INT" ] || kill -INT $STOP_INT; } 2>/dev/null || true
  { [ -z "$STOP" ] || kill $STOP; } 2>/dev/null || true
  wait $STOP_INT $STOP 2>/dev/null || true
}
trap cleanup EXIT

# The VP-X controller emulator on a serial port: COCKPIT_VPX="PORT [options]"
# (see tools/vpx_box.cpp; for example "3 --script=demo.vpx"). A SYSTEM.QXD
# without them gets SERIALn_FUNC 23 for the port and VPX_INSTALLED 1; the
# second display gets VPX_INSTALLED 1 only (it reaches the controller through
# the first). Lines written into the FIFO <root>/home/root/vpx_box.in are its
# commands ("fault 9", "starter on", "silence 8", ...); its log, with every
# frame it receives, is <root>/home/root/logs/vpx_box.log.
add_keys() {  # file "KEY, value"...: each key the file lacks is appended
  local file=$1 pair
  shift
  mkdir -p "$(dirname "$file")"
  for pair in "$@"; do
    grep -qs "^${pair%%,*}," "$file" || printf '%s\n' "$pair" >>"$file"
  done
}
if [ -n "${COCKPIT_VPX:-}" ]; then
  read -r VPX_PORT VPX_ARGS <<<"$COCKPIT_VPX"
  add_keys "$ROOT/home/root/cfg/SYSTEM.QXD" "SERIAL${VPX_PORT}_FUNC, 23" "VPX_INSTALLED, 1"
  [ -z "${COCKPIT_SECOND_DISPLAY:-}" ] || add_keys "${ROOT}-176/home/root/cfg/SYSTEM.QXD" "VPX_INSTALLED, 1"
fi

# The second display: its own root, its own simulator, command runner (on
# 127.0.0.176, COCKPIT_LOCAL_HOST: the first display's is on 127.0.0.1 at the
# same port) and program, stopped with the first. Each root's SYSTEM.QXD gets
# the link keys it lacks: the units, and the roles of an installation whose
# air data and engine sensors are wired to the first display, which sends
# them (NET_AIR_MODE and NET_ENG_MODE 1), while the second shows what it
# receives (2); each keeps its own AHRS. With every module local the link
# would carry only events (settings changed on either display).
if [ -n "${COCKPIT_SECOND_DISPLAY:-}" ]; then
  ROOT2="${ROOT}-176"
  prepare_root "$ROOT2"
  add_keys "$ROOT/home/root/cfg/SYSTEM.QXD" "NET_ENABLE, 1" "NET_IP_ADR_LOCAL, 175" "NET_IP_ADR_OTHER, 176" \
    "NET_AIR_MODE, 1" "NET_ENG_MODE, 1"
  add_keys "$ROOT2/home/root/cfg/SYSTEM.QXD" "NET_ENABLE, 1" "NET_IP_ADR_LOCAL, 176" "NET_IP_ADR_OTHER, 175" \
    "NET_AIR_MODE, 2" "NET_ENG_MODE, 2"
  echo "cockpit: second display (unit 176), root $ROOT2"
  # shellcheck disable=SC2086
  "$BUILD/tools/iop_sim" --root="$ROOT2" ${IOP_SIM_ARGS:-} &
  STOP_INT="$!"
  COCKPIT_LOCAL_HOST=127.0.0.176 "$BUILD/tools/cmd_runner" --root="$ROOT2" 8>&- 9>&- &
  STOP="$STOP $!"
  COCKPIT_LOCAL_HOST=127.0.0.176 "$BUILD/cockpit" --root="$ROOT2" "$@" 8>&- 9>&- &
  STOP_INT="$STOP_INT $!"
fi

# The simulated front-panel I/O processor on the stand-in device nodes under the
# root: line power, keys, knobs and analog inputs (options in IOP_SIM_ARGS, for
# example "--knobs=2" or "--script=FILE"; see tools/iop_sim.cpp).
# shellcheck disable=SC2086
"$BUILD/tools/iop_sim" --root="$ROOT" ${IOP_SIM_ARGS:-} &
STOP="$STOP $!"
"$BUILD/tools/cmd_runner" --root="$ROOT" 8>&- 9>&- &
STOP="$STOP $!"
# A file replayed into a serial port: COCKPIT_SERIAL_FEED="PORT FILE [options]"
# (see tools/serial_feed.cpp; for example "1 gps.txt --loop").
if [ -n "${COCKPIT_SERIAL_FEED:-}" ]; then
  read -r FEED_PORT FEED_FILE FEED_ARGS <<<"$COCKPIT_SERIAL_FEED"
  # shellcheck disable=SC2086
  "$BUILD/tools/serial_feed" --root="$ROOT" --port="$FEED_PORT" "$FEED_FILE" ${FEED_ARGS:-} &
  STOP="$STOP $!"
fi

# Navigation devices on serial ports (tools/nav_emu.cpp):
# COCKPIT_NAV_EMU="PORT DEVICE [options]", several separated by ";", DEVICE
# avtn (port kind 22), arinc (kind 5) or sl30 (kind 4); for example
# COCKPIT_NAV_EMU="4 arinc --switch-after=30; 3 sl30". Each flies the leg of
# COCKPIT_NAV_LEG (nav_emu's leg options; the default is a leg from KSEA to
# Olympia, half a mile right of course) with its own options after it. What
# the display sends back goes to <root>/home/root/logs/nav_emu_PORT.log; lines
# written into the FIFO <root>/home/root/nav_emu_PORT.in are its commands
# ("nav", "gps", "obs N").
if [ -n "${COCKPIT_NAV_EMU:-}" ]; then
  NAV_LEG="${COCKPIT_NAV_LEG:---from=47.45,-122.31 --to=46.97,-122.90 --from-id=KSEA --to-id=OLM --speed=120 --offset=0.5 --var=-15.5}"
  IFS=';' read -ra NAV_EMUS <<<"$COCKPIT_NAV_EMU"
  for EMU in "${NAV_EMUS[@]}"; do
    read -r EMU_PORT EMU_DEVICE EMU_ARGS <<<"$EMU"
    [ -n "${EMU_PORT:-}" ] || continue
    EMU_IN="$ROOT/home/root/nav_emu_$EMU_PORT.in"
    [ -p "$EMU_IN" ] || { rm -f "$EMU_IN"; mkfifo "$EMU_IN"; }
    echo "cockpit: nav_emu $EMU_DEVICE on port $EMU_PORT (log in $ROOT/home/root/logs/nav_emu_$EMU_PORT.log)"
    # shellcheck disable=SC2086
    "$BUILD/tools/nav_emu" --device="$EMU_DEVICE" --root="$ROOT" --port="$EMU_PORT" $NAV_LEG ${EMU_ARGS:-} \
      <>"$EMU_IN" >"$ROOT/home/root/logs/nav_emu_$EMU_PORT.log" 2>&1 &
    STOP="$STOP $!"
  done
fi

# The autopilot servo computer on a serial port of kind 31:
# COCKPIT_AP_SERVO="PORT [options]" (see tools/ap_servo.cpp; for example
# "2 --trim=UP"); its lines go to <root>/home/root/logs/ap_servo.log, and
# build/run/tools/ap_servo --root=<root> --port=PORT --send CMD commands it
# ("engage", "disengage", "silent", "talk", ...).
if [ -n "${COCKPIT_AP_SERVO:-}" ]; then
  read -r SERVO_PORT SERVO_ARGS <<<"$COCKPIT_AP_SERVO"
  mkdir -p "$ROOT/home/root/logs"
  # shellcheck disable=SC2086
  "$BUILD/tools/ap_servo" --root="$ROOT" --port="$SERVO_PORT" ${SERVO_ARGS:-} >"$ROOT/home/root/logs/ap_servo.log" 2>&1 &
  STOP="$STOP $!"
fi

# The calibration computer on the auto-calibration port (1):
# COCKPIT_CAL_PEER="[options and items]" (see tools/cal_peer.cpp; for example
# "--sequence=airspeed --send=AIRDATA,SAVE,"). It waits until the diagnostics
# menu's auto-calibration runs; what it sends and the answers go to
# <root>/home/root/logs/cal_peer.log.
if [ -n "${COCKPIT_CAL_PEER:-}" ]; then
  mkdir -p "$ROOT/home/root/logs"
  # shellcheck disable=SC2086
  "$BUILD/tools/cal_peer" --root="$ROOT" --port=1 $COCKPIT_CAL_PEER >"$ROOT/home/root/logs/cal_peer.log" 2>&1 &
  STOP="$STOP $!"
fi

# The stand-in control head on a port of kind 27: COCKPIT_QXCU="PORT [INPUT [options]]"
# (see tools/qxcu_head.cpp). Without INPUT it reads the pipe <root>/home/root/qxcu_in;
# the answers go to <root>/home/root/logs/qxcu_head.log.
if [ -n "${COCKPIT_QXCU:-}" ]; then
  read -r QXCU_PORT QXCU_INPUT QXCU_ARGS <<<"$COCKPIT_QXCU"
  if [ -z "${QXCU_INPUT:-}" ]; then
    QXCU_INPUT="$ROOT/home/root/qxcu_in"
    [ -p "$QXCU_INPUT" ] || { rm -f "$QXCU_INPUT"; mkfifo "$QXCU_INPUT"; }
  fi
  mkdir -p "$ROOT/home/root/logs"
  # shellcheck disable=SC2086
  "$BUILD/tools/qxcu_head" --root="$ROOT" --port="$QXCU_PORT" "$QXCU_INPUT" ${QXCU_ARGS:-} \
    >"$ROOT/home/root/logs/qxcu_head.log" 2>&1 &
  STOP="$STOP $!"
fi

# A reader of an output port: COCKPIT_SERIAL_READ="PORT alt|efis" decodes the
# altitude encoder sentences or the EFIS data packet into
# <root>/home/root/logs/serial_read.log (see tools/serial_feed.cpp).
if [ -n "${COCKPIT_SERIAL_READ:-}" ]; then
  read -r READ_PORT READ_KIND <<<"$COCKPIT_SERIAL_READ"
  mkdir -p "$ROOT/home/root/logs"
  "$BUILD/tools/serial_feed" --root="$ROOT" --port="$READ_PORT" --decode="$READ_KIND" \
    >"$ROOT/home/root/logs/serial_read.log" 2>&1 &
  STOP="$STOP $!"
fi

# The AHRS emulator on port 0: COCKPIT_AHRS_SIM="MODEL [options]" (see
# tools/ahrs_sim.cpp; for example "vn100 --roll=20 --pitch=5"). It logs every
# command it receives into <root>/home/root/logs/ahrs_sim.log; the display
# opens the port once its link is there.
if [ -n "${COCKPIT_AHRS_SIM:-}" ]; then
  read -r AHRS_MODEL AHRS_ARGS <<<"$COCKPIT_AHRS_SIM"
  mkdir -p "$ROOT/home/root/logs"
  rm -f "$ROOT/dev/ttyS2"
  # shellcheck disable=SC2086
  "$BUILD/tools/ahrs_sim" --root="$ROOT" --model="$AHRS_MODEL" --log="$ROOT/home/root/logs/ahrs_sim.log" ${AHRS_ARGS:-} &
  STOP="$STOP $!"
  for _ in $(seq 50); do [ -L "$ROOT/dev/ttyS2" ] && break; sleep 0.1; done
fi

# Starts an emulator of a device on a serial port: start_port_peer PORT TOOL
# ARGS..., the tool's output in <root>/home/root/logs/TOOL.log. The port's pty
# link is in place before the display opens the port.
start_port_peer() {
  local port=$1 tool=$2
  shift 2
  local devs=(ttyS2 ttyS1 ttySPI0 ttyS0 ttySPI1)
  local link="$ROOT/dev/${devs[$port]:-ttyS0}"
  mkdir -p "$ROOT/home/root/logs"
  rm -f "$link"
  "$BUILD/tools/$tool" --root="$ROOT" "$@" >"$ROOT/home/root/logs/$tool.log" 2>&1 &
  STOP="$STOP $!"
  for _ in $(seq 50); do [ -L "$link" ] && break; sleep 0.1; done
}

# A FADEC on a serial port: COCKPIT_FADEC="PORT KIND [options]" (see
# tools/fadec_sim.cpp; for example "3 10 --rpm=2450 --hsa=1"), KIND 9 for an
# SBC-100 or 10 for an SBC-250, the port set up for that kind (SERIALn_FUNC in
# cfg/SYSTEM.QXD) and the engine external (ENGINE_INSTALLED, 2); its lines go
# to <root>/home/root/logs/fadec_sim.log.
if [ -n "${COCKPIT_FADEC:-}" ]; then
  read -r FADEC_PORT FADEC_KIND FADEC_ARGS <<<"$COCKPIT_FADEC"
  # shellcheck disable=SC2086
  start_port_peer "$FADEC_PORT" fadec_sim --port="$FADEC_PORT" --kind="$FADEC_KIND" ${FADEC_ARGS:-}
fi

# The VP-X emulator (COCKPIT_VPX, above): its pty is linked before the
# display opens the port.
if [ -n "${COCKPIT_VPX:-}" ]; then
  VPX_IN="$ROOT/home/root/vpx_box.in"
  [ -p "$VPX_IN" ] || { rm -f "$VPX_IN"; mkfifo "$VPX_IN"; }
  echo "cockpit: vpx_box on port $VPX_PORT (commands into $VPX_IN, log in $ROOT/home/root/logs/vpx_box.log)"
  # shellcheck disable=SC2086
  start_port_peer "$VPX_PORT" vpx_box --port="$VPX_PORT" --input="$VPX_IN" ${VPX_ARGS:-}
fi

# A traffic receiver on a serial port: COCKPIT_TRAFFIC="PORT MODE [options]"
# (see tools/traffic_gen.cpp; for example "1 gdl90 --targets=4"), MODE gdl90
# for an ADS-B receiver (the port of kind 25, SERIALn_FUNC in cfg/SYSTEM.QXD),
# tis for a TIS transponder (kind 20) or tcas for an ARINC TCAS adapter (kind
# 26); what it prints (each message 251 of the display) goes to
# <root>/home/root/logs/traffic_gen.log.
if [ -n "${COCKPIT_TRAFFIC:-}" ]; then
  read -r TRAFFIC_PORT TRAFFIC_MODE TRAFFIC_ARGS <<<"$COCKPIT_TRAFFIC"
  # shellcheck disable=SC2086
  start_port_peer "$TRAFFIC_PORT" traffic_gen --port="$TRAFFIC_PORT" --mode="$TRAFFIC_MODE" ${TRAFFIC_ARGS:-}
fi

# The stand-in XM receiver box on 127.0.0.70 (options in XM_BOX_ARGS, see
# tools/xm_box.cpp; it prints each command it receives into
# <root>/home/root/logs/xm_box.log). The display starts satwxd itself (from
# <root>/home/root/satwxd.QXE) when its weather module is internal (NET_WX_MODE
# 1 in cfg/SYSTEM.QXD) and the map's weather source is XM or FIS-B, 30 s after
# its start, and the FIS-B server stand-in (uatwxd.QXE) when its ADS-B module is
# internal. satwxd logs into SYSLOG.QLS ("satwxd-" lines) and broadcasts its
# status (item 27) and channel records (item 36) to 127.255.255.255 port 50010
# from 127.0.0.<COCKPIT_UNIT> (175 when unset). COCKPIT_WX_PRODUCTS=1 has the
# box send generated products (tools/wx_products: the METARs of
# metar/metar_us.txt, the TAFs of metar/taf.txt, one winds level of
# grib/winds_lc_a.grb, three TFRs around COCKPIT_WX_TFR_AT, a NEXRAD image
# and lightning around COCKPIT_WX_STORMS, both "LAT,LON", 28 N 107 W when
# unset) 5 s after satwxd has started receiving, and again every 5 minutes.
mkdir -p "$ROOT/home/root/logs"
XM_SCRIPT_ARGS=()
if [ -n "${COCKPIT_WX_PRODUCTS:-}" ]; then
  WX_FILE="$ROOT/home/root/xm_products.bin"
  "$BUILD/tools/wx_products" --out="$WX_FILE" --metar="$TESTDATA/metar/metar_us.txt" \
    --taf="$TESTDATA/metar/taf.txt" --grib="$TESTDATA/grib/winds_lc_a.grb" \
    --tfr="${COCKPIT_WX_TFR_AT:-28.0,-107.0}" \
    --nexrad="${COCKPIT_WX_STORMS:-28.0,-107.0}" --lightning="${COCKPIT_WX_STORMS:-28.0,-107.0}" \
    >"$ROOT/home/root/logs/wx_products.log"
  for t in 5 305 605 905 1205 1505 1805; do echo "$t data $WX_FILE"; done >"$ROOT/home/root/xm_box.script"
  XM_SCRIPT_ARGS=("--script=$ROOT/home/root/xm_box.script")
fi
# shellcheck disable=SC2086
"$BUILD/tools/xm_box" ${XM_BOX_ARGS:-} "${XM_SCRIPT_ARGS[@]}" >"$ROOT/home/root/logs/xm_box.log" 2>&1 &
STOP="$STOP $!"
# How cockpit ended, said when it has: by Ctrl-C (it ends by the signal), by
# itself with status 0 (leaving the set-up mode, or a power-down; the lines of
# this run in its log say which and why) or with another status.
end_report() {  # STATUS LOG
  local status=$1 log=$2 run line
  if [ "$status" -eq 130 ]; then
    if [ -n "${COCKPIT_EXIT_AFTER_FRAMES:-}" ]; then
      echo "cockpit: ended by Ctrl-C, or after COCKPIT_EXIT_AFTER_FRAMES=$COCKPIT_EXIT_AFTER_FRAMES frames"
    else
      echo "cockpit: ended by Ctrl-C"
    fi
    return
  fi
  if [ "$status" -ne 0 ]; then
    echo "cockpit: ended with status $status (its log: $log)"
    return
  fi
  # This run's lines: those after the last boot line.
  run=$(awk '/^\*\*\*\* SYSTEM BOOT /{n = 0} {l[n++] = $0} END{for (i = 0; i < n; ++i) print l[i]}' "$log" 2>/dev/null) || true
  if line=$(grep -m1 -E '^BAT NO AUTH SHUTDOWN' <<<"$run"); then
    echo "cockpit: ended by itself: a power-down, line power lost and no key pressed within 30 s on the battery (\"$line\")"
  elif line=$(grep -m1 -E '^BAT LOW BAT SHUTDOWN' <<<"$run"); then
    echo "cockpit: ended by itself: a power-down, the battery low (\"$line\")"
  elif line=$(grep -m1 -F '**** SYSTEM SHUTDOWN' <<<"$run"); then
    echo "cockpit: ended by itself: a power-down asked for on the set-up mode's admin page (\"$line\")"
  elif grep -q '^Exiting Calibration' <<<"$run"; then
    echo "cockpit: ended by itself: the set-up mode was left (RETURN on its menu), which always ends the program; the board's start-up scripts would start it again"
  else
    echo "cockpit: ended by itself with status 0 (its log: $log)"
  fi
}
# Ctrl-C reaches cockpit, which closes down and ends by the signal; the script
# then stops the simulator and says how cockpit ended.
trap ':' INT
status=0
# cockpit runs in the foreground. It and the command runner go without the
# descriptors of the root locks: what they start (the weather servers, aplay)
# may outlive this script by a moment, and would keep the roots claimed.
"$BUILD/cockpit" --root="$ROOT" "$@" 8>&- 9>&- || status=$?
end_report "$status" "$ROOT/home/root/logs/SYSLOG.QLS"
[ "$status" -ne 130 ] || status=0
exit "$status"
