// ErrorTriple — the value that carries a failure across component borders: an integer code
// (the error catalogue's key), an integer value (the decoder calls it detail) and a text.
// Code 0 means "no error".
#pragma once

#include <QMetaType>
#include <QString>

struct ErrorTriple {
    int code = 0;
    int value = 0;
    QString text;

    bool isError() const { return code != 0; }
};

Q_DECLARE_METATYPE(ErrorTriple)

// The codes that cross component borders, by name. The error catalogue (view/error_catalogue.cpp)
// has the message for each; users quote the numbers and the help pages name them, so a number
// never changes meaning. From 600 up a code names the step of opening or decoding an item that
// failed; those are given where the step fails (media/).
namespace errors {
constexpr int kNone = 0;
constexpr int kNewVersion = 1;          // a newer version is available: a notice, not a failure
constexpr int kAudioOutput = 4;         // value: the audio output's error state
constexpr int kExamRequired = 5;        // the lesson waits for its prerequisite exam
constexpr int kFileOpen = 11;           // value (11-13): the file's error code
constexpr int kFileRead = 12;
constexpr int kFileWrite = 13;
constexpr int kDiskSpace = 14;          // value: MiB missing; text: the storage root
constexpr int kStoredPastEnd = 416;     // the server's file ends before the stored length:
                                        // only a new download of the whole file helps
constexpr int kServerRestarts = 500;    // the server kept asking to start the file over
constexpr int kUpdateRequired = 550;    // this version is no longer served
constexpr int kNoServer = 580;          // no download server is left
constexpr int kServerNeedsUpdate = 581; // 581-584: the publisher refuses the download
constexpr int kServerIncomplete = 582;
constexpr int kServerExpired = 583;
constexpr int kServerLimited = 584;
constexpr int kPlaybackSteps = 600;     // the first code of the playback steps
}  // namespace errors
