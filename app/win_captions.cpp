// WinCaptions
#include "app/win_captions.h"

#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QTimer>

#include "library/caption_files.h"
#include "media/caption_fetch.h"
#include "media/decoder.h"
#include "media/player.h"
#include "store/settings.h"
#include "view/caption_overlay.h"
#include "view/control_bar.h"
#include "view/player_screen.h"

namespace {

QString LanguageName(const QString& tag)
{
    const QLocale locale(tag);
    // A tag without a region names the language alone: "en" is English, not the American
    // English its default locale is named.
    if (locale.language() == QLocale::English && !tag.contains(QLatin1Char('-')))
        return QStringLiteral("English");
    const QString native = locale.nativeLanguageName();
    // A tag QLocale does not recognise yields the C locale, so the raw tag stands in and the menu
    // entry is never blank for it.
    return locale.language() == QLocale::C || native.isEmpty() ? tag : native;
}

}  // namespace

WinCaptions::WinCaptions(WMain* screen, Decoder* decoder, QObject* parent)
    : QObject(parent), screen_(screen), decoder_(decoder), overlay_(new MCaption(screen)),
      fetch_(new CaptionFetch(this)), clock_(new QTimer(this))
{
    overlay_->hide();
    screen_->installEventFilter(this);
    screen_->Foot()->installEventFilter(this);
    // With several languages the click opens the menu; with one it goes to Toggle, which itself
    // returns at once when the lesson has none.
    connect(screen_->Foot(), &WFoot::CaptionClicked, this, [this] {
        if (languages_.size() > 1)
            OfferMenu();
        else
            Toggle();
    });
    // The decoder outlives single lessons, so a start reported for an earlier generation is
    // dropped; 0 means no lesson is open.
    connect(decoder_, &Decoder::Started, this, [this](quint32 generation) {
        if (generation != generation_ || generation_ == 0)
            return;
        started_ = true;
        if (seekOnStart_ >= 0)
            decoder_->Seek(seekOnStart_, 1);
        // Cleared once used, so that a later start does not repeat the jump.
        seekOnStart_ = -1;
        UpdateClock();
    });
    clock_->setInterval(40);
    connect(clock_, &QTimer::timeout, this, &WinCaptions::Tick);
    // fetcher → this lesson's captions
    connect(fetch_, &CaptionFetch::Fetched, this, [this](const QByteArray& id, const QString& lang, const QString&) {
        // Another language's arrival needs no action: its file is found on disk when Show runs for
        // that language.
        if (id == item_.id && lang == shown_)
            Show();
    });
    connect(fetch_, &CaptionFetch::Failed, this, [this](const QByteArray& id, const QString& lang, const QString& why) {
        if (id != item_.id)
            return;
        // Both lists grow together, because Show uses an index found in failed_ to read
        // failedWhy_. Failures of languages not shown are kept too, so the reason is at hand if
        // one is chosen later.
        failed_ << lang;
        failedWhy_ << why;
        if (lang == shown_)
            Show();
    });
    UpdateButton();
}

WinCaptions::~WinCaptions() = default;

QString WinCaptions::InterfaceTag(const QString& language)
{
    if (language == QLatin1String("English"))
        return QStringLiteral("en");
    if (language == QLatin1String("Farsi"))
        return QStringLiteral("fa");
    if (language == QLatin1String("Kurdi"))
        return QStringLiteral("ckb");
    if (language == QLatin1String("Arabic"))
        return QStringLiteral("ar");
    return QString();
}

// Gives only the end of a sentence: Show puts it after "The captions could not be read:".
QString WinCaptions::RefusalText(CaptionRefusal refusal)
{
    switch (refusal) {
    case CaptionRefusal::TooLarge:
        return tr("the file is larger than %1 MiB").arg(kMaxCaptionFileBytes / (1024 * 1024));
    case CaptionRefusal::NotUtf8:
        return tr("the file is not valid UTF-8 text");
    case CaptionRefusal::NoSignature:
        return tr("the file is not a WebVTT caption file");
    case CaptionRefusal::Unreadable:
    case CaptionRefusal::None:
        break;
    }
    return tr("the file cannot be opened");
}

// Must run before Start, which hands both values to the fetcher. Stop leaves them alone, so they
// serve each lesson opened from the course.
void WinCaptions::SetCourse(const QString& folder, const QString& downloadBase)
{
    folder_ = folder;
    downloadBase_ = downloadBase;
}

void WinCaptions::Start(const MediaItem& item, quint32 generation)
{
    // Resets first: shown_ must be empty here, since it is set below only when captions are
    // remembered as on.
    Stop();
    item_ = item;
    generation_ = generation;
    // The interface language first, then the lesson's order.
    languages_ = item.captions;
    const QString mine = InterfaceTag(gSettings->plang);
    // Moves the interface language to the front only if the lesson has it: "ar", "fa", "en" under
    // "English" becomes "en", "ar", "fa".
    if (languages_.removeAll(mine) > 0)
        languages_.prepend(mine);
    // Small files, fetched before the picture needs them and kept for offline.
    fetch_->Start(item, folder_, downloadBase_);
    // Sets shown_ directly instead of through Choose, so a lesson lacking the remembered language
    // falls back to its first one without overwriting the preference.
    if (gSettings->pcap && !languages_.isEmpty())
        shown_ = languages_.contains(gSettings->pcaplang) ? gSettings->pcaplang : languages_.first();
    // Comes after the fetcher has started, because Show asks whether it is busy to word the reason
    // for a missing file.
    Show();
}

// Returns every per-lesson field to its idle value; Start relies on this too. playing_ is kept,
// since it is the window's state and not the lesson's.
void WinCaptions::Stop()
{
    fetch_->Cancel();
    clock_->stop();
    item_ = MediaItem();
    generation_ = 0;
    languages_.clear();
    shown_.clear();
    problem_.clear();
    failed_.clear();
    failedWhy_.clear();
    pictures_ = false;
    lastTimeMs_ = -1;
    started_ = false;
    seekOnStart_ = -1;
    overlay_->SetCues({});
    overlay_->hide();
    UpdateButton();
}

void WinCaptions::Toggle()
{
    if (languages_.isEmpty())
        return;
    if (!shown_.isEmpty()) {
        Choose(QString());
        return;
    }
    // Switching off leaves pcaplang untouched in Choose, so switching on again returns to the same
    // language where the lesson has it.
    Choose(languages_.contains(gSettings->pcaplang) ? gSettings->pcaplang : languages_.first());
}

void WinCaptions::PictureShown(qint64 ms)
{
    if (generation_ == 0)
        return;
    // The first picture makes UpdateClock stop the timer; from then on the pictures alone set the
    // time.
    const bool first = !pictures_;
    pictures_ = true;
    lastTimeMs_ = ms;
    overlay_->SetTime(ms);
    if (first)
        UpdateClock();
}

void WinCaptions::SetPlaying(bool playing)
{
    playing_ = playing;
    UpdateClock();
}

// Must be called after a change to any value in the condition below, as nothing else starts the
// timer.
void WinCaptions::UpdateClock()
{
    // A lesson with pictures is timed by them; the clock only serves shown captions of sound
    // that plays, so that a paused player, or one without captions on, does not wake for it.
    // Until the lesson has started, the sound's clock is still the previous lesson's.
    const bool run = generation_ != 0 && started_ && !pictures_ && playing_ && !shown_.isEmpty() && problem_.isEmpty();
    // Starting an active QTimer restarts its interval, so repeated calls could keep putting off
    // the next tick.
    if (run && !clock_->isActive())
        clock_->start();
    else if (!run)
        clock_->stop();
}

// A negative second is refused because -1 in seekOnStart_ means no jump is waiting. Before the
// start a later call replaces an earlier one.
void WinCaptions::SeekTo(int second)
{
    if (generation_ == 0 || second < 0)
        return;
    if (started_)
        decoder_->Seek(second, 1);
    else
        seekOnStart_ = second;
}

void WinCaptions::Choose(const QString& lang)
{
    if (!lang.isEmpty() && !languages_.contains(lang))
        return;
    shown_ = lang;
    gSettings->pcap = !lang.isEmpty();
    gSettings->Save(QStringLiteral("pcap"), lang.isEmpty() ? 0 : 1);
    if (!lang.isEmpty()) {
        gSettings->pcaplang = lang;
        gSettings->Save(QStringLiteral("pcaplang"), lang.toUtf8());
    }
    Show();
}

// Rebuilds the whole display from shown_, so it can be called again whenever the choice or the
// file on disk changes. A non-empty problem_ keeps the overlay hidden and goes into the button's
// tip.
void WinCaptions::Show()
{
    problem_.clear();
    overlay_->SetCues({});
    if (shown_.isEmpty() || !item_.isValid()) {
        overlay_->hide();
        UpdateButton();
        UpdateClock();
        return;
    }
    const QString path = folder_ + QLatin1Char('/') + CaptionFileName(item_.id, shown_);
    const int failed = failed_.indexOf(shown_);
    // The disk is asked first, so a file that exists is used even after a failed fetch. A recorded
    // failure comes before the busy check, since the fetcher may still be working on another
    // language.
    if (!QFileInfo::exists(path)) {
        problem_ = failed >= 0 ? tr("The captions could not be fetched: %1").arg(failedWhy_.at(failed))
                 : fetch_->Busy() ? tr("The captions are being fetched.")
                                  : tr("The captions file is missing.");
    } else {
        // A caption file is at most a few MiB of text: read here, at once.
        const CaptionTrack track = LoadCaptionFile(path);
        if (!track.ok())
            problem_ = tr("The captions could not be read: %1").arg(RefusalText(track.refusal));
        else if (track.cues.isEmpty())
            problem_ = tr("The captions file holds no captions.");
        overlay_->SetCues(track.cues);
    }
    Place();
    overlay_->setVisible(problem_.isEmpty());
    // New cues need a time before the next picture or tick, which may not come while paused. Zero
    // is a real time; only -1 means none yet.
    if (lastTimeMs_ >= 0)
        overlay_->SetTime(lastTimeMs_);
    // The button and the clock both read problem_, so they are updated once it is settled.
    UpdateButton();
    UpdateClock();
}

void WinCaptions::UpdateButton()
{
    BButton* button = screen_->Foot()->CaptionButton();
    button->setEnabled(!languages_.isEmpty());
    // The "cc_on" icon needs a chosen language without a problem; one that cannot be shown looks
    // the same as off.
    button->SetIconName(shown_.isEmpty() || !problem_.isEmpty() ? QStringLiteral("cc") : QStringLiteral("cc_on"));
    QString tip;
    if (languages_.isEmpty())
        tip = tr("This lesson has no captions.");
    else if (shown_.isEmpty())
        tip = tr("Captions (C)");
    else
        tip = tr("Captions: %1 (C)").arg(LanguageName(shown_));
    if (!problem_.isEmpty())
        tip += QLatin1Char('\n') + problem_;
    button->setToolTip(tip);
}

void WinCaptions::OfferMenu()
{
    // Not modal: the window goes on playing (and can close) while the menu is open.
    auto* menu = new QMenu(screen_);
    // Each click builds a new menu with the screen as parent; without this, closed menus would
    // pile up until the screen is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("captionMenu"));
    menu->setLayoutDirection(screen_->layoutDirection());
    QAction* off = menu->addAction(tr("Captions off"));
    off->setCheckable(true);
    off->setChecked(shown_.isEmpty());
    off->setData(QString());
    for (const QString& lang : qAsConst(languages_)) {
        QAction* a = menu->addAction(LanguageName(lang));
        a->setCheckable(true);
        a->setChecked(lang == shown_);
        a->setData(lang);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* chosen) { Choose(chosen->data().toString()); });
    // Above the button, along its reading start: its left edge, or its right one right to left.
    BButton* button = screen_->Foot()->CaptionButton();
    const QSize size = menu->sizeHint();
    // Right to left, a 40 pixel button and a 160 pixel menu give x = -120, so both right edges
    // meet at 40.
    const int x = menu->isRightToLeft() ? button->width() - size.width() : 0;
    menu->popup(button->mapToGlobal(QPoint(x, -size.height())));
}

void WinCaptions::Place()
{
    overlay_->SetArea(screen_->rect());
    WFoot* foot = screen_->Foot();
    overlay_->SetBottomMargin(foot->isVisible() ? foot->height() : 0);
    // Keeps the control bar drawn over the captions. Qt's stackUnder needs both widgets to have
    // the same parent.
    overlay_->stackUnder(foot);
}

void WinCaptions::Tick()
{
    if (generation_ == 0)
        return;
    // A lesson with pictures follows the picture shown (also while paused); a sound-only
    // lesson follows the sound heard.
    if (!pictures_) {
        // The clock is in microseconds: 2500000 becomes 2500 ms. A negative reading keeps the last
        // known time.
        const int64_t clock = decoder_->player().ClockUs();
        if (clock >= 0)
            lastTimeMs_ = clock / 1000;
    }
    // Cues just switched on (or another language) show at once, also while paused.
    if (lastTimeMs_ >= 0)
        overlay_->SetTime(lastTimeMs_);
}

bool WinCaptions::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // The bar matters when it shows, hides or resizes, since its height is the captions' bottom
    // margin; of the screen only the size matters. The event is not consumed here.
    if ((t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
        && ((watched == screen_ && t == QEvent::Resize) || watched == screen_->Foot()))
        Place();
    return QObject::eventFilter(watched, event);
}
