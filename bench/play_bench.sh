#!/usr/bin/env bash
# Playback of the real player against mpv, on the same lessons and the same video rectangle:
#   bench/play_bench.sh BUILD_DIR OUT_DIR [SECONDS] [ROUNDS]
# (default 20 s of steady playback per run, 3 runs of each player per lesson, alternating). For
# the 720p and the 1080p lesson it writes OUT_DIR/play_<720|1080>_<ours|mpv>_<figure>.txt, each
# the median over the runs:
#   cpu      CPU seconds of the player plus the X server per 120 s of playback (user + system
#            from /proc, over SECONDS of steady playback: started, bars hidden); xcpu: the X
#            server's part of it
#   rss      peak resident memory of the player in MiB (VmHWM)
#   painted  pictures painted, in % of the pictures due at 1× (ours: the player's own counts,
#            from BUILD_DIR/bench/lumboplayer_counted, see bench/counted_player.cpp; mpv: 1 - its
#            dropped frames / frames played)
#   first    ms from start to the first picture (ours: the lesson's start to its first painted
#            picture, file on disk; mpv: from launch, its log's "first video frame" line)
#   seek     ms from a jump (to the nearest seek point of seconds 40, 15, 50, 25, 35) to the
#            first new picture, median of all jumps (ours: a click on the seek bar, its "seek"
#            to "picture" lines; mpv: its log's seek command to the next "first video frame")
# and OUT_DIR/play_conditions.txt: the display, the rectangle each player drew, mpv's painting
# path, and the load average around every run (CPU figures taken while other work runs are
# noisy; the runs alternate so both players see the same load).
#
# Same conditions for both: a private Xvfb on a display numbered below 10 (mpv treats 10 and
# above as remote and then paints without shared memory), sound to the PulseAudio null sink
# (PULSE_SERVER), the lesson file complete on disk. mpv (`--vo=x11 --hwdec=no`) gets a borderless
# window sized so that it draws the rectangle our player drew; its log is checked for that size
# and for falling back to plain Xlib. Needs the engine bench's lesson
# (BUILD_DIR/bench-data/engine/lesson720.{mp4,vexa}); the 1080p lesson is made here and cached.
#
# LUMBO_PLAY_WINDOW=WxH plays in a window of that size (default 900x600): our window is resized
# once the lesson shows, and mpv draws the rectangle our player then draws; the figures go to
# play_<res>_<WxH>_*.txt, and the jumps are left out (the seek bar's place follows the layout).
# LUMBO_PLAY_MODE=2x plays at twice the speed (ours: the stored default speed; mpv: --speed=2
# with --vf=lavfi=[framestep=2], so that both paint every second picture); LUMBO_PLAY_MODE=paused
# pauses once the bars have hidden (ours: the space key; mpv: its pause property) and measures the
# paused player instead, adding `wakeups`: context switches of all its threads per second. Either
# mode goes to play_<res>[_<WxH>]_<mode>_*.txt and leaves the jumps out.
# LUMBO_PLAY_SMAPS=1 adds, per run, where the resident memory is at the end of the steady part:
# /proc/PID/smaps summed by kind of mapping (heap, other anonymous, shared memory, libraries,
# files).
# LUMBO_PLAY_SCALE=RATIO runs our player (and the baseline) at that device pixel ratio
# (QT_SCALE_FACTOR) on a 3840 × 2160 display, its clicks scaled to match; mpv draws the same
# device-pixel rectangle. LUMBO_PLAY_RES=720 limits the runs to one lesson.
# LUMBO_PLAY_CAPTIONS=1 shows captions in both players: one WebVTT file per lesson (a cue every
# 3 s, one or two lines, English and Farsi in turn), ours switched on in the settings, mpv given
# it with --sub-file; the figures go to play_<res>[...]_cap_*.txt, and a screenshot of each
# player's window after the steady part to OUT_DIR/play_<res>[...]_cap_<who>.png.
#
# LUMBO_PLAY_BASELINE=PLAYER_BINARY adds runs of another build of the player (for example the
# previous version's lumboplayer_counted, or an older lumboplayer that counted pictures itself
# when LUMBO_FRAME_STATS named a file), written as play_*_base_*.txt.
#
# The player is driven like a user: a one-lesson course is imported, the lesson file is put in
# place as if downloaded, the player starts with a fresh data folder, English is chosen, the
# course and the lesson are clicked (window coordinates of the 900 × 600 layout without a window
# manager). `lumbo-course serve` answers the application server's requests on the local
# publisher's port.
set -uo pipefail
# Where allowed (root), the run gets a network namespace of its own: the local publisher's fixed
# port is then free whatever else runs on the machine, and nothing leaves to another session's
# server. X and PulseAudio are reached through files, which the namespace does not hide.
if [ -z "${LUMBO_PLAY_NETNS:-}" ] && unshare -n true 2> /dev/null; then
  exec env LUMBO_PLAY_NETNS=1 unshare -n bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
BUILD=$(cd "$1" && pwd); OUT=$2; PLAY=${3:-20}; ROUNDS=${4:-3}
SRC=$(cd "$(dirname "$0")/.." && pwd)
TOOL=$BUILD/tools/lumbo-course
PLAYER=$BUILD/bench/lumboplayer_counted  # the player plus its picture counts
DATA=$BUILD/bench-data/play
mkdir -p "$DATA" "$OUT"
for f in "$TOOL" "$PLAYER" "$BUILD/bench-data/engine/lesson720.vexa"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }
done
command -v mpv > /dev/null || { echo "mpv is not installed" >&2; exit 1; }
TICK=$(getconf CLK_TCK)
PY=/usr/bin/python3
SCALE=${LUMBO_PLAY_SCALE:-1}
SCREEN=1920x1080
[ "$SCALE" = 1 ] || SCREEN=3840x2160

WORK=$(mktemp -d /tmp/lumbo-play.XXXXXX)
SERVE_PID=""; PID=""; XVFB_PID=""
stop_pid() { [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null; PID=""; }
cleanup() {
  stop_pid
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] && cp -r "$WORK" "$KEEP_WORK"; rm -rf "$WORK"
  true
}
trap cleanup EXIT
wait_for() {  # wait_for SECONDS COMMAND...
  local t=$1; shift
  for _ in $(seq $((t * 20))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}
now_ns() { date +%s%N; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# Per-thread CPU ticks of process $1, one "TID_NAME TICKS" line per thread.
thread_ticks() {
  local t
  for t in /proc/"$1"/task/*; do
    sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1 \2|\3/' "$t/stat" 2>/dev/null |
      awk -F'|' '{split($2, f, " "); n = $1; gsub(/ /, "_", n); print n, f[12] + f[13]}'
  done
}
# Where the CPU went between two thread_ticks listings ($1, $2), per thread name, in CPU seconds
# per 120 s of playback (with a divisor $3 of 1: counts per 120 s, for thread_switches listings).
thread_split() {
  awk -v tick="${3:-$TICK}" -v play="$PLAY" 'NR == FNR {a[$1] = $2; next}
    {d = $2 - a[$1]; sub(/^[0-9]+_/, "", $1); s[$1] += d}
    END {for (n in s) if (s[n] > 0) printf " %s %.2f", n, s[n] / tick * 120 / play; print ""}' "$1" "$2"
}

# A display below 10 that nobody uses.
for n in 9 8 7 6 5 4 3 2 1; do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 "$SCREEN"x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 5 test -e "/tmp/.X11-unix/X$n" && { export DISPLAY=":$n"; break; }
  kill "$XVFB_PID" 2>/dev/null; XVFB_PID=""
done
[ -n "$XVFB_PID" ] || { echo "no free X display below 10" >&2; exit 1; }
CONDITIONS=$OUT/play_conditions.txt
{ echo "display $DISPLAY (Xvfb ${SCREEN}x24, device pixel ratio $SCALE), $(nproc) cores, $PLAY s per run, $ROUNDS runs each"; } > "$CONDITIONS"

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
$PY "$SRC/demo/make_demo.py" "$TOOL" "$DEMO" > /dev/null || exit 1
bash "$SRC/scripts/trust-local-ca.sh" "$DEMO/certs" > /dev/null || exit 1
LID=62656e63686d61726b000001; CID=62656e63686d61726b000002
mkdir -p "$WORK/serve/$LID/$CID"
"$TOOL" serve --port 8480 --media "$WORK/serve" --token "$(cat "$DEMO/package/token")" --img "$DEMO/img" \
  --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" --log "$WORK/requests.log" \
  --reports "$WORK/reports.log" > "$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" || { echo "serve did not start" >&2; exit 1; }

window_of() {  # the player's visible top-level window at least $1 px wide
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')" -ge "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
click() {  # at window coordinates of the unscaled layout
  xdotool mousemove --window "$WIN" "$(awk -v v="$1" -v s="$SCALE" 'BEGIN {print int(v * s)}')" \
    "$(awk -v v="$2" -v s="$SCALE" 'BEGIN {print int(v * s)}')" click 1
}
# ms from each line starting with $2 to the next line starting with $3 in file $1 (lines
# "<event> <ns>"), one per line.
span_ms() {
  awk -v a="$2" -v b="$3" '$1 == a {t = $2} $1 == b && t {printf "%.1f\n", ($2 - t) / 1e6; t = 0}' "$1"
}
SEEKS="40 15 50 25 35"  # seconds jumped to, after the steady part of each run
WINDOW=${LUMBO_PLAY_WINDOW:-900x600}
MODE=${LUMBO_PLAY_MODE:-play}
TAG=""; [ "$WINDOW" = 900x600 ] || { TAG=_$WINDOW; SEEKS=""; }
case "$MODE" in
  play) ;;
  2x|paused) TAG=${TAG}_$MODE; SEEKS="" ;;
  *) echo "LUMBO_PLAY_MODE must be play, 2x or paused" >&2; exit 2 ;;
esac
CAPTIONS=${LUMBO_PLAY_CAPTIONS:-}
[ -n "$CAPTIONS" ] && TAG=${TAG}_cap
# A WebVTT file of $2 seconds at $1: a cue every 3 s shown for 2.5 s; English and Farsi in turn,
# every third cue on two lines.
make_captions() {
  $PY - "$1" "$2" <<'EOF'
import sys
path, secs = sys.argv[1], int(sys.argv[2])
en = ["Now we look at how the function returns its value", "This example shows the data model at work",
      "Every step of the network depends on the one before"]
fa = ["اکنون می‌بینیم که تابع چگونه مقدار را برمی‌گرداند", "این مثال مدل داده را در عمل نشان می‌دهد (بخش ۲)",
      "هر گام شبکه به گام پیش از آن وابسته است"]
def stamp(ms):
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
out = ["WEBVTT", ""]
for i in range(secs // 3):
    text = (en if i % 2 == 0 else fa)[i % 3]
    if i % 3 == 2:
        text += "\n" + (fa if i % 2 == 0 else en)[0]
    out += [stamp(i * 3000) + " --> " + stamp(i * 3000 + 2500), text, ""]
open(path, "w", encoding="utf-8").write("\n".join(out))
EOF
}
# A screenshot of window $1 to $2 (PNG), taken from the X server.
screenshot() {
  local geometry X Y WIDTH HEIGHT SCREEN WINDOW
  geometry=$(xdotool getwindowgeometry --shell "$1") || return 1
  eval "$geometry"
  ffmpeg -y -loglevel error -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$2"
}
# Context switches of each thread of process $1 so far, one "TID_NAME SWITCHES" line each.
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v id="${t##*/}" '/^Name:/ {n = $2} /ctxt_switches/ {c += $2} END {print id "_" n, c}' "$t/status" 2>/dev/null
  done
}
# Context switches per second between two thread_switches listings ($1, $2) over $3 seconds, of
# the threads in both (a thread that ended in between takes its count with it).
switch_rate() {
  awk -v secs="$3" 'NR == FNR {a[$1] = $2; next} ($1 in a) {n += $2 - a[$1]} END {printf "%.2f\n", n / secs}' "$1" "$2"
}
# Resident memory of process $1 in MiB: by kind of mapping (heap, other anonymous, shared
# memory, libraries, files), then the files and libraries holding the most
# (LUMBO_PLAY_SMAPS_TOP of them, 12 unless set).
smaps_split() {
  $PY - "$1" <<'EOF'
import collections, os, re, sys
kinds, files = collections.Counter(), collections.Counter()
kind = base = ""
for line in open("/proc/%s/smaps" % sys.argv[1]):
    m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
    if m:
        path = m.group(1).strip()
        base = os.path.basename(path) or "anon"
        if path == "[heap]": kind = "heap"
        elif path == "": kind = "anon"
        elif path.startswith(("/SYSV", "/dev/shm", "/memfd")): kind = "shm"
        elif ".so" in path: kind = "libs"
        elif path.startswith("["): kind = "other"
        else: kind = "files"
    elif line.startswith("Rss:"):
        kinds[kind] += int(line.split()[1])
        files[base] += int(line.split()[1])
top = int(os.environ.get("LUMBO_PLAY_SMAPS_TOP", "12"))
print(" ".join("%s %.1f" % (k, v / 1024) for k, v in kinds.most_common()) + "; most: "
      + " ".join("%s %.1f" % (k, v / 1024) for k, v in files.most_common(top)))
EOF
}
put() {  # put FIGURE VALUE...: a run's figures (none when empty)
  local f=$1 v; shift
  for v in "$@"; do [ -n "$v" ] && echo "$v" >> "$WORK/$f"; done
  [ -n "$*" ] && echo "  $f: $*" >> "$CONDITIONS"
  true
}
lines_at_least() { [ "$(grep -c "$2" "$1" 2>/dev/null)" -ge "$3" ]; }  # FILE PATTERN COUNT

# ours RES ROUND ID VEXA SECONDS WHO BINARY: one run of a build of our player.
ours() {
  local res=$1 round=$2 id=$3 vexa=$4 secs=$5 who=$6 player=$7 stats=$WORK/stats$6$1.$2 t0 t1 x0 x1 kb line due painted
  export XDG_DATA_HOME=$WORK/data$who$res.$round
  "$TOOL" import "$WORK/package$res" > /dev/null || return 1
  mkdir -p "$XDG_DATA_HOME/LumboPlayer/courses/$LID/$CID"
  if [ "$MODE" = 2x ]; then  # twice the speed for a course never opened, its warning seen
    $PY -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.executemany("REPLACE INTO configs (key, val) VALUES (?, ?)", [("prate", "15"), ("pratea", "1")]); c.commit()' \
      "$XDG_DATA_HOME/LumboPlayer/vx5.db"
  fi
  if [ -n "$CAPTIONS" ]; then  # captions on, in English
    $PY -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.executemany("REPLACE INTO configs (key, val) VALUES (?, ?)", [("pcap", "1"), ("pcaplang", "en")]); c.commit()' \
      "$XDG_DATA_HOME/LumboPlayer/vx5.db"
    cp "$VTT" "$XDG_DATA_HOME/LumboPlayer/courses/$LID/$CID/$id.en.vtt"
  fi
  cp "$vexa" "$XDG_DATA_HOME/LumboPlayer/courses/$LID/$CID/$id.vexa"
  rm -f "$stats"
  QT_SCALE_FACTOR=$SCALE LUMBO_FRAME_STATS=$stats "$player" > "$WORK/player$who$res.$round.log" 2>&1 &
  PID=$!
  wait_for 90 window_of 300 || { echo "no language dialog" >&2; stop_pid; return 1; }
  WIN=$(window_of 300); sleep 1
  click 40 63; sleep 0.3; click 165 261          # English, Select
  wait_for 60 window_of 800 || { echo "no main window" >&2; stop_pid; return 1; }
  WIN=$(window_of 800); sleep 1
  click 700 110; sleep 2                        # the course
  click 650 98; sleep 1                         # its segment
  click 650 181                                 # the lesson
  wait_for 20 grep -q '^picture' "$stats" || { echo "the $res lesson showed no picture" >&2; stop_pid; return 1; }
  if [ "$WINDOW" != 900x600 ]; then
    local sizes; sizes=$(grep -c '^size' "$stats")
    xdotool windowsize "$WIN" "${WINDOW%x*}" "${WINDOW#*x}"
    wait_for 10 lines_at_least "$stats" '^size' $((sizes + 1)) || { echo "the picture kept its size" >&2; stop_pid; return 1; }
  fi
  sleep 4                                       # the bars hide after 3 idle seconds
  if [ "$MODE" = paused ]; then
    xdotool key --window "$WIN" space; sleep 2
  fi
  thread_switches "$PID" > "$WORK/switches0"
  echo "$who $res run $round: load before $(load)" >> "$CONDITIONS"
  thread_ticks "$PID" > "$WORK/threads0"
  t0=$(ticks "$PID"); x0=$(ticks "$XVFB_PID")
  sleep "$PLAY"
  t1=$(ticks "$PID"); x1=$(ticks "$XVFB_PID")
  thread_ticks "$PID" > "$WORK/threads1"
  if [ "$MODE" = paused ]; then
    thread_switches "$PID" > "$WORK/switches1"
    put "$who$res.wakeups" "$(switch_rate "$WORK/switches0" "$WORK/switches1" "$PLAY")"
    echo "$who $res run $round: switches per 120 s by thread$(thread_split "$WORK/switches0" "$WORK/switches1" 1)" >> "$CONDITIONS"
  fi
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
  [ -n "$CAPTIONS" ] && screenshot "$WIN" "$OUT/play_${res}${TAG}_$who.png"
  [ -n "${LUMBO_PLAY_SMAPS:-}" ] && echo "$who $res run $round: resident MiB $(smaps_split "$PID")" >> "$CONDITIONS"
  echo "$who $res run $round: load after $(load)" >> "$CONDITIONS"
  echo "$who $res run $round: threads$(thread_split "$WORK/threads0" "$WORK/threads1")" >> "$CONDITIONS"
  put "$who$res.cpu" "$($PY -c "print(($t1 - $t0 + $x1 - $x0) / $TICK * 120 / $PLAY)")"
  put "$who$res.xcpu" "$($PY -c "print(($x1 - $x0) / $TICK * 120 / $PLAY)")"
  put "$who$res.rss" "$($PY -c "print($kb / 1024)")"
  put "$who$res.first" $(span_ms "$stats" start picture)
  # The seek bar (shown by moving the mouse) runs from x 11 to 538 at y 550.
  local k=1 second
  for second in $SEEKS; do
    k=$((k + 1))
    xdotool mousemove --window "$WIN" 300 300; sleep 0.2; xdotool mousemove --window "$WIN" 310 420; sleep 0.5
    click $((11 + 527 * second / secs)) 550
    wait_for 10 lines_at_least "$stats" '^picture' $k || break
    sleep 1
  done
  put "$who$res.seek" $(span_ms "$stats" seek picture)
  stop_pid                                      # SIGTERM: the player closes, the counts are written
  line=$(grep '^frames due' "$stats" | tail -1)
  due=$(echo "$line" | awk '{print $3}'); painted=$(echo "$line" | awk '{print $7}')
  [ -n "$due" ] && [ "$due" -gt 0 ] && put "$who$res.painted" "$($PY -c "print(100 * $painted / $due)")"
  echo "$who $res run $round: $line" >> "$CONDITIONS"
  [ "$who" = ours ] && SIZE=$(awk '$1 == "size" {s = $2 "x" $3} END {print s}' "$stats")
  true
}

ipc() {  # ipc SOCKET JSON-COMMAND: mpv's answer's data field
  $PY - "$1" "$2" <<'EOF'
import json, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
buf = b""
while True:
    buf += s.recv(65536)
    for line in buf.split(b"\n"):
        if line.strip():
            m = json.loads(line)
            if "error" in m:
                print(m.get("data", ""))
                sys.exit(0 if m["error"] == "success" else 1)
EOF
}

# mpv RES ROUND: one run of mpv drawing SIZE.
mpv_run() {
  local res=$1 round=$2 mp4=$3 log=$WORK/mpv$res.$round.log sock=$WORK/mpv.sock w h t0 t1 x0 x1 kb n drops
  w=${SIZE%x*}; h=${SIZE#*x}
  rm -f "$log" "$sock"
  local extra=()
  [ "$MODE" = 2x ] && extra=(--speed=2 "--vf=lavfi=[framestep=2]")
  [ -n "$CAPTIONS" ] && extra+=(--sub-file="$VTT")
  mpv --no-config --vo=x11 --hwdec=no --ao=pulse --no-border --geometry="${w}x${h}" "${extra[@]}" \
    --log-file="$log" --msg-level=all=v --input-ipc-server="$sock" "$mp4" > /dev/null 2>&1 &
  PID=$!
  wait_for 30 grep -q 'first video frame after restart shown' "$log" || { echo "mpv showed no picture" >&2; stop_pid; return 1; }
  sleep 4
  if [ "$MODE" = paused ]; then
    ipc "$sock" '{"command": ["set_property", "pause", true]}' > /dev/null; sleep 2
  fi
  thread_switches "$PID" > "$WORK/switches0"
  echo "mpv $res run $round: load before $(load)" >> "$CONDITIONS"
  thread_ticks "$PID" > "$WORK/threads0"
  t0=$(ticks "$PID"); x0=$(ticks "$XVFB_PID")
  sleep "$PLAY"
  t1=$(ticks "$PID"); x1=$(ticks "$XVFB_PID")
  thread_ticks "$PID" > "$WORK/threads1"
  if [ "$MODE" = paused ]; then
    thread_switches "$PID" > "$WORK/switches1"
    put "mpv$res.wakeups" "$(switch_rate "$WORK/switches0" "$WORK/switches1" "$PLAY")"
    echo "mpv $res run $round: switches per 120 s by thread$(thread_split "$WORK/switches0" "$WORK/switches1" 1)" >> "$CONDITIONS"
  fi
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
  [ -n "$CAPTIONS" ] && screenshot "$(xdotool search --onlyvisible --class mpv | head -1)" "$OUT/play_${res}${TAG}_mpv.png"
  [ -n "${LUMBO_PLAY_SMAPS:-}" ] && echo "mpv $res run $round: resident MiB $(smaps_split "$PID")" >> "$CONDITIONS"
  echo "mpv $res run $round: load after $(load)" >> "$CONDITIONS"
  echo "mpv $res run $round: threads$(thread_split "$WORK/threads0" "$WORK/threads1")" >> "$CONDITIONS"
  n=$(ipc "$sock" '{"command": ["get_property", "estimated-frame-number"]}')
  drops=$($PY -c "print($(ipc "$sock" '{"command": ["get_property", "frame-drop-count"]}') + $(ipc "$sock" '{"command": ["get_property", "decoder-frame-drop-count"]}'))")
  put "mpv$res.cpu" "$($PY -c "print(($t1 - $t0 + $x1 - $x0) / $TICK * 120 / $PLAY)")"
  put "mpv$res.xcpu" "$($PY -c "print(($x1 - $x0) / $TICK * 120 / $PLAY)")"
  put "mpv$res.rss" "$($PY -c "print($kb / 1024)")"
  put "mpv$res.painted" "$($PY -c "print(100 * ($n - $drops) / $n)")"
  put "mpv$res.first" "$(awk -F'[][]' '/first video frame after restart shown/ {printf "%.1f\n", $2 * 1000; exit}' "$log")"
  local k=1 second
  for second in $SEEKS; do
    k=$((k + 1))
    ipc "$sock" "{\"command\": [\"seek\", $second, \"absolute+keyframes\"]}" > /dev/null
    wait_for 10 lines_at_least "$log" 'first video frame after restart shown' $k || break
    sleep 1
  done
  put "mpv$res.seek" $(awk -F'[][]' '/Run command: seek,/ {t = $2} /first video frame after restart shown/ && t {printf "%.1f\n", ($2 - t) * 1000; t = 0}' "$log")
  ipc "$sock" '{"command": ["quit"]}' > /dev/null
  wait "$PID" 2>/dev/null; PID=""
  echo "mpv $res run $round: frames $n dropped $drops; $(grep -o 'Video display: .*' "$log" | tail -1)" >> "$CONDITIONS"
  if grep -q -i -E 'shared memory not supported|normal Xlib' "$log"; then
    echo "mpv $res run $round: NOT painting through shared memory" >> "$CONDITIONS"
  fi
  # mpv fits the picture its own way: a 16:9 picture cannot always be drawn at exactly our
  # (even) size, so a pixel either way is the same rectangle.
  grep -o -- '-> ([0-9]*, [0-9]*) [0-9]*x[0-9]*$' "$log" | tail -1 | tr 'x' ' ' |
    awk -v w="$w" -v h="$h" '{d = $4 - w; e = $5 - h} END {exit !(d * d <= 1 && e * e <= 1)}' ||
    echo "mpv $res run $round: drew another rectangle than ours (${w}x${h})" >> "$CONDITIONS"
}

median() { [ -s "$WORK/$1" ] && sort -g "$WORK/$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

status=0
n=0
for res in ${LUMBO_PLAY_RES:-720 1080}; do
  n=$((n + 1))
  if [ $res = 720 ]; then MP4=$BUILD/bench-data/engine/lesson720.mp4; VEXA=${MP4%.mp4}.vexa; secs=120
  else MP4=$DATA/lesson1080.mp4; VEXA=$DATA/lesson1080.vexa; secs=60; fi
  ID=62656e63686d61726b00001$n
  VTT=$DATA/lesson$res.en.vtt
  CAPTION_FIELD=""
  if [ -n "$CAPTIONS" ]; then
    make_captions "$VTT" $secs || exit 1
    CAPTION_FIELD=', "captions": ["en"]'
  fi
  PKG=$WORK/package$res
  mkdir -p "$PKG"
  cp "$DEMO/package/token" "$PKG/token"
  size=$(stat -L -c %s "$VEXA")
  echo "{\"lid\": \"$LID\", \"cid\": \"$CID\", \"sync\": $n}" > "$PKG/package.json"
  echo '{"name": "Benchmark course", "desc": "One lesson."}' > "$PKG/info.json"
  echo "[{\"type\": \"seg\", \"name\": \"Part one\", \"desc\": \"The lesson.\", \"stat\": 1},
   {\"type\": \"vid\", \"_id\": \"$ID\", \"name\": \"A ${res}p lesson\", \"desc\": \"Test picture.\", \"stat\": 1,
    \"time\": $((secs * 1000)), \"size\": [$size, 0], \"cdn\": [3, 0]$CAPTION_FIELD}]" > "$PKG/content.json"
  SIZE=""
  for round in $(seq "$ROUNDS"); do
    ours $res "$round" "$ID" "$VEXA" $secs ours "$PLAYER" || status=1
    [ -n "$SIZE" ] && { mpv_run $res "$round" "$MP4" || status=1; }
    [ -n "${LUMBO_PLAY_BASELINE:-}" ] && { ours $res "$round" "$ID" "$VEXA" $secs base "$LUMBO_PLAY_BASELINE" || status=1; }
  done
  echo "ours $res drew ${SIZE:-nothing}" >> "$CONDITIONS"
  for who in ours mpv base; do
    for fig in cpu xcpu rss painted first seek wakeups; do
      v=$(median "$who$res.$fig") && echo "$v" > "$OUT/play_${res}${TAG}_${who}_${fig}.txt"
    done
  done
done
exit $status
