#!/usr/bin/env bash
# The real player with the keyboard alone (real key events through the X server, xdotool), in
# English and in Farsi: from the course list (its cards also along the reading direction, Left
# and Right mirrored in Farsi) to a playing lesson, a seek, the control bar walked by Tab (each
# control's name read, the sliders moved with the arrows), a text page, a passed exam, a row's
# menu and back to the course list, without a pointer. After each step the AT-SPI client says
# where the focus is and reads the seek slider's value, as a screen reader would.
#   keyboard_e2e.sh BUILD_DIR SOURCE_DIR
# Needs what accessibility_e2e.sh needs (scripts/test.sh starts it all); runs alone.
set -euo pipefail
RUN=keyboard
source "$(dirname "$0")/a11y_common.sh"

focused() { $CLIENT "$PLAYER_PID" focused; }
key() { xdotool key --clearmodifiers "$@"; }
# tab_to ROLE NAME [KEY]: presses Tab (or KEY) until the focus is on an object of that role
# whose name contains NAME; at most 60 presses.
tab_to() {
  local want="$1|" name=$2 press=${3:-Tab} now
  for _ in $(seq 60); do
    now=$(focused)
    case "$now" in "$want"*"$name"*) return 0 ;; esac
    key "$press"
  done
  fail "$LANGUAGE: $press never reached $1 '$2' (the focus is on: $(focused))"
}
focus_is() { case "$(focused)" in "$1|"*"$2"*) return 0 ;; esac; return 1; }
seek_value() { seek | cut -d'|' -f3; }
value_of() { $CLIENT "$PLAYER_PID" read "slider=$1" | cut -d'|' -f3; }
report() { echo "   focus: $(focused); seek slider: $(seek)"; }

for LANGUAGE in English Farsi; do
  step "$LANGUAGE"
  import_course $LANGUAGE
  sql "REPLACE INTO configs (key, val) VALUES ('plang', '$LANGUAGE')" >/dev/null
  POSITION=$(tr $LANGUAGE AWSlider Position)
  # The course cards go on in the reading direction.
  if [ $LANGUAGE = Farsi ]; then ONWARD=Left; BACKWARD=Right; else ONWARD=Right; BACKWARD=Left; fi
  start_player
  # Keys go to the window that has the input focus; there is no window manager to give it.
  xdotool windowfocus --sync "$WIN"

  step "Tab reaches the course cards; $ONWARD and $BACKWARD move along them; Enter opens one"
  tab_to "list item" ""
  key Up Up
  top=$(focused)
  key $BACKWARD
  wait_for 5 test "$(focused)" = "$top" || fail "$LANGUAGE: $BACKWARD left the first card for $(focused)"
  key $ONWARD
  wait_for 5 bash -c "[ \"\$($CLIENT $PLAYER_PID focused)\" != '$top' ]" || fail "$LANGUAGE: $ONWARD did not move on from $top"
  second=$(focused)
  case "$second" in "list item|"*) ;; *) fail "$LANGUAGE: $ONWARD left the cards for $second" ;; esac
  key $BACKWARD
  wait_for 5 test "$(focused)" = "$top" || fail "$LANGUAGE: $BACKWARD did not go back to $top: $(focused)"
  tab_to "list item" "Access course" Down
  report
  key Return
  step "Tab reaches the segment header; Enter expands it; Down moves to the lesson; Enter plays it"
  tab_to "push button" "Basics"
  key Return
  wait_for 10 test "$($CLIENT "$PLAYER_PID" read "push button=Basics" | cut -d'|' -f4)" = expanded ||
    fail "$LANGUAGE: Enter did not expand the segment"
  key Down
  wait_for 5 focus_is "list item" "1. First lesson" || fail "$LANGUAGE: Down did not reach the first row: $(focused)"
  key Return
  wait_for 60 seek_value_at_least 1 || fail "$LANGUAGE: the lesson did not start playing ($(seek))"
  report

  step "Escape gives the keys back to the player: Right seeks 10 s"
  before=$(seek_value); before=${before%.*}
  key Escape
  wait_for 5 bash -c "! $CLIENT $PLAYER_PID focused | grep -q '^list item'" || fail "$LANGUAGE: Escape left the focus on $(focused)"
  key Right
  wait_for 10 seek_value_at_least $((before + 9)) || fail "$LANGUAGE: Right did not seek from ${before}s: $(seek)"
  report

  step "the control bar by Tab: play/pause, the seek slider, volume, speed, captions, full screen"
  tab_to "push button" "$(tr $LANGUAGE WFoot Play/Pause)"
  echo "   focus: $(focused)"
  tab_to slider "$POSITION"
  echo "   focus: $(focused)"
  before=$(seek_value); before=${before%.*}
  key Right
  wait_for 10 seek_value_at_least $((before + 9)) || fail "$LANGUAGE: Right on the seek slider did not seek from ${before}s: $(seek)"
  # The volume and the speed: Tab reaches the slider, Down lowers it.
  for what in "Volume:lower the volume" "Speed:slow the lesson"; do
    name=$(tr $LANGUAGE AWSlider "${what%%:*}")
    tab_to slider "$name"
    echo "   focus: $(focused) ($($CLIENT "$PLAYER_PID" read "slider=$name"))"
    before=$(value_of "$name"); before=${before%.*}
    key Down
    wait_for 5 test "$(value_of "$name" | cut -d. -f1)" -lt "$before" || fail "$LANGUAGE: Down did not ${what#*:} from $before"
  done
  tab_to "push button" "(C)"
  echo "   focus: $(focused)"
  tab_to "push button" "$(tr $LANGUAGE WHead "Full Screen")"
  echo "   focus: $(focused)"

  step "a click on the picture ends the keyboard mode: the focus leaves the bars, Right seeks"
  xdotool mousemove --window "$WIN" 400 300 click 1
  wait_for 5 bash -c "! $CLIENT $PLAYER_PID focused | grep -q '^push button'" || fail "$LANGUAGE: the click left the focus on $(focused)"
  before=$(seek_value); before=${before%.*}
  key Right
  wait_for 10 seek_value_at_least $((before + 9)) || fail "$LANGUAGE: Right after the click did not seek from ${before}s: $(seek)"

  step "back into the outline from the keyboard: Down to the text page, Enter"
  tab_to "list item" "1. First lesson"
  key Down
  wait_for 5 focus_is "list item" "2. Reading page" || fail "$LANGUAGE: Down did not reach the text row: $(focused)"
  key Return
  $CLIENT "$PLAYER_PID" read "$DOCUMENT=Reading page" >/dev/null || fail "$LANGUAGE: the text page did not open"
  report

  step "the exam with keys: Down, Enter, Tab to Start, an answer with Space, Tab to End"
  tab_to "list item" "2. Reading page"
  key Down
  wait_for 5 focus_is "list item" "3. Gate quiz" || fail "$LANGUAGE: Down did not reach the exam row: $(focused)"
  key Return
  tab_to "push button" "$(tr $LANGUAGE BLoad "Start Exam")"
  key Return
  tab_to "radio button" "Space"
  key space
  tab_to "push button" "$(tr $LANGUAGE BLoad "End Exam")"
  key Return
  PASSED=$(tr $LANGUAGE AEntry Passed)
  gate_passed() { $CLIENT "$PLAYER_PID" read "list item=3. Gate quiz" | cut -d'|' -f2 | grep -qF "$PASSED"; }
  wait_for 20 gate_passed || fail "$LANGUAGE: the exam was not passed: $($CLIENT "$PLAYER_PID" read "list item=3. Gate quiz")"
  report

  step "Shift+F10 opens a row's menu, its entries are read as Down reaches them; Escape closes it"
  tab_to "list item" "1. First lesson"
  entries=$(menu "" key shift+F10) || fail "$LANGUAGE: the row's menu: $entries"
  echo "$entries" | sed 's/^/   /'
  echo "$entries" | grep -qxF "menu item|$(tr $LANGUAGE WMedia "Delete File")" ||
    fail "$LANGUAGE: the played lesson's menu has no entry to delete its file"
  key Escape
  wait_for 10 test "$(open_menus)" -eq 0 || fail "$LANGUAGE: Escape did not close the menu"

  step "back to the course list"
  tab_to "push button" "$(tr $LANGUAGE WPane "Back to Courses")"
  key Return
  tab_to "list item" "Access course"
  report
  stop_player
done
echo "PASS"
