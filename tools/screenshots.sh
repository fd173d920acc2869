#!/usr/bin/env bash
# Makes the screenshots of docs/screenshots/: each runs cockpit headless through
# ./run.sh in a fresh root, with a key script for the simulated I/O processor,
# and keeps the last frame drawn. Most follow a recipe of the guide (README.md,
# docs/*.md); docs/screenshots.md names each picture and its page.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d /tmp/cockpit-shots-XXXXXX)
trap 'rm -rf "$work"' EXIT

agree='waitlog INFO: Software Version
press 3 0.3
waitlog PAGE: InitScreenConfig(
wait 1'

shot() {  # name frames script
  local name=$1 frames=$2 script=$3
  printf '%s\n' "$script" > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_EXIT_AFTER_FRAMES="$frames" \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 0 > "$work/$name.log" 2>&1 || true
  cp "$work/$name/home/root/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}

# The engine page as the flight page (screenConfig 1), past the start-up
# screen (restart flag 1), in system mode `mode`.
engine_shot() {  # name mode frames script
  local name=$1 mode=$2 frames=$3 script=$4 home="$work/$1/home/root"
  mkdir -p "$home"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" screenConfig=1 >/dev/null
  printf '%s\n' "$script" > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE="$mode" COCKPIT_EXIT_AFTER_FRAMES="$frames" \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  cp "$work/$name/home/root/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}

shot startup 40 'wait 1'
shot settings-menu 200 "$agree
press 4 0.3
wait 1
press 2 0.3
wait 2"
shot page-config 240 "$agree
press 4 0.3
wait 1
press 2 0.3
wait 1
press 2 0.3
wait 1
press 5 0.3
wait 2"
shot battery-warning 200 "$agree
analog 5 0
analog 7 0
wait 5"
engine_shot engine-demo 3 60 'wait 1'
engine_shot engine-normal 0 120 "waitlog PAGE: InitScreenConfig(1)
analog 16 600
pulse 10 40
wait 4"
# Trims and flap on the engine page, all three always shown: the flap curve
# takes raw 0..2000 to 0..1000; the elevator trim a fifth down, the aileron
# trim at 80 % right, the flaps half down.
trim_cfg="$work/engine-trim-flap/home/root/cfg"
mkdir -p "$trim_cfg"
cp scripts/samples/ENGINE.QXD "$trim_cfg/ENGINE.QXD"
printf '%s\n' 'ELEV_TRIM.ENABLE, 2' 'AIL_TRIM.ENABLE, 2' 'FLAP_ANG.ENABLE, 2' >> "$trim_cfg/ENGINE.QXD"
printf '%s\n' 'FLAP_ANG.NUM_CAL_PTS, 2' 'FLAP_ANG.DISPLAY_VALUE_1, 0' 'FLAP_ANG.AD_VALUE_1, 0' \
  'FLAP_ANG.DISPLAY_VALUE_2, 1000' 'FLAP_ANG.AD_VALUE_2, 2000' > "$trim_cfg/ENGINE.QXC"
engine_shot engine-trim-flap 0 120 "waitlog PAGE: InitScreenConfig(1)
analog 23 200
analog 24 800
analog 25 1000
wait 4"
# Fuel and power: two tanks (12.5 and 7.5 gallons by the sample tables), 10.0
# gph of fuel flow, 22.0 inHg at 2400 rpm for the HP box, and the totals set
# by ENGINE, FUEL, FILL ALL.
engine_shot engine-fuel 0 420 "waitlog PAGE: InitScreenConfig(1)
analog 16 600
analog 19 2100
analog 20 1340
analog 11 220
pulse 10 40
pulse 13 189
wait 2
press 3 0.3
wait 1
press 2 0.3
wait 1
press 4 0.3
waitlog FUEL COMP: Fill All
wait 12"

# The FADEC emulator (an SBC-250 on port 3, caution and high cruise): the
# status lines on page 1, then ENGINE and FADEC: the status page. The pressures
# and the oil temperature come from the analog inputs: a healthy engine, 5.0 psi
# of fuel, 180 F and 60 psi of oil.
fadec_home="$work/engine-fadec/home/root"
mkdir -p "$fadec_home/cfg"
printf 'ENGINE_INSTALLED, 2\nSERIAL3_FUNC, 10\n' > "$fadec_home/cfg/SYSTEM.QXD"
build/run/tools/nvram_tool init "$fadec_home/qxsnvram1" "$fadec_home/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$fadec_home/qxsnvram1" "$fadec_home/qxsnvram2" screenConfig=1 >/dev/null
printf '%s\n' 'analog 12 50
analog 16 600
analog 17 1800
waitlog PAGE: InitScreenConfig(1)
wait 3
press 3 0.3
wait 1
press 4 0.3
waitlog PAGE: InitScreenConfig(12)
wait 3' > "$work/engine-fadec.keys"
COCKPIT_ROOT="$work/engine-fadec" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=300 \
  COCKPIT_FADEC="3 10 --hsa=1 --mode=5" IOP_SIM_ARGS="--script=$work/engine-fadec.keys" \
  ./run.sh 1 > "$work/engine-fadec.log" 2>&1 || true
cp "$fadec_home/screenshots/latest.png" "$out/engine-fadec.png"
echo "$out/engine-fadec.png"

# The VP-X emulator on port 3 with its demo script (docs/vpx.md, VP-X
# electrical system): the AVIONICS circuit alert on softkey 1 and " STARTER ".
mkdir -p "$work/vpx-alert/home/root"
build/run/tools/nvram_tool init "$work/vpx-alert/home/root/qxsnvram1" "$work/vpx-alert/home/root/qxsnvram2" >/dev/null
COCKPIT_ROOT="$work/vpx-alert" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=360 \
  COCKPIT_VPX="3 --script=tools/vpx_box/demo.vpx" ./run.sh 1 > "$work/vpx-alert.log" 2>&1 || true
cp "$work/vpx-alert/home/root/screenshots/latest.png" "$out/vpx-alert.png"
echo "$out/vpx-alert.png"

# The VP-X page of the CHECK screen (docs/vpx.md, The VP-X page of the CHECK
# screen): page 3 in normal mode, the emulator on port 3 with AVIONICS faulted
# and the wig-wag flashing, CHECK and NEXT to AVIONICS.
vs_home="$work/vpx-status/home/root"
mkdir -p "$vs_home"
build/run/tools/nvram_tool init "$vs_home/qxsnvram1" "$vs_home/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$vs_home/qxsnvram1" "$vs_home/qxsnvram2" screenConfig=3 >/dev/null
printf '%s\n' 'wait 4' 'fault 9 8' 'wigwag flash' > "$work/vpx-status.vpx"
{
  printf '%s\n' 'waitlog INFO: VPX ONLINE @' 'wait 8' 'press 5 0.3' 'wait 1'
  for k in 1 2 3 4 5 6 7 8 9; do printf '%s\n' 'press 2 0.3' 'wait 0.6'; done
} > "$work/vpx-status.keys"
COCKPIT_ROOT="$work/vpx-status" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=600 \
  COCKPIT_VPX="3 --script=$work/vpx-status.vpx" IOP_SIM_ARGS="--script=$work/vpx-status.keys" \
  ./run.sh 1 > "$work/vpx-status.log" 2>&1 || true
cp "$vs_home/screenshots/latest.png" "$out/vpx-status.png"
echo "$out/vpx-status.png"

# ADS-B traffic on the map page at zoom 9, north-up, in the simulation mode at
# 44.4 N, 71.4 W: the GDL 90 traffic generator on port 1 (kind 25) with four
# targets standing still around the own ship.
traffic_home="$work/traffic-map/home/root"
mkdir -p "$traffic_home/cfg"
printf 'SERIAL1_FUNC, 25\n' > "$traffic_home/cfg/SYSTEM.QXD"
build/run/tools/nvram_tool init "$traffic_home/qxsnvram1" "$traffic_home/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$traffic_home/qxsnvram1" "$traffic_home/qxsnvram2" screenConfig=8 \
  lastLatitude=44.4 lastLongitude=-71.4 mapView=41 >/dev/null
printf '%s\n' 'waitlog INFO: ADS-B TRAFFIC Data Recvd switching source to SERIAL' 'wait 8' > "$work/traffic-map.keys"
COCKPIT_ROOT="$work/traffic-map" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=600 \
  COCKPIT_TRAFFIC="1 gdl90 --targets=4 --speed=0" IOP_SIM_ARGS="--script=$work/traffic-map.keys" \
  ./run.sh 1 > "$work/traffic-map.log" 2>&1 || true
cp "$traffic_home/screenshots/latest.png" "$out/traffic-map.png"
echo "$out/traffic-map.png"

# The map page in the simulation mode with the weather module internal and the
# generated XM products: the display starts satwxd 30 s after its start, the
# XM box sends the products and the display loads each 10 s after its file
# has settled.
xm_shot() {  # name latitude longitude mapView wxOpts seconds frames [keys]
  local name=$1 home="$work/$1/home/root"
  mkdir -p "$home/cfg"
  printf 'NET_WX_MODE, 1\n' > "$home/cfg/SYSTEM.QXD"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" screenConfig=8 \
    lastLatitude="$2" lastLongitude="$3" mapView="$4" wxOpts="$5" >/dev/null
  # (satwxd's first receive line comes before or after the display's line
  # naming its process: only the former is waited for.)
  printf '%s\n' 'waitlog satwxd-INFO: Entering into 30 minute' "wait $6" \
    "${8:-}" > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES="$7" COCKPIT_WX_PRODUCTS=1 \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
# The east shore of Lake Michigan at zoom 6: the airports carry their categories.
xm_shot xm-metar 44.12 -86.0 38 0x40 40 2400
# Near 28 N, 107 W, where the generated storms and the winds grid lie: zoom 5,
# north-up, the NEXRAD, lightning and winds layers on, winds level 2 (the
# generated one).
xm_shot xm-weather 28.1 -107.0 101 0x72 100 4000
# The weather text of an airport once the products are in, the aircraft at
# the airport: NRST lists it first, INFO opens its information page, METAR
# (F2) or TAF (F4) its report: KMBL's METAR (Manistee), KJFK's TAF (the
# public reports have no TAF of KMBL).
wx_text='press 2 0.3
wait 2
press 2 0.3
wait 2'
xm_shot xm-metar-text 44.2725 -86.2469 38 0x40 40 2400 "$wx_text
press 2 0.3
wait 3"
xm_shot xm-taf-text 40.6398 -73.7789 38 0x40 40 2400 "$wx_text
press 4 0.3
wait 3"

# FIS-B near San Jose: the public uplinks replayed through a GDL 90 receiver on
# port 1, the stand-in server's products (with its graphics description) loaded
# once they have settled.
fisb_shot() {  # name seconds frames
  local name=$1 home="$work/$1/home/root"
  mkdir -p "$home/cfg"
  printf 'SERIAL1_FUNC, 25\n' > "$home/cfg/SYSTEM.QXD"
  cp tools/uat/uatwxd_graphics.txt "$home/"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" screenConfig=8 \
    lastLatitude=37.36 lastLongitude=-121.93 mapView=38 wxOpts=0x80 >/dev/null
  printf '%s\n' 'waitlog INFO: FISB Server PID:' "wait $2" > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES="$3" \
    COCKPIT_TRAFFIC="1 gdl90 --targets=1 --speed=0 --uplinks=${COCKPIT_TESTDATA_DIR:-$PWD/../shared/testdata}/fisb/dump978-sample-data.txt.gz" \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
fisb_shot fisb-weather 120 6000

# The set-up mode, entered with softkeys 3 and 5 held on the start-up screen:
# the menu with the cursor on item 3, the synthetic-vision page (item 35) and
# the inputs page (item 34, input 1 made GENERIC, input 2 on), reached
# backwards from item 1.
setup='waitlog PAGE: InitScreenConfig(40)
down 3
down 5
waitlog INFO: Going to Calibration
up 3
up 5
waitlog Entering Calibration
wait 0.5'
shot setup-menu 300 "$setup
press 2 0.3
press 2 0.3
wait 2"
shot setup-svn 300 "$setup
press 3 0.3
press 3 0.3
press 4 0.3
wait 2"
shot setup-inputs 300 "$setup
press 3 0.3
press 3 0.3
press 3 0.3
press 4 0.3
input 2 on
press 2 0.3
turn 0 1
wait 2"

# Administrator mode on before the start (the settings record says so), as the
# installer has it after dialling the code on admin item 24: the admin page
# then shows all 31 items, and the sensor pages their calibration tables.
admin_shot() {  # name frames script
  local name=$1 frames=$2 script=$3 home="$work/$1/home/root"
  mkdir -p "$home"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" adminUser=1 >/dev/null
  shot "$name" "$frames" "$script"
}
next() {  # n: n presses of NEXT
  local i
  for ((i = 0; i < $1; i++)); do echo 'press 2 0.3'; done
}
cmake --build build/run --target nvram_tool >/dev/null
# The admin page (item 1) with the cursor on the logging interval (item 4).
admin_shot setup-admin 400 "$setup
press 4 0.3
$(next 3)
wait 2"
# The oil-pressure page (item 17) with its calibration table: the sender
# (item 11) stepped on and back loads the factory curve of the VDO 0-150.
admin_shot setup-oil-psi 700 "$setup
$(next 16)
press 4 0.3
wait 0.5
$(next 10)
wait 0.5
turn 0 1
wait 0.5
turn 0 -1
wait 2"
# The internal files: admin item 21 opens the files menu, whose first item
# lists the folders of the unit.
admin_shot setup-internal-files 700 "$setup
press 4 0.3
$(next 20)
press 4 0.3
wait 0.5
press 4 0.3
wait 2"
# The four air-data pages in administrator mode (their calibration tables
# shown), each with its channel moving: airspeed (menu item 3), altitude (2),
# AOA (4, at 100 kt) and OAT (8).
admin_shot airdata-airspeed 500 "$setup
$(next 2)
press 4 0.3
ramp 3 5000 10
wait 12"
admin_shot airdata-altitude 500 "$setup
$(next 1)
press 4 0.3
ramp 0 21000 10
wait 12"
admin_shot airdata-aoa 500 "$setup
$(next 3)
press 4 0.3
analog 3 5000
ramp 2 2300 10
wait 12"
admin_shot airdata-oat 500 "$setup
$(next 7)
press 4 0.3
ramp 6 20000 10
wait 12"
# The aircraft information page (menu item 9) with the second type of the
# example archive chosen and the engine type on the cursor.
shot setup-aircraft-info 400 "$setup
$(next 8)
press 4 0.3
wait 1
turn 0 -1
wait 0.5
press 2 0.3
wait 2"
# The transfer page (admin item 1) after a backup of row 1: the user files,
# then the calibration files and the settings record, in administrator mode.
admin_shot setup-transfer 900 "$setup
press 4 0.3
wait 0.5
press 4 0.3
wait 0.5
turn 0 1
press 4 0.3
waitlog Backup NVRAM.QXD
wait 3"
# The elevator trim page (item 28, nine PREVs back from item 1) with the UP
# point captured from the trim input (`analog 23 1234`) and saved; the live
# input shows at the top right.
prev() {  # n: n presses of PREV
  local i
  for ((i = 0; i < $1; i++)); do echo 'press 3 0.3'; done
}
shot setup-trim 500 "$setup
analog 23 1234
$(prev 9)
press 4 0.3
wait 1
press 4 0.3
wait 0.5
press 5 0.3
waitlog into cfg/ENGINE.QXC
wait 2"
# Air-data auto-calibration (admin item 22, diagnostics item 8) while the
# calibration peer runs the 16-point airspeed sequence and the airspeed input
# ramps; the frame after the save.
COCKPIT_CAL_PEER="--sequence=airspeed --send=AIRDATA,SAVE, --gap=300" admin_shot setup-autocal 1500 "$setup
press 4 0.3
$(next 21)
press 4 0.3
wait 0.5
$(next 7)
press 4 0.3
analog 3 400
ramp 3 3600 20
waitlog into cfg/AIRDATA.QXC
wait 2"

# The moving map on page 8 at the stored position (44.4 N, 71.4 W: the White
# Mountains), zoom 8, north-up, the liability screen skipped: a root whose
# settings record says so before the start.
map_root="$work/moving-map"
mkdir -p "$map_root/home/root"
cmake --build build/run --target nvram_tool >/dev/null
build/run/tools/nvram_tool init "$map_root/home/root/qxsnvram1" "$map_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$map_root/home/root/qxsnvram1" "$map_root/home/root/qxsnvram2" \
  screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
COCKPIT_ROOT="$map_root" COCKPIT_EXIT_AFTER_FRAMES=150 ./run.sh 1 > "$work/moving-map.log" 2>&1 || true
cp "$map_root/home/root/screenshots/latest.png" "$out/moving-map.png"
echo "$out/moving-map.png"

# KBML's information pages on page 8: the map's start airport is the selected
# item; -D-> opens the FIND page (no route is flown, so KBML stays), INFO its
# general page; one detent back on the main knob (INFO) wraps to its last page,
# the runway page with the diagram.
for info in airport-info airport-info-runway; do
  info_root="$work/$info"
  mkdir -p "$info_root/home/root"
  build/run/tools/nvram_tool init "$info_root/home/root/qxsnvram1" "$info_root/home/root/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$info_root/home/root/qxsnvram1" "$info_root/home/root/qxsnvram2" \
    screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
  knob=""
  [ "$info" = airport-info-runway ] && knob='turn 0 -1
wait 2'
  printf '%s\n' "waitlog PAGE: InitScreenConfig(8)
wait 2
press 3 0.3
wait 1
press 2 0.3
wait 2
$knob" > "$work/$info.keys"
  COCKPIT_ROOT="$info_root" COCKPIT_EXIT_AFTER_FRAMES=300 \
    IOP_SIM_ARGS="--script=$work/$info.keys" ./run.sh 1 > "$work/$info.log" 2>&1 || true
  cp "$info_root/home/root/screenshots/latest.png" "$out/$info.png"
  echo "$out/$info.png"
done

# The nearest airports with the pan cursor: page 8 at the White Mountains,
# zoom 8, north-up, on a two-knob panel with the main knob on ZOOM. NRST lists
# the airports (the knob goes to NRST); a push opens the knob list, Left steps
# it back to ZOOM and a held push closes it; then Up puts the cursor on the
# own ship and Right moves it.
near_root="$work/map-nearest"
mkdir -p "$near_root/home/root"
build/run/tools/nvram_tool init "$near_root/home/root/qxsnvram1" "$near_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$near_root/home/root/qxsnvram1" "$near_root/home/root/qxsnvram2" \
  screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
printf '%s\n' 'waitlog PAGE: InitScreenConfig(8)' 'wait 2' 'press 2 0.3' 'wait 1' 'push 0 0.2' 'wait 0.5' \
  'hold 9 0.3' 'wait 0.5' 'hold 6 1.5' 'wait 0.5' 'hold 11 0.4' 'wait 0.3' 'hold 8 0.8' 'wait 2' > "$work/map-nearest.keys"
COCKPIT_ROOT="$near_root" COCKPIT_PANEL=2 COCKPIT_NVRAM=knobFuncs=0x49 COCKPIT_EXIT_AFTER_FRAMES=260 \
  IOP_SIM_ARGS="--script=$work/map-nearest.keys" ./run.sh 1 > "$work/map-nearest.log" 2>&1 || true
cp "$near_root/home/root/screenshots/latest.png" "$out/map-nearest.png"
echo "$out/map-nearest.png"

# Direct-to KBML, the map's start airport: the moving map's settings on the
# tapes-and-map page (screenConfig 5) in the simulation mode, then MAP, -D->,
# GOTO and YES; the frame a few seconds after the start of the route.
dto_root="$work/direct-to"
mkdir -p "$dto_root/home/root"
build/run/tools/nvram_tool init "$dto_root/home/root/qxsnvram1" "$dto_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$dto_root/home/root/qxsnvram1" "$dto_root/home/root/qxsnvram2" \
  screenConfig=5 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
dto_keys='waitlog PAGE: InitScreenConfig(5)
wait 2
press 2 0.3
wait 1
press 3 0.3
wait 1
press 5 0.3
wait 1
press 1 0.3
waitlog DEBUG: Map Start Route <KBML>'
printf '%s\n' "$dto_keys" > "$work/direct-to.keys"
COCKPIT_ROOT="$dto_root" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=600 \
  IOP_SIM_ARGS="--script=$work/direct-to.keys" ./run.sh 1 > "$work/direct-to.log" 2>&1 || true
grep -qF "DEBUG: Map Start Route <KBML>" "$dto_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: direct-to: no route to KBML started" >&2
cp "$dto_root/home/root/screenshots/latest.png" "$out/direct-to.png"
echo "$out/direct-to.png"

# The flight-plan page after the same direct-to: RETURN to the top menu,
# CHECK, FLT PLAN, EDIT and INSERT (the new waypoint "K" after KBML, its first
# character being dialled).
fp_root="$work/flight-plan"
mkdir -p "$fp_root/home/root"
build/run/tools/nvram_tool init "$fp_root/home/root/qxsnvram1" "$fp_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$fp_root/home/root/qxsnvram1" "$fp_root/home/root/qxsnvram2" \
  screenConfig=5 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
printf '%s\n' "$dto_keys" 'wait 3
press 1 0.3
wait 1
press 5 0.3
wait 1
press 3 0.3
wait 2
press 5 0.3
wait 1
press 4 0.3
wait 2' > "$work/flight-plan.keys"
COCKPIT_ROOT="$fp_root" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=800 \
  IOP_SIM_ARGS="--script=$work/flight-plan.keys" ./run.sh 1 > "$work/flight-plan.log" 2>&1 || true
grep -qF "DEBUG: Map Start Route <KBML>" "$fp_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: flight-plan: no route to KBML started" >&2
cp "$fp_root/home/root/screenshots/latest.png" "$out/flight-plan.png"
echo "$out/flight-plan.png"

# The full map page after the same direct-to, track-up (mapView 8) and
# north-up (40): data boxes, range label or scale bar and north arrow, the leg
# to KBML. The map page's bar is the map menu already: -D->, GOTO and YES.
# The frame a few seconds after the route started.
map_dto_shot() {  # name mapView
  local name=$1 view=$2 home="$work/$1/home/root"
  mkdir -p "$home"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" \
    screenConfig=8 lastLatitude=44.4 lastLongitude=-71.35 mapView="$view" >/dev/null
  printf '%s\n' 'waitlog PAGE: InitScreenConfig(8)
wait 2
press 3 0.3
wait 1
press 5 0.3
wait 1
press 1 0.3
waitlog DEBUG: Map Start Route <KBML>
wait 3' > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=700 \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  grep -qF "DEBUG: Map Start Route <KBML>" "$home/logs/SYSLOG.QLS" ||
    echo "screenshots: $name: no route to KBML started" >&2
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
map_dto_shot map-dto-track 8
map_dto_shot map-dto-north 40

# The FIND page on page 8 with the moving map's settings: -D-> (it opens on
# KBML, the cursor under the K), one detent back (JA), a push (the cursor
# under the A) and five detents forward, one at a time (JB, JCT, JD, JE, JFK):
# the Kennedy VOR-DME. A navaid's page is drawn on every frame.
find_root="$work/find-page"
mkdir -p "$find_root/home/root"
build/run/tools/nvram_tool init "$find_root/home/root/qxsnvram1" "$find_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$find_root/home/root/qxsnvram1" "$find_root/home/root/qxsnvram2" \
  screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
{
  printf '%s\n' 'waitlog PAGE: InitScreenConfig(8)' 'wait 2' 'press 3 0.3' 'wait 1' 'turn 0 -1' 'wait 1' 'push 0 0.3' 'wait 1'
  for i in 1 2 3 4 5; do printf '%s\n' 'turn 0 1' 'wait 1'; done
} > "$work/find-page.keys"
COCKPIT_ROOT="$find_root" COCKPIT_EXIT_AFTER_FRAMES=450 \
  IOP_SIM_ARGS="--script=$work/find-page.keys" ./run.sh 1 > "$work/find-page.log" 2>&1 || true
cp "$find_root/home/root/screenshots/latest.png" "$out/find-page.png"
echo "$out/find-page.png"

# The airport chart: the simulation mode at KBML on page 8 with the moving
# map's settings; -D-> opens the FIND page on KBML, CHART (F3) its diagram with
# the own aircraft on the runways (run.sh writes the chart files).
chart_root="$work/chart"
mkdir -p "$chart_root/home/root"
build/run/tools/nvram_tool init "$chart_root/home/root/qxsnvram1" "$chart_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$chart_root/home/root/qxsnvram1" "$chart_root/home/root/qxsnvram2" \
  systemMode=4 screenConfig=8 lastLatitude=44.5700 lastLongitude=-71.1747 mapView=40 >/dev/null
printf '%s\n' 'waitlog PAGE: InitScreenConfig(8)' 'wait 2' 'press 3 0.3' 'wait 2' 'press 3 0.3' 'wait 3' \
  > "$work/chart.keys"
COCKPIT_ROOT="$chart_root" COCKPIT_EXIT_AFTER_FRAMES=300 \
  IOP_SIM_ARGS="--script=$work/chart.keys" ./run.sh 1 > "$work/chart.log" 2>&1 || true
grep -qF "USER: Load CHART:KBML" "$chart_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: chart: no chart of KBML loaded" >&2
cp "$chart_root/home/root/screenshots/latest.png" "$out/chart.png"
echo "$out/chart.png"

# Synthetic vision behind the tape display on page 3: the simulation mode at
# the stored position south of Mount Washington, track 015 from the heading bug.
svn_root="$work/svn-pfd"
mkdir -p "$svn_root/home/root"
build/run/tools/nvram_tool init "$svn_root/home/root/qxsnvram1" "$svn_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$svn_root/home/root/qxsnvram1" "$svn_root/home/root/qxsnvram2" \
  systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 screenConfig=3 >/dev/null
COCKPIT_ROOT="$svn_root" COCKPIT_EXIT_AFTER_FRAMES=200 ./run.sh 1 > "$work/svn-pfd.log" 2>&1 || true
cp "$svn_root/home/root/screenshots/latest.png" "$out/svn-pfd.png"
echo "$out/svn-pfd.png"

# The highway in the sky on page 3: a GPS on port 1 flies the last 90 s of the
# leg from KHIE to KBML with the leg as its active route, mode 3, HITS on, VNAV.
hits_root="$work/svn-hits-pfd"
mkdir -p "$hits_root/home/root/cfg"
printf 'SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n' > "$hits_root/home/root/cfg/SYSTEM.QXD"
build/run/tools/nmea_leg --from=44.3676,-71.5445 --to=44.5754,-71.1759 --speed=120 --alt=3000 \
  --from-id=KHIE --to-id=KBML --seconds=900 --route --out="$work/hits-full.txt"
tail -n 630 "$work/hits-full.txt" > "$work/hits-leg.txt"
build/run/tools/nvram_tool init "$hits_root/home/root/qxsnvram1" "$hits_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$hits_root/home/root/qxsnvram1" "$hits_root/home/root/qxsnvram2" \
  navSel=0 screenConfig=3 displayOpts=0x04 apVertMode=5 >/dev/null
COCKPIT_ROOT="$hits_root" COCKPIT_SYSTEM_MODE=3 COCKPIT_EXIT_AFTER_FRAMES=400 \
  COCKPIT_SERIAL_FEED="1 $work/hits-leg.txt --lines=7" ./run.sh 1 > "$work/svn-hits-pfd.log" 2>&1 || true
cp "$hits_root/home/root/screenshots/latest.png" "$out/svn-hits-pfd.png"
echo "$out/svn-hits-pfd.png"

# The autopilot strip on page 3: the simulation mode with both bugs on and
# the modes armed (HARM, VARM), no autopilot link.
ap_root="$work/autopilot-modes"
mkdir -p "$ap_root/home/root"
build/run/tools/nvram_tool init "$ap_root/home/root/qxsnvram1" "$ap_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$ap_root/home/root/qxsnvram1" "$ap_root/home/root/qxsnvram2" \
  systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 screenConfig=3 displayOpts=1 \
  navFlags=0x70 apLatMode=3 apVertMode=6 >/dev/null
COCKPIT_ROOT="$ap_root" COCKPIT_EXIT_AFTER_FRAMES=200 ./run.sh 1 > "$work/autopilot-modes.log" 2>&1 || true
cp "$ap_root/home/root/screenshots/latest.png" "$out/autopilot-modes.png"
echo "$out/autopilot-modes.png"

# The tape display with the other navigation devices (nav_emu, started by
# run.sh): an ARINC adapter's navigator on port 4 (GNAV1) and an SL30 on port 3
# (NAV2), GPS-instruments mode, GNAV1 on the course and NAV2 on the bearing
# pointer. The navigator has switched from GPS to its VOR after 20 s: the
# course pointer and its panel are green, the bearing pointer points at the
# SL30's station.
gnav_root="$work/tape-pfd-gnav"
mkdir -p "$gnav_root/home/root/cfg"
printf 'SERIAL1_FUNC, 22\nSERIAL3_FUNC, 4\nSERIAL4_FUNC, 5\n' > "$gnav_root/home/root/cfg/SYSTEM.QXD"
build/run/tools/nvram_tool init "$gnav_root/home/root/qxsnvram1" "$gnav_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$gnav_root/home/root/qxsnvram1" "$gnav_root/home/root/qxsnvram2" \
  systemMode=3 navSel=32 >/dev/null
COCKPIT_ROOT="$gnav_root" COCKPIT_EXIT_AFTER_FRAMES=600 COCKPIT_NAV_EMU="4 arinc --switch-after=20; 3 sl30" \
  ./run.sh 1 > "$work/tape-pfd-gnav.log" 2>&1 || true
cp "$gnav_root/home/root/screenshots/latest.png" "$out/tape-pfd-gnav.png"
echo "$out/tape-pfd-gnav.png"

# The autopilot engaged on its serial link: the simulation mode on page 3 with
# the autopilot emulator on port 2 and the stand-in control head on port 3;
# EFIS, AP/FD, ENGAGE, and later "$H,270" from the head turns the heading bug.
ape_root="$work/autopilot-engaged"
mkdir -p "$ape_root/home/root/cfg"
printf 'SERIAL2_FUNC, 31\nSERIAL3_FUNC, 27\nSERIAL4_FUNC, 0\n' > "$ape_root/home/root/cfg/SYSTEM.QXD"
build/run/tools/nvram_tool init "$ape_root/home/root/qxsnvram1" "$ape_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$ape_root/home/root/qxsnvram1" "$ape_root/home/root/qxsnvram2" \
  systemMode=4 lastLatitude=44.20 lastLongitude=-71.30 hdgBug=15 altBug=5500 screenConfig=3 displayOpts=1 \
  navFlags=0x70 >/dev/null
printf '%s\n' 'waitlog PAGE: InitScreenConfig(3)
wait 2
press 4 0.3
wait 1
press 5 0.3
wait 1
press 5 0.3
waitlog INFO: Playing AP_ENGAGE' > "$work/autopilot-engaged.keys"
printf 'wait 25000\n$H,270\n' > "$work/autopilot-engaged.head"
COCKPIT_ROOT="$ape_root" COCKPIT_EXIT_AFTER_FRAMES=700 COCKPIT_AP_SERVO="2" \
  COCKPIT_QXCU="3 $work/autopilot-engaged.head" IOP_SIM_ARGS="--script=$work/autopilot-engaged.keys" \
  ./run.sh 1 > "$work/autopilot-engaged.log" 2>&1 || true
grep -qF "INFO: Playing AP_ENGAGE" "$ape_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: autopilot-engaged: the autopilot did not engage" >&2
cp "$ape_root/home/root/screenshots/latest.png" "$out/autopilot-engaged.png"
echo "$out/autopilot-engaged.png"

# The VectorNav magnetometer alignment: the AHRS emulator taxiing in circles
# on port 0; I AGREE, EFIS, SETTINGS, MORE, AHRS, MAG ALIGN and START, and the
# page at "Calibration Completed".
mag_root="$work/mag-align-vn"
mkdir -p "$mag_root/home/root/cfg"
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 5\n' > "$mag_root/home/root/cfg/SYSTEM.QXD"
printf '%s\n' "$agree" 'waitlog INFO: AHRS Async Rate: 25Hz
press 4 0.3
wait 1
press 2 0.3
wait 1
press 2 0.3
wait 1
press 2 0.3
wait 1
press 4 0.3
waitlog AHRS: MagAlign Step: 0
press 3 0.3
waitlog AHRS: MagAlign Step: 9' > "$work/mag-align-vn.keys"
COCKPIT_ROOT="$mag_root" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=2500 \
  COCKPIT_AHRS_SIM="vn100 --taxi=15:4 --hard-iron=0.08,-0.05,0.03 --uptime=40" \
  IOP_SIM_ARGS="--script=$work/mag-align-vn.keys" ./run.sh 0 > "$work/mag-align-vn.log" 2>&1 || true
grep -qF "AHRS: MagAlign Step: 17" "$mag_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: mag-align-vn: the alignment did not complete" >&2
cp "$mag_root/home/root/screenshots/latest.png" "$out/mag-align-vn.png"
echo "$out/mag-align-vn.png"

# The AHRS500 magnetometer alignment: the emulator on port 0; I AGREE, EFIS,
# SETTINGS, MORE, AHRS, MAG ALIGN, START and CONTINUE at each phase, and the
# page at "Magnetometer calibration successful!".
a500_root="$work/mag-align-ahrs500"
mkdir -p "$a500_root/home/root/cfg"
printf 'EFIS_INSTALLED, 1\nAHRS_TYPE, 0\n' > "$a500_root/home/root/cfg/SYSTEM.QXD"
printf '%s\n' "$agree" 'wait 2
press 4 0.3
wait 1
press 2 0.3
wait 1
press 2 0.3
wait 1
press 2 0.3
wait 1
press 4 0.3
waitlog AHRS: MagAlign Step: 0
press 3 0.3
waitlog AHRS: MagAlign Step: 1
press 3 0.3
waitlog AHRS: MagAlign Step: 3
wait 1
press 3 0.3
waitlog AHRS: MagAlign Step: 9
wait 1
press 3 0.3
waitlog AHRS: MagAlign Step: 15
wait 2' > "$work/mag-align-ahrs500.keys"
COCKPIT_ROOT="$a500_root" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=3000 COCKPIT_AHRS_SIM="ahrs500" \
  IOP_SIM_ARGS="--script=$work/mag-align-ahrs500.keys" ./run.sh 0 > "$work/mag-align-ahrs500.log" 2>&1 || true
grep -qF "AHRS: MagAlign Step: 15" "$a500_root/home/root/logs/SYSLOG.QLS" ||
  echo "screenshots: mag-align-ahrs500: the alignment did not complete" >&2
cp "$a500_root/home/root/screenshots/latest.png" "$out/mag-align-ahrs500.png"
echo "$out/mag-align-ahrs500.png"

# The tape flight display from a named flight state (30 degrees right bank,
# climbing), drawn headless by efis_shots (./run.sh has built build/run).
cmake --build build/run --target efis_shots >/dev/null
EGL_PLATFORM=surfaceless build/run/tools/efis_shots "$work" bank >/dev/null
cp "$work/tape-bank.png" "$out/tape-pfd.png"
echo "$out/tape-pfd.png"
# The same screen on a GPS leg: GPS1 as course and bearing source, half a mile
# right of the course.
EGL_PLATFORM=surfaceless build/run/tools/efis_shots "$work" nav >/dev/null
cp "$work/tape-nav.png" "$out/tape-pfd-nav.png"
echo "$out/tape-pfd-nav.png"
# The round-gauge screen from the same GPS leg (the HSI with GPS1 as course
# and bearing source).
cp "$work/round-nav.png" "$out/round-gauges.png"
echo "$out/round-gauges.png"

# The round-gauge screen live in the simulation mode (page 4, GPS1 selected,
# hence the HSI), the altitude bug on with the knob on ALT, the altimeter
# turning on a ramp and the wing pressure at the approach segment.
rg_home="$work/round-gauges-run/home/root"
mkdir -p "$rg_home"
build/run/tools/nvram_tool init "$rg_home/qxsnvram1" "$rg_home/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$rg_home/qxsnvram1" "$rg_home/qxsnvram2" screenConfig=4 navSel=0 navFlags=0x20 \
  altBug=5500 minsBug=1200 knobFuncs=69 aoaGaugeOn=1 >/dev/null
printf '%s\n' "$agree" 'analog 3 5000
analog 2 2300
ramp 0 17000 60
wait 25' > "$work/round-gauges-run.keys"
COCKPIT_ROOT="$work/round-gauges-run" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=500 \
  IOP_SIM_ARGS="--script=$work/round-gauges-run.keys" ./run.sh 1 > "$work/round-gauges-run.log" 2>&1 || true
cp "$rg_home/screenshots/latest.png" "$out/round-gauges-run.png"
echo "$out/round-gauges-run.png"

# The CHECK screen with the example aircraft files that run.sh installs: the
# tape display (page 3) in normal mode past the start-up screen, CHECK (F5)
# and then the keys given, a second apart; the frame once they are done. The
# engine strip shows a healthy engine: 5.0 psi of fuel, 180 F and 60 psi of oil.
check_shot() {  # name keys...
  local name=$1 home="$work/$1/home/root" k
  shift
  mkdir -p "$home"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" screenConfig=3 >/dev/null
  {
    printf '%s\n' 'analog 12 50' 'analog 16 600' 'analog 17 1800'
    printf '%s\n' 'waitlog PAGE: InitScreenConfig(3)' 'wait 2' 'press 5 0.3' 'wait 1'
    for k in "$@"; do printf '%s\n' "$k" 'wait 1'; done
  } > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=400 \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
# The checklist chosen at 0 rpm (before start); MAINT. (F2) with the oil change
# due; BALANCE (F2 there) and its STATIONS (F4); the about page (knob push on
# the list); ADMIN (F3) and the knob push: the recorder on and its menu.
check_shot check-checklist
check_shot check-maintenance 'press 2 0.3'
check_shot check-balance 'press 2 0.3' 'press 2 0.3'
check_shot check-balance-config 'press 2 0.3' 'press 2 0.3' 'press 4 0.3'
check_shot check-about 'press 2 0.3' 'push 0 0.3'
check_shot check-playback 'press 2 0.3' 'press 3 0.3' 'push 0 0.3'

# The CO monitor on port 2 (SERIAL2_FUNC 24) fed by tools/co_gen's scenario in
# a loop: the level climbs past its alarm every 8 s, so the CO pop-up stands
# over the checklist page (CHECK, F5), whose CO block shows the level.
cmake --build build/run --target co_gen >/dev/null
co_shot() {  # name
  local name=$1 home="$work/$1/home/root"
  mkdir -p "$home/cfg"
  build/run/tools/nvram_tool init "$home/qxsnvram1" "$home/qxsnvram2" >/dev/null
  build/run/tools/nvram_tool set "$home/qxsnvram1" "$home/qxsnvram2" screenConfig=3 >/dev/null
  printf 'SERIAL2_FUNC, 24\n' > "$home/cfg/SYSTEM.QXD"
  build/run/tools/co_gen --co-start=30 --co=80 --ramp=4 --seconds=8 --out="$work/co.txt"
  printf '%s\n' 'waitlog PAGE: InitScreenConfig(3)' 'wait 2' 'press 5 0.3' 'wait 10' > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_SYSTEM_MODE=0 COCKPIT_EXIT_AFTER_FRAMES=400 \
    COCKPIT_SERIAL_FEED="2 $work/co.txt --lines=2 --loop" \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 1 > "$work/$name.log" 2>&1 || true
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
co_shot co-monitor

# The VP-X set-up pages with the emulator on port 3: once the link is online,
# set-up mode, item 36 (one PREV from item 1): the menu; then item 9 (output
# 5A-2) with the cursor on its breaker.
vpx_setup_shot() {  # name frames keys
  local name=$1 frames=$2 keys=$3 home="$work/$1/home/root"
  mkdir -p "$home"
  printf '%s\n' "$keys" > "$work/$name.keys"
  COCKPIT_ROOT="$work/$name" COCKPIT_EXIT_AFTER_FRAMES="$frames" COCKPIT_VPX=3 \
    IOP_SIM_ARGS="--script=$work/$name.keys" ./run.sh 0 > "$work/$name.log" 2>&1 || true
  cp "$home/screenshots/latest.png" "$out/$name.png"
  echo "$out/$name.png"
}
vpx_setup='waitlog PAGE: InitScreenConfig(40)
waitlog INFO: VPX ONLINE
down 3
down 5
waitlog INFO: Going to Calibration
up 3
up 5
waitlog Entering Calibration
wait 0.5
press 3 0.3
press 4 0.3
wait 3'
vpx_setup_shot vpx-setup-menu 500 "$vpx_setup
press 2 0.3
wait 2"
vpx_setup_shot vpx-setup-pin 700 "$vpx_setup
$(next 8)
press 4 0.3
wait 1
press 2 0.3
wait 2"
# The ARINC adapter tests with the adapter emulator on port 4 (a localizer on
# 110.35): admin item 22 (the diagnostics menu), START on item 1 (GPS) or on
# item 2 (VOR); the heading knob turned to 45.
arinc_test_shot() {  # name keys-before-start
  COCKPIT_NAV_EMU="4 arinc --loc --freq=110.35" shot "$1" 700 "$setup
press 4 0.3
$(next 21)
press 4 0.3
wait 0.5
$2
press 4 0.3
wait 2
turn 0 45
wait 5"
}
arinc_test_shot arinc-test-gps ""
arinc_test_shot arinc-test-vor "press 2 0.3"
# The ARINC adapter software load: a file of our own bytes on the card, the
# adapter emulator on port 3; admin item 21 (the files menu), item 3, START;
# the shot after the load shows the version the restarted adapter reports.
arinc="$work/arinc-upgrade"
mkdir -p "$arinc/home/root/cfg" "$arinc/media/card"
printf 'SERIAL3_FUNC, 5\n' > "$arinc/home/root/cfg/SYSTEM.QXD"
seq 1 2000 > "$work/arinc-image.bin"
objcopy -I binary -O ihex "$work/arinc-image.bin" "$arinc/media/card/ARINC.HEX"
printf '%s\n' "$setup
press 4 0.3
$(next 20)
press 4 0.3
wait 0.5
press 2 0.3
press 2 0.3
press 4 0.3
waitlog ARINC UPGRADE: port:3
wait 0.5
press 3 0.3
waitlog Starting Transfer" > "$work/arinc-upgrade.keys"
COCKPIT_ROOT="$arinc" COCKPIT_EXIT_AFTER_FRAMES=1500 COCKPIT_NAV_EMU="3 arinc --new-version=V2.00" \
  IOP_SIM_ARGS="--script=$work/arinc-upgrade.keys" ./run.sh 0 > "$work/arinc-upgrade.log" 2>&1 || true
cp "$arinc/home/root/screenshots/latest.png" "$out/arinc-upgrade.png"
echo "$out/arinc-upgrade.png"
# The VP-X software load page after a load of 6000 bytes of our own through
# vpx_box's boot loader (a stand-in unlock value on both sides): item 36, the
# system page, "4. Update Software", START.
vl_root="$work/vpx-load"
mkdir -p "$vl_root/home/root/cfg" "$vl_root/media/card"
head -c 6000 /dev/urandom > "$work/vpx-load.bin"
objcopy -I binary -O ihex "$work/vpx-load.bin" "$vl_root/media/card/VPXHW01.HEX"
echo 'SYSTEM.BOOT_UNLOCK, 5A3C0F01' > "$vl_root/home/root/cfg/QXSVPX.QXC"
printf '%s\n' "$setup" 'press 3 0.3' 'press 4 0.3' 'waitlog INFO: VPX ONLINE @' 'wait 3' 'press 2 0.3' 'press 4 0.3' 'wait 1' \
  'press 2 0.3' 'press 2 0.3' 'press 2 0.3' 'press 4 0.3' 'wait 1' 'press 3 0.3' \
  'waitlog INFO: VPX Software Load Complete' 'wait 3' > "$work/vpx-load.keys"
COCKPIT_ROOT="$vl_root" COCKPIT_VPX="3 --unlock=5A3C0F01" COCKPIT_EXIT_AFTER_FRAMES=1500 \
  IOP_SIM_ARGS="--script=$work/vpx-load.keys" ./run.sh 0 > "$work/vpx-load.log" 2>&1 || true
cp "$vl_root/home/root/screenshots/latest.png" "$out/vpx-load.png"
echo "$out/vpx-load.png"
# The diagnostics menu (admin item 22) in administrator mode with its 11
# items, and its tests: the loop-back test on port 1 with serial_feed's echo
# on the port, the battery test with main power off (channels 5 and 7 at 0),
# the NAV panel test, the symbol table (item 10) and the elevation colours
# (item 11).
diag='press 4 0.3
'"$(next 21)"'
press 4 0.3
wait 0.5'
admin_shot setup-diagnostics 700 "$setup
$diag
wait 2"
COCKPIT_SERIAL_FEED="1 --echo" admin_shot diag-loopback 900 "$setup
$diag
$(next 4)
turn 0 2
wait 0.5
press 4 0.3
wait 3"
admin_shot diag-battery 900 "$setup
$diag
$(next 2)
press 4 0.3
wait 1
analog 5 0
analog 7 0
wait 4"
admin_shot diag-navpanel 900 "$setup
$diag
$(next 6)
press 4 0.3
wait 2"
admin_shot diag-symbols 900 "$setup
$diag
$(next 9)
wait 2"
admin_shot diag-elevation 900 "$setup
$diag
$(next 10)
wait 2"

# Page 6: the tapes, the moving map and the engine strip on one screen, in the
# simulation mode at the White Mountains (zoom 8, north-up), the liability
# screen skipped.
page6_root="$work/page-6"
mkdir -p "$page6_root/home/root"
build/run/tools/nvram_tool init "$page6_root/home/root/qxsnvram1" "$page6_root/home/root/qxsnvram2" >/dev/null
build/run/tools/nvram_tool set "$page6_root/home/root/qxsnvram1" "$page6_root/home/root/qxsnvram2" \
  screenConfig=6 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 >/dev/null
COCKPIT_ROOT="$page6_root" COCKPIT_SYSTEM_MODE=4 COCKPIT_EXIT_AFTER_FRAMES=200 ./run.sh 1 > "$work/page-6.log" 2>&1 || true
cp "$page6_root/home/root/screenshots/latest.png" "$out/page-6.png"
echo "$out/page-6.png"

# The second display (unit 176) of COCKPIT_SECOND_DISPLAY=1, showing the air
# data the first sends: 5000 ft from the first display's altitude input.
second_root="$work/second-display"
printf '%s\n' 'waitlog PAGE: InitScreenConfig(
analog 0 20000
wait 4' > "$work/second-display.keys"
COCKPIT_ROOT="$second_root" COCKPIT_SECOND_DISPLAY=1 COCKPIT_EXIT_AFTER_FRAMES=300 \
  IOP_SIM_ARGS="--script=$work/second-display.keys" ./run.sh 1 > "$work/second-display.log" 2>&1 || true
cp "$second_root-176/home/root/screenshots/latest.png" "$out/second-display.png"
echo "$out/second-display.png"
