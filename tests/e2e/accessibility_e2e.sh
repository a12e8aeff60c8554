#!/usr/bin/env bash
# The real player as a screen reader sees it, in English and in Farsi: an AT-SPI client
# (tests/e2e/atspi_client.py) walks the whole accessible tree of the course list, the settings
# pane, the outline, the player screen with its bars, a text page, an exam and the error overlay,
# and fails on anything one can act on without a name or with a role that does not fit. The
# client also moves through the screens itself, with the actions it finds (a card's and a row's
# "Press"), as a blind learner would, and reads the seek slider's value in words.
#   accessibility_e2e.sh BUILD_DIR SOURCE_DIR
# Needs DISPLAY, a session bus with the accessibility bus on it (scripts/env.sh:
# lumbo_start_dbus, lumbo_start_a11y) and PULSE_SERVER, as scripts/test.sh starts them. Uses
# the local publisher's fixed port 8480, like the other scripted runs, so it runs alone.
set -euo pipefail
BUILD=$(cd "$1" && pwd); SRC=$(cd "$2" && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
CLIENT="/usr/bin/python3 $SRC/tests/e2e/atspi_client.py"
ART=$BUILD/e2e-artifacts/accessibility
for need in xdotool ffmpeg; do
  command -v $need >/dev/null || { echo "missing $need"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus (run through scripts/test.sh)"; exit 1; }
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
  { echo "no accessibility bus (scripts/env.sh: lumbo_start_a11y)"; exit 1; }
rm -rf "$ART"; mkdir -p "$ART"
WORK=$(mktemp -d /tmp/lumbo-a11y.XXXXXX)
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
  exit 1
}
step() { echo "== $*"; }
sql() { /usr/bin/python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1], timeout=10); r=c.execute(sys.argv[2]).fetchall(); c.commit(); print("\n".join("|".join(str(x) for x in row) for row in r))' "$DB" "$1"; }
wait_for() {  # wait_for SECONDS COMMAND...
  local t=$1; shift
  for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# tr LANGUAGE CONTEXT SOURCE: the catalogue's translation (the source when it has none); the
# first form of a plural.
tr() {
  /usr/bin/python3 - "$SRC/resources/i18n/$1.ts" "$2" "$3" <<'EOF'
import sys, xml.etree.ElementTree as ET
for ctx in ET.parse(sys.argv[1]).getroot().iter("context"):
    if ctx.findtext("name") != sys.argv[2]:
        continue
    for m in ctx.iter("message"):
        if m.findtext("source") == sys.argv[3]:
            t = m.find("translation")
            forms = [f.text for f in t.iter("numerusform")] if t is not None else []
            print((forms[0] if forms else (t.text if t is not None else None)) or sys.argv[3])
            sys.exit(0)
print(sys.argv[3])
EOF
}

LID=6c756d626f64657373000011
CID=6c756d626f64657373000012
MID=6c756d626f646573730000b1
MID2=6c756d626f646573730000b2
XID=6c756d626f646573730000c1
TOKEN=a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5
DURATION=130

step "a 130 s lesson, a course package with a segment, a text, an exam and a locked lesson"
FIX=$BUILD/e2e-fixtures/accessibility
if [ ! -f "$FIX/lesson.vexa" ]; then
  mkdir -p "$FIX"
  ffmpeg -y -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=10" -f lavfi -i "sine=frequency=500:sample_rate=48000" \
    -t $DURATION -c:v libx264 -preset veryfast -g 20 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 "$FIX/lesson.mp4"
  "$TOOL" pack "$FIX/lesson.mp4" "$FIX/lesson.tmp.vexa" >/dev/null
  mv "$FIX/lesson.tmp.vexa" "$FIX/lesson.vexa"
fi
SIZE=$(stat -c %s "$FIX/lesson.vexa")
PKG=$WORK/package
mkdir -p "$PKG/media/data" "$WORK/serve/$LID/$CID" "$WORK/img"
cp "$FIX/lesson.vexa" "$WORK/serve/$LID/$CID/$MID.vexa"
cp "$FIX/lesson.vexa" "$WORK/serve/$LID/$CID/$MID2.vexa"
printf '{"lid": "%s", "cid": "%s", "sync": 1}\n' $LID $CID > "$PKG/package.json"
echo $TOKEN > "$PKG/token"
echo '{"name": "Access course", "desc": "<p>A course for every learner.</p>"}' > "$PKG/info.json"
cat > "$PKG/content.json" <<EOF
[{"type": "seg", "name": "Basics", "desc": "The first part.", "stat": 1},
 {"type": "vid", "_id": "$MID", "name": "First lesson", "desc": "Seeing and hearing.", "stat": 1, "time": $((DURATION * 1000)), "size": [$SIZE, 0], "cdn": [1, 0]},
 {"type": "txt", "_id": "6c756d626f646573730000d1", "name": "Reading page", "desc": "A text.", "stat": 1, "time": 2,
  "text": "<p>Reading is a lesson too.</p>"},
 {"type": "exm", "_id": "$XID", "name": "Gate quiz", "desc": "Unlocks the next lesson.", "stat": 1,
  "exam": {"time": 5, "mark": 50, "wait": 0, "preq": 1, "online": 0},
  "items": [{"_id": "6c756d626f646573730000e1", "desc": "Which key pauses?", "opts": ["Space", "Tab", "F1", "None"]}]},
 {"type": "vid", "_id": "$MID2", "name": "Locked lesson", "desc": "After the quiz.", "stat": 1, "time": $((DURATION * 1000)), "size": [$SIZE, 0], "cdn": [1, 0]}]
EOF
echo '{"name": "Access group"}' > "$PKG/group.json"
echo '{"exams": []}' > "$PKG/user.json"
bash "$SRC/scripts/trust-local-ca.sh" "$BUILD/demo/certs"
"$TOOL" serve --port 8480 --media "$WORK/serve" --token $TOKEN --img "$WORK/img" \
  --cert "$BUILD/demo/certs/server.pem" --key "$BUILD/demo/certs/server.key" --log "$WORK/requests.log" \
  --min-latest 30-33 --x-wait 0 >"$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || fail "serve did not start: $(cat "$WORK/serve.out")"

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
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PLAYER" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  wait_for 90 window_or_gone || fail "no window"
  player_gone && fail "the player ended before its window showed"
  WIN=$(main_window)
}
stop_player() {
  kill -TERM "$PLAYER_PID"
  wait_for 10 player_gone || fail "the player did not end"
  wait "$PLAYER_PID" 2>/dev/null || true
  PLAYER_PID=""
}
walk() {  # walk SCREEN [--expect ROLE=NAME]...
  local screen=$1; shift
  $CLIENT "$PLAYER_PID" walk "$LANGUAGE/$screen" --dump "$ART/$LANGUAGE-$screen.txt" "$@" ||
    fail "$LANGUAGE/$screen: see above (tree in $ART/$LANGUAGE-$screen.txt)"
}
act() { $CLIENT "$PLAYER_PID" act "$1" "$2" || fail "$LANGUAGE: could not $2 $1"; }
# The seek slider as a screen reader reads it: name|description|value.
seek() { $CLIENT "$PLAYER_PID" read "slider=$POSITION"; }
seek_value_at_least() { local v; v=$(seek | cut -d'|' -f3); [ -n "$v" ] && [ "${v%.*}" -ge "$1" ]; }

for LANGUAGE in English Farsi; do
  step "$LANGUAGE"
  # A user of its own for each language: the exam is not passed yet.
  export XDG_DATA_HOME=$WORK/data-$LANGUAGE
  DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
  "$TOOL" import "$PKG" >/dev/null || fail "import failed"
  sql "REPLACE INTO configs (key, val) VALUES ('plang', '$LANGUAGE')" >/dev/null
  SETTINGS=$(tr $LANGUAGE SCourses Settings)
  BACK=$(tr $LANGUAGE WPane "Back to Courses")
  PLAY=$(tr $LANGUAGE WFoot Play/Pause)
  POSITION=$(tr $LANGUAGE AWSlider Position)
  OF=$(tr $LANGUAGE AWSlider "%1 of %2"); OF=${OF//%1/}; OF=${OF//%2/}; OF=$(echo "$OF" | xargs)
  MINUTE=$(tr $LANGUAGE AWSlider "%n minute(s)"); MINUTE=${MINUTE//%n/}; MINUTE=$(echo "$MINUTE" | xargs)
  start_player

  walk courses --expect "list item=Access course" --expect "push button=$SETTINGS"
  act "push button=$SETTINGS" Press
  walk settings --expect "check box=" --expect "push button=$BACK"
  act "push button=$BACK" Press

  act "list item=Access course" Press
  segment() { $CLIENT "$PLAYER_PID" read "push button=Basics" | cut -d'|' -f4; }
  wait_for 10 test "$(segment)" = collapsed || fail "$LANGUAGE: the segment header is not read as collapsed: $(segment)"
  act "push button=Basics" Press
  wait_for 10 test "$(segment)" = expanded || fail "$LANGUAGE: the segment header is not read as expanded: $(segment)"
  walk outline --expect "list item=1. First lesson" --expect "push button=Basics" --expect "list item=4. Locked lesson"
  locked=$($CLIENT "$PLAYER_PID" read "list item=4. Locked lesson" | cut -d'|' -f2)
  case "$locked" in
    *"$(tr $LANGUAGE AEntry "Locked until %1 is passed" | sed 's/%1.*//')"*) ;;
    *) fail "$LANGUAGE: the locked row does not say so: $locked" ;;
  esac

  act "list item=1. First lesson" Press
  wait_for 60 seek_value_at_least 1 || fail "$LANGUAGE: the lesson did not start playing ($(seek))"
  # A pointer over the picture shows the bars, as it does for a sighted learner.
  xdotool mousemove --window "$WIN" 400 300 mousemove --window "$WIN" 410 310
  walk player --expect "push button=$PLAY" --expect "slider=$POSITION"
  read_out=$(seek)
  echo "seek slider: $read_out"
  description=$(echo "$read_out" | cut -d'|' -f2)
  case "$description" in
    *" $OF "*"2 $MINUTE"*) ;;
    *) fail "$LANGUAGE: the seek slider's description does not say the time of the whole: $description" ;;
  esac

  act "list item=2. Reading page" Press
  walk text --expect "label=Reading page"
  act "list item=4. Locked lesson" Press
  walk error --expect "push button=$(tr $LANGUAGE MError "Go to Exam")"
  START=$(tr $LANGUAGE BLoad "Start Exam"); END=$(tr $LANGUAGE BLoad "End Exam")
  act "list item=3. Gate quiz" Press
  walk exam --expect "push button=$START"
  act "push button=$START" Press
  walk exam-questions --expect "radio button=Space" --expect "radio button=Tab" --expect "push button=$END"
  act "radio button=Space" Toggle
  act "push button=$END" Press
  PASSED=$(tr $LANGUAGE AEntry Passed)
  gate_passed() { $CLIENT "$PLAYER_PID" read "list item=3. Gate quiz" | cut -d'|' -f2 | grep -qF "$PASSED"; }
  wait_for 20 gate_passed || fail "$LANGUAGE: the passed exam's row does not say so: $($CLIENT "$PLAYER_PID" read "list item=3. Gate quiz")"
  walk exam-result --expect "list item=4. Locked lesson"
  stop_player
done
echo "PASS"
