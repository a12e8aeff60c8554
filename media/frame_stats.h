// FrameStats — counts of pictures due, shown, dropped and painted, and the moments a start or a
// seek asked for a picture and the next picture was painted; for the playback benchmark.
//
// Off unless the environment variable LUMBO_FRAME_STATS names a file when the process starts.
// Then each event is appended to that file as a line "<event> <wall-clock ns>" ("start",
// "seek", "picture": the first picture painted after either), a line "size W H" whenever the
// painted picture's size in pixels changes, and at exit (or SIGTERM) one line
// "frames due D shown S painted P dropped-before-scale B dropped-after-scale A". Off, every
// call is a test of one flag.
//
// A picture is due when the playback clock reached it at normal pace: it was shown, or dropped
// because it was late (before or after scaling). Pictures skipped by the speed rule or
// thrown away by a seek are not due.
//
// Any thread.
#pragma once

namespace framestats {

enum Counter { kDroppedBeforeScale, kDroppedAfterScale, kShown, kPainted, kCounters };

bool Enabled();
void Add(Counter counter);
// A start or a seek asks for a new picture.
void Asked(const char* event);
// A surface painted a picture it had not painted before, width × height pixels on screen.
void Painted(int width, int height);

}  // namespace framestats
