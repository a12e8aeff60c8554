#!/usr/bin/env bash
# Playback cost of the real player against mpv: peak resident memory and CPU time while a 720p
# and a 1080p lesson play, each for the same wall time.
#   bench/play_bench.sh BUILD_DIR OUT_DIR [SECONDS]      (default 20 s of playback per run)
# Writes OUT_DIR/play_<720|1080>_<ours|mpv>_<rss|cpu>.txt: rss in MiB (VmHWM of the process),
# cpu in CPU seconds per 120 s of playback (user + system of the process, from /proc, measured
# over SECONDS once playback runs). Needs DISPLAY and PULSE_SERVER (bench/run starts both), the
# engine bench's lesson (BUILD_DIR/bench-data/engine/lesson720.{mp4,vexa}); the 1080p lesson is
# made here and cached.
#
# The player is driven like a user: a one-lesson course is imported, the player is started with
# a fresh data folder, English is chosen, the course and the lesson are clicked (window
# coordinates of the 900 × 600 layout without a window manager), and the lesson streams from
# `lumbo-course serve` on the local publisher's port. mpv plays the lesson's source file with
# `--vo=x11 --hwdec=no`, sound to the same null sink.
set -uo pipefail
BUILD=$(cd "$1" && pwd); OUT=$2; PLAY=${3:-20}
SRC=$(cd "$(dirname "$0")/.." && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/lumboplayer
DATA=$BUILD/bench-data/play
mkdir -p "$DATA"
for f in "$TOOL" "$PLAYER" "$BUILD/bench-data/engine/lesson720.vexa"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }
done
TICK=$(getconf CLK_TCK)

WORK=$(mktemp -d /tmp/lumbo-play.XXXXXX)
SERVE_PID=""; PID=""
stop_pid() { [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null; PID=""; }
cleanup() {
  stop_pid
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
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
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure NAME: samples the running $PID over $PLAY seconds and writes NAME_cpu.txt, NAME_rss.txt.
measure() {
  local t0 t1 kb
  t0=$(cpu_ticks "$PID") || return 1
  sleep "$PLAY"
  t1=$(cpu_ticks "$PID") || return 1
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
  [ -n "$kb" ] || return 1
  /usr/bin/python3 -c "print(round(($t1 - $t0) / $TICK * 120 / $PLAY, 2))" > "$OUT/$1_cpu.txt"
  /usr/bin/python3 -c "print(round($kb / 1024, 1))" > "$OUT/$1_rss.txt"
}

# The 1080p lesson: 60 s of 1920 × 1080 at 30 fps, same settings as the 720p one.
if [ ! -f "$DATA/lesson1080.vexa" ]; then
  ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -ac 2 -c:v libx264 \
    -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac -shortest "$DATA/lesson1080.tmp.mp4" &&
    mv "$DATA/lesson1080.tmp.mp4" "$DATA/lesson1080.mp4" &&
    "$TOOL" pack "$DATA/lesson1080.mp4" "$DATA/lesson1080.tmp.vexa" > /dev/null &&
    mv "$DATA/lesson1080.tmp.vexa" "$DATA/lesson1080.vexa" || { echo "cannot make the 1080p lesson" >&2; exit 1; }
fi

# The local publisher's certificates and token come from the demo (made once, cached).
DEMO=$BUILD/demo
/usr/bin/python3 "$SRC/demo/make_demo.py" "$TOOL" "$DEMO" > /dev/null || exit 1
bash "$SRC/scripts/trust-local-ca.sh" "$DEMO/certs" > /dev/null || exit 1
LID=62656e63686d61726b000001; CID=62656e63686d61726b000002
mkdir -p "$WORK/serve/$LID/$CID"
"$TOOL" serve --port 8480 --media "$WORK/serve" --token "$(cat "$DEMO/package/token")" --img "$DEMO/img" \
  --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" --log "$WORK/requests.log" \
  --reports "$WORK/reports.log" > "$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || { echo "serve did not start" >&2; exit 1; }

status=0
n=0
for res in 720 1080; do
  n=$((n + 1))
  if [ $res = 720 ]; then MP4=$BUILD/bench-data/engine/lesson720.mp4; VEXA=${MP4%.mp4}.vexa; secs=120
  else MP4=$DATA/lesson1080.mp4; VEXA=$DATA/lesson1080.vexa; secs=60; fi

  # mpv first, alone.
  if command -v mpv > /dev/null; then
    mpv --no-config --vo=x11 --hwdec=no --ao=pulse "$MP4" > "$WORK/mpv$res.log" 2>&1 &
    PID=$!
    sleep 2
    measure "play_${res}_mpv" || echo "mpv did not play the $res lesson" >&2
    stop_pid
  fi

  # The player, streaming the same lesson packed.
  ID=62656e63686d61726b00001$n
  PKG=$WORK/package$res
  mkdir -p "$PKG"
  cp "$DEMO/package/token" "$PKG/token"
  ln -sf "$VEXA" "$WORK/serve/$LID/$CID/$ID.vexa"
  size=$(stat -L -c %s "$VEXA")
  echo "{\"lid\": \"$LID\", \"cid\": \"$CID\", \"sync\": $n}" > "$PKG/package.json"
  echo '{"name": "Benchmark course", "desc": "One lesson."}' > "$PKG/info.json"
  echo "[{\"type\": \"seg\", \"name\": \"Part one\", \"desc\": \"The lesson.\", \"stat\": 1},
   {\"type\": \"vid\", \"_id\": \"$ID\", \"name\": \"A ${res}p lesson\", \"desc\": \"Test picture.\", \"stat\": 1,
    \"time\": $((secs * 1000)), \"size\": [$size, 0], \"cdn\": [3, 0]}]" > "$PKG/content.json"
  export XDG_DATA_HOME=$WORK/data$res
  "$TOOL" import "$PKG" > /dev/null || { status=1; continue; }
  "$PLAYER" > "$WORK/player$res.log" 2>&1 &
  PID=$!
  if wait_for 90 window_of 300; then
    WIN=$(window_of 300); sleep 1
    click 40 63; sleep 0.3; click 165 261          # English, Select
    if wait_for 60 window_of 800; then
      WIN=$(window_of 800); sleep 1
      click 700 110; sleep 2                        # the course
      click 650 98; sleep 1                         # its segment
      click 650 181                                 # the lesson
      if wait_for 20 grep -q "$ID.vexa" "$WORK/requests.log"; then
        sleep 2
        measure "play_${res}_ours"
        # A player that stopped (error overlay, nothing decoded) would make a flattering
        # figure: the lesson must have streamed well past its first seconds.
        got=$(du -k "$XDG_DATA_HOME/LumboPlayer/courses/$LID/$CID/$ID.vexa" 2>/dev/null | cut -f1)
        if [ "${got:-0}" -le 1024 ]; then
          echo "the $res lesson did not stream (${got:-0} KiB on disk)" >&2
          rm -f "$OUT/play_${res}_ours_"*.txt; status=1
        fi
      else echo "the $res lesson was not requested" >&2; status=1; fi
    else echo "no main window" >&2; status=1; fi
  else echo "no language dialog" >&2; status=1; fi
  stop_pid
done
exit $status
