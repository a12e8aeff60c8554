// Win — the program's only top-level window and its controller (the composition root). It owns
// the player screen, the sidebar, the media Decoder and the network client shared by the server
// exchanges; it wires the decoder, the controls and the input filter (WinInput: keyboard, wheel,
// dragging) to playback, keeps the frameless window's modes, pauses on focus loss, warns about
// high speeds, opens courses and entries (rows from the course store, pictures through
// PictureFetch), keeps positions and watched intervals, and runs the close sequence.
//
// Thread: interface thread only. Decoder signals arrive queued; each carries the generation of
// its item, and only those of the media item now open (`itemGeneration`) are acted on.
// The entries it keeps (`current`, `currentMedia`, `currentExam`) are entry values, not rows:
// outline rows are deleted when the outline is rebuilt, so a row is looked up by its entry
// (SCourse::Row) only at the moment it is acted on.
//
// Keys, wheel and pointer: see app/win_input.h.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QNetworkAccessManager>
#include <QSqlError>
#include <QVector>

#include <functional>
#include <optional>

#include "app/win_intervals.h"
#include "library/content.h"
#include "store/playback_checkpoint.h"
#include "store/coverage.h"

class Decoder;
class MediaKeys;
class MExam;
class MText;
class PictureFetch;
class PowerRequest;
class QGridLayout;
class QSizeGrip;
class SDownloads;
class UploadQueue;
class WContent;
class WinCaptions;
class WinInput;
class WinKeys;
class WMain;
class WResume;
class WSide;
struct MediaItem;

class Win : public QFrame {
    Q_OBJECT
public:
    Win();
    ~Win() override;

    // 1 play, 0 pause, -1 toggle; returns the playing state (false without a decoder).
    bool Play(int mode);
    // Speed slider handler (0..35).
    void Rate(int value);
    // Reports a database error over parent; false (and nothing shown) for no error.
    bool DbError(const QSqlError& error, QWidget* parent);

    // Server exchanges (upload queue).
    void Upload(int kind, const QByteArray& payload, bool storeOnly);
    void ResendStored();
    void AskExamWait(const QByteArray& examId, std::function<void(int error, int wait)> callback);

    // Course and entry handling.
    void Course(const QByteArray& lid, const QByteArray& cid);
    // Opens the entry's row of the current outline (nothing when it has none).
    void Open(const ContentEntry& entry);
    // How an item is stopped: what the screen shows after, and whether the window is closing.
    enum class ItemStop {
        ToIdle,      // the screen goes back to idle (another item opens, a failure, files removed)
        KeepScreen,  // the screen keeps what it shows (the course closes)
        ForExit,     // the window closes: the screen stays, the report stays stored for the next
                     // start, and the Decoder thread ends
    };
    void StopItem(ItemStop how);
    void Position(int second, bool afterSeek);
    // An item began opening (wantsPlaying: the state wanted for it) or reached its end (paused).
    void ItemOpening(bool wantsPlaying);
    void ItemEnded();
    void CloseCourse();
    bool ExamActive();
    // The session ends (a stop signal, the session manager's request): the close sequence,
    // which an exam in progress does not hold up this time. Once per run; a later close or
    // request finds it done.
    void EndSession();
    // Stores the open lesson's position and intervals so far, as its stop would, without
    // stopping it (the session manager's request to save).
    void SaveState() { Checkpoint(); }
    // Deletes both files of the media entry with this id, stopping it first when it is open.
    void RemoveFiles(const QByteArray& id);
    // A course card's "Continue": opens the course, then its entry (id, outline number).
    void ContinueCourse(const QByteArray& lid, const QByteArray& cid, const QByteArray& lesson, int number);

    // For tests and the platform layer.
    WMain* Screen() const { return screen; }
    WSide* Sidebar() const { return sidebar; }
    Decoder* MediaDecoder() const { return decoder; }
    UploadQueue* Uploads() const { return uploads; }
    WinCaptions* Captions() const { return captions; }
    // The current outline's row of the entry now open, looked up now; none when none is open.
    WContent* Current() const;
    const WatchTracker& Watched() const { return watched; }
    // The stored coverage of the media entry now open, as last written.
    const coverage::Spans& CurrentCoverage() const { return currentCoverage; }
    WResume* ResumePrompt() const { return resumePrompt; }
    bool Playing() const { return playing; }
    bool CourseActive() const { return courseActive; }
    int Narrow() const { return narrow; }
    bool Pinned() const { return pinned; }
    // The application URL the exchanges use (tests point it at a local server before use).
    void SetAppUrl(const QString& url);
    // The download servers' domain of the next course opened (tests point it at a local one).
    void SetDownloadDomain(const QString& domain) { downloadDomain = domain; }

protected:
    bool event(QEvent* event) override;

private:
    void ChooseLayout();
    void ToggleSidebar();
    void TogglePin();
    void Volume(int value);
    void SeekBy(int seconds);
    // Back to the idle screen: the player screen and the item pages let go of everything.
    void ShowIdle();
    void UpdateMediaStatus();
    // Decoder signal handlers; each ignores another generation than the item's.
    void ItemStarted(quint32 generation, const MediaItem& item, int width, int height);
    void ItemFailed(quint32 generation, int code, int detail, const QString& text);
    void CloseSequence(QCloseEvent* event);
    void CloseSteps();
    // The open lesson's position and intervals so far, stored so that a hard stop loses at most
    // a few seconds of them (store/playback_checkpoint.h).
    void Checkpoint();
    PlaybackState Playback(const QVector<WatchInterval>& intervals) const;
    void UpdatePowerRequest();
    void ShowSidebar();
    void ExamPassed(const QByteArray& examId);
    void WireDecoder();
    void WireInput();
    void WireControls();
    void WireSidebar();
    // Progress: adds closed intervals to the coverage the outline shows (the store is written by
    // the checkpoint and the stop); shows stored plus collected intervals on the seek bar.
    void ShowCoverage(const QVector<WatchInterval>& intervals);
    void ShowWatched();
    // The speed of the course being opened: its own, or the stored default (`prate`).
    void ApplyCourseRate(int value);
    // The kept saved second of the open lesson: jump there once it is downloaded.
    void ContinueAt(int second);

    bool pinned = false;
    bool courseActive = false;
    bool playing = false;
    int idleTimer = 0;  // the bars' idle tick, running while playing
    bool closed = false;        // the close sequence ran
    int narrow = -1;
    int checkpointSecond = -1;  // the open lesson's position at its last checkpoint; -1: none
    int lastSecond = -1;   // the decoder's last reported second
    quint32 itemGeneration = 0;   // the decoder's generation of the media item now open; 0: none
    int itemDownloaded = -1;      // its last Downloading second
    quint32 courseSerial = 0;     // changes whenever a course opens or closes (late replies)
    QDir courseFolder;
    QNetworkAccessManager client;
    QByteArray lid, cid;
    Decoder* decoder = nullptr;
    std::optional<ContentEntry> current;        // the entry now open
    std::optional<ContentEntry> currentMedia;   // the media entry last opened (the error overlay's)
    std::optional<ContentEntry> currentExam;    // the exam that guards or is the entry last opened
    QSizeGrip* sizeGrip = nullptr;
    QGridLayout* grid = nullptr;
    WMain* screen = nullptr;
    WSide* sidebar = nullptr;
    WatchTracker watched;   // position, mark and intervals of the media entry now open
    coverage::Spans currentCoverage;   // its stored coverage
    int savedSecond = 0;               // its saved position when it was opened (pcont on)
    bool firstReport = true;           // no second reported yet since it opened
    bool resumeArmed = false;          // "Continue at" clicked before that second was downloaded
    bool applyingCourseRate = false;   // the speed slider moves for a course, not for the user
    QElapsedTimer pausedAt;            // running while a lesson the user paused stays paused
    WResume* resumePrompt = nullptr;

    QString appUrl;
    QString downloadDomain;
    UploadQueue* uploads = nullptr;
    PictureFetch* pictures = nullptr;
    WinInput* input = nullptr;
    WinKeys* keys = nullptr;
    WinCaptions* captions = nullptr;
    PowerRequest* power = nullptr;
    MediaKeys* mediaKeys = nullptr;
    MText* textView = nullptr;
    MExam* examView = nullptr;
    SDownloads* downloads = nullptr;
};
