#!/usr/bin/env bash
# ./run.sh against sessions already there, in a checkout of its own (run.sh
# copied into a temporary folder, the example files beside it): `cmake` is a
# stand-in that notes each call, build/run holds the test build's cockpit and
# iop_sim and stand-ins for the other tools, so nothing is built.
#
#   run_script_test.sh root-in-use SOURCE_DIR COCKPIT IOP_SIM
#     a root with a cockpit and its simulator: a second ./run.sh on it ends
#     with status 1 before it builds or starts anything, and a key sent to the
#     first simulator still reaches the display; a root held by another
#     ./run.sh (its lock held by a stand-in) is refused the same way.
#   run_script_test.sh build-lock SOURCE_DIR
#     while another ./run.sh builds in the checkout (the build lock held by a
#     stand-in), ./run.sh on a root of its own says it waits and builds only
#     once the lock is free.
#   run_script_test.sh help SOURCE_DIR
#     ./run.sh --help prints its usage with every variable it reads, before it
#     builds or touches a root, and says that cockpit's own options are shown
#     by build/run/cockpit --help once the first ./run.sh has built it;
#     docs/running.md names each variable too.
#   run_script_test.sh ends SOURCE_DIR
#     a stand-in cockpit ends in each of its ways (Ctrl-C, leaving the set-up
#     mode, the power-downs, a failure), its log saying why: ./run.sh says how
#     it ended and ends with the status each way calls for; with two displays
#     it prints the key line of each root.
set -euo pipefail
mode=$1 src=$2
t=$(mktemp -d)
PIDS=()
# shellcheck disable=SC2317
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$t"
}
trap cleanup EXIT
FAILS=()
fail() { FAILS+=("$*"); echo "FAIL: $*"; }
finish() {
  if [ ${#FAILS[@]} -gt 0 ]; then exit 1; fi
  echo PASS
}
# Waits until the file holds the text (bounded), or the process PID (when
# given) has ended without it.
wait_text() {  # FILE TEXT SECONDS [PID]
  local _
  for _ in $(seq $(($3 * 20))); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    if [ -n "${4:-}" ] && ! kill -0 "$4" 2>/dev/null; then break; fi
    sleep 0.05
  done
  grep -qF -- "$2" "$1" 2>/dev/null
}

# The checkout.
co=$t/checkout
mkdir -p "$co/scripts/samples" "$co/tools" "$co/build/run/tools" "$co/build/run/satwxd" "$t/bin"
cp "$src/run.sh" "$co/"
cp -r "$src/tools/cfg" "$co/tools/"
cp "$src/scripts/samples/ENGINE.QXD" "$co/scripts/samples/"
printf 'cockpit_install_deps() { :; }\ncockpit_jobs() { echo 1; }\n' >"$co/scripts/deps.sh"
cat >"$t/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# Notes the call, and whether the test had let the build lock go by then.
if [ -e "$RUN_TEST_DIR/release" ]; then when=after; else when=before; fi
echo "$when $*" >>"$RUN_TEST_DIR/cmake.calls"
exit "${STUB_CMAKE_STATUS:-0}"
EOF
cat >"$co/build/run/tools/stub" <<'EOF'
#!/usr/bin/env bash
# A tool of run.sh this test does not need: pictures as empty files, servers idle.
case $(basename "$0") in
  aircraft_pic | logo_gen) : >"$1" ;;
  cmd_runner | xm_box) exec sleep 600 ;;
esac
EOF
chmod +x "$t/bin/cmake" "$co/build/run/tools/stub"
for tool in aircraft_pic logo_gen sound_gen cmd_runner xm_box nvram_tool mapdb_build chart_make uatwxd_stub; do
  ln -s stub "$co/build/run/tools/$tool"
done
cp "$co/build/run/tools/stub" "$co/build/run/satwxd/satwxd"
export RUN_TEST_DIR=$t PATH="$t/bin:$PATH" COCKPIT_TESTDATA_DIR=/nonexistent
unset DISPLAY COCKPIT_ROOT COCKPIT_SECOND_DISPLAY

# ./run.sh of the checkout on ROOT, its output in OUT; its status in `status`.
run_on() {  # ROOT OUT [VAR=value...]
  local root=$1 out=$2
  shift 2
  status=0
  env COCKPIT_ROOT="$root" "$@" timeout 300 "$co/run.sh" 0 >"$out" 2>&1 </dev/null || status=$?
}

case $mode in
root-in-use)
  cockpit=$(realpath "$3") sim=$(realpath "$4")
  ln -s "$cockpit" "$co/build/run/cockpit"
  ln -s "$sim" "$co/build/run/tools/iop_sim"
  # The process tests' lock, taken like theirs (tests/support/cockpit_run.h).
  exec 6<>/tmp/cockpit_process_tests.lock
  flock 6
  export COCKPIT_PORT_OFFSET=$((1000 + ($$ * 53) % 14000))
  first=$t/first
  mkdir -p "$first/home/root"
  "$sim" --root="$first" --quiet 6>&- &
  PIDS+=($!)
  for _ in $(seq 1200); do [ -S "$first/dev/qx4spi1.0" ] && break; sleep 0.05; done
  EGL_PLATFORM=surfaceless MESA_SHADER_CACHE_DISABLE=true "$cockpit" --root="$first" 0 6>&- \
    >"$t/first.out" 2>&1 &
  cockpit_pid=$!
  PIDS+=("$cockpit_pid")
  log=$first/home/root/logs/SYSLOG.QLS
  wait_text "$log" "PAGE: InitScreenConfig(40)" 120 "$cockpit_pid" ||
    { cat "$t/first.out"; fail "the first cockpit did not reach its start-up screen"; finish; }

  # The second ./run.sh on the root in use; the stand-in cmake lets it go on.
  run_on "$first" "$t/second.out"
  cat "$t/second.out"
  [ "$status" -eq 1 ] || fail "./run.sh on the root in use ended with status $status, wanted 1"
  grep -qF "cockpit: the root folder $first is in use by another cockpit (pid $cockpit_pid); not started" \
    "$t/second.out" || fail "./run.sh does not say the root is in use by cockpit $cockpit_pid"
  [ ! -e "$t/cmake.calls" ] || fail "./run.sh went on to build: $(cat "$t/cmake.calls")"
  # The first session keeps its keys: I AGREE leaves the start-up screen.
  "$sim" --root="$first" --send "press 3 0.3" || fail "the first simulator no longer takes keys"
  for _ in $(seq 1200); do
    grep 'PAGE: InitScreenConfig(' "$log" | grep -qv '(40)' && break
    sleep 0.05
  done
  grep 'PAGE: InitScreenConfig(' "$log" | grep -qv '(40)' || fail "the key did not reach the first display"
  kill -INT "$cockpit_pid" 2>/dev/null || true

  # A root claimed by another ./run.sh (still building, say): its lock held.
  other=$t/other
  mkdir -p "$other"
  (exec 3<>"$other/run.lock" && flock 3 && echo "$BASHPID" >"$other/run.lock" && exec sleep 600) &
  holder=$!
  PIDS+=("$holder")
  wait_text "$other/run.lock" "$holder" 30 || fail "the stand-in did not take the lock"
  run_on "$other" "$t/third.out" STUB_CMAKE_STATUS=1
  cat "$t/third.out"
  [ "$status" -eq 1 ] || fail "./run.sh on a root held by another ./run.sh ended with status $status, wanted 1"
  grep -qF "cockpit: the root folder $other is in use by another ./run.sh (pid $holder); not started" \
    "$t/third.out" || fail "./run.sh does not say the root is in use by ./run.sh $holder"
  [ ! -e "$t/cmake.calls" ] || fail "./run.sh went on to build: $(cat "$t/cmake.calls")"
  [ ! -e "$other/dev" ] || fail "./run.sh started something on the root held by another ./run.sh"
  ;;
build-lock)
  # Another ./run.sh building: the lock of build/run held until the test lets go.
  (exec 3<>"$co/build/run/build.lock" && flock 3 && touch "$t/held" &&
    while [ ! -e "$t/release" ]; do sleep 0.05; done) &
  PIDS+=($!)
  for _ in $(seq 600); do [ -e "$t/held" ] && break; sleep 0.05; done
  [ -e "$t/held" ] || { fail "the stand-in did not take the build lock"; finish; }
  out=$t/run.out
  (run_on "$t/own-root" "$out" STUB_CMAKE_STATUS=1; echo "$status" >"$t/status") &
  runner=$!
  PIDS+=("$runner")
  wait_text "$out" "cockpit: waiting for the build of another ./run.sh in $co/build/run" 60 "$runner" ||
    fail "./run.sh does not say it waits for the other build"
  touch "$t/release"
  for _ in $(seq 1200); do kill -0 "$runner" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$runner" 2>/dev/null && fail "./run.sh did not go on once the build lock was free"
  cat "$out"
  [ -s "$t/cmake.calls" ] || fail "./run.sh never built"
  if grep -q '^before ' "$t/cmake.calls" 2>/dev/null; then
    fail "./run.sh built while the other build held the lock: $(cat "$t/cmake.calls")"
  fi
  ;;
help)
  root=$t/help-root
  env COCKPIT_ROOT="$root" timeout 60 "$co/run.sh" --help >"$t/help.out" 2>&1 </dev/null && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "./run.sh --help ended with status $status"
  grep -q '^usage: ./run.sh \[RESTART\]' "$t/help.out" || fail "./run.sh --help prints no usage: $(head -3 "$t/help.out")"
  [ ! -e "$t/cmake.calls" ] || fail "./run.sh --help built: $(cat "$t/cmake.calls")"
  [ ! -e "$root/home" ] || fail "./run.sh --help prepared the root"
  # The program's own options: where they are, and that the first build makes it.
  tr '\n' ' ' <"$t/help.out" | grep -qE 'build/run/cockpit --help[^.]* first \./run\.sh +has built it' ||
    fail "./run.sh --help does not say that build/run/cockpit --help is there once the first ./run.sh has built it"
  # Every variable the script reads: in its usage and on the guide's page.
  vars=$( { grep -ohE '\$\{?COCKPIT_[A-Z_]+' "$src/run.sh" "$src/scripts/deps.sh" | tr -d '${' | grep -v '^COCKPIT_PACKAGES$'
            echo IOP_SIM_ARGS; echo XM_BOX_ARGS; } | sort -u)
  [ "$(wc -l <<<"$vars")" -ge 20 ] || fail "too few variables found in run.sh: $vars"
  for v in $vars; do
    grep -qE "(^| )$v(=|\b)" "$t/help.out" || fail "./run.sh --help does not name $v"
    grep -qF "\`$v" "$src/docs/running.md" || fail "docs/running.md does not name $v"
  done
  ;;
ends)
  # A cockpit that writes the given lines into its log and ends with the given status.
  cat >"$co/build/run/cockpit" <<'EOF2'
#!/usr/bin/env bash
root=${1#--root=}
mkdir -p "$root/home/root/logs"
printf '%b' "$STUB_LOG" >>"$root/home/root/logs/SYSLOG.QLS"
exit "$STUB_STATUS"
EOF2
  chmod +x "$co/build/run/cockpit"
  ln -s stub "$co/build/run/tools/iop_sim"
  boot='**** SYSTEM BOOT 12-18-2026 at 10:00:00 (ZULU) ****\n'
  down='**** SYSTEM SHUTDOWN 12-18-2026 at 10:01:00 (ZULU) ****\n'
  # status | log of the run | what ./run.sh says | its status
  cases=(
    "130|${boot}INFO: Software Version\n|cockpit: ended by Ctrl-C|0"
    "0|${boot}Entering Calibration\nExiting Calibration\n|cockpit: ended by itself: the set-up mode was left (RETURN on its menu)|0"
    "0|${boot}ON BAT PWR 7.4V @10:00:30\nBAT NO AUTH SHUTDOWN 7.4V @10:01:00\n${down}|cockpit: ended by itself: a power-down, line power lost and no key pressed within 30 s on the battery (\"BAT NO AUTH SHUTDOWN 7.4V @10:01:00\")|0"
    "0|${boot}BAT LOW BAT SHUTDOWN 6.6V @10:01:00\n${down}|cockpit: ended by itself: a power-down, the battery low (\"BAT LOW BAT SHUTDOWN 6.6V @10:01:00\")|0"
    "0|${boot}Entering Calibration\n${down}|cockpit: ended by itself: a power-down asked for on the set-up mode's admin page|0"
    "0|${boot}Exiting Calibration\n${boot}INFO: Software Version\n|cockpit: ended by itself with status 0 (its log: |0"
    "3|${boot}|cockpit: ended with status 3 (its log: |3"
  )
  n=0
  for c in "${cases[@]}"; do
    IFS='|' read -r code log said want <<<"$c"
    n=$((n + 1))
    run_on "$t/root$n" "$t/ends$n.out" STUB_STATUS="$code" STUB_LOG="$log"
    grep -qF -- "$said" "$t/ends$n.out" || fail "case $n (status $code): ./run.sh does not say \"$said\": $(tail -3 "$t/ends$n.out")"
    [ "$status" -eq "$want" ] || fail "case $n (status $code): ./run.sh ended with status $status, wanted $want"
  done
  # Two displays: the key line of each root, and the word that one I AGREE
  # serves both.
  run_on "$t/pair" "$t/pair.out" STUB_STATUS=130 STUB_LOG="$boot" COCKPIT_SECOND_DISPLAY=1
  for r in "$t/pair" "$t/pair-176"; do
    grep -qF -- "iop_sim --root=$r --send \"press 3 0.3\"" "$t/pair.out" ||
      fail "./run.sh prints no key line for the root $r: $(cat "$t/pair.out")"
  done
  grep -qF "I AGREE on either display takes both past the start-up screen" "$t/pair.out" ||
    fail "./run.sh does not say that one I AGREE serves both displays"
  ;;
*)
  echo "usage: $0 root-in-use|build-lock|help|ends SOURCE_DIR [COCKPIT IOP_SIM]" >&2
  exit 2
  ;;
esac
finish
