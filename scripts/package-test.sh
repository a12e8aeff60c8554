#!/usr/bin/env bash
# The Debian package tested as installed: builds it as a distribution would (Debian's hardening
# flags), checks it with lintian (errors and warnings fail), installs it with apt, validates the
# installed desktop entry and AppStream metadata, and runs the installed /usr/bin/lumboplayer
# on the demo course under Xvfb with PulseAudio's null sink and a session bus: the window shows,
# a lesson streams from the local publisher with sound on the null sink, and an MPRIS client
# (playerctl) sees the player "Stopped" with nothing open, "Playing" with the lesson's title,
# and pauses it.
#   scripts/package-test.sh        (as root on Debian 12; leaves the package installed)
# Uses the local publisher's fixed port 8480 (the package's built-in hosts name it).
# LUMBO_PACKAGE_BUILD_DIR (default build-package) holds the build, the demo course and, in
# package-test-artifacts/, the screenshot and the player's log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export DEBIAN_FRONTEND=noninteractive
BUILD=${LUMBO_PACKAGE_BUILD_DIR:-build-package}

echo "== build the package"
# dpkg-buildflags' preprocessor flags (fortified functions) go with the compiler flags, as
# CMake reads no CPPFLAGS.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBO_BUILD_TESTS=OFF -DLUMBO_BUILD_BENCH=OFF
cmake --build "$BUILD" -j"$(nproc)"
rm -f "$BUILD"/*.deb "$BUILD"/*.ddeb
(cd "$BUILD" && cpack -G DEB)
DEB=$(ls "$PWD/$BUILD"/lumboplayer_*.deb)
DDEB=$(ls "$PWD/$BUILD"/lumboplayer-dbgsym_*.ddeb)
ART=$PWD/$BUILD/package-test-artifacts
rm -rf "$ART"; mkdir -p "$ART"

failures=()
fail() { echo "FAIL: $*"; exit 1; }
# A failed check that does not stop the later ones; the script still ends non-zero.
check_failed() { echo "FAIL: $*"; failures+=("$*"); }

echo "== lintian"
lintian --fail-on error,warning --display-info "$DEB" "$DDEB" || fail "lintian reported errors or warnings"

echo "== debug symbols belong to the stripped programs"
dbg=$(dpkg-deb -c "$DDEB")
x=$(mktemp -d /tmp/lumbo-pkg.XXXXXX)
trap 'rm -rf "$x"' EXIT
dpkg-deb -x "$DEB" "$x"
for prog in lumboplayer lumbo-course; do
  file "$x/usr/bin/$prog" | grep -q ', stripped' || fail "$prog is not stripped"
  id=$(readelf -n "$x/usr/bin/$prog" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  grep -q "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$dbg" || fail "no debug symbols for $prog ($id)"
done
rm -rf "$x"

echo "== install with apt"
apt-get install -y --reinstall --allow-downgrades "$DEB"
[ "$(command -v lumboplayer)" = /usr/bin/lumboplayer ] || fail "lumboplayer is not /usr/bin/lumboplayer"
version=$(dpkg-query -W -f='${Version}' lumboplayer)
[ "$(lumboplayer --version)" = "lumboplayer $version" ] || fail "lumboplayer --version: $(lumboplayer --version)"
[ "$(lumbo-course --version)" = "lumbo-course $version" ] || fail "lumbo-course --version: $(lumbo-course --version)"
for page in lumboplayer lumbo-course; do
  zcat "/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH OPTIONS' || fail "no manual page for $page"
done
desktop-file-validate /usr/share/applications/lumboplayer.desktop || fail "desktop entry"
appstreamcli validate --no-net --pedantic $(dpkg -L lumboplayer | grep '^/usr/share/metainfo/.*\.xml$') ||
  fail "AppStream metadata"

echo "== the installed player on the demo course"
source scripts/env.sh
lumbo_start_xvfb
# The bus first: PulseAudio would otherwise start a bus of its own through the X display.
lumbo_start_dbus
lumbo_start_pulse
export LC_ALL=C.UTF-8
WORK=$(mktemp -d /tmp/lumbo-pkgtest.XXXXXX)
DEMO=$PWD/$BUILD/demo
export XDG_DATA_HOME=$WORK/data
DB=$XDG_DATA_HOME/LumboPlayer/vx5.db
SERVE_PID="" PLAYER_PID="" REC_PID=""
cleanup() {
  set +e  # every step runs, whatever the one before it returned
  [ -n "$REC_PID" ] && kill -TERM "$REC_PID" 2>/dev/null
  [ -n "$PLAYER_PID" ] && kill "$PLAYER_PID" 2>/dev/null && wait "$PLAYER_PID" 2>/dev/null
  [ -n "$SERVE_PID" ] && kill -TERM "$SERVE_PID" 2>/dev/null && wait "$SERVE_PID" 2>/dev/null
  cp "$WORK/player.log" "$ART/" 2>/dev/null
  rm -rf "$WORK"
  lumbo_stop_services
}
trap cleanup EXIT
wait_for() {  # wait_for SECONDS COMMAND...: polls COMMAND until it succeeds
  local t=$1; shift
  for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
sql() { /usr/bin/python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); r=c.execute(sys.argv[2]).fetchall(); c.commit(); print("\n".join("|".join(str(x) for x in row) for row in r))' "$DB" "$1"; }

/usr/bin/python3 demo/make_demo.py /usr/bin/lumbo-course "$DEMO"
bash scripts/trust-local-ca.sh "$DEMO/certs"
# On a shared machine another run may hold the port for a while.
port_free() { ! ss -ltn | grep -q ':8480 '; }
wait_for 600 port_free || fail "port 8480 stayed in use (another demo, test or benchmark)"
/usr/bin/lumbo-course serve --port 8480 --media "$DEMO/serve" --token "$(cat "$DEMO/package/token")" \
  --img "$DEMO/img" --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" \
  --log "$WORK/requests.log" --reports "$WORK/reports.log" --x-wait 0 >"$WORK/serve.out" 2>&1 &
SERVE_PID=$!
wait_for 20 grep -q '^listening on' "$WORK/serve.out" ||
  fail "serve did not start (is another demo, test or benchmark on port 8480?): $(cat "$WORK/serve.out")"
/usr/bin/lumbo-course import "$DEMO/package" --force
# English chosen already: the first start's language dialog is the end-to-end test's business.
sql "REPLACE INTO configs (key, val) VALUES ('plang', CAST('English' AS BLOB))"
TITLE=$(/usr/bin/python3 -c 'import json,sys; print(next(e["name"] for e in json.load(open(sys.argv[1])) if e["type"] == "vid"))' "$DEMO/package/content.json")

/usr/bin/lumboplayer >"$WORK/player.log" 2>&1 &
PLAYER_PID=$!
main_window() {
  local w
  for w in $(xdotool search --onlyvisible --class lumboplayer 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')" -ge 800 ] && { echo "$w"; return 0; }
  done
  return 1
}
wait_for 60 main_window || fail "no main window"
WIN=$(main_window)
echo "window $WIN shown"

mpris() { playerctl --player=lumboplayer "$@" 2>/dev/null; }
status_is() { [ "$(mpris status)" = "$1" ]; }
wait_for 20 mpris status || fail "playerctl does not see the player: $(playerctl -l 2>&1)"
status_is Stopped || check_failed "MPRIS status with nothing open is '$(mpris status)', not Stopped"

# Sound check on the null sink's monitor: RMS of the last half second of the raw recording,
# as a fraction of full scale.
parec --latency-msec=20 -d vsink.monitor --rate=48000 --channels=2 --format=s16le >"$WORK/sound.raw" &
REC_PID=$!
level() {
  /usr/bin/python3 -c '
import array, math, os, sys
n = 48000 * 2 * 2 // 2
with open(sys.argv[1], "rb") as f:
    f.seek(max(0, os.path.getsize(sys.argv[1]) - n) & ~3)
    a = array.array("h", f.read())
print("%.5f" % (math.sqrt(sum(x * x for x in a) / len(a)) / 32768 if a else 0))' "$WORK/sound.raw"
}
sounding() { /usr/bin/python3 -c "import sys; sys.exit(0 if $(level) > 0.005 else 1)"; }
silent() { /usr/bin/python3 -c "import sys; sys.exit(0 if $(level) < 0.0005 else 1)"; }

# The pixels of a band of the window, to wait until a click has changed it.
band() { import -window "$WIN" -crop "$1" +repage rgb:- 2>/dev/null | md5sum; }
changed() { [ "$(band "$1")" != "$2" ]; }
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
course_opened() { [ "$(sql "SELECT count(*) FROM courses WHERE last > 0")" = 1 ]; }

click 700 110                                        # the course in the list
wait_for 20 course_opened || fail "the course did not open"
lesson_band=340x24+555+170   # where the first lesson's row appears in the sidebar
before=$(band $lesson_band)
click 650 98                                         # its first part unfolds
wait_for 20 changed $lesson_band "$before" || fail "the course outline did not unfold"
click 650 181                                        # the first video lesson
wait_for 30 status_is Playing || fail "MPRIS status while the lesson plays is '$(mpris status)', not Playing"
grep -q '0000000001.vexa' "$WORK/requests.log" || fail "the lesson was not requested from a download server"
[ "$(mpris metadata xesam:title)" = "$TITLE" ] || check_failed "MPRIS title is '$(mpris metadata xesam:title)', not '$TITLE'"
wait_for 20 sounding || fail "no sound on the null sink (level $(level))"
echo "playing '$TITLE', sound level $(level)"
import -window "$WIN" "$ART/playing.png"

mpris play-pause
wait_for 10 status_is Paused || fail "after play-pause MPRIS status is '$(mpris status)', not Paused"
wait_for 10 silent || fail "the sound did not stop after play-pause (level $(level))"
echo "paused, sound level $(level)"

if [ ${#failures[@]} -gt 0 ]; then
  echo "package test: ${#failures[@]} check(s) failed:"; printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "package test: all checks passed"
