// libFuzzer target for ContainerReader: any byte string is opened as a course media container;
// an opened file is read to the end with seeks (mode and target taken from the input's last
// bytes) in between. Only crashes, sanitizer reports and hangs count as findings: every
// damaged input must be rejected or read within bounds.
#include "media/container.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryByteStream stream(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    // Part of the time, pretend only a prefix is downloaded so try-again paths run too.
    if (size > 8 && (data[size - 1] & 0x80))
        stream.SetAvailable(int64_t(size) - (data[size - 2] % 64));
    ContainerReader reader(&stream);
    if (reader.Open() != 0)
        return 0;
    reader.PlayableUntilUs(int64_t(size) / 2);
    AVPacket* packet = av_packet_alloc();
    static const int kModes[] = {kSeekNearest, kSeekBackward, kSeekForward, kSeekAny};
    const int mode = kModes[size % 4];
    const int64_t target = size >= 4 ? int64_t(data[size - 3]) * reader.DurationUs() / 255 : 0;
    // Bounded so a huge announced count in a small input cannot stall the fuzzer.
    for (int n = 0; n < 4096; ++n) {
        const int rc = reader.ReadPacket(packet);
        if (n == 16)
            reader.Seek(target, mode);
        if (rc == AVERROR(EAGAIN))
            stream.SetAvailable(int64_t(size));
        else if (rc != 0)
            break;
    }
    av_packet_free(&packet);
    return 0;
}
