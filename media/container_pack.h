// Container writing: the byte layout of the course media container (header, index entries)
// and PackMedia, which remuxes (or, on request, transcodes) an H.264 + AAC source file into it.
//
// Used by `lumbo-course pack`, the tests' fixture maker and the benchmarks. Not used by the
// player. All functions run on the caller's thread and are reentrant.
#pragma once

#include "media/container.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Appends the header (magic through width/height) as stored in the file. `header.audioConfig`
// and `videoConfig` must be shorter than 65,536 bytes.
void AppendContainerHeader(QByteArray& out, const ContainerHeader& header);

// Appends one index entry: descriptor (smallest width class for `storedSize` in the high four
// bits, `kind` in the low four) and the big-endian size. `storedSize` counts the flag byte.
void AppendContainerIndexEntry(QByteArray& out, uint8_t kind, uint32_t storedSize);

// Smallest width class (1, 2, 3 or 4 bytes) that holds `storedSize`.
int ContainerWidthClass(uint32_t storedSize);

struct PackOptions {
    bool transcode = false;  // re-encode to H.264 + AAC-LC when the source codecs differ
    bool low = false;        // low-complexity variant: smaller picture and bitrate; implies transcode
};

struct PackResult {
    bool ok = false;
    QString error;           // user-facing reason when !ok
    uint32_t audioPackets = 0;
    uint32_t videoPackets = 0;
    uint32_t seekPoints = 0;
    uint32_t durationSeconds = 0;
    uint64_t bytes = 0;      // size of the written file
};

// Reads `input` (anything the installed FFmpeg can demux), writes `output` atomically (the old
// file stays untouched on failure). Without `transcode`/`low` the source must carry AAC audio
// with an AudioSpecificConfig and, optionally, H.264 video with an avcC record; anything else is
// refused with a message naming the codec. Transcoding runs the `ffmpeg` program found on PATH
// into a temporary file first. Blocks until done.
PackResult PackMedia(const QString& input, const QString& output, const PackOptions& options);
