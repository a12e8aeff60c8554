# Sourced by accessibility_e2e.sh and keyboard_e2e.sh (after setting RUN, the artifacts'
# name, and with BUILD_DIR SOURCE_DIR as arguments): a course with a segment, a 130 s lesson
# with English captions, a text, an exam that guards a second lesson, and a second course of one
# text page, served by the local publisher on its fixed port 8480; the real player started with
# its AT-SPI bridge on; the AT-SPI client and helpers.
#   import_course        a user of its own (XDG_DATA_HOME) with both courses imported
#   start_player         the player, PLAYER_PID, WIN; stop_player ends it
#   walk SCREEN [--expect ROLE=NAME]...   the client's check of the whole tree
#   act ROLE=NAME ACTION, seek (name|description|value|), tr LANGUAGE CONTEXT SOURCE,
#   menu ITEM COMMAND... (a menu's entries read and one pressed)
BUILD=$(cd "$1" && pwd); SRC=$(cd "$2" && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
CLIENT="/usr/bin/python3 $SRC/tests/e2e/atspi_client.py"
# The role a text page has for AT-SPI: Qt's bridge gives a document this one.
DOCUMENT="document frame"
ART=$BUILD/e2e-artifacts/$RUN
for need in xdotool xprop ffmpeg; do
  command -v $need >/dev/null || { echo "missing $need"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus (run through scripts/test.sh)"; exit 1; }
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
  { echo "no accessibility bus (scripts/env.sh: lumbo_start_a11y)"; exit 1; }
rm -rf "$ART"; mkdir -p "$ART"
WORK=$(mktemp -d /tmp/lumbo-$RUN.XXXXXX)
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
CID2=6c756d626f64657373000013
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
printf 'WEBVTT\n\n00:00:00.000 --> 00:02:10.000\nEvery lesson is for every learner.\n' > "$WORK/serve/$LID/$CID/$MID.en.vtt"
printf '{"lid": "%s", "cid": "%s", "sync": 1}\n' $LID $CID > "$PKG/package.json"
echo $TOKEN > "$PKG/token"
echo '{"name": "Access course", "desc": "<p>A course for every learner.</p>"}' > "$PKG/info.json"
cat > "$PKG/content.json" <<EOF
[{"type": "seg", "name": "Basics", "desc": "The first part.", "stat": 1},
 {"type": "vid", "_id": "$MID", "name": "First lesson", "desc": "Seeing and hearing.", "stat": 1, "time": $((DURATION * 1000)), "size": [$SIZE, 0], "cdn": [1, 0], "captions": ["en"]},
 {"type": "txt", "_id": "6c756d626f646573730000d1", "name": "Reading page", "desc": "A text.", "stat": 1, "time": 2,
  "text": "<p>Reading is a lesson too.</p>"},
 {"type": "exm", "_id": "$XID", "name": "Gate quiz", "desc": "Unlocks the next lesson.", "stat": 1,
  "exam": {"time": 5, "mark": 50, "wait": 0, "preq": 1, "online": 0},
  "items": [{"_id": "6c756d626f646573730000e1", "desc": "Which key pauses?", "opts": ["Space", "Tab", "F1", "None"]}]},
 {"type": "vid", "_id": "$MID2", "name": "Locked lesson", "desc": "After the quiz.", "stat": 1, "time": $((DURATION * 1000)), "size": [$SIZE, 0], "cdn": [1, 0]}]
EOF
echo '{"name": "Access group"}' > "$PKG/group.json"
echo '{"exams": []}' > "$PKG/user.json"
# A second course of the same group, so that the course list has a row of cards to move along.
PKG2=$WORK/package2
mkdir -p "$PKG2/media/data"
printf '{"lid": "%s", "cid": "%s", "sync": 1}\n' $LID $CID2 > "$PKG2/package.json"
echo $TOKEN > "$PKG2/token"
echo '{"name": "Second course", "desc": "<p>More to read.</p>"}' > "$PKG2/info.json"
echo '[{"type": "txt", "_id": "6c756d626f646573730000d2", "name": "Only page", "desc": "A text.", "stat": 1, "time": 1, "text": "<p>One page.</p>"}]' > "$PKG2/content.json"
cp "$PKG/group.json" "$PKG/user.json" "$PKG2/"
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
windows() { xdotool search --onlyvisible --class lumboplayer 2>/dev/null | wc -l; }
# How many of the program's menus are open (windows of the popup menu type).
open_menus() {
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && echo "$w"
  done | wc -l
}
# menu ITEM COMMAND...: COMMAND opens a menu (a window of its own, outside the program's tree of
# windows); Down moves into it, as a screen reader user does, and the client, which heard the
# entry take the focus, prints "role|name" of every entry (failing on one without a name) and,
# with ITEM not empty, presses the entry whose name contains ITEM, which closes the menu.
menu() {
  local item=$1 out=$WORK/menu.out reader; shift
  $CLIENT "$PLAYER_PID" menu ${item:+"$item"} >"$out" 2>&1 &
  reader=$!
  wait_for 10 grep -q '^listening' "$out" || fail "$LANGUAGE: the client does not listen: $(cat "$out")"
  "$@"
  wait_for 10 test "$(open_menus)" -eq 1 || fail "$LANGUAGE: no menu opened"
  xdotool key Down
  wait $reader || fail "$LANGUAGE: the menu as the client heard it: $(cat "$out")"
  # An entry pressed closes its menu, as a click does.
  [ -z "$item" ] || wait_for 10 test "$(open_menus)" -eq 0 || fail "$LANGUAGE: the menu stayed open after its entry $item was pressed"
  sed 1d "$out"
}
# The seek slider as a screen reader reads it: name|description|value.
seek() { $CLIENT "$PLAYER_PID" read "slider=$POSITION"; }
seek_value_at_least() { local v; v=$(seek | cut -d'|' -f3); [ -n "$v" ] && [ "${v%.*}" -ge "$1" ]; }

import_course() {
  export XDG_DATA_HOME=$WORK/data-$1
  DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
  "$TOOL" import "$PKG2" >/dev/null || fail "import of the second course failed"
  "$TOOL" import "$PKG" >/dev/null || fail "import failed"
}
