#!/usr/bin/env bash
# End-to-end run of the real player on the demo course: first start and language choice, the
# course list, streaming a video lesson (pictures on screen that move, sound on the null sink),
# seeking and speed keys, a locked lesson, unlocking by a recorded pass across a restart, the
# close sequence storing the position and the viewing report that the next start sends, and a
# new user's first start adding the course from the empty library ("Add Course...").
#   demo_e2e.sh BUILD_DIR SOURCE_DIR
# Needs DISPLAY (Xvfb without a window manager: the window sits at 0,0), PULSE_SERVER with the
# null sink "vsink" and a session bus (the player's position is read through MPRIS), all started
# by scripts/test.sh. Waits are on what the player shows or reports, with deadlines.
# Screenshots go to BUILD_DIR/e2e-artifacts.
set -euo pipefail
BUILD=$(cd "$1" && pwd); SRC=$(cd "$2" && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
ART=$BUILD/e2e-artifacts
DEMO=$BUILD/demo
for need in xdotool import compare parecord sox playerctl; do
  command -v $need >/dev/null || { echo "missing $need"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${PULSE_SERVER:-}" ] || { echo "PULSE_SERVER is not set (run through scripts/test.sh)"; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus (run through scripts/test.sh)"; exit 1; }
rm -rf "$ART"; mkdir -p "$ART"
WORK=$(mktemp -d /tmp/lumbo-e2e.XXXXXX)
export XDG_DATA_HOME=$WORK/data
DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
SERVE_PID=""; PLAYER_PID=""
cleanup() {
  # Every step runs: under errexit a kill of a player that already died would end the trap
  # here and leave the publisher holding its port for the next run.
  set +e
  [ -n "$PLAYER_PID" ] && kill "$PLAYER_PID" 2>/dev/null
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  rm -rf "$WORK"
  true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- player log"; tail -n 20 "$WORK/player.log" 2>/dev/null
  echo "--- last requests"; tail -n 8 "$WORK/requests.log" 2>/dev/null
  echo "--- reports"; cat "$WORK/reports.log" 2>/dev/null
  exit 1
}
step() { echo "== $*"; }
shot() { import -window root "$ART/$1.png"; }
sql() { /usr/bin/python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); r=c.execute(sys.argv[2]).fetchall(); c.commit(); print("\n".join("|".join(str(x) for x in row) for row in r))' "$DB" "$1"; }
wait_for() {  # wait_for SECONDS COMMAND...
  local t=$1; shift
  for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# The player's visible top-level window of at least the given width (the main window is
# 900 px wide, the language dialog 330 px).
window_of() {
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')" -ge "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
player_gone() { ! kill -0 "$PLAYER_PID" 2>/dev/null; }
window_or_gone() { player_gone || window_of "$1"; }
start_player() {  # start_player MIN_WIDTH
  "$PLAYER" >"$WORK/player.log" 2>&1 &
  PLAYER_PID=$!
  wait_for 90 window_or_gone "${1:-800}" || fail "no window"
  player_gone && fail "the player ended before its window showed"
  WIN=$(window_of "${1:-800}")
  sleep 1
}
# Clicks at a point of the player's window (window coordinates).
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
stop_player_by_close_button() {
  xdotool mousemove --window "$WIN" 300 300; sleep 0.2; xdotool mousemove --window "$WIN" 310 310; sleep 0.5
  click 520 31
  wait_for 20 player_gone || fail "player did not end after close"
  wait "$PLAYER_PID" || fail "player exit code $?"
  PLAYER_PID=""
}

step "demo course and local publisher"
/usr/bin/python3 "$SRC/demo/make_demo.py" "$TOOL" "$DEMO"
bash "$SRC/scripts/trust-local-ca.sh" "$DEMO/certs"
# Every lesson ships English and Farsi captions that pass the publisher's check.
ls "$DEMO"/serve/*/*/*.en.vtt "$DEMO"/serve/*/*/*.fa.vtt >/dev/null || fail "the demo has no captions"
"$TOOL" captions "$DEMO"/serve/*/*/*.vtt >/dev/null || fail "the demo's captions do not pass the check"
"$TOOL" serve --port 8480 --media "$DEMO/serve" --token "$(cat "$DEMO/package/token")" --img "$DEMO/img" \
  --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" --log "$WORK/requests.log" \
  --reports "$WORK/reports.log" --min-latest 30-33 --x-wait 0 >"$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || fail "serve did not start: $(cat "$WORK/serve.out")"

step "first start: language dialog"
start_player 300
shot 01-language-dialog
click 40 63; sleep 0.3        # the "English" row
click 165 261                 # "Select"
wait_for 10 test -f "$DB" || fail "no database"
plang_is_english() { [ "$(sql "select cast(val as text) from configs where key='plang'")" = English ]; }
wait_for 10 plang_is_english || fail "English was not stored as the language"
wait_for 60 window_of 800 || fail "no main window after the language choice"
WIN=$(window_of 800)
sleep 1
shot 02-empty-library
stop_player_by_close_button

step "import and open the course"
"$TOOL" import "$DEMO/package" --force >/dev/null
start_player
shot 03-course-list
click 700 110; sleep 2
click 650 98; sleep 1
shot 04-outline

# How far the open lesson has played, in whole seconds, as the player tells the desktop's media
# service (MPRIS Position); empty while the player is not on the bus.
position() { playerctl -p lumboplayer position 2>/dev/null | cut -d. -f1; }
# position_at_least N: the lesson has played to second N.
position_at_least() { local p; p=$(position); [ -n "$p" ] && [ "$p" -ge "$1" ]; }
step "play the first video lesson while it streams"
parecord --latency-msec=20 -d vsink.monitor --rate=48000 --channels=2 --file-format=wav "$WORK/sound.wav" &
REC=$!
click 650 181
wait_for 20 grep -q '0000000001.vexa' "$WORK/requests.log" || fail "the lesson was not requested from a download server"
wait_for 30 position_at_least 2 || fail "the lesson did not start playing"
# The player screen's part of the window (the sidebar is the right 350 px).
crop() { import -window "$WIN" "$WORK/$1.full.png"; convert "$WORK/$1.full.png" -crop 540x450+5+5 +repage "$WORK/$1.crop.png"; }
shot 05-playing-a; crop 05-playing-a
sleep 1.5
shot 05-playing-b; crop 05-playing-b
kill -INT $REC; wait $REC || true
mean=$(convert "$WORK/05-playing-a.crop.png" -colorspace Gray -format '%[fx:mean]' info:)
/usr/bin/python3 -c "import sys; sys.exit(0 if float('$mean') > 0.05 else 1)" || fail "the picture is black (mean $mean)"
diff=$(compare -metric AE "$WORK/05-playing-a.crop.png" "$WORK/05-playing-b.crop.png" null: 2>&1 || true)
[ "${diff%%.*}" -gt 100 ] 2>/dev/null || fail "the picture does not move ($diff pixels differ)"
rms=$(sox "$WORK/sound.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
/usr/bin/python3 -c "import sys; sys.exit(0 if float('$rms') > 0.005 else 1)" || fail "no sound on the null sink (RMS $rms)"
echo "picture mean $mean, moving pixels $diff, sound RMS $rms"

step "keyboard: seek forward, speed up (warning shows), volume"
# Watch well over 5 s before the jump, so the jump closes an interval that counts.
wait_for 60 position_at_least 9 || fail "playback did not advance"
xdotool key Right; sleep 1
xdotool key bracketright; sleep 1
shot 06-speed-warning
# The warning is a dialog over the window; its button runs along the bottom edge.
dialog=""
for w in $(xdotool search --onlyvisible --class lumboplayer); do
  [ "$w" != "$WIN" ] && dialog=$w
done
[ -n "$dialog" ] || fail "no speed warning after the first step above 1.0x"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH / 2)) $((HEIGHT - 20)) click 1; sleep 0.5
[ "$(sql "select cast(val as text) from configs where key='pratea'")" = 1 ] || fail "Understand did not store the acknowledgement"

reports110() { grep -c '"kind":110' "$WORK/reports.log" 2>/dev/null || true; }

step "a locked lesson shows the prerequisite error, is not fetched, and stopping sends the report"
click 650 406; sleep 1          # the second segment, below the open lesson
shot 07-second-segment
click 650 490; sleep 2          # its first lesson, locked by the quiz
shot 08-locked-lesson
wait_for 10 grep -q '^error 5-0 shown' "$WORK/player.log" || fail "the prerequisite error 5 was not shown"
grep -q '0000000005.vexa' "$WORK/requests.log" && fail "a locked lesson was fetched"
reports_are() { [ "$(reports110)" = "$1" ]; }
wait_for 15 reports_are 1 || fail "stopping the lesson did not send one viewing report"

step "close during playback: position and viewing report stored, not sent"
click 650 181
# It resumes at the stored second; more than 5 s must play for the interval to count.
wait_for 30 position_at_least 1 || fail "the lesson did not start again"
resumed=$(position)
wait_for 60 position_at_least $((resumed + 7)) || fail "the resumed lesson did not advance"
stop_player_by_close_button
pos=$(sql "select num from metas where hex(id)='6C756D626F64650000000001'")
[ -n "$pos" ] && [ "$pos" -ge 3 ] || fail "stored position is '$pos'"
[ "$(sql "select count(*) from uploads")" -ge 1 ] || fail "no viewing report stored at close"
[ "$(reports110)" = 1 ] || fail "a report was sent while closing"

step "restart: the stored report is delivered; a recorded pass unlocks the second part"
sql "update groups set user='{\"exams\":[\"6c756d626f64650000000004\"]}'" >/dev/null
start_player
wait_for 20 reports_are 2 || fail "the stored report did not arrive after the restart"
no_uploads() { [ "$(sql "select count(*) from uploads")" = 0 ]; }
wait_for 10 no_uploads || fail "the delivered report was not deleted"
click 700 110; sleep 2
click 650 146; sleep 1          # second segment (both start collapsed)
shot 09-second-segment-unlocked
click 650 230
wait_for 20 grep -q '0000000005.vexa' "$WORK/requests.log" || fail "the unlocked lesson was not fetched"
sleep 3
shot 10-unlocked-lesson-playing
stop_player_by_close_button

step "a new user adds the course without a terminal: Add Course..., the folder chooser, the package"
export XDG_DATA_HOME=$WORK/data-new
DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
start_player 300
click 40 63; sleep 0.3        # the "English" row
click 165 261                 # "Select"
wait_for 60 window_of 800 || fail "no main window after the language choice"
WIN=$(window_of 800)
sleep 1
click 723 306                 # the empty library's "Add Course..." in the middle of the sidebar
# The folder chooser is recognised by its title once it has the keyboard focus; the keys then go
# through the X test extension to whatever has the focus. The window's id is not used: events
# sent to an id found a moment earlier have failed now and then with BadWindow.
TITLE="Choose the Course Package Folder"
chooser_focused() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$TITLE" ]; }
wait_for 20 chooser_focused || fail "Add Course... opened no folder chooser with the focus"
shot 11-folder-chooser
# The chooser's name field has the focus: the folder's path, then Enter chooses it.
xdotool type --delay 15 "$DEMO/package"
xdotool key Return
course_opened() { [ -n "$(sql "select last from courses where hex(cid)=upper('6c756d626f64656d6f000002') and last is not null")" ]; }
wait_for 60 course_opened || fail "the added course was not stored and opened"
[ "$(sql "select count(*) from courses")" = 1 ] || fail "adding the course stored $(sql "select count(*) from courses") rows"
sleep 1
shot 12-course-added-and-open
stop_player_by_close_button
echo "e2e: all steps passed"
