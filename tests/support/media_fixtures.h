// Media fixtures for tests: real encoder output made at test time with the ffmpeg program
// (lavfi sources, libx264, the native AAC encoder) and packed with `lumbo-course pack`, cached
// under LUMBO_FIXTURE_DIR/media. Nothing is committed; the first test that asks for a fixture
// makes it (a lock file keeps parallel test processes from making it twice) and later calls
// return the cached file at once. A fixture is remade when its recipe changes (the recipe's
// hash is part of the file name) or the packed file is older than lumbo-course.
//
// Fixtures (name → content of the source; the packed file holds the same packets):
//   "video_720p_10s"        10 s, 1280×720 at 25 fps testsrc, H.264 (3 B-frames, seek point
//                           every 3 s), 440 Hz sine, 44.1 kHz stereo AAC-LC
//   "video_small_b_frames"  6 s, 320×240 at 25 fps testsrc, H.264 (3 B-frames, GOP 50 = 2 s),
//                           440 Hz sine, 44.1 kHz mono AAC-LC
//   "video_small_60s"       60 s, 160×120 at 10 fps testsrc, H.264 (2 B-frames, GOP 20 = 2 s),
//                           48 kHz mono AAC-LC; enough entries for seek rules near the end
//   "tone_440_5s"           5 s, 440 Hz sine, 44.1 kHz mono AAC-LC, audio only
//   "video_mpeg4_small"     3 s, 320×240 MPEG-4 Part 2 video + AAC: a source `pack` refuses
//                           without --transcode (no packed form: MediaFixture returns empty)
//
// Thread: call from the test's main thread. Blocks while encoding (a few seconds).
#pragma once

#include <QString>
#include <QStringList>

// Path of the packed ".vexa" file of fixture `name`, or an empty string when it cannot be made
// (the reason in *error when given).
QString MediaFixture(const QString& name, QString* error = nullptr);

// Path of the encoded source (an MP4 file) fixture `name` was packed from; empty on failure.
QString MediaFixtureSource(const QString& name, QString* error = nullptr);

// The fixture names above.
QStringList MediaFixtureNames();

// Runs `lumbo-course` with args; returns its exit code (-1 when it could not run) and its
// standard output and error in *output.
int RunCourseTool(const QStringList& args, QString* output = nullptr, int timeoutMs = 600000);
