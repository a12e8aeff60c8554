#!/usr/bin/env bash
# Streaming from the nginx download servers (deploy/nginx) against `lumbo-course serve`: the
# same file on the same machine in the same run, fetched by curl the way the player asks for it
# (one GET from an offset to the end). Prints a table: throughput of a whole-file transfer and
# time to first byte of a request from mid-file; median of RUNS runs each, ratio nginx / serve.
#
#   bench/nginx_bench.sh [BUILD_DIR] [OUT_DIR]
#     BUILD_DIR  holds tools/lumbo-course (default: build)
#     OUT_DIR    also write the four figures there as nginx_*.txt (for bench/run's table)
#   SIZE_MIB=256 RUNS=5   file size and runs per figure
# Loopback only (127.0.0.1); every process started here is stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(cd "${1:-build}" && pwd)
OUT=${2:-}
SIZE_MIB=${SIZE_MIB:-256}
RUNS=${RUNS:-5}
TOOL=$BUILD/tools/lumbo-course
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$TOOL" ] || { echo "nginx_bench: $TOOL is not built" >&2; exit 2; }
[ -x "$NGINX" ] || { echo "nginx_bench: nginx is not installed (scripts/deps.sh)" >&2; exit 2; }
command -v curl > /dev/null || { echo "nginx_bench: curl is missing" >&2; exit 2; }

WORK=$(mktemp -d /tmp/lumbo-nginx-bench.XXXXXX)
SERVE_PID= NGINX_PID=
cleanup() {
  set +e  # every step runs, whatever the one before it returned
  [ -n "$SERVE_PID" ] && kill "$SERVE_PID" 2> /dev/null && wait "$SERVE_PID" 2> /dev/null
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2> /dev/null && wait "$NGINX_PID" 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

LID=000102030405060708090a0b CID=0c0d0e0f1011121314151617 NAME=18191a1b1c1d1e1f20212223
mkdir -p "$WORK/media/$LID/$CID" "$WORK/logs" "$WORK/tmp"
FILE=$WORK/media/$LID/$CID/$NAME.vexa
head -c $((SIZE_MIB * 1048576)) /dev/urandom > "$FILE"
SIZE=$(stat -c %s "$FILE")
URLPATH=/$LID/0123456789abcdef0123456789abcdef/$CID/$NAME.vexa

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# lumbo-course serve on its own port.
"$TOOL" serve --listen 127.0.0.1 --port 0 --media "$WORK/media" > "$WORK/serve.out" 2>&1 &
SERVE_PID=$!
for _ in $(seq 200); do grep -q '^listening on' "$WORK/serve.out" 2> /dev/null && break; sleep 0.05; done
SERVE_PORT=$(sed -n 's/^listening on \([0-9]*\).*/\1/p' "$WORK/serve.out")
[ -n "$SERVE_PORT" ] || { echo "nginx_bench: serve did not start: $(cat "$WORK/serve.out")" >&2; exit 1; }

# nginx with the shipped site file, plain HTTP on a free port.
NGINX_PORT=$(free_port)
deploy/nginx/render.sh --media "$WORK/media" --domain bench.localhost --socket "$WORK/media.sock" \
  --tokens "$ROOT/deploy/nginx/lumbo-tokens.conf" --access-log "$WORK/logs/access.log" \
  --http "127.0.0.1:$NGINX_PORT" > "$WORK/site.conf"
USER_LINE=
[ "$(id -u)" = 0 ] && USER_LINE="user root;"
cat > "$WORK/nginx.conf" <<CONF
$USER_LINE
daemon off;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 256; }
http {
  client_body_temp_path $WORK/tmp/body; proxy_temp_path $WORK/tmp/proxy;
  fastcgi_temp_path $WORK/tmp/fastcgi; uwsgi_temp_path $WORK/tmp/uwsgi; scgi_temp_path $WORK/tmp/scgi;
  include $WORK/site.conf;
}
CONF
"$NGINX" -p "$WORK" -e "$WORK/logs/error.log" -c "$WORK/nginx.conf" &
NGINX_PID=$!
for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/" && break; sleep 0.05; done

fetch() {  # fetch PORT OFFSET -> "ttfb_seconds bytes_per_second size"
  curl -s -o /dev/null --resolve "dl0.bench.localhost:$1:127.0.0.1" \
    -w '%{time_starttransfer} %{speed_download} %{size_download}\n' \
    "http://dl0.bench.localhost:$1$URLPATH?bytes=$2&r=0&f=3&v=33"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

one_run() {  # one_run PORT NAME: appends one throughput (MiB/s) and one TTFB (ms) figure
  local line
  line=$(fetch "$1" 0)
  [ "$(echo "$line" | cut -d' ' -f3)" = "$SIZE" ] || { echo "nginx_bench: $2 sent a short file" >&2; exit 1; }
  echo "$line" | awk '{print $2 / 1048576}' >> "$WORK/$2.t"
  fetch "$1" $((SIZE / 2)) | awk '{print $1 * 1000}' >> "$WORK/$2.f"
}
: > "$WORK/nginx.t"; : > "$WORK/nginx.f"; : > "$WORK/serve.t"; : > "$WORK/serve.f"
fetch "$NGINX_PORT" 0 > /dev/null; fetch "$SERVE_PORT" 0 > /dev/null  # warm the page cache
# Alternate the two servers so a noisy neighbour on the shared cores hits both alike.
for _ in $(seq "$RUNS"); do
  one_run "$NGINX_PORT" nginx
  one_run "$SERVE_PORT" serve
done
for n in nginx serve; do
  median < "$WORK/$n.t" > "$WORK/$n.tput"
  median < "$WORK/$n.f" > "$WORK/$n.ttfb"
done

TN=$(cat "$WORK/nginx.tput") TS=$(cat "$WORK/serve.tput")
FN=$(cat "$WORK/nginx.ttfb") FS=$(cat "$WORK/serve.ttfb")
if [ -n "$OUT" ]; then
  mkdir -p "$OUT"
  echo "$TN" > "$OUT/nginx_tput_nginx.txt"; echo "$TS" > "$OUT/nginx_tput_serve.txt"
  echo "$FN" > "$OUT/nginx_ttfb_nginx.txt"; echo "$FS" > "$OUT/nginx_ttfb_serve.txt"
fi
awk -v tn="$TN" -v ts="$TS" -v fn="$FN" -v fs="$FS" -v size="$SIZE_MIB" -v runs="$RUNS" 'BEGIN {
  printf "%-44s %10s %10s %7s\n", "download server, " size " MiB file, median of " runs, "nginx", "serve", "ratio"
  printf "%-44s %10.1f %10.1f %7.2f  (higher is better)\n", "throughput, whole file (MiB/s)", tn, ts, tn / ts
  printf "%-44s %10.2f %10.2f %7.2f  (lower is better)\n", "time to first byte, from mid-file (ms)", fn, fs, fn / fs
}'
