// Feeds arbitrary bytes to the WebVTT reader and checks what the caption overlay and search
// rely on: cues sorted by start, every cue a positive span within the time limit, text never
// empty and never longer than the cue limit plus its ellipsis, and the lookup agreeing with a
// plain scan.
#include "media/captions.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    // The signature is what most inputs lack; try them with it too, to reach the cue parser.
    for (const QByteArray& bytes : {input, QByteArray("WEBVTT\n\n") + input}) {
        const CaptionTrack track = ReadCaptions(bytes);
        if (!track.ok() && !track.cues.isEmpty())
            __builtin_trap();
        qint64 last = 0;
        for (const CaptionCue& c : track.cues) {
            if (c.startMs < last || c.startMs < 0 || c.endMs <= c.startMs || c.endMs > kMaxCueTimeMs)
                __builtin_trap();
            if (c.text.isEmpty() || c.text.size() > kMaxCueChars)
                __builtin_trap();
            last = c.startMs;
            CueIsRightToLeft(c.text);
        }
        for (const CaptionCue& probe : track.cues) {
            for (qint64 t : {probe.startMs, probe.endMs - 1, probe.endMs}) {
                int expected = 0;
                for (const CaptionCue& c : track.cues)
                    expected += c.startMs <= t && t < c.endMs;
                if (CuesAt(track.cues, t).size() != expected)
                    __builtin_trap();
            }
            if (track.cues.size() > 64)
                break;  // keeps each input linear enough for the fuzzer
        }
    }
    return 0;
}
