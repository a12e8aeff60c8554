#!/usr/bin/env bash
# One command for the demo: installs the packages, builds, makes the demo course, starts the
# local publisher (download servers and application server on *.localhost:8480), imports the
# course into the user's library and starts the player. Closing the player stops the server.
#   scripts/run-demo.sh            (as root on Debian 12; uses $DISPLAY, or a virtual screen,
#                                   and the sound server, or a private PulseAudio null sink)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh -DLUMBO_BUILD_TESTS=OFF -DLUMBO_BUILD_BENCH=OFF
BUILD=${LUMBO_BUILD_DIR:-build}
TOOL=$BUILD/tools/lumbo-course
DEMO=$BUILD/demo
/usr/bin/python3 demo/make_demo.py "$TOOL" "$DEMO"
# The application server speaks https with a certificate of a local authority, which goes into
# the system's trusted store (the standard place on Debian).
bash scripts/trust-local-ca.sh "$DEMO/certs"

SERVE_PID=""
XVFB_PID=""
PULSE_DIR=""
cleanup() {
  set +e  # every step runs, whatever the one before it returned
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  if [ -n "$PULSE_DIR" ]; then
    [ -f "$PULSE_DIR/pulse/pid" ] && kill "$(cat "$PULSE_DIR/pulse/pid")" 2>/dev/null
    rm -rf "$PULSE_DIR"
  fi
  true
}
trap cleanup EXIT

"$TOOL" serve --port 8480 --media "$DEMO/serve" --token "$(cat "$DEMO/package/token")" \
  --img "$DEMO/img" --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" \
  --log "$DEMO/requests.log" --reports "$DEMO/reports.log" --min-latest 30-33 --x-wait 0 \
  > "$DEMO/serve.out" 2>&1 &
SERVE_PID=$!
for _ in $(seq 100); do grep -q '^listening on' "$DEMO/serve.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^listening on' "$DEMO/serve.out" || { cat "$DEMO/serve.out" >&2; exit 1; }

"$TOOL" import "$DEMO/package" --force

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 20 60); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "No display: the player runs on the virtual screen $DISPLAY."
  echo "  look at it:  DISPLAY=$DISPLAY import -window root shot.png   (or x11vnc -display $DISPLAY)"
fi
if ! pactl info >/dev/null 2>&1; then
  # No sound server answers (a headless machine): a private PulseAudio whose only output is a
  # null sink, so lessons play instead of failing with an audio error. Its runtime folder is
  # its own, so a sound server of another session is left alone.
  PULSE_DIR=$(mktemp -d /tmp/lumbo-demo-pulse.XXXXXX)
  chmod 700 "$PULSE_DIR"
  XDG_RUNTIME_DIR=$PULSE_DIR pulseaudio -D --exit-idle-time=-1 --disallow-exit -n --use-pid-file=yes \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$PULSE_DIR/native" \
    --load="module-null-sink sink_name=vsink rate=48000 channels=2" \
    --log-target="file:$PULSE_DIR/pulse.log"
  export PULSE_SERVER="unix:$PULSE_DIR/native"
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink vsink
  echo "No sound server: the player's sound goes to the null sink of a private PulseAudio."
  echo "  listen to it:  PULSE_SERVER=$PULSE_SERVER parecord -d vsink.monitor --file-format=wav demo-sound.wav"
  echo "                 (Ctrl-C ends the recording; play demo-sound.wav on any machine with sound)"
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d /tmp/lumbo-runtime.XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
fi
echo "Reports received by the demo server are in $DEMO/reports.log"
"$BUILD/lumboplayer"
