#!/usr/bin/env bash
# The real player as a screen reader sees it, in English and in Farsi: an AT-SPI client
# (tests/e2e/atspi_client.py) walks the whole accessible tree of the course list, the settings
# pane, the outline, the player screen with its bars, a text page, an exam, the error overlay,
# the confirmation dialogs (deleting files, resetting, leaving a running exam) and the download
# list, and fails on anything one can act on without a name or with a role that does not fit.
# It reads the entries of the menus it opens, the text page through its text interface and the
# exam clock on request. The client also moves through the screens itself, with the actions it
# finds (a card's and a row's "Press" and "ShowMenu", a menu entry's), as a blind learner
# would, and reads the seek slider's value in words.
#   accessibility_e2e.sh BUILD_DIR SOURCE_DIR
# Needs DISPLAY, a session bus with the accessibility bus on it (scripts/env.sh:
# lumbo_start_dbus, lumbo_start_a11y) and PULSE_SERVER, as scripts/test.sh starts them. Uses
# the local publisher's fixed port 8480, like the other scripted runs, so it runs alone.
set -euo pipefail
RUN=accessibility
source "$(dirname "$0")/a11y_common.sh"

for LANGUAGE in English Farsi; do
  step "$LANGUAGE"
  # A user of its own for each language: the exam is not passed yet.
  import_course $LANGUAGE
  sql "REPLACE INTO configs (key, val) VALUES ('plang', '$LANGUAGE')" >/dev/null
  SETTINGS=$(tr $LANGUAGE SCourses Settings)
  BACK=$(tr $LANGUAGE WPane "Back to Courses")
  PLAY=$(tr $LANGUAGE WFoot Play/Pause)
  POSITION=$(tr $LANGUAGE AWSlider Position)
  OF=$(tr $LANGUAGE AWSlider "%1 of %2"); OF=${OF//%1/}; OF=${OF//%2/}; OF=$(echo "$OF" | xargs)
  MINUTE=$(tr $LANGUAGE AWSlider "%1 minutes"); MINUTE=${MINUTE//%1/}; MINUTE=$(echo "$MINUTE" | xargs)
  start_player
  # Keys (Down into a menu) go to the window that has the input focus.
  xdotool windowfocus --sync "$WIN"

  walk courses --expect "list item=Access course" --expect "push button=$SETTINGS"
  # A card's menu, read and used, and the confirmation it asks for.
  CANCEL=$(tr $LANGUAGE WCourse Cancel); DELETE_FILES=$(tr $LANGUAGE WCourse "Delete Files")
  menu "$DELETE_FILES" act "list item=Access course" ShowMenu
  QUESTION=$(tr $LANGUAGE WCourse "Delete %1 Files?" | sed 's/%1.*//')
  walk delete-dialog --expect "dialog==LumboPlayer" --expect "label=$QUESTION" --expect "push button==$CANCEL" --expect "push button==$DELETE_FILES"
  act "push button==$CANCEL" Press
  act "push button=$SETTINGS" Press
  walk settings --expect "check box=" --expect "push button=$BACK"
  act "push button=$(tr $LANGUAGE SSettings "Reset Database")" Press
  QUESTION=$(tr $LANGUAGE SSettings "Reset Database?"); CANCEL=$(tr $LANGUAGE SSettings Cancel)
  RESET=$(tr $LANGUAGE SSettings "Reset the database")  # the caption stays "Reset DB" in every language
  walk reset-dialog --expect "label=${QUESTION:0:20}" --expect "push button==$CANCEL" --expect "push button==$RESET"
  act "push button==$CANCEL" Press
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
  # A screen reader moved into the control bar: the bars stay while the focus is there.
  act "push button=$PLAY" SetFocus
  walk player --expect "push button=$PLAY" --expect "slider=$POSITION"
  read_out=$(seek)
  echo "seek slider: $read_out"
  description=$(echo "$read_out" | cut -d'|' -f2)
  case "$description" in
    *" $OF "*"2 $MINUTE"*) ;;
    *) fail "$LANGUAGE: the seek slider's description does not say the time of the whole: $description" ;;
  esac

  act "list item=2. Reading page" Press
  walk text --expect "$DOCUMENT=Reading page"
  page=$($CLIENT "$PLAYER_PID" text "$DOCUMENT=Reading page") || fail "$LANGUAGE: the text page has no text to read: $page"
  case "$page" in
    *"Reading is a lesson too."*) ;;
    *) fail "$LANGUAGE: the text page reads as: $page" ;;
  esac
  act "list item=4. Locked lesson" Press
  walk error --expect "push button=$(tr $LANGUAGE MError "Go to Exam")"
  START=$(tr $LANGUAGE BLoad "Start Exam"); END=$(tr $LANGUAGE BLoad "End Exam")
  act "list item=3. Gate quiz" Press
  walk exam --expect "push button=$START"
  act "push button=$START" Press
  walk exam-questions --expect "radio button=Space" --expect "radio button=Tab" --expect "push button=$END"
  # The attempt clock is read on request, in words, and does not tell of every second.
  TIME_LEFT=$(tr $LANGUAGE MExam "Time left")
  $CLIENT "$PLAYER_PID" quiet "label=$TIME_LEFT" 3 || fail "$LANGUAGE: the exam clock is not quiet or not readable"
  # Another row while the attempt runs: the player says the exam is not over.
  act "list item=1. First lesson" Press
  CLOSE=$(tr $LANGUAGE WDialog Close)
  walk exam-dialog --expect "label=$(tr $LANGUAGE Win "Exam Active.")" --expect "push button==$CLOSE"
  act "push button==$CLOSE" Press
  LEFT=$(tr $LANGUAGE ATimeLeft "%1 left"); LEFT=${LEFT//%1/}; LEFT=$(echo "$LEFT" | xargs)
  clock=$($CLIENT "$PLAYER_PID" read "label=$TIME_LEFT" | cut -d'|' -f2)
  case "$clock" in
    *"4 $MINUTE"*"$LEFT"* | *"$LEFT"*"4 $MINUTE"*) ;;
    *) fail "$LANGUAGE: the exam clock reads: $clock" ;;
  esac
  act "radio button=Space" Toggle
  act "push button=$END" Press
  PASSED=$(tr $LANGUAGE AEntry Passed)
  gate_passed() { $CLIENT "$PLAYER_PID" read "list item=3. Gate quiz" | cut -d'|' -f2 | grep -qF "$PASSED"; }
  wait_for 20 gate_passed || fail "$LANGUAGE: the passed exam's row does not say so: $($CLIENT "$PLAYER_PID" read "list item=3. Gate quiz")"
  walk exam-result --expect "list item=4. Locked lesson"
  # The lesson the exam unlocked goes to the download list through its row's menu.
  menu "$(tr $LANGUAGE WMedia "Add to Download List")" act "list item=4. Locked lesson" ShowMenu
  act "push button=$BACK" Press
  act "push button=$(tr $LANGUAGE SCourses "Scheduled Downloads")" Press
  walk downloads --expect "label=Locked lesson" --expect "push button==$(tr $LANGUAGE WDownload "Delete %1" | sed 's/%1/Locked lesson/')"
  stop_player
done
echo "PASS"
