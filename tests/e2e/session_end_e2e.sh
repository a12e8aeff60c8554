#!/usr/bin/env bash
# The real player ended while a lesson streams from the local publisher, the ways a desktop
# ends a program:
#   1. SIGTERM, SIGHUP and SIGINT: the normal close runs and the process exits 0 within 3 s,
#      the position is in `metas`, the viewing report is stored and delivered once at the next
#      start. (The player runs as a background job of this non-interactive shell, so it starts
#      with SIGINT ignored, as such jobs do.)
#   2. SIGKILL at a random moment, LUMBO_KILL_ROUNDS times (default 3; the fault matrix runs a
#      long form): after each restart the stored position is within 10 s of the last second
#      played, the checkpoint became exactly the report its lesson would have sent, and no
#      interval covers time not played; at the end the publisher received every report once.
#   session_end_e2e.sh BUILD_DIR SOURCE_DIR
#   LUMBO_SESSION_PART=signals|kills (default: both)
# Needs DISPLAY (Xvfb without a window manager: the window sits at 0,0), PULSE_SERVER with the
# null sink and a session bus (the position is read through MPRIS), as scripts/test.sh starts
# them. Uses the local publisher's fixed port 8480, like demo_e2e.sh, so it runs alone.
set -euo pipefail
BUILD=$(cd "$1" && pwd); SRC=$(cd "$2" && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
ROUNDS=${LUMBO_KILL_ROUNDS:-3}
PART=${LUMBO_SESSION_PART:-all}
ART=$BUILD/e2e-artifacts/session_end
for need in xdotool playerctl ffmpeg import; do
  command -v $need >/dev/null || { echo "missing $need"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${PULSE_SERVER:-}" ] || { echo "PULSE_SERVER is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus (run through scripts/test.sh)"; exit 1; }
rm -rf "$ART"; mkdir -p "$ART"
WORK=$(mktemp -d /tmp/lumbo-session.XXXXXX)
export XDG_DATA_HOME=$WORK/data
DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
SERVE_PID=""; PLAYER_PID=""
cleanup() {
  set +e
  [ -n "$PLAYER_PID" ] && kill -9 "$PLAYER_PID" 2>/dev/null
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  rm -rf "$WORK"
  true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$ART/failure.png" 2>/dev/null || true
  echo "--- player log"; tail -n 20 "$WORK/player.log" 2>/dev/null
  echo "--- last requests"; tail -n 5 "$WORK/requests.log" 2>/dev/null
  echo "--- reports"; cat "$WORK/reports.log" 2>/dev/null
  exit 1
}
step() { echo "== $*"; }
sql() { /usr/bin/python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1], timeout=10); r=c.execute(sys.argv[2]).fetchall(); c.commit(); print("\n".join("|".join(str(x) for x in row) for row in r))' "$DB" "$1"; }
wait_for() {  # wait_for SECONDS COMMAND...
  local t=$1; shift
  for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

LID=6c756d626f64657373000001
CID=6c756d626f64657373000002
MID=6c756d626f646573730000a1
TOKEN=a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5
DURATION=120

step "a 120 s lesson, its course package and the local publisher"
FIX=$BUILD/e2e-fixtures/session_end
if [ ! -f "$FIX/lesson.vexa" ]; then
  mkdir -p "$FIX"
  ffmpeg -y -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=10" -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
    -t $DURATION -c:v libx264 -preset veryfast -g 20 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 "$FIX/lesson.mp4"
  "$TOOL" pack "$FIX/lesson.mp4" "$FIX/lesson.tmp.vexa" >/dev/null
  mv "$FIX/lesson.tmp.vexa" "$FIX/lesson.vexa"
fi
SIZE=$(stat -c %s "$FIX/lesson.vexa")
PKG=$WORK/package
mkdir -p "$PKG/media/data" "$WORK/serve/$LID/$CID" "$WORK/img"
cp "$FIX/lesson.vexa" "$WORK/serve/$LID/$CID/$MID.vexa"
printf '{"lid": "%s", "cid": "%s", "sync": 1}\n' $LID $CID > "$PKG/package.json"
echo $TOKEN > "$PKG/token"
echo '{"name": "Session end"}' > "$PKG/info.json"
printf '[{"type": "vid", "_id": "%s", "name": "The long lesson", "stat": 1, "time": %d, "size": [%d, 0], "cdn": [1, 0]}]\n' \
  $MID $((DURATION * 1000)) "$SIZE" > "$PKG/content.json"
echo '{"name": "Session group"}' > "$PKG/group.json"
echo '{"exams": []}' > "$PKG/user.json"
bash "$SRC/scripts/trust-local-ca.sh" "$BUILD/demo/certs"
"$TOOL" serve --port 8480 --media "$WORK/serve" --token $TOKEN --img "$WORK/img" \
  --cert "$BUILD/demo/certs/server.pem" --key "$BUILD/demo/certs/server.key" --log "$WORK/requests.log" \
  --reports "$WORK/reports.log" --min-latest 30-33 --x-wait 0 >"$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || fail "serve did not start: $(cat "$WORK/serve.out")"
"$TOOL" import "$PKG" >/dev/null || fail "import failed"
sql "REPLACE INTO configs (key, val) VALUES ('plang', 'English')" >/dev/null

player_gone() { ! kill -0 "$PLAYER_PID" 2>/dev/null; }
main_window() {
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')" -ge 800 ] && { echo "$w"; return 0; }
  done
  return 1
}
window_or_gone() { player_gone || main_window; }
start_player() {
  "$PLAYER" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  wait_for 90 window_or_gone || fail "no window"
  player_gone && fail "the player ended before its window showed"
  WIN=$(main_window)
}
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
# The lesson's position as the player tells the desktop (MPRIS), whole seconds.
position() { playerctl -p lumboplayer position 2>/dev/null | cut -d. -f1; }
position_at_least() { local p; p=$(position); [ -n "$p" ] && [ "$p" -ge "$1" ]; }
# Opens the course (its card) and its lesson (the outline's first row), and waits for playback.
play_lesson() {
  local tries
  for tries in 1 2 3; do
    click 700 110
    wait_for 5 test -n "$(sql "SELECT last FROM courses WHERE last IS NOT NULL")" && break
  done
  sleep 1
  click 650 98
  wait_for 40 position_at_least 1 || fail "the lesson did not start playing"
}
# Ends the player with a signal; it must be gone with exit status 0 within 3 s.
end_with() {  # end_with SIGNAL
  kill -s "$1" "$PLAYER_PID"
  local t0; t0=$(date +%s%N)
  wait_for 3 player_gone || fail "the player still runs 3 s after SIG$1"
  local ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  local rc=0; wait "$PLAYER_PID" || rc=$?
  PLAYER_PID=""
  [ $rc -eq 0 ] || fail "SIG$1 ended the player with status $rc"
  echo "SIG$1: exit 0 after $ms ms"
}
stored_position() { sql "SELECT num FROM metas WHERE key = 0 AND hex(id) = upper('$MID')"; }
uploads() { sql "SELECT count(*) FROM uploads"; }
checkpoints() { sql "SELECT count(*) FROM playback_checkpoints"; }
reports_for_lesson() { grep -c "\"id\":\"$MID\"" "$WORK/reports.log" 2>/dev/null || true; }
reports_are() { [ "$(reports_for_lesson)" = "$1" ]; }
no_uploads() { [ "$(uploads)" = 0 ]; }

# Checks the report bodies the publisher received for the lesson against the expected ones
# (EXPECTED: one hex body per line, in order): each arrived exactly once, nothing else came.
check_reports() {
  /usr/bin/python3 - "$WORK/reports.log" "$WORK/expected.txt" "$MID" <<'EOF'
import json, sys
from collections import Counter
got = [json.loads(l)["hex"].lower() for l in open(sys.argv[1]) if l.strip() and json.loads(l).get("id") == sys.argv[3]]
want = [l.strip().lower() for l in open(sys.argv[2]) if l.strip()]
if Counter(got) != Counter(want) or len(got) != len(want):
    print("received %d reports, expected %d" % (len(got), len(want)))
    for h in sorted(set(got) | set(want)):
        print("  %s: received %d, expected %d" % (h[-40:], Counter(got)[h], Counter(want)[h]))
    sys.exit(1)
EOF
}
# The intervals (in seconds) of a viewing report body given in hex: pairs after the 12-byte
# media id, which follows kind, version, installation id and the two course ids.
intervals_of() {
  /usr/bin/python3 - "$1" "$MID" <<'EOF'
import struct, sys
body = bytes.fromhex(sys.argv[1]); mid = bytes.fromhex(sys.argv[2])
at = body.rfind(mid) + len(mid)
pairs = body[at:]
print(" ".join("%d-%d" % (a * 5, b * 5) for a, b in struct.iter_unpack(">hh", pairs)))
EOF
}
: > "$WORK/expected.txt"

if [ "$PART" != kills ]; then
for sig in TERM HUP INT; do
  step "SIG$sig while the lesson plays"
  start_player
  # The report of the previous round arrives once, and its row goes.
  wait_for 20 reports_are "$(wc -l < "$WORK/expected.txt")" || fail "stored reports were not delivered ($(reports_for_lesson))"
  wait_for 10 no_uploads || fail "a delivered report stayed stored"
  play_lesson
  start=$(position)
  wait_for 40 position_at_least $((start + 8)) || fail "the lesson did not play on"
  played=$(position)
  import -window root "$ART/playing-$sig.png"
  end_with $sig
  pos=$(stored_position)
  [ -n "$pos" ] && [ "$pos" -ge $((played - 2)) ] && [ "$pos" -le $((played + 3)) ] \
    || fail "SIG$sig: stored position '$pos', the lesson played to $played"
  [ "$(uploads)" = 1 ] || fail "SIG$sig: $(uploads) reports stored, expected 1"
  [ "$(checkpoints)" = 0 ] || fail "SIG$sig: the close left its checkpoint"
  body=$(sql "SELECT hex(body) FROM uploads")
  echo "$body" >> "$WORK/expected.txt"
  echo "  played $start..$played s, stored $pos, report $(intervals_of "$body")"
  reports_are $(( $(wc -l < "$WORK/expected.txt") - 1 )) || fail "SIG$sig: a report was sent while closing"
done
fi

if [ "$PART" != signals ]; then
step "SIGKILL at random moments, $ROUNDS rounds"
for round in $(seq 1 "$ROUNDS"); do
  start_player
  # What the previous round left is delivered once and gone from the checkpoints; stored
  # reports have gone out before the next kill, so that the queue's own resend of a report
  # whose answer a kill cut off does not count here.
  wait_for 20 reports_are "$(wc -l < "$WORK/expected.txt")" || fail "round $round: reports delivered $(reports_for_lesson), expected $(wc -l < "$WORK/expected.txt")"
  wait_for 10 no_uploads || fail "round $round: a delivered report stayed stored"
  [ "$(checkpoints)" = 0 ] || fail "round $round: the checkpoint was not consumed at start"
  play_lesson
  start=$(position)
  room=$(( DURATION - 10 - start )); [ $room -gt 20 ] && room=20; [ $room -lt 0 ] && room=0
  ahead=$(( RANDOM % (room + 1) ))
  wait_for 40 position_at_least $((start + ahead)) || fail "round $round: the lesson did not reach $((start + ahead))"
  # Any moment within that second: between, during and after checkpoint writes.
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  played=$(position)
  kill -9 "$PLAYER_PID"; wait "$PLAYER_PID" 2>/dev/null || true; PLAYER_PID=""
  pos=$(stored_position)
  [ -n "$pos" ] && [ "$pos" -ge $((played - 10)) ] && [ "$pos" -le $((played + 3)) ] \
    || fail "round $round: stored position '$pos', the lesson played to $played"
  report=$(sql "SELECT hex(report) FROM playback_checkpoints WHERE hex(mid) = upper('$MID')")
  if [ -n "$report" ]; then
    echo "$report" >> "$WORK/expected.txt"
    for iv in $(intervals_of "$report"); do
      a=${iv%-*}; b=${iv#*-}
      # Rounded to 5 s units: an end never lies more than 2.5 s past what played (+1 for the
      # whole second the position report rounds down to).
      [ "$b" -le $((played + 4)) ] || fail "round $round: interval $iv reaches past the $played s played"
      [ "$a" -ge $((start - 13)) ] || fail "round $round: interval $iv starts before this round's $start s"
    done
  fi
  echo "  round $round: played $start..$played s, killed; stored $pos, checkpoint report: ${report:+$(intervals_of "$report")}"
done
fi

step "a last start delivers what is left; SIGTERM with nothing open"
start_player
wait_for 20 reports_are "$(wc -l < "$WORK/expected.txt")" || fail "reports delivered $(reports_for_lesson), expected $(wc -l < "$WORK/expected.txt")"
wait_for 10 no_uploads || fail "a delivered report stayed stored"
[ "$(checkpoints)" = 0 ] || fail "the checkpoint was not consumed at start"
end_with TERM
check_reports || fail "the publisher did not receive every report exactly once"
echo "session end: $(wc -l < "$WORK/expected.txt") reports, each received once"
