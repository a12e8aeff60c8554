// The error catalogue.
#include "view/error_catalogue.h"

#include <QCoreApplication>

#include "build_config.h"
#include "store/error.h"

namespace {

// Turns an error code into the finished entry the error overlay shows. LookupError starts from an
// entry with its flags off, and the code picks one branch that fills in message and flags and
// returns at once. Codes without a branch reach a range test for playback errors and then a
// general text, so no code goes without an entry.
QString T(const char* key)
{
    return QCoreApplication::translate("MError", key);
}

// The anchor of the player download page, beside the help pages.
QString NewVersionAnchor()
{
    // Relative on purpose: with platform number 3, "/player/help/" followed by "../#p3" leads to
    // "/player/#p3".
    return QStringLiteral("../#p%1").arg(BuildConfig::platformNumber);
}

// Works on its own copy and returns it, so a branch can end in one statement. The caption alone
// makes HasButtonRow true, so the button row appears even when no action flag is set.
ErrorEntry WithHelp(ErrorEntry e, const char* captionKey, const QString& anchor)
{
    e.helpCaption = T(captionKey);
    e.helpAnchor = anchor;
    return e;
}

ErrorEntry FileError(const char* key, int value, const char* anchor)
{
    ErrorEntry e;
    e.message = T(key).arg(value);
    e.retry = true;
    return WithHelp(e, "Err Help", QString::fromLatin1(anchor));
}

}  // namespace

ErrorEntry LookupError(int code, int value, const QString& text)
{
    ErrorEntry e;
    switch (code) {
    case errors::kNone:
        e.hidden = true;
        return e;
    case errors::kNewVersion:
        e.warning = true;
        e.message = T("App UpNew.");
        return WithHelp(e, "App DL", NewVersionAnchor());
    case errors::kAudioOutput:
        e.message = T("App Aduio %1.").arg(value);
        return WithHelp(e, "Err Help", QStringLiteral("settings#aud-err"));
    case errors::kExamRequired:
        e.message = T("App Exam.");
        e.goToExam = true;
        return e;
    case errors::kFileOpen:
        return FileError("File Open %1.", value, "errors#fopen");
    case errors::kFileRead:
        return FileError("File Read %1.", value, "errors#fread");
    case errors::kFileWrite:
        return FileError("File Write %1.", value, "errors#fwrite");
    case errors::kDiskSpace:
        // One pass over both placeholders: a drive text containing "%2" stays as it is.
        e.message = T("File Space %1 < %2.").arg(text, QString::number(value));
        e.retry = true;
        return WithHelp(e, "Err Help", QStringLiteral("errors#fspace"));
    case errors::kStoredPastEnd:
        // The part on disk is longer than the server's file: only a fresh copy helps.
        e.message = T("DL Mismatch.");
        e.redownload = true;
        return e;
    case errors::kServerRestarts:
        e.message = T("DL Server.");
        e.retry = true;
        return e;
    case errors::kUpdateRequired:
        e.message = T("App UpReq.");
        return WithHelp(e, "App DL", NewVersionAnchor());
    case errors::kNoServer:
        e.message = T("DL Unknown.");
        return e;
    case errors::kServerNeedsUpdate:
        e.message = T("DL UpReq.");
        return WithHelp(e, "App DL", NewVersionAnchor());
    case errors::kServerIncomplete:
        e.message = T("DL Incomplete.");
        return e;
    case errors::kServerExpired:
        e.message = T("DL Expired.");
        e.support = true;
        return e;
    case errors::kServerLimited:
        e.message = T("DL Limited.");
        e.support = true;
        return e;
    default:
        break;
    }
    // Open-ended upwards and tested after the switch, so a code with its own case keeps that entry
    // even if it lies in this range.
    if (code >= errors::kPlaybackSteps) {
        // The value is a negative framework error number; widen before negating.
        const QString pair = QStringLiteral("%1-%2").arg(code).arg(-qint64(value));
        // Negated, a value of -12 reads as the code followed by "-12", with one dash instead of
        // two.
        e.message = T("App Play %1.").arg(pair);
        e.retry = true;
        e.redownload = true;
        return e;
    }
    // A text handed in is shown as it is, untranslated and without the numbers; code and value
    // appear only when it is empty.
    e.message = !text.isEmpty() ? text
                                : T("Unknown Error %1-%2.").arg(QString::number(code), QString::number(value));
    return e;
}
