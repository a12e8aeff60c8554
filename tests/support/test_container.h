// TestContainer — a course media container of any size, made in memory: an audio-only header,
// its index, and packets of seeded pseudo-random bytes. Its header and index read like a packed
// lesson's (it does not decode), which is what a download must arrive as before the scheduled
// downloader takes it as complete. Header-only: compiled into tests that link the media library.
#pragma once

#include "media/container_pack.h"

#include <QByteArray>

#include <algorithm>

// Exactly `size` bytes (at least 400).
inline QByteArray TestContainer(int size, quint32 seed = 1)
{
    ContainerHeader h;
    h.duration = 1;
    h.sampleFormat = 8;  // planar float, as AAC decodes
    h.audioConfig = QByteArray::fromHex("1210");
    h.channels = 2;
    h.sampleRate = 44100;
    QByteArray header;
    // Packets of about 2 kB: each index entry is then three bytes (two-byte sizes).
    int count = 1;
    for (;;) {
        h.audioCount = uint32_t(count);
        header.clear();
        AppendContainerHeader(header, h);
        if (size - header.size() - 3 * (count + 1) < 2000 * (count + 1))
            break;
        ++count;
    }
    const int data = size - header.size() - 3 * count;
    QByteArray out = header;
    for (int i = 0; i < count; ++i)
        AppendContainerIndexEntry(out, kKindAudio, uint32_t(data / count + (i < data % count ? 1 : 0)));
    quint32 x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out.append(char(x >> 24));
    }
    return out;
}
