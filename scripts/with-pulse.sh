#!/usr/bin/env bash
# Runs a command with a private PulseAudio server that has one null sink "vsink" (48 kHz,
# stereo), exported through PULSE_SERVER; stops the server afterwards. Usage:
#   scripts/with-pulse.sh COMMAND [ARGS...]
# The server lives in its own XDG_RUNTIME_DIR, so a daemon already running on the machine is
# left alone. The command's exit status is passed through.
set -uo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
rt=$(mktemp -d /tmp/lumbo-pulse.XXXXXX)
chmod 700 "$rt"
export XDG_RUNTIME_DIR="$rt"
pulseaudio -D --exit-idle-time=-1 --disallow-exit -n --use-pid-file=yes \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$rt/native" \
  --load="module-null-sink sink_name=vsink rate=48000 channels=2" \
  --log-target="file:$rt/pulse.log"
export PULSE_SERVER="unix:$rt/native"
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
if ! pactl set-default-sink vsink; then
  echo "$0: PulseAudio did not start; log follows" >&2
  cat "$rt/pulse.log" >&2
  exit 1
fi
"$@"
status=$?
if [ -f "$rt/pulse/pid" ]; then
  kill "$(cat "$rt/pulse/pid")" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$(cat "$rt/pulse/pid" 2>/dev/null)" 2>/dev/null || break
    sleep 0.05
  done
fi
rm -rf "$rt"
exit $status
