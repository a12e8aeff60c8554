#!/usr/bin/python3
"""Prints bench/run's table from the raw results in the folder given as argv[1]."""
import json
import os
import sys

out = sys.argv[1]


def bench(exe, name):
    """The Google Benchmark entry `name` of executable `exe`, or None."""
    try:
        data = json.load(open(os.path.join(out, exe + ".json")))
    except (OSError, ValueError):
        return None
    # Names carry suffixes for their options ("BM_Curl/min_time:2.000/real_time").
    for b in data.get("benchmarks", []):
        for n in (b.get("name", ""), b.get("run_name", "")):
            if n == name or n.startswith(name + "/"):
                if not any(ch.isdigit() for ch in n[len(name):len(name) + 2]):
                    return b
    return None


def compare_line(path, ours_key, peer_key):
    """Figures of a "<ours> N MiB/s, <peer> M MiB/s" summary line a bench prints last."""
    import re
    try:
        text = open(os.path.join(out, path)).read()
    except OSError:
        return None, None
    m = re.search(ours_key + r" ([0-9.]+) MiB/s, " + peer_key + r" ([0-9.]+) MiB/s", text)
    return (float(m.group(1)), float(m.group(2))) if m else (None, None)


def field(exe, name, key, scale=1.0):
    b = bench(exe, name)
    if b is None or key not in b:
        return None
    return float(b[key]) * scale


def text_number(path):
    try:
        v = open(os.path.join(out, path)).read().strip()
        return float(v)
    except (OSError, ValueError):
        return None


MIB = 1024.0 * 1024.0
rows = [
    # label, ours, peer, unit, better ("higher"/"lower")
    ("container index open, 2 h lesson (entries/s)",
     field("container_bench", "BM_OpenIndexMemory/7200", "items_per_second"), None, "1/s", "higher"),
    ("container index open from file, 2 h (ms)",
     field("container_bench", "BM_OpenIndexFile/7200", "real_time"), None, "ms", "lower"),
    ("download throughput vs curl, loopback (MiB/s)",
     field("stream_download_bench", "BM_Downloader", "bytes_per_second", 1 / MIB),
     field("stream_download_bench", "BM_Curl", "bytes_per_second", 1 / MIB), "MiB/s", "higher"),
    ("download throughput vs curl, interleaved best of 5 (MiB/s)",
     *compare_line("stream_download_bench.stdout", "downloader", "curl"), "MiB/s", "higher"),
    ("decode+scale CPU per 120 s 720p vs ffmpeg floor (s)",
     field("engine_playback_bench", "PainterPath", "cpu_s_per_120s"),
     field("engine_playback_bench", "FfmpegDecodeFloor", "cpu_s_per_120s"), "s", "lower"),
    ("decode+scale CPU per 120 s 720p into 546 x 308 vs ffmpeg, same zimg chain (s)",
     field("engine_playback_bench", "PainterPathSmall", "cpu_s_per_120s"),
     field("engine_playback_bench", "FfmpegSmallFloor", "cpu_s_per_120s"), "s", "lower"),
    ("start to first picture, 720p file on disk (ms)",
     field("engine_playback_bench", "FirstPaint", "real_time"), None, "ms", "lower"),
    ("course list load (ms)", field("library_bench", "BM_CourseListLoad", "real_time"), None, "ms", "lower"),
    ("course list load, under the app style sheet (ms)",
     field("library_bench", "BM_CourseListLoadStyled", "real_time"), None, "ms", "lower"),
    ("course list filter (ms)", field("library_bench", "BM_CourseListFilter", "real_time"), None, "ms", "lower"),
    ("outline build, 5000 entries (ms)", field("library_bench", "BM_OutlineLoad/5000", "real_time"), None, "ms", "lower"),
    ("outline build, 5000 entries, under the app style sheet (ms)",
     field("library_bench", "BM_OutlineLoadStyled/5000", "real_time"), None, "ms", "lower"),
    ("outline filter, 5000 entries (ms)", field("library_bench", "BM_OutlineFilter/5000", "real_time"), None, "ms", "lower"),
    ("caption search, 100 h in two languages (240,000 cues), no match (ms)",
     field("caption_search_bench", "BM_CaptionSearch/0", "real_time"), None, "ms", "lower"),
    ("caption search, Farsi word typed with Arabic forms, last cue (ms)",
     field("caption_search_bench", "BM_CaptionSearch/2", "real_time"), None, "ms", "lower"),
    ("caption index build, 100 h in two languages (ms)",
     field("caption_search_bench", "BM_CaptionIndexBuild/iterations:1", "real_time"), None, "ms", "lower"),
    ("download server throughput, nginx vs serve (MiB/s)", text_number("nginx_tput_nginx.txt"),
     text_number("nginx_tput_serve.txt"), "MiB/s", "higher"),
    ("download server first byte, nginx vs serve (ms)", text_number("nginx_ttfb_nginx.txt"),
     text_number("nginx_ttfb_serve.txt"), "ms", "lower"),
    ("start-up to window shown vs mpv (ms)", text_number("startup_ours.txt"), text_number("startup_mpv.txt"), "ms", "lower"),
    ("playback CPU, player + X server, per 120 s 720p vs mpv (s)", text_number("play_720_ours_cpu.txt"),
     text_number("play_720_mpv_cpu.txt"), "s", "lower"),
    ("playback CPU, player + X server, per 120 s 1080p vs mpv (s)", text_number("play_1080_ours_cpu.txt"),
     text_number("play_1080_mpv_cpu.txt"), "s", "lower"),
    ("peak RSS while playing 720p vs mpv (MiB)", text_number("play_720_ours_rss.txt"),
     text_number("play_720_mpv_rss.txt"), "MiB", "lower"),
    ("peak RSS while playing 1080p vs mpv (MiB)", text_number("play_1080_ours_rss.txt"),
     text_number("play_1080_mpv_rss.txt"), "MiB", "lower"),
    ("pictures painted of pictures due, 720p vs mpv (%)", text_number("play_720_ours_painted.txt"),
     text_number("play_720_mpv_painted.txt"), "%", "higher"),
    ("pictures painted of pictures due, 1080p vs mpv (%)", text_number("play_1080_ours_painted.txt"),
     text_number("play_1080_mpv_painted.txt"), "%", "higher"),
    ("first picture 720p: lesson start (ours), launch (mpv) (ms)", text_number("play_720_ours_first.txt"),
     text_number("play_720_mpv_first.txt"), "ms", "lower"),
    ("first picture 1080p: lesson start (ours), launch (mpv) (ms)", text_number("play_1080_ours_first.txt"),
     text_number("play_1080_mpv_first.txt"), "ms", "lower"),
    ("seek to new picture, 720p vs mpv (ms)", text_number("play_720_ours_seek.txt"),
     text_number("play_720_mpv_seek.txt"), "ms", "lower"),
    ("seek to new picture, 1080p vs mpv (ms)", text_number("play_1080_ours_seek.txt"),
     text_number("play_1080_mpv_seek.txt"), "ms", "lower"),
]


def fmt(v):
    if v is None or v != v:
        return "n/a"
    return f"{v:,.3g}" if abs(v) < 1000 else f"{v:,.0f}"


width = max(len(r[0]) for r in rows)
print(f"{'benchmark':<{width}}  {'ours':>12}  {'peer':>12}  {'ratio':>7}  better")
for label, ours, peer, _unit, better in rows:
    ratio = ours / peer if ours and peer else None
    print(f"{label:<{width}}  {fmt(ours):>12}  {fmt(peer):>12}  {fmt(ratio):>7}  {better}")
