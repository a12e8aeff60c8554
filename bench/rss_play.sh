#!/usr/bin/env bash
# Peak resident memory of the real player while it streams and plays a 720p lesson, and of mpv
# playing the same lesson's source file, each for the same wall time.
#   bench/rss_play.sh BUILD_DIR OUT_DIR [SECONDS]
# Writes OUT_DIR/rss_ours.txt (MiB, VmHWM of the player process) and OUT_DIR/rss_mpv.txt (KiB,
# /usr/bin/time's maximum resident set). Needs DISPLAY and PULSE_SERVER (bench/run starts both)
# and the engine bench's lesson (BUILD_DIR/bench-data/engine/lesson720.{mp4,vexa}).
#
# The player is driven like a user: a one-lesson course is imported, the player is started with
# a fresh data folder, English is chosen, the course and the lesson are clicked (window
# coordinates of the 900 × 600 layout without a window manager), and the lesson streams from
# `lumbo-course serve` on the local publisher's port.
set -uo pipefail
BUILD=$(cd "$1" && pwd); OUT=$2; SECONDS_PLAYED=${3:-20}
SRC=$(cd "$(dirname "$0")/.." && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
MP4=$BUILD/bench-data/engine/lesson720.mp4
VEXA=$BUILD/bench-data/engine/lesson720.vexa
for f in "$TOOL" "$PLAYER" "$MP4" "$VEXA"; do [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }; done

WORK=$(mktemp -d /tmp/lumbo-rss.XXXXXX)
SERVE_PID=""; PLAYER_PID=""
cleanup() {
  [ -n "$PLAYER_PID" ] && kill "$PLAYER_PID" 2>/dev/null && wait "$PLAYER_PID" 2>/dev/null
  [ -n "$SERVE_PID" ] && kill -INT "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  rm -rf "$WORK"
  true
}
trap cleanup EXIT
wait_for() {  # wait_for SECONDS COMMAND...
  local t=$1; shift
  for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
window_of() {  # the player's visible top-level window at least $1 px wide
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')" -ge "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }

# mpv first: nothing else of ours is running yet. Both draw through OpenGL on the same (software,
# under Xvfb) renderer; mpv refuses a software renderer unless told --gpu-sw.
if command -v mpv > /dev/null; then
  /usr/bin/time -f %M -o "$OUT/rss_mpv.txt" mpv --no-config --vo=gpu --gpu-sw --ao=pulse \
    --length="$SECONDS_PLAYED" "$MP4" > "$WORK/mpv.log" 2>&1 || rm -f "$OUT/rss_mpv.txt"
fi

# The local publisher's certificates and token come from the demo (made once, cached).
DEMO=$BUILD/demo
/usr/bin/python3 "$SRC/demo/make_demo.py" "$TOOL" "$DEMO" > /dev/null || exit 1
bash "$SRC/scripts/trust-local-ca.sh" "$DEMO/certs" > /dev/null || exit 1
LID=62656e63686d61726b000001; CID=62656e63686d61726b000002; ID=62656e63686d61726b000003
PKG=$WORK/package
mkdir -p "$PKG/media" "$WORK/serve/$LID/$CID"
cp "$DEMO/package/token" "$PKG/token"
ln -s "$VEXA" "$WORK/serve/$LID/$CID/$ID.vexa"
size=$(stat -c %s "$VEXA")
echo "{\"lid\": \"$LID\", \"cid\": \"$CID\", \"sync\": 1}" > "$PKG/package.json"
echo '{"name": "Benchmark course", "desc": "One 720p lesson."}' > "$PKG/info.json"
echo "[{\"type\": \"seg\", \"name\": \"Part one\", \"desc\": \"The lesson.\", \"stat\": 1},
 {\"type\": \"vid\", \"_id\": \"$ID\", \"name\": \"A 720p lesson\", \"desc\": \"Two minutes.\", \"stat\": 1,
  \"time\": 120000, \"size\": [$size, 0], \"cdn\": [3, 0]}]" > "$PKG/content.json"
export XDG_DATA_HOME=$WORK/data
"$TOOL" import "$PKG" > /dev/null || exit 1

"$TOOL" serve --port 8480 --media "$WORK/serve" --token "$(cat "$PKG/token")" --img "$DEMO/img" \
  --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" --log "$WORK/requests.log" \
  --reports "$WORK/reports.log" > "$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || { echo "serve did not start" >&2; exit 1; }

"$PLAYER" > "$WORK/player.log" 2>&1 &
PLAYER_PID=$!
wait_for 90 window_of 300 || { echo "no language dialog" >&2; exit 1; }
WIN=$(window_of 300); sleep 1
click 40 63; sleep 0.3; click 165 261          # English, Select
wait_for 60 window_of 800 || { echo "no main window" >&2; exit 1; }
WIN=$(window_of 800); sleep 1
click 700 110; sleep 2                          # the course
click 650 98; sleep 1                           # its segment
click 650 181                                   # the lesson
wait_for 20 grep -q "$ID.vexa" "$WORK/requests.log" || { echo "the lesson was not requested" >&2; exit 1; }
sleep "$SECONDS_PLAYED"
kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$PLAYER_PID/status")
[ -n "$kb" ] || { echo "the player ended early" >&2; exit 1; }
# A player that stopped (error overlay, nothing decoded) would make a flattering figure: the
# lesson must have been fetched well past its first seconds.
got=$(du -k "$XDG_DATA_HOME/LumboPlayer/courses/$LID/$CID/$ID.vexa" 2>/dev/null | cut -f1)
[ "${got:-0}" -gt 1024 ] || { echo "the lesson did not stream (${got:-0} KiB on disk)" >&2; exit 1; }
/usr/bin/python3 -c "print(round($kb / 1024, 1))" > "$OUT/rss_ours.txt"
