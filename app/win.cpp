#include "app/win.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSizeGrip>
#include <QTimerEvent>

#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

#include "app/resume_prompt.h"
#include "app/win_captions.h"
#include "app/win_input.h"
#include "app/win_keys.h"
#include "build_config.h"
#include "downloads/download_list.h"
#include "exam/exam_screen.h"
#include "library/caption_hits.h"
#include "library/course_list.h"
#include "library/look.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "library/text_viewer.h"
#include "media/caption_fetch.h"
#include "media/decoder.h"
#include "platform/media_keys.h"
#include "platform/power.h"
#include "platform/window_system.h"
#include "server/help_links.h"
#include "server/picture_fetch.h"
#include "server/update_check.h"
#include "server/upload.h"
#include "store/course_state.h"
#include "store/database.h"
#include "store/error.h"
#include "store/settings.h"
#include "view/control_bar.h"
#include "view/dialog.h"
#include "view/error_overlay.h"
#include "view/help_site.h"
#include "view/player_screen.h"
#include "view/seek_slider.h"
#include "view/theme.h"
#include "view/title_bar.h"
#include "view/volume_control.h"

#include "settings/settings_screen.h"

namespace {

QSize DevicePixels(const QSize& size)
{
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

}  // namespace

Win::Win() : QFrame(nullptr), appUrl(AppUrl()), downloadDomain(QString::fromUtf8(BuildConfig::downloadDomain))
{
    // Window options.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(352, 198);
    resize(900, 600);

    BuildElideMetrics();

    grid = new QGridLayout(this);
    grid->setSpacing(1);
    grid->setContentsMargins(1, 1, 1, 1);

    screen = new WMain(this);
    grid->addWidget(screen, 0, 0);

    // The library draws with the shell's look: icon cache, elide metrics, help site, dialogs.
    LibraryLook look;
    look.icon = [](const QString& key) { return IconCache(key); };
    look.metrics = []() -> const QFontMetrics& { return ElideMetrics(); };
    look.helpSite = [] { return HelpSite(); };
    look.dialog = [](QWidget* parent, const QString& text, const QList<DialogButton>& buttons) {
        auto* dialog = new WDialog(parent);
        for (const DialogButton& button : buttons)
            dialog->AddButton(button.caption, button.action);
        dialog->SetText(text, true);
    };
    InstallLibraryLook(look);
    sidebar = new WSide(this);
    ChooseLayout();

    sizeGrip = new QSizeGrip(this);
    sizeGrip->setFixedSize(16, 16);

    // A lesson cut short by a hard stop left its checkpoint: it becomes the report its stop
    // would have stored, and leaves with the others (ResendStored below). Done before the window
    // shows, so that whatever sees the window sees no checkpoint of an earlier run.
    RecoverPlaybackCheckpoints();

    show();
    setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    BuildIconCache();

    // Second construction steps: the sidebar's panes, then the player screen's overlays.
    downloads = new SDownloads;
    sidebar->Init(downloads, new SSettings(downloads));
    textView = new MText;
    examView = new MExam;
    screen->AttachTextOverlay(textView);
    screen->AttachExamOverlay(examView);
    screen->Build();
    resumePrompt = new WResume(screen);
    view::SetHelpSite(HelpSite());

    decoder = new Decoder;
    qRegisterMetaType<MediaItem>("MediaItem");
    qRegisterMetaType<ContentEntry>("ContentEntry");
    WireDecoder();
    captions = new WinCaptions(screen, decoder, this);

    const QSize surface = DevicePixels(screen->size());
    decoder->SetSize(surface.width(), surface.height());

    input = new WinInput(this, screen);
    // After the key map: the keyboard-alone moves see a key first.
    keys = new WinKeys(this);
    WireInput();
    WireControls();
    WireSidebar();

    // Server exchanges: the shared client, stored reports, course pictures, the update check.
    ConfigureClient(&client);
    uploads = new UploadQueue(&client, appUrl, this);
    pictures = new PictureFetch(&client, appUrl, this);
    ResendStored();
    StartUpdateCheck(&client, appUrl, [this](int code) {
        screen->ShowError(code, 0, QString());
        if (code == errors::kUpdateRequired) {
            sidebar->hide();
            screen->SetSidebarShown(false);
        }
    });

    // The media play/pause key: MPRIS for desktops that route media keys, an X grab otherwise.
    mediaKeys = new MediaKeys(this);
    connect(mediaKeys, &MediaKeys::PlayPause, this, [this] {
        if (Play(-1))
            platform::Activate(this);
    });
    connect(mediaKeys, &MediaKeys::Play, this, [this] {
        if (Play(1))
            platform::Activate(this);
    });
    connect(mediaKeys, &MediaKeys::Pause, this, [this] { Play(0); });
    connect(mediaKeys, &MediaKeys::Raise, this, [this] { platform::Activate(this); });
    mediaKeys->Claim();
    UpdateMediaStatus();

    power = new PowerRequest(this);
    UpdatePowerRequest();

    setCursor(Qt::ArrowCursor);
}

Win::~Win()
{
    delete input;
    input = nullptr;
    // The captions watch the player screen and its control bar: they go before those do.
    delete captions;
    captions = nullptr;
    // The decoder's thread must be gone before its signals' receivers are.
    if (decoder)
        decoder->StopAndQuit();
    delete decoder;
}

void Win::SetAppUrl(const QString& url)
{
    appUrl = url;
    delete uploads;
    uploads = new UploadQueue(&client, appUrl, this);
    uploads->SetCourse(lid, cid);
    pictures->SetAppUrl(appUrl);
}

// decoder → player screen, control bar and this controller; a signal about another item than
// the one now open (a late one of a stopped item) is dropped
void Win::WireDecoder()
{
    connect(decoder, &Decoder::Paint, this, [this](quint32 generation, VideoFrame frame) {
        if (generation != itemGeneration)
            return;
        // The cues of this picture's time go up with it, in the same turn of the event loop.
        if (frame && captions)
            captions->PictureShown(frame->pts / 1000);
        screen->ShowFrame(std::move(frame));
    });
    connect(decoder, &Decoder::Loading, this, [this](quint32 generation, double fraction, const QString& text) {
        if (generation == itemGeneration)
            screen->ShowLoading(fraction, text);
    });
    connect(decoder, &Decoder::Error, this, &Win::ItemFailed);
    connect(decoder, &Decoder::Started, this, &Win::ItemStarted);
    connect(decoder, &Decoder::Downloading, this, [this](quint32 generation, int second) {
        if (generation != itemGeneration)
            return;
        itemDownloaded = second;
        screen->Foot()->SetLoaded(second);
        if (resumeArmed && watched.pendingResume() >= 0 && second >= watched.pendingResume())
            ContinueAt(watched.pendingResume());
    });
    connect(decoder, &Decoder::Playing, this, [this](quint32 generation, int second, bool afterSeek) {
        if (generation == itemGeneration)
            Position(second, afterSeek);
    });
    // An item begins in the play/pause state the user wanted for it (a pause made while it was
    // still loading changed that); its end pauses it.
    connect(decoder, &Decoder::Opening, this, [this](quint32 generation) {
        if (generation == itemGeneration)
            ItemOpening(decoder->wantsPlaying());
    });
    connect(decoder, &Decoder::Ended, this, [this](quint32 generation) {
        if (generation == itemGeneration)
            ItemEnded();
    });
}

void Win::ItemStarted(quint32 generation, const MediaItem& item, int width, int height)
{
    if (generation != itemGeneration)
        return;
    screen->ShowItem(item, width, height);
    // Showing the item resets the seek bar; what was downloaded so far still is.
    if (itemDownloaded >= 0)
        screen->Foot()->SetLoaded(itemDownloaded);
    mediaKeys->SetTitle(item.name);
    UpdatePowerRequest();
}

void Win::ItemFailed(quint32 generation, int code, int detail, const QString& text)
{
    if (generation != itemGeneration)
        return;
    StopItem(ItemStop::ToIdle);
    ShowSidebar();
    screen->ShowError(code, detail, text);
}

// input filter (keys, wheel, pointer) → playback and the decoder's picture size
void Win::WireInput()
{
    connect(input, &WinInput::PlayPauseRequested, this, [this] { Play(-1); });
    connect(input, &WinInput::SeekRequested, this, &Win::SeekBy);
    connect(input, &WinInput::CaptionsRequested, captions, &WinCaptions::Toggle);
    connect(input, &WinInput::ScreenResized, this, [this](const QSize& size) {
        const QSize pixels = DevicePixels(size);
        decoder->SetSize(pixels.width(), pixels.height());
    });
}

// title bar, control bar and error overlay → playback and window operations
void Win::WireControls()
{
    WHead* head = screen->Head();
    connect(head, &WHead::PinClicked, this, &Win::TogglePin);
    connect(head, &WHead::MinimizeClicked, this, &QWidget::showMinimized);
    connect(head, &WHead::MaximizeClicked, this, &QWidget::showMaximized);
    connect(head, &WHead::CloseClicked, this, &QWidget::close);
    connect(head, &WHead::NormalizeClicked, this, &QWidget::showNormal);
    connect(head, &WHead::FullScreenClicked, this, &QWidget::showFullScreen);

    WFoot* foot = screen->Foot();
    connect(foot, &WFoot::PlayPauseClicked, this, [this] { Play(-1); });
    connect(foot, &WFoot::SeekRequested, this, [this](int second) { decoder->Seek(second, 0); });
    connect(foot, &WFoot::VolumeChanged, this, &Win::Volume);
    connect(foot, &WFoot::RateChanged, this, &Win::Rate);
    connect(foot, &WFoot::SidebarClicked, this, &Win::ToggleSidebar);
    connect(screen->SideButton(), &QAbstractButton::clicked, this, &Win::ToggleSidebar);
    // Setting the sliders after their handlers are connected runs the handlers once for stored
    // values other than the defaults (and tells the decoder the volume in any case).
    foot->Gain()->Slider()->setValue(gSettings->pgain);
    decoder->SetGain(gSettings->pgain / 100.0);
    foot->Rate()->Slider()->setValue(gSettings->prate);

    MError* error = screen->Error();
    connect(error, &MError::RetryClicked, this, [this] {
        if (currentMedia)
            Open(*currentMedia);
    });
    connect(error, &MError::RedownloadClicked, this, [this] {
        if (!currentMedia)
            return;
        const ContentEntry media = *currentMedia;
        RemoveFiles(media.id);
        Open(media);
    });
    connect(error, &MError::GoToExamClicked, this, [this] {
        if (currentExam)
            Open(*currentExam);
    });
    connect(error, &MError::SupportClicked, this, [this] { links::Open(links::CourseSupport(lid, cid)); });

    // "Continue at" over the player → the jump to the kept saved second, or letting it go
    connect(resumePrompt, &WResume::ContinueClicked, this, &Win::ContinueAt);
    connect(resumePrompt, &WResume::Dismissed, this, [this] {
        watched.DismissResume();
        resumeArmed = false;
    });

    // exam screen → server exchanges and the outline
    ExamLinks examLinks;
    examLinks.askWait = [this](const QByteArray& examId, ExamLinks::WaitAnswer done) {
        AskExamWait(examId, [done](int error, int wait) { done(error, wait); });
    };
    examLinks.upload = [this](int kind, const QByteArray& payload) { Upload(kind, payload, false); };
    examView->SetLinks(examLinks);
    connect(examView, &MExam::Passed, this, &Win::ExamPassed);
    connect(screen, &WMain::PictureFolderChanged, examView, &MExam::SetDataFolder);
}

// sidebar → this controller and the download list
void Win::WireSidebar()
{
    sidebar->SetCourseOpen([this] { return courseActive; });
    connect(sidebar, &WSide::CourseRequested, this, &Win::Course);
    connect(sidebar, &WSide::CourseAdded, this, &Win::Course);
    connect(sidebar->Courses(), &SCourses::ContinueRequested, this, &Win::ContinueCourse);
    connect(sidebar, &WSide::OpenRequested, this, &Win::Open);
    // captions fetched for a streamed lesson → the outline's caption search knows them too
    connect(captions->Fetch(), &CaptionFetch::Fetched, this, [this] {
        if (WCaptionHits* hits = sidebar->Outline()->CaptionHits())
            hits->Build(courseFolder.path(), sidebar->Outline()->Outline().entries);
    });
    // captions fetched with a scheduled download of the open course → the same
    connect(downloads, &SDownloads::CaptionsStored, this, [this](const QByteArray& l, const QByteArray& c) {
        if (courseActive && l == lid && c == cid)
            if (WCaptionHits* hits = sidebar->Outline()->CaptionHits())
                hits->Build(courseFolder.path(), sidebar->Outline()->Outline().entries);
    });
    // a caption search hit: the lesson at the cue, like a resume (a seek once it started)
    connect(sidebar->Outline(), &SCourse::OpenAtRequested, this, [this](const ContentEntry& entry, int second) {
        if (!(current && current->id == entry.id && current->number == entry.number))
            Open(entry);
        if (current && current->id == entry.id)
            captions->SeekTo(second);
    });
    connect(sidebar, &WSide::CloseCourseRequested, this, &Win::CloseCourse);
    connect(sidebar, &WSide::IdleRequested, this, [this] {
        StopItem(ItemStop::ToIdle);
        ShowIdle();
    });
    connect(sidebar, &WSide::DownloadRequested, this,
            [this](const QByteArray& id, bool low, qint64 size, const QString& name) {
                downloads->Add(lid, cid, id, low, size, name);
            });
    // "Delete File": the files go, and so does a queued download of them, which would otherwise
    // fetch them again at once.
    connect(sidebar, &WSide::DeleteRequested, this, [this](const QByteArray& id) {
        RemoveFiles(id);
        downloads->Forget(lid, cid, id);
    });
    connect(sidebar, &WSide::DeletingFiles, downloads, [this](const QByteArray& courseLid, const QByteArray& courseCid) {
        downloads->ReleaseFiles(courseLid, courseCid);
    });
    connect(sidebar, &WSide::DatabaseError, this, [this](const QSqlError& error) { DbError(error, this); });
}

bool Win::Play(int mode)
{
    if (!decoder)
        return false;
    screen->ShowControls(true);
    const bool wasPlaying = playing;
    playing = decoder->SetPlaying(mode);
    if (captions)
        captions->SetPlaying(playing);
    // The once-a-second tick only counts the idle seconds that hide the bars of a playing
    // lesson: a paused or stopped player does not wake for it.
    if (playing && idleTimer == 0)
        idleTimer = startTimer(1000, Qt::CoarseTimer);
    else if (!playing && idleTimer != 0) {
        killTimer(idleTimer);
        idleTimer = 0;
    }
    if (wasPlaying && !playing) {
        pausedAt.start();
    } else if (!wasPlaying && playing) {
        // Back a little after a long pause, so the sentence cut off is heard again.
        if (pausedAt.isValid() && itemGeneration != 0 && lastSecond > 0) {
            const int resume = ResumeAfterPause(lastSecond, pausedAt.elapsed(), gSettings->prewind);
            if (resume != lastSecond)
                decoder->Seek(resume, 1);
        }
        pausedAt.invalidate();
    }
    screen->Foot()->SetPlayIcon(playing);
    UpdateMediaStatus();
    UpdatePowerRequest();
    if (wasPlaying && !playing)
        Checkpoint();
    return playing;
}

void Win::UpdateMediaStatus()
{
    if (!mediaKeys)
        return;
    using Playback = MediaKeys::Playback;
    mediaKeys->SetPlayback(itemGeneration == 0 ? Playback::Stopped : playing ? Playback::Playing : Playback::Paused);
}

void Win::UpdatePowerRequest()
{
    if (!power)
        return;
    const bool video = playing && current && current->isMedia() && !current->audio;
    // While a video plays the display must stay on; otherwise (paused, idle, audio) only the
    // system must stay awake.
    power->Set(video ? PowerRequest::Mode::KeepDisplay : PowerRequest::Mode::KeepSystem);
}

void Win::Rate(int value)
{
    // The user's choice is the open course's speed from now on, and the default (`prate`) for
    // courses never opened; a course's own speed applied at its opening changes neither.
    if (!applyingCourseRate) {
        gSettings->prate = value;
        if (courseActive)
            WriteCourseRate(lid, cid, value);
    }
    const double speed = (value + 5) / 10.0;
    decoder->SetRate(speed);
    screen->Foot()->Rate()->SetText(WRate::SpeedText(value));
    if (!gSettings->pratea && value > 5) {
        auto* dialog = new WDialog(this);
        dialog->AddButton(tr("Understand"), [] {
            gSettings->pratea = true;
            gSettings->Save(QStringLiteral("pratea"), 1);
        });
        dialog->SetText(tr("Rate Computation."), true);
    }
}

void Win::Volume(int value)
{
    gSettings->pgain = value;
    decoder->SetGain(value / 100.0);
}

bool Win::DbError(const QSqlError& error, QWidget* parent)
{
    if (error.type() == QSqlError::NoError)
        return false;
    auto* dialog = new WDialog(parent);
    dialog->AddButton(tr("Reset APP"), [] { ResetDatabase(); });
    QString text = error.databaseText();
    if (!error.driverText().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + error.driverText();
    dialog->SetText(QStringLiteral("<div>") + tr("DB %1 Error.").arg(int(error.type())) + QStringLiteral("</div></div>")
                        + text.toHtmlEscaped() + QStringLiteral("</div>"),
                    true);
    return true;
}

void Win::Upload(int kind, const QByteArray& payload, bool storeOnly)
{
    uploads->Upload(quint8(kind), payload, storeOnly);
}

void Win::ResendStored()
{
    uploads->ResendStored();
}

void Win::AskExamWait(const QByteArray& examId, std::function<void(int, int)> callback)
{
    uploads->AskExamWait(examId, std::move(callback));
}

void Win::ChooseLayout()
{
    const int value = width() <= 650 ? 1 : 0;
    if (value == narrow)
        return;
    narrow = value;
    screen->SetSidebarVertical(narrow == 1);
    grid->removeWidget(sidebar);
    if (narrow == 0) {
        sidebar->setFixedWidth(350);
        grid->addWidget(sidebar, 0, 1);
    } else {
        sidebar->setMinimumWidth(QWIDGETSIZE_MAX);
        sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
        sidebar->setMinimumWidth(0);
        grid->addWidget(sidebar, 1, 0);
    }
}

void Win::ShowSidebar()
{
    sidebar->show();
    screen->SetSidebarShown(true);
}

void Win::ToggleSidebar()
{
    sidebar->setVisible(sidebar->isHidden());
    screen->SetSidebarShown(!sidebar->isHidden());
}

void Win::TogglePin()
{
    pinned = !pinned;
    platform::SetTopmost(this, pinned);
    screen->Head()->SetPinned(pinned);
}

void Win::SeekBy(int seconds)
{
    decoder->Seek(lastSecond + seconds, seconds < 0 ? 1 : 16);
}

bool Win::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Timer:
        setAttribute(Qt::WA_Mapped);
        if (playing)
            screen->ShowControls(false);
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        // The input filter saw these first (it watches the whole application); the frame's own
        // handling (Tab moving the focus) stays off.
        return false;
    case QEvent::Resize:
        sizeGrip->move(width() - sizeGrip->width(), height() - sizeGrip->height());
        ChooseLayout();
        return true;
    case QEvent::Close:
        CloseSequence(static_cast<QCloseEvent*>(event));
        return true;
    case QEvent::WindowActivate:
        if (gSettings->ppause)
            Play(1);
        return true;
    case QEvent::WindowDeactivate:
        if (gSettings->ppause)
            Play(0);
        return true;
    case QEvent::WindowStateChange:
        screen->Head()->SetWindowState(isMaximized(), isFullScreen());
        screen->ShowControls(true);
        return true;
    default:
        return QFrame::event(event);
    }
}

void Win::CloseSequence(QCloseEvent* event)
{
    event->ignore();
    if (closed || ExamActive())
        return;
    CloseSteps();
}

void Win::EndSession()
{
    if (!closed)
        CloseSteps();
}

void Win::CloseSteps()
{
    closed = true;
    hide();
    QCoreApplication::processEvents();
    const bool mediaOpen = current && current->isMedia();
    StopItem(ItemStop::ForExit);
    if (!mediaOpen)
        decoder->StopAndQuit();
    gSettings->Save(QStringLiteral("prate"), gSettings->prate.load());
    gSettings->Save(QStringLiteral("pgain"), gSettings->pgain.load());
    power->Set(PowerRequest::Mode::None);
    QCoreApplication::quit();
}

WContent* Win::Current() const
{
    return current ? sidebar->Outline()->Row(*current) : nullptr;
}
