# Sourced by the test and demo scripts: starts the services a run needs in private folders and
# stops them on exit. Functions:
#   lumbo_start_xvfb     — Xvfb on a free display, exports DISPLAY
#   lumbo_start_pulse    — PulseAudio with the null sink "vsink" as default, exports PULSE_SERVER
#   lumbo_start_dbus     — a private session bus, exports DBUS_SESSION_BUS_ADDRESS
#   lumbo_start_a11y     — the accessibility bus on that session bus (its registry starts on
#                          demand); needs lumbo_start_dbus first. A test turns a Qt program's
#                          AT-SPI bridge on for itself (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), so
#                          the other tests run as before
# Everything started is stopped by lumbo_stop_services (installed as an EXIT trap).

LUMBO_PIDS=()
LUMBO_RUNTIME=$(mktemp -d /tmp/lumbo-run.XXXXXX)
chmod 700 "$LUMBO_RUNTIME"
export XDG_RUNTIME_DIR="$LUMBO_RUNTIME"

lumbo_stop_services() {
  local pid
  # An X server that is gone before its time makes later tests fail with "could not connect to
  # display": say so, with what it logged.
  if [ -n "${LUMBO_XVFB_PID:-}" ] && ! kill -0 "$LUMBO_XVFB_PID" 2>/dev/null; then
    echo "=== Xvfb $DISPLAY had ended before the services were stopped; its log:" >&2
    tail -n 30 "$LUMBO_RUNTIME/xvfb.log" >&2 2>/dev/null
  fi
  if [ -f "$LUMBO_RUNTIME/pulse/pid" ]; then kill "$(cat "$LUMBO_RUNTIME/pulse/pid")" 2>/dev/null || true; fi
  for pid in "${LUMBO_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${LUMBO_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$LUMBO_RUNTIME"
}
trap lumbo_stop_services EXIT

lumbo_start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$LUMBO_RUNTIME/xvfb.log" 2>&1 &
    LUMBO_XVFB_PID=$!
    LUMBO_PIDS+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; return 0; fi
  done
  echo "could not start Xvfb" >&2; return 1
}

lumbo_start_pulse() {
  pulseaudio -D --exit-idle-time=-1 --disallow-exit -n --use-pid-file=yes \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/native" \
    --load="module-null-sink sink_name=vsink rate=48000 channels=2" \
    --log-target="file:$XDG_RUNTIME_DIR/pulse.log" || { echo "could not start PulseAudio" >&2; return 1; }
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/native"
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink vsink
}

lumbo_start_dbus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  LUMBO_PIDS+=($(echo "$out" | sed -n 2p))
}

lumbo_start_a11y() {
  local address
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "lumbo_start_a11y needs the session bus" >&2; return 1; }
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$LUMBO_RUNTIME/at-spi.log" 2>&1 &
  LUMBO_PIDS+=($!)
  for _ in $(seq 100); do
    if address=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null); then
      # Qt also reads the address from the display's root window, at once; asked over the
      # session bus instead, its answer can come after the bridge first spoke, which then
      # stays off the bus.
      if [ -n "${DISPLAY:-}" ]; then
        # An X server without clients resets and forgets its root window's properties: a
        # client that only watches the root window stays connected for as long as the bus.
        xprop -root -spy _LUMBO_KEEP >/dev/null 2>&1 &
        LUMBO_PIDS+=($!)
        address=$(echo "$address" | sed -n 's/.*string "\(.*\)"/\1/p')
        for _ in $(seq 50); do
          xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address"
          xprop -root AT_SPI_BUS 2>/dev/null | grep -qF "$address" && break
          sleep 0.1
        done
        xprop -root AT_SPI_BUS 2>/dev/null | grep -qF "$address" ||
          { echo "could not publish the accessibility bus on $DISPLAY" >&2; return 1; }
      fi
      return 0
    fi
    sleep 0.1
  done
  echo "could not start the accessibility bus: $(cat "$LUMBO_RUNTIME/at-spi.log")" >&2; return 1
}
