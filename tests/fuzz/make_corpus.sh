#!/usr/bin/env bash
# Regenerates the seed corpus of the container fuzz target: tiny lessons encoded with ffmpeg
# and packed with lumbo-course. Usage: tests/fuzz/make_corpus.sh path/to/lumbo-course
set -euo pipefail
tool=${1:?usage: make_corpus.sh path/to/lumbo-course}
out=$(cd "$(dirname "$0")" && pwd)/corpus/container
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i sine=frequency=440:sample_rate=8000 -t 1 -c:a aac -b:a 16k "$tmp/tone.mp4"
ff -f lavfi -i testsrc=size=32x32:rate=10 -f lavfi -i sine=frequency=440:sample_rate=8000 -t 2 \
   -c:v libx264 -preset ultrafast -bf 2 -g 5 -pix_fmt yuv420p -c:a aac -b:a 16k -shortest "$tmp/video.mp4"
ff -f lavfi -i testsrc=size=16x16:rate=5 -f lavfi -i sine=frequency=300:sample_rate=8000 -t 1 \
   -c:v libx264 -preset ultrafast -g 2 -pix_fmt yuv420p -c:a aac -b:a 8k -shortest "$tmp/key.mp4"
"$tool" pack "$tmp/tone.mp4" "$out/tone.vexa"
"$tool" pack "$tmp/video.mp4" "$out/video_b_frames.vexa"
"$tool" pack "$tmp/key.mp4" "$out/video_short_gop.vexa"
ls -l "$out"
