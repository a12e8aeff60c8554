#!/usr/bin/env bash
# Fault matrix: runs the streaming downloader and the scheduled downloader against the local
# publisher (`lumbo-course serve`, loopback only) under each injected fault and compares every
# stored file with the source byte for byte; then kills the report upload queue with SIGKILL at
# random moments and counts the reports the publisher lost or received twice; then kills the
# real player with SIGKILL at random moments while a lesson streams and plays
# (tests/e2e/session_end_e2e.sh): the stored position stays within 10 s of what played and
# every checkpointed report reaches the publisher exactly once; last, kills `lumbo-course import`
# refreshing an installed course at every step and at random points of its copy: the course is
# the old or the new one, whole, and the next import succeeds.
#
#   scripts/fault-matrix.sh [BUILD_DIR]      (default: build; needs lumbo-course and fault_driver,
#                                             and lumboplayer for the player's part:
#                                             cmake --build BUILD --target lumbo-course fault_driver lumboplayer)
#   LUMBO_FAULT_RUNS=N    runs per fault and downloader (default 3)
#   LUMBO_FAULT_KILLS=N   SIGKILL rounds of the upload queue (default 10)
#   LUMBO_FAULT_PLAYER_KILLS=N  SIGKILL rounds of the playing player (default 20; 0: none). It
#                         uses the local publisher's fixed port 8480 and starts Xvfb, a session
#                         bus and PulseAudio when DISPLAY, DBUS_SESSION_BUS_ADDRESS or
#                         PULSE_SERVER are not set.
#   LUMBO_FAULT_IMPORT_KILLS=N  random kill points inside the import's copy, besides every step
#                         (default 30; 0: no import part). Needs the import test built:
#                         cmake --build BUILD --target integration_library_import_test
#   LUMBO_FAULT_PART=downloads|reports|player|import   only that part (default: all)
#   LUMBO_FAULT_ONLY=TEXT  only the download faults whose name contains TEXT
#
# Prints one table: fault, runs, files intact, reports lost, duplicates. Exits 1 when a file is
# not intact or a report was lost (duplicates are allowed: a report delivered just before the
# kill is sent again on the next start, by design of the queue).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${LUMBO_FAULT_RUNS:-3}
KILLS=${LUMBO_FAULT_KILLS:-10}
PART=${LUMBO_FAULT_PART:-all}
TOOL=$BUILD/tools/lumbo-course
DRIVER=$BUILD/tests/fault/fault_driver
for bin in "$TOOL" "$DRIVER"; do
  [ -x "$bin" ] || { echo "missing $bin (cmake --build $BUILD --target lumbo-course fault_driver)" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/lumbo-fault.XXXXXX)
SERVE_PID=
TMPFS=
cleanup() {
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  [ -n "$TMPFS" ] && umount "$TMPFS" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

LID=0a0b0c0d0e0f101112131415
CID=1f1e1d1c1b1a191817161514
MID=c0ffee00112233445566778a
TOKEN=fedcba9876543210fedcba9876543210
HOSTNAME_BASE=fault.localhost
SIZE=1500000
mkdir -p "$WORK/media/$LID/$CID" "$WORK/out"
SOURCE=$WORK/media/$LID/$CID/$MID.vexa
# A container (random packets): the scheduled downloader takes only a file whose index reads.
"$DRIVER" container "$SIZE" "$SOURCE" || { echo "cannot make the served file" >&2; exit 2; }

# One self-signed certificate for every host the drivers contact (trusted by the drivers only).
sans=DNS:app.$HOSTNAME_BASE
for n in $(seq 0 19); do sans+=",DNS:dl$n.$HOSTNAME_BASE"; done
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$HOSTNAME_BASE" \
  -addext "subjectAltName=$sans" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1 \
  || { echo "openssl failed" >&2; exit 2; }

# start_serve FAULTS_JSON: (re)starts the publisher on ::1 with those fault rules; sets PORT.
start_serve() {
  stop_serve
  printf '%s\n' "$1" > "$WORK/faults.json"
  : > "$WORK/serve.out"
  "$TOOL" serve --listen ::1 --port 0 --media "$WORK/media" --token "$TOKEN" \
    --cert "$WORK/cert.pem" --key "$WORK/key.pem" --reports "$WORK/reports.jsonl" \
    --log "$WORK/requests.jsonl" --faults "$WORK/faults.json" > "$WORK/serve.out" 2>&1 &
  SERVE_PID=$!
  for _ in $(seq 1 200); do
    PORT=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$WORK/serve.out")
    [ -n "$PORT" ] && return 0
    kill -0 "$SERVE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "serve did not start: $(cat "$WORK/serve.out")" >&2
  exit 2
}
stop_serve() {
  if [ -n "$SERVE_PID" ]; then kill -TERM "$SERVE_PID" 2>/dev/null; wait "$SERVE_PID" 2>/dev/null; SERVE_PID=; fi
}

# fetch MODE OUT: one download into OUT; returns the driver's exit code.
fetch() {
  "$DRIVER" "$1" "$HOSTNAME_BASE:$PORT" "$LID" "$CID" "$TOKEN" "$MID" "$SIZE" "$2" "$WORK/cert.pem" \
    >> "$WORK/driver.log" 2>&1
}

rnd() { echo $(( (RANDOM * 32768 + RANDOM) % ($2 - $1) + $1 )); }

ROWS=()
row() { ROWS+=("$(printf '%-44s %5s %13s %14s %11s' "$1" "$2" "$3" "$4" "$5")"); }
FAILED=0

# The faults. Each entry: name | rules for the streaming downloader | rules for the scheduled
# one. @R1@/@R2@ become random byte offsets per run. The scheduled downloader restarts a file on
# 400 (500 fails its row); the streaming one restarts on 500 (4xx only rotate servers).
# Stream requests may go to servers 0..2 (mask 7), so a 3xx that drops server 0 leaves others.
FAULTS=(
  'none|[]|[]'
  'reset at random offsets (x3)|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":2,"drop_after":@R2@}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":2,"drop_after":@R2@}]'
  'restart from 0 after a reset|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"status":500}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"status":400}]'
  'redirect 302|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","host":0,"times":1,"status":302}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"status":302}]'
  '4xx burst (404 x4 / 400 x1)|[{"kind":"download","times":4,"status":404}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"status":400}]'
  'stall 3 s then reset|[{"kind":"download","times":1,"stall_ms":3000,"drop_after":@R1@}]|[{"kind":"download","times":1,"stall_ms":3000,"drop_after":@R1@}]'
  'throttle 1 MB/s|[{"kind":"download","rate":1000000}]|[{"kind":"download","rate":1000000}]'
  'bytes past the end, no length|[{"kind":"download","extra_bytes":4096,"chunked":true}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","extra_bytes":4096,"chunked":true}]'
  'length past the rest (x1)|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"extra_bytes":4096}]|[{"kind":"download","times":1,"drop_after":@R1@},{"kind":"download","times":1,"extra_bytes":4096}]'
  'chunked, no length|[{"kind":"download","chunked":true}]|[{"kind":"download","chunked":true}]'
  'capped at 200 kB, with length|[{"kind":"download","cap":200000}]|[{"kind":"download","cap":200000}]'
  'capped at 200 kB, chunked|[{"kind":"download","cap":200000,"chunked":true}]|[{"kind":"download","cap":200000,"chunked":true}]'
  'two empty replies, then capped|[{"kind":"download","times":2,"cap":0},{"kind":"download","cap":@R1@}]|[{"kind":"download","times":2,"cap":0},{"kind":"download","cap":@R1@}]'
)

case "$PART" in reports|player|import) FAULTS=() ;; esac
for entry in "${FAULTS[@]}"; do
  IFS='|' read -r name stream_rules sched_rules <<< "$entry"
  [[ "$name" == *"${LUMBO_FAULT_ONLY:-}"* ]] || continue
  for mode in stream scheduled; do
    rules=$stream_rules; [ "$mode" = scheduled ] && rules=$sched_rules
    intact=0
    for run in $(seq 1 "$RUNS"); do
      r=${rules//@R1@/$(rnd 1 "$SIZE")}; r=${r//@R2@/$(rnd 1 "$SIZE")}
      start_serve "$r"
      out=$WORK/out/$mode.vexa; rm -f "$out"
      fetch "$mode" "$out"; rc=$?
      if [ $rc -eq 0 ] && cmp -s "$out" "$SOURCE"; then intact=$((intact + 1));
      else echo "  $name / $mode run $run: exit $rc, $(stat -c %s "$out" 2>/dev/null || echo 0) bytes; rules $r; driver: $(tail -n1 "$WORK/driver.log")" >&2; FAILED=1; fi
    done
    row "$name [$mode]" "$RUNS" "$intact/$RUNS" - -
  done
done

# Disk full: the target on a tmpfs smaller than the file. The downloader must report the failure
# (not success), leave a valid prefix, and finish the file once it lives on a roomy disk.
TMPFS=$WORK/small
mkdir -p "$TMPFS"
if [ "$PART" = reports ] || [ "$PART" = player ] || [ "$PART" = import ]; then
  :
elif mount -t tmpfs -o size=512k tmpfs "$TMPFS" 2>/dev/null; then
  for mode in stream scheduled; do
    intact=0
    for run in $(seq 1 "$RUNS"); do
      start_serve '[]'
      small=$TMPFS/$mode.vexa; rm -f "$small"
      if [ "$mode" = stream ]; then
        # The streaming downloader checks the free space for the rest before it asks for a
        # byte: it must refuse (error 14) and leave the part already stored untouched.
        head -c 100000 "$SOURCE" > "$small"
      fi
      fetch "$mode" "$small"; rc=$?
      have=$(stat -c %s "$small" 2>/dev/null || echo 0)
      ok=1
      [ $rc -ne 1 ] && ok=0
      cmp -s -n "$have" "$small" "$SOURCE" || ok=0
      out=$WORK/out/$mode.vexa; rm -f "$out"; cp "$small" "$out"; rm -f "$small"
      fetch "$mode" "$out" || ok=0
      cmp -s "$out" "$SOURCE" || ok=0
      if [ $ok -eq 1 ]; then intact=$((intact + 1)); else echo "  disk full / $mode run $run: first exit $rc, $have bytes kept" >&2; FAILED=1; fi
    done
    row "disk full (512 KiB tmpfs) [$mode]" "$RUNS" "$intact/$RUNS" - -
  done
  umount "$TMPFS" && TMPFS=
else
  row "disk full (no mount permission)" 0 skipped - -
fi

# Upload queue under SIGKILL at random moments, then a clean start that drains it.
case "$PART" in downloads|player|import) KILLS=0 ;; esac
if [ "$KILLS" -gt 0 ]; then
stop_serve
rm -f "$WORK/reports.jsonl"
start_serve '[]'
export XDG_DATA_HOME=$WORK/xdg
mkdir -p "$XDG_DATA_HOME"
URL="https://app.$HOSTNAME_BASE:$PORT/"
next=1
: > "$WORK/stored.txt"
for round in $(seq 1 "$KILLS"); do
  "$DRIVER" upload "$URL" "$WORK/cert.pem" "$next" 100 > "$WORK/upload.out" 2>&1 &
  pid=$!
  # A random moment in the first 1.5 s: before, during and after the stores and sends.
  ms=$(rnd 0 1500)
  sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  sed -n 's/^stored \([0-9]*\)$/\1/p' "$WORK/upload.out" >> "$WORK/stored.txt"
  last=$(sed -n 's/^stored \([0-9]*\)$/\1/p' "$WORK/upload.out" | tail -n1)
  [ -n "$last" ] && next=$((last + 1))
done
"$DRIVER" upload "$URL" "$WORK/cert.pem" "$next" 0 > "$WORK/upload.out" 2>&1
drain=$?
stop_serve
read -r lost dups <<< "$(/usr/bin/python3 "scripts/fault_matrix/count_reports.py" "$WORK/stored.txt" "$WORK/reports.jsonl")"
row "kill -9 of the upload queue ($(wc -l < "$WORK/stored.txt") stored)" "$KILLS" - "$lost" "$dups"
[ $drain -ne 0 ] && { echo "  the queue did not drain after the last start (exit $drain)" >&2; FAILED=1; }
[ "$lost" != 0 ] && FAILED=1
fi

# The real player killed while it plays: its own end-to-end script in the long form.
PLAYER_KILLS=${LUMBO_FAULT_PLAYER_KILLS:-20}
case "$PART" in downloads|reports|import) PLAYER_KILLS=0 ;; esac
if [ "$PLAYER_KILLS" -gt 0 ]; then
  stop_serve
  if [ ! -x "$BUILD/lumboplayer" ]; then
    echo "missing $BUILD/lumboplayer (cmake --build $BUILD --target lumboplayer)" >&2; exit 2
  fi
  (
    unset XDG_DATA_HOME
    source scripts/env.sh
    [ -n "${DISPLAY:-}" ] || lumbo_start_xvfb
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || lumbo_start_dbus
    [ -n "${PULSE_SERVER:-}" ] || lumbo_start_pulse >/dev/null
    export LC_ALL=C.UTF-8
    LUMBO_SESSION_PART=kills LUMBO_KILL_ROUNDS=$PLAYER_KILLS bash tests/e2e/session_end_e2e.sh "$BUILD" .
  ) > "$WORK/player.out" 2>&1
  rc=$?
  reports=$(sed -n 's/^session end: \([0-9]*\) reports, each received once$/\1/p' "$WORK/player.out")
  if [ $rc -eq 0 ] && [ -n "$reports" ]; then
    row "kill -9 of the playing player ($reports reports)" "$PLAYER_KILLS" - 0 0
  else
    echo "  the playing player's kill loop failed:" >&2; grep -E '^(FAIL|  round)' "$WORK/player.out" | tail -n 5 >&2
    row "kill -9 of the playing player" "$PLAYER_KILLS" - "failed" -
    FAILED=1
  fi
fi

# An import killed at each of its steps and inside its copy (the import test's kill loop, long form).
IMPORT_KILLS=${LUMBO_FAULT_IMPORT_KILLS:-30}
case "$PART" in downloads|reports|player) IMPORT_KILLS=0 ;; esac
if [ "$IMPORT_KILLS" -gt 0 ]; then
  if [ ! -x "$BUILD/tests/integration_library_import_test" ]; then
    echo "missing $BUILD/tests/integration_library_import_test (cmake --build $BUILD --target integration_library_import_test)" >&2; exit 2
  fi
  if LUMBO_IMPORT_KILLS=$IMPORT_KILLS QT_QPA_PLATFORM=offscreen "$BUILD/tests/integration_library_import_test" \
       --gtest_filter='*KilledAtEveryStep*' > "$WORK/import.out" 2>&1; then
    row "kill -9 of an import, every step + random" "$IMPORT_KILLS" - 0 0
  else
    echo "  the import's kill loop failed:" >&2; grep -E 'Failure|Expected|Which is' "$WORK/import.out" | tail -n 5 >&2
    row "kill -9 of an import" "$IMPORT_KILLS" - "failed" -
    FAILED=1
  fi
fi

printf '%-44s %5s %13s %14s %11s\n' fault runs "files intact" "reports lost" duplicates
for r in "${ROWS[@]}"; do printf '%s\n' "$r"; done
exit $FAILED
