#!/usr/bin/env bash
# Installs every Debian 12 package the build, the demo and the tests need. Idempotent.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  # build
  cmake g++ pkg-config ccache make
  qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins libqt5svg5-dev libqt5sql5-sqlite
  libqt5opengl5-dev qttools5-dev qttools5-dev-tools
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libcpp-httplib-dev libssl-dev libx11-dev libxext-dev
  libgtest-dev libbenchmark-dev
  # fonts and resources made at build time
  python3-fonttools fonts-noto-core fonts-roboto-unhinted fonts-dejavu-core
  # media fixtures, demo course, running under a virtual desktop
  ffmpeg imagemagick espeak-ng sox
  xvfb xauth x11-utils xdotool pulseaudio pulseaudio-utils dbus dbus-x11 libnss-myhostname openssl
  ca-certificates curl python3
  # extra packages appended by modules below this line
  clang libclang-rt-14-dev  # container reader fuzz target (libFuzzer)
  nginx-light  # production download-server configuration tests and benchmark (deploy/nginx)
  mpv  # bench/run: whole-program peer for start-up and memory
  help2man  # manual pages made from the programs' --help at build time
  dpkg-dev file lintian appstream desktop-file-utils playerctl  # Debian package built, checked and tested as installed
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi  # accessibility bus and a real assistive-technology client for the accessibility tests
)
if [ "${LUMBO_SKIP_APT:-0}" = 1 ]; then exit 0; fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
