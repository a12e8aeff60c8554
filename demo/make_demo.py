#!/usr/bin/env python3
"""Builds the demo course from real encoders: slides drawn with ImageMagick, narration spoken by
espeak-ng, encoded with libx264 + AAC and packed into the course container.

    make_demo.py COURSE_TOOL OUTDIR

OUTDIR/package  a course package for `lumbo-course import` (pictures only: the lessons stream)
OUTDIR/serve    the download servers' media tree <lid>/<cid>/<file>.vexa, with each lesson's
                English and Farsi captions <id>.en.vtt / <id>.fa.vtt beside it
OUTDIR/img      the application server's pictures
Work is cached: a finished OUTDIR (marked by .done with this script's hash) is left alone.
"""
import hashlib, json, os, shutil, subprocess, sys, tempfile, wave

LID = "6c756d626f64656d6f000001"
CID = "6c756d626f64656d6f000002"
TOKEN = "0f1e2d3c4b5a69788796a5b4c3d2e1f0"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def ident(n):
    return "6c756d626f6465" + "%010x" % n


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def slide(path, title, lines, color="#033043"):
    args = ["convert", "-size", "1280x720", "xc:" + color,
            "-fill", "#00a693", "-draw", "rectangle 0,0 1280,12",
            "-font", FONT_BOLD, "-pointsize", "60", "-fill", "white",
            "-gravity", "north", "-annotate", "+0+90", title,
            "-font", FONT, "-pointsize", "36", "-fill", "#d5e8e4"]
    for i, line in enumerate(lines):
        args += ["-annotate", "+0+%d" % (260 + 70 * i), line]
    run(*args, path)


def speak(path, text, voice="en-us"):
    run("espeak-ng", "-v", voice, "-s", "150", "-w", path, text)


def lesson_video(work, name, title, lines, narration, seconds):
    png = os.path.join(work, name + ".png")
    wav = os.path.join(work, name + ".wav")
    dot = os.path.join(work, "dot.png")
    mp4 = os.path.join(work, name + ".mp4")
    slide(png, title, lines)
    speak(wav, narration)
    if not os.path.exists(dot):
        run("convert", "-size", "80x80", "xc:none", "-fill", "#fe7337",
            "-draw", "circle 40,40 40,4", dot)
    # A moving marker over the slide, so the picture visibly plays.
    run("ffmpeg", "-y", "-loop", "1", "-framerate", "25", "-i", png, "-loop", "1", "-i", dot,
        "-i", wav, "-filter_complex",
        "[0][1]overlay=x='mod(t*240,W)':y='H-140+30*sin(t*3)':shortest=1,format=yuv420p[v];"
        "[2]apad,aresample=44100[a]",
        "-map", "[v]", "-map", "[a]", "-t", str(seconds),
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "26", "-g", "50", "-bf", "2",
        "-c:a", "aac", "-b:a", "96k", "-ac", "2", mp4)
    return mp4


def lesson_audio(work, name, narration, seconds):
    wav = os.path.join(work, name + ".wav")
    m4a = os.path.join(work, name + ".m4a")
    speak(wav, narration)
    run("ffmpeg", "-y", "-i", wav, "-af", "apad,aresample=44100", "-t", str(seconds),
        "-c:a", "aac", "-b:a", "96k", "-ac", "2", m4a)
    return m4a


def vtt_time(seconds):
    ms = int(round(seconds * 1000))
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def write_captions(media, i, wav, sentences):
    """Captions from the narration: one cue per sentence, timed in proportion to the English
    sentence's length over the spoken narration's length. sentences: [(english, farsi)]."""
    with wave.open(wav) as w:
        spoken = w.getnframes() / float(w.getframerate())
    total = sum(len(en) for en, _ in sentences)
    for lang, k in (("en", 0), ("fa", 1)):
        at, cues = 0.0, ["WEBVTT", ""]
        for pair in sentences:
            span = spoken * len(pair[0]) / total
            cues += ["%s --> %s" % (vtt_time(at), vtt_time(at + span)), pair[k], ""]
            at += span
        with open(os.path.join(media, "%s.%s.vtt" % (i, lang)), "w", encoding="utf-8") as f:
            f.write("\n".join(cues))
    return ["en", "fa"]


def pack(tool, src, dst, low=False):
    cmd = [tool, "pack", src, dst] + (["--low"] if low else [])
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return os.path.getsize(dst)


def main():
    tool, out = sys.argv[1], sys.argv[2]
    digest = hashlib.sha256(open(__file__, "rb").read()).hexdigest()
    done = os.path.join(out, ".done")
    if os.path.exists(done) and open(done).read() == digest:
        return
    shutil.rmtree(out, ignore_errors=True)
    package = os.path.join(out, "package")
    data = os.path.join(package, "media", "data")
    media = os.path.join(out, "serve", LID, CID)
    img = os.path.join(out, "img")
    for d in (data, media, img):
        os.makedirs(d)
    work = tempfile.mkdtemp(prefix="lumbo-demo-")
    try:
        # Pictures: the course cover, an audio cover and two text illustrations.
        slide(os.path.join(img, "cover.png"), "Learning with Lumbo", ["A demo course"], "#00a693")
        slide(os.path.join(img, "audio-cover.png"), "Listening lesson", ["Sit back and listen"], "#5b2a86")
        slide(os.path.join(img, "diagram.png"), "How streaming works", ["server -> file -> player"])
        run("convert", "-size", "640x360", "gradient:#033043-#00a693", os.path.join(img, "gradient.png"))

        entries = []
        files = {}

        def video(n, name, desc, title, lines, sentences, seconds, chapters=(), low=False):
            narration = " ".join(en for en, _ in sentences)
            mp4 = lesson_video(work, "v%d" % n, title, lines, narration, seconds)
            i = ident(n)
            langs = write_captions(media, i, os.path.join(work, "v%d.wav" % n), sentences)
            size0 = pack(tool, mp4, os.path.join(media, i + ".vexa"))
            size1 = pack(tool, mp4, os.path.join(media, i + "L.vexa"), low=True) if low else 0
            entries.append({"type": "vid", "_id": i, "name": name, "desc": desc, "stat": 1,
                            "time": seconds * 1000, "size": [size0, size1], "cdn": [3, 3 if low else 0],
                            "items": [{"name": c, "time": t} for c, t in chapters], "captions": langs})

        entries.append({"type": "seg", "name": "Getting started", "desc": "The basics of the player.", "stat": 1})
        video(1, "Welcome to the course", "What this course is about and how to use the player.",
              "Welcome", ["Lessons play while they download", "Press Space to pause"],
              [("Welcome to this demo course.", "به این دورهٔ نمایشی خوش آمدید."),
               ("Lessons play while they are still downloading.",
                "درس‌ها در حالی که هنوز دانلود می‌شوند پخش می‌شوند."),
               ("Press space to pause, and use the arrow keys to jump ten seconds.",
                "برای توقف کلید Space را بزنید و با کلیدهای جهت‌نما ده ثانیه جابه‌جا شوید.")], 40,
              chapters=[("Introduction", 0), ("Using the keyboard", 15), ("What comes next", 30)], low=True)
        audio = [("This is an audio lesson.", "این یک درس صوتی است."),
                 ("While it plays, the course picture or the lesson's own cover is shown.",
                  "هنگام پخش، تصویر دوره یا جلد خود درس نمایش داده می‌شود.")]
        m4a = lesson_audio(work, "a2", " ".join(en for en, _ in audio), 25)
        i = ident(2)
        langs = write_captions(media, i, os.path.join(work, "a2.wav"), audio)
        size = pack(tool, m4a, os.path.join(media, i + ".vexa"))
        entries.append({"type": "aud", "_id": i, "name": "An audio lesson", "desc": "Narration only.",
                        "stat": 1, "time": 25000, "size": [size, 0], "cdn": [2, 0], "img": "audio-cover.png",
                        "captions": langs})
        entries.append({"type": "txt", "_id": ident(3), "name": "Reading: how streaming works",
                        "desc": "A short text with pictures.", "stat": 1, "time": 3, "imgs": ["diagram.png", "gradient.png"],
                        "text": "<p>The player asks numbered download servers for the bytes it does not have yet "
                                "and starts playing as soon as enough of the file is on disk.</p>"
                                "<img src=\"/img/diagram.png\"><p>Every request says where to continue:</p>"
                                "<pre>GET /&lt;group&gt;/&lt;token&gt;/&lt;course&gt;/&lt;id&gt;.vexa?bytes=N</pre>"
                                "<img src=\"/img/gradient.png\"><p>More at <a href=\"https://www.lumbo.localhost/\">the publisher's site</a>.</p>"})
        entries.append({"type": "exm", "_id": ident(4), "name": "Checkpoint quiz", "desc": "Pass it to unlock the next part.",
                        "stat": 1, "exam": {"time": 5, "mark": 60, "wait": 1, "preq": 1, "online": 0},
                        "items": [
                            {"_id": ident(41), "desc": "What does Space do?", "opts": ["Pause or play", "Close the window", "Open settings", "Nothing"]},
                            {"_id": ident(42), "desc": "How far does an arrow key jump?", "opts": ["10 seconds", "1 minute", "1 second", "To the end"]},
                            {"_id": ident(43), "desc": "When can a lesson start playing?", "opts": ["Before it has fully downloaded", "Only after downloading", "Never", "Tomorrow"], "img": "diagram.png"},
                        ]})
        entries.append({"type": "seg", "name": "بخش دوم", "desc": "درس‌های پیشرفته‌تر", "stat": 1})
        video(5, "درس دوم: ادامه", "این درس پس از قبولی در آزمون باز می‌شود.",
              "Part two", ["Unlocked by the quiz"],
              [("This lesson opens after you pass the checkpoint quiz.",
                "این درس پس از قبولی در آزمون میانی باز می‌شود.")], 30)
        entries.append({"type": "dls", "_id": ident(6), "name": "Downloads", "desc": "Files for this course.",
                        "stat": 1, "time": 1, "text": "<p>Queue lessons for the night download window from the outline menu.</p>"})
        entries.append({"type": "exm", "_id": ident(7), "name": "Final exam (online)", "desc": "Asks the server before it starts.",
                        "stat": 1, "exam": {"time": 0, "mark": 50, "wait": 60, "preq": 0, "online": 1},
                        "items": [{"_id": ident(71), "desc": "Which language does this lesson list use?", "opts": ["English and Farsi", "Only Latin", "Klingon", "None"]},
                                  {"_id": ident(72), "desc": "Where are pictures kept?", "opts": ["The course's data folder", "Nowhere", "The desktop", "In the exam"]}]})
        entries.append({"type": "vid", "_id": ident(8), "name": "Hidden draft", "stat": 0, "cdn": [1, 0], "size": [1, 0]})

        for name in os.listdir(img):
            shutil.copy(os.path.join(img, name), os.path.join(data, name))
        info = {"name": "Learning with Lumbo", "desc": "A demo course: <b>video</b>, audio, texts and exams.", "img": "cover.png"}
        with open(os.path.join(package, "package.json"), "w") as f:
            json.dump({"lid": LID, "cid": CID, "sync": 1}, f)
        with open(os.path.join(package, "token"), "w") as f:
            f.write(TOKEN + "\n")
        with open(os.path.join(package, "info.json"), "w") as f:
            json.dump(info, f, ensure_ascii=False)
        with open(os.path.join(package, "content.json"), "w") as f:
            json.dump(entries, f, ensure_ascii=False)
        with open(os.path.join(package, "group.json"), "w") as f:
            json.dump({"name": "Lumbo demo group"}, f)
        with open(os.path.join(package, "user.json"), "w") as f:
            json.dump({"exams": []}, f)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(done, "w") as f:
        f.write(digest)


if __name__ == "__main__":
    main()
