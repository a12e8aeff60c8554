#!/usr/bin/env bash
# Installs the packages, builds, starts Xvfb, PulseAudio (null sink), a session bus with the
# accessibility bus on it, and runs every test through ctest.
#   scripts/test.sh                 the whole suite (normal build in ./build)
#   LUMBO_SANITIZE=address scripts/test.sh   the whole suite under ASan+UBSan (./build-asan)
#   LUMBO_SANITIZE=thread scripts/test.sh    media and download tests under TSan (./build-tsan)
#   Extra arguments go to ctest (for example -R media).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
SAN=${LUMBO_SANITIZE:-}
case "$SAN" in
  "") BUILD=${LUMBO_BUILD_DIR:-build} ;;
  # Leak checking stays off: Qt, fontconfig and PulseAudio keep process-lifetime caches that
  # LeakSanitizer reports at exit. UBSan findings abort the test (-fno-sanitize-recover) with a
  # stack.
  address) BUILD=${LUMBO_BUILD_DIR:-build-asan}
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} ;;
  # Qt, GLib, PulseAudio and D-Bus are not instrumented: their own locking is invisible to
  # TSan, so accesses made inside them are not checked (ignore_noninstrumented_modules); our
  # code's accesses and our hand-overs between threads are (see media/post_call.h).
  thread) BUILD=${LUMBO_BUILD_DIR:-build-tsan}
    export TSAN_OPTIONS=${TSAN_OPTIONS:-"ignore_noninstrumented_modules=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"}
    export ALSA_CONFIG_PATH=$PWD/scripts/tsan-alsa.conf ;;
  *) echo "LUMBO_SANITIZE must be address or thread" >&2; exit 2 ;;
esac
args=("$@")
if [ "$SAN" = thread ]; then
  # Only the chosen tests (by default the media and download ones) and what they run are built.
  [ ${#args[@]} -gt 0 ] || args=(-L "media|downloads")
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=${LUMBO_BUILD_TYPE:-RelWithDebInfo} -DLUMBO_BUILD_TESTS=ON -DLUMBO_WERROR=ON \
    -DLUMBO_SANITIZE=thread -DLUMBO_BUILD_BENCH=OFF
  mapfile -t targets < <(ctest --test-dir "$BUILD" -N "${args[@]}" | sed -n 's|^ *Test *#[0-9]*: ||p' |
    sed -e 's,/realtime$,,' -e 's,^e2e/.*,lumboplayer,' -e 's,^fuzz/\(.*\),fuzz_replay_\1,' -e 's,^\(unit\|ui\|integration\)/.*,&_test,' |
    tr / _ | sort -u)
  cmake --build "$BUILD" -j"$(nproc)" --target lumbo-course "${targets[@]}"
else
  LUMBO_BUILD_DIR=$BUILD bash scripts/build.sh -DLUMBO_BUILD_TESTS=ON -DLUMBO_WERROR=ON -DLUMBO_SANITIZE="$SAN" -DLUMBO_BUILD_BENCH=$([ -z "$SAN" ] && echo ON || echo OFF)
fi

source scripts/env.sh
lumbo_start_xvfb
# The bus first: PulseAudio would otherwise start a bus of its own through the X display, which
# nothing stops.
lumbo_start_dbus
lumbo_start_a11y
lumbo_start_pulse
export LC_ALL=C.UTF-8

# Every test runs once. Only tests labelled `realtime` (they measure sound, frame timing or
# backoff windows against the clock) may get one more run, and the run names each that needed
# it. Sanitizer stages never repeat. A skipped test fails the command: this script starts every
# service a test needs, so a skip means something is missing.
LOG_DIR=$(mktemp -d)
run_ctest() {
  local log="$LOG_DIR/ctest-$1.log"; shift
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}
status=0
repeated=""
if [ -n "$SAN" ]; then
  run_ctest all "${args[@]}" || status=1
else
  run_ctest main -LE realtime "${args[@]}" || status=1
  if ! run_ctest realtime -L realtime "${args[@]}"; then
    repeated=$(sed 's/^[0-9]*://' "$BUILD/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ')
    echo "=== one more run of the realtime tests that failed: $repeated"
    run_ctest rerun --rerun-failed || status=1
  fi
fi
skipped=$(sed -n '/The following tests did not run:/,/^$/p' "$LOG_DIR"/ctest-*.log | grep -F '(Skipped)' || true)
if [ -n "$skipped" ]; then
  echo "=== skipped tests count as failures here (every service they need was started):"
  echo "$skipped"
  status=1
fi
[ -z "$repeated" ] || echo "=== realtime tests that needed a second run: $repeated"
rm -rf "$LOG_DIR"
exit $status
