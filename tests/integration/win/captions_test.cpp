// Captions in the real window on a private display, against a local publisher: a streamed
// lesson fetches its caption files and keeps them; cues show with the picture they belong to
// (the overlay's time is the shown frame's, the text the cue of that time) at 1× and 2×, after a
// seek and in another language; key C and the choice are remembered; with the server gone the
// kept files still show; a broken or missing file leaves the lesson playing and the caption
// button says why; an audio lesson's cues follow the sound.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/win.h"
#include "app/win_captions.h"
#include "library/caption_hits.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "media/captions.h"
#include "media/decoder.h"
#include "media/downloader.h"
#include "media/frame_observer.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/gated_server.h"
#include "support/library_fixtures.h"
#include "support/private_display.h"
#include "support/temp_store.h"
#include "support/wait.h"
#include "view/caption_overlay.h"
#include "view/control_bar.h"
#include "view/icon_button.h"
#include "view/player_screen.h"
#include "view/video_surface.h"
#include "view/volume_control.h"

namespace {

const QString kLid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kCid = QStringLiteral("1f1e1d1c1b1a191817161514");
const QString kToken = QStringLiteral("fedcba9876543210fedcba9876543210");

QString IdHex(int n)
{
    return QStringLiteral("63617074696f6e%1").arg(n, 10, 10, QLatin1Char('0'));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One cue a second, "<prefix> <n>" for second n.
QByteArray Track(const QString& prefix, int seconds)
{
    QByteArray vtt("WEBVTT\n\n");
    for (int i = 0; i < seconds; ++i)
        vtt += QStringLiteral("00:%1.000 --> 00:%2.000\n%3 %4\n\n")
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                   .arg(prefix)
                   .arg(i)
                   .toUtf8();
    return vtt;
}

const QString kFarsi = QStringLiteral("زیرنویس");

// Counts how pictures reach the window.
class PaintLog : public FrameObserver {
public:
    void PictureAsked(Ask) override {}
    void PictureDropped(Drop) override {}
    void PictureShown() override {}
    void PicturePainted(int, int, Paint how) override
    {
        ++count;
        if (how == Paint::Direct)
            ++direct;
    }
    std::atomic<int> count{0}, direct{0};
};
// A cue longer than a narrow window's line.
const QString kLongCue = QStringLiteral("در این درس می‌بینیم که یک مدل ساده چگونه از داده‌ها یاد می‌گیرد و چرا هر گام آن به گام "
                                        "پیش از خود وابسته است");

class CaptionsWin : public ::testing::Test {
protected:
    enum Lesson { kVideo = 1, kTone = 2, kMissing = 3, kInstalled = 4 };

    void SetUp() override
    {
        if (!OnPrivateDisplay())
            return;
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(course_.isValid());
        gSettings->SetLanguage(QStringLiteral("English"));
        gSettings->pcont = false;
        gSettings->ppause = false;
        gSettings->pratea = true;  // the speed warning was seen: no dialog over the window at 2x
        gSettings->pcap = false;
        gSettings->pcaplang.clear();
        server_ = std::make_unique<GatedServer>();

        const QString video = EngineVideoLesson(), tone = EngineLongToneLesson();
        ASSERT_FALSE(video.isEmpty());
        ASSERT_FALSE(tone.isEmpty());
        QJsonArray content;
        auto media = [&](Lesson n, const char* type, const QString& file, int seconds, const QJsonArray& langs) {
            const QByteArray bytes = ReadAll(file);
            server_->Serve(Path(n, ".vexa"), bytes);
            content.append(QJsonObject{{"type", type}, {"_id", IdHex(n)}, {"name", QStringLiteral("Lesson %1").arg(n)},
                                       {"stat", 1}, {"time", seconds * 1000}, {"size", QJsonArray{bytes.size(), 0}},
                                       {"cdn", QJsonArray{1, 0}}, {"captions", langs}});
        };
        media(kVideo, "vid", video, 12, {"fa", "en"});
        media(kTone, "aud", tone, 40, {"en", "ar"});
        media(kMissing, "vid", video, 12, {"fa"});
        media(kInstalled, "vid", video, 12, {"fa"});
        // An installed lesson's captions lie beside it already: the search index reads them.
        {
            QFile f(Stored(kInstalled, "fa"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("WEBVTT\n\n00:01.000 --> 00:06.000\n" + kLongCue.toUtf8() + "\n\n00:07.200 --> 00:09.000\n"
                    "درباره‌ی کتاب‌های قدیمی می‌گوییم\n");
        }
        server_->Serve(Path(kVideo, ".en.vtt"), Track("cue", 12));
        server_->Serve(Path(kVideo, ".fa.vtt"), Track(kFarsi, 12));
        server_->Serve(Path(kTone, ".en.vtt"), QByteArray("WEBVTT\n\n00:00.000 --> 00:40.000\nbroken \xff\n"));
        server_->Serve(Path(kTone, ".ar.vtt"), Track(QStringLiteral("ترجمة"), 40));
        const QByteArray info = QJsonDocument(QJsonObject{{"name", "Captions"}}).toJson();
        ASSERT_TRUE(InsertGroup(kLid, kToken));
        ASSERT_TRUE(InsertCourse(kLid, kCid, course_.path(), info, QJsonDocument(content).toJson()));

        win_ = std::make_unique<Win>();
        win_->SetAppUrl(server_->appUrl());
        win_->SetDownloadDomain(server_->domain());
        ASSERT_TRUE(ShowAndFocus(win_.get()));
        win_->Course(QByteArray::fromHex(kLid.toLatin1()), QByteArray::fromHex(kCid.toLatin1()));
        ASSERT_TRUE(WaitFor([&] { return Row(kVideo) && Row(kVideo)->isVisible(); }));
    }
    void TearDown() override { win_.reset(); }

    std::string Path(Lesson n, const char* suffix) const
    {
        return QStringLiteral("/%1/%2/%3/%4%5").arg(kLid, kToken, kCid, IdHex(n), QLatin1String(suffix)).toStdString();
    }
    QString Stored(Lesson n, const char* lang) const
    {
        return course_.filePath(IdHex(n) + QLatin1Char('.') + QLatin1String(lang) + QStringLiteral(".vtt"));
    }
    QByteArray Id(int n) const { return QByteArray::fromHex(IdHex(n).toLatin1()); }
    WContent* Row(Lesson n) const { return win_->Sidebar()->Outline()->Find(Id(n)); }
    bool Open(Lesson n)
    {
        WContent* row = Row(n);
        return row && ClickOn(row)
            && WaitFor([&] { return win_->Current() == Row(n) && win_->Screen()->ItemOpen(); }, 20000);
    }
    WinCaptions* Captions() const { return win_->Captions(); }
    MCaption* Overlay() const { return Captions()->Overlay(); }
    BButton* Button() const { return win_->Screen()->Foot()->CaptionButton(); }
    int Position() const { return win_->Watched().position(); }

    // What a shown cue must be: the overlay's time is the shown picture's (they go up together),
    // and its text is the cue of that time. Returns an empty string when it holds.
    std::string Mismatch(const QString& prefix) const
    {
        const VideoFrame& frame = win_->Screen()->Surface()->Frame();
        if (!frame)
            return "no picture";
        const qint64 pictureMs = frame->pts / 1000;
        if (Overlay()->Time() != pictureMs)
            return QStringLiteral("overlay at %1 ms, picture at %2 ms").arg(Overlay()->Time()).arg(pictureMs).toStdString();
        const QString want = QStringLiteral("%1 %2").arg(prefix).arg(Overlay()->Time() / 1000);
        if (Overlay()->ShownText() != want || !Overlay()->isVisible())
            return QStringLiteral("at %1 ms shows \"%2\", not \"%3\"").arg(Overlay()->Time()).arg(Overlay()->ShownText(), want).toStdString();
        return std::string();
    }
    // Every line of the cues shown lies inside the caption overlay, above the control bar while it
    // shows, in text of at least `pixels` pixels. Returns an empty string when it holds.
    std::string Unfit(int pixels) const
    {
        const QVector<QRectF>& boxes = Overlay()->PaintedBoxes();
        if (!Overlay()->isVisible() || boxes.isEmpty())
            return "no cue painted";
        WFoot* foot = win_->Screen()->Foot();
        const QRect area = Overlay()->Area();
        if (area != win_->Screen()->rect())
            return "the cues are not laid out over the player screen";
        const int floor = area.height() - (foot->isVisible() ? foot->height() : 0);
        for (const QRectF& box : boxes) {
            if (box.left() < 0 || box.right() > area.width() || box.top() < 0 || box.bottom() > floor)
                return QStringLiteral("a line at %1,%2 %3x%4 leaves the %5x%6 screen (bar from y %7)")
                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                    .arg(area.width()).arg(area.height()).arg(floor).toStdString();
            if (!Overlay()->geometry().contains(box.translated(area.topLeft()).toAlignedRect()))
                return "a line is outside the overlay's own band";
        }
        const int text = MCaption::TextPixels(area.size(), MCaption::SettingsLook().size);
        if (text < pixels)
            return QStringLiteral("text of %1 px").arg(text).toStdString();
        return std::string();
    }
    // Checks every state the window passes through until playback reaches `second`; returns the
    // distinct cues seen.
    QSet<QString> FollowUntil(int second, const QString& prefix, std::string* fault) const
    {
        QSet<QString> seen;
        WaitFor([&] {
            if (win_->Screen()->Surface()->Frame()) {
                const std::string m = Mismatch(prefix);
                if (!m.empty() && fault->empty())
                    *fault = m;
                seen.insert(Overlay()->ShownText());
            }
            return Position() >= second;
        }, 30000);
        return seen;
    }

    TempStore store_;
    QTemporaryDir course_;
    std::unique_ptr<GatedServer> server_;
    std::unique_ptr<Win> win_;
};

#define ON_PRIVATE_DISPLAY(name)                 \
    if (RanOnPrivateDisplay("CaptionsWin." name)) \
        return

}  // namespace

TEST_F(CaptionsWin, StreamedCuesFollowThePictureAtBothSpeedsASeekAndALanguage)
{
    ON_PRIVATE_DISPLAY("StreamedCuesFollowThePictureAtBothSpeedsASeekAndALanguage");
    ASSERT_TRUE(Open(kVideo));
    // Both files arrive and are kept beside the lesson's media file.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(Stored(kVideo, "en")) && QFileInfo::exists(Stored(kVideo, "fa")); }));
    EXPECT_EQ(ReadAll(Stored(kVideo, "en")), Track("cue", 12));
    // The outline's caption search knows what was fetched.
    EXPECT_TRUE(WaitFor([&] { return win_->Sidebar()->Outline()->CaptionHits()->Index().Search("cue 3").size() == 1; }));
    // The interface language comes first; captions are off until asked for.
    EXPECT_EQ(Captions()->Languages(), QStringList({"en", "fa"}));
    EXPECT_TRUE(Captions()->Shown().isEmpty());
    EXPECT_FALSE(Overlay()->isVisible());
    EXPECT_TRUE(Button()->isEnabled());

    ASSERT_TRUE(Key(QStringLiteral("c")));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Shown() == QLatin1String("en"); }));
    EXPECT_TRUE(Button()->toolTip().contains(QStringLiteral("(C)"))) << Button()->toolTip().toStdString();
    std::string fault;
    QSet<QString> seen = FollowUntil(4, QStringLiteral("cue"), &fault);
    EXPECT_EQ(fault, std::string()) << "at 1x";
    EXPECT_GE(seen.size(), 2);

    // 2x
    win_->Screen()->Foot()->Rate()->Slider()->setValue(15);
    fault.clear();
    seen = FollowUntil(9, QStringLiteral("cue"), &fault);
    EXPECT_EQ(fault, std::string()) << "at 2x";
    EXPECT_GE(seen.size(), 3);

    // A seek back: the cue of the new place shows.
    win_->Screen()->Foot()->Rate()->Slider()->setValue(5);
    ASSERT_TRUE(Key(QStringLiteral("Left")));
    ASSERT_TRUE(WaitFor([&] { return Position() <= 2 && Overlay()->Time() >= 0 && Overlay()->Time() < 3000; }));
    fault.clear();
    FollowUntil(Position() + 1, QStringLiteral("cue"), &fault);
    EXPECT_EQ(fault, std::string()) << "after the seek";

    // Another language, remembered with the on state.
    Captions()->Choose(QStringLiteral("fa"));
    ASSERT_TRUE(WaitFor([&] { return Overlay()->ShownText().startsWith(kFarsi); }));
    EXPECT_TRUE(CueIsRightToLeft(Overlay()->ShownText()));
    fault.clear();
    FollowUntil(Position() + 1, kFarsi, &fault);
    EXPECT_EQ(fault, std::string()) << "in Farsi";
    {
        const Settings stored;
        EXPECT_TRUE(stored.pcap);
        EXPECT_EQ(stored.pcaplang, QStringLiteral("fa"));
    }
    // Off and on again with the key.
    ASSERT_TRUE(Key(QStringLiteral("c")));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Shown().isEmpty() && !Overlay()->isVisible(); }));
    EXPECT_FALSE(Settings().pcap);
    ASSERT_TRUE(Key(QStringLiteral("c")));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Shown() == QLatin1String("fa"); }));

    // Offline: the lesson is whole, the server goes away, the kept captions still show.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(course_.filePath(IdHex(kVideo) + ".vexa")).size() == ReadAll(EngineVideoLesson()).size(); }, 30000));
    ASSERT_TRUE(Open(kTone));
    server_.reset();
    ASSERT_TRUE(Open(kVideo));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Shown() == QLatin1String("fa") && Overlay()->isVisible(); }));
    fault.clear();
    FollowUntil(2, kFarsi, &fault);
    EXPECT_EQ(fault, std::string()) << "offline";
    EXPECT_TRUE(Captions()->Problem().isEmpty()) << Captions()->Problem().toStdString();
}

TEST_F(CaptionsWin, BrokenOrMissingCaptionsNeverStopTheLessonAndTheButtonSaysWhy)
{
    ON_PRIVATE_DISPLAY("BrokenOrMissingCaptionsNeverStopTheLessonAndTheButtonSaysWhy");
    gSettings->pcap = true;
    gSettings->pcaplang = QStringLiteral("en");

    // Audio lesson: its English file is not UTF-8.
    ASSERT_TRUE(Open(kTone));
    ASSERT_TRUE(WaitFor([&] { return Position() >= 2; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Problem().contains("could not be read"); }));
    EXPECT_TRUE(Captions()->Problem().contains("not valid UTF-8")) << Captions()->Problem().toStdString();
    EXPECT_TRUE(Button()->toolTip().contains(Captions()->Problem()));
    EXPECT_FALSE(Overlay()->isVisible());
    // Its Arabic file is whole: the cues follow the sound (no pictures here).
    Captions()->Choose(QStringLiteral("ar"));
    ASSERT_TRUE(WaitFor([&] { return Overlay()->isVisible() && !Overlay()->ShownText().isEmpty(); }));
    const int at = Position();
    ASSERT_TRUE(WaitFor([&] { return Position() >= at + 2; }, 30000));
    const qint64 time = Overlay()->Time();
    EXPECT_LE(std::llabs(time / 1000 - Position()), 1) << time << " ms at second " << Position();
    EXPECT_EQ(Overlay()->ShownText(), QStringLiteral("ترجمة %1").arg(time / 1000));
    // Over the cover the audio lesson shows.
    EXPECT_EQ(Unfit(14), std::string()) << "over the audio lesson's cover";

    // A lesson whose only file the server does not have.
    ASSERT_TRUE(Open(kMissing));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Problem().contains("could not be fetched"); }, 30000));
    EXPECT_TRUE(Captions()->Problem().contains("404")) << Captions()->Problem().toStdString();
    EXPECT_TRUE(Button()->toolTip().contains(Captions()->Problem()));
    EXPECT_FALSE(QFileInfo::exists(Stored(kMissing, "fa")));
    const int before = Position();
    EXPECT_TRUE(WaitFor([&] { return Position() >= before + 2; }, 30000)) << "the lesson does not play on";
    EXPECT_TRUE(win_->Screen()->ItemOpen());
}

TEST_F(CaptionsWin, SearchFindsAFarsiWordTypedWithArabicLettersAndOpensTheLessonThere)
{
    ON_PRIVATE_DISPLAY("SearchFindsAFarsiWordTypedWithArabicLettersAndOpensTheLessonThere");
    SCourse* outline = win_->Sidebar()->Outline();
    auto* search = outline->findChild<QAbstractButton*>(QStringLiteral("searchButton"));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(ClickOn(search));
    auto* edit = outline->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    // Typed with Arabic kaf and yeh and no zero-width non-joiner: "كتابهاي".
    const QString typed = QString::fromUtf8("\xd9\x83\xd8\xaa\xd8\xa7\xd8\xa8\xd9\x87\xd8\xa7\xd9\x8a");
    // xdotool cannot type Arabic letters on the private display's keymap: the text goes in as
    // an edit by the user would.
    edit->setText(typed);
    Q_EMIT edit->textEdited(typed);
    WCaptionHits* hits = outline->CaptionHits();
    ASSERT_NE(hits, nullptr);
    ASSERT_TRUE(WaitFor([&] { return hits->isVisible() && hits->Rows().size() == 1; }));
    auto* row = qobject_cast<QAbstractButton*>(hits->Rows().first());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->text().contains(QStringLiteral("Lesson 4"))) << row->text().toStdString();
    EXPECT_TRUE(row->text().contains(QStringLiteral("0:07"))) << row->text().toStdString();
    EXPECT_TRUE(row->text().contains(QString::fromUtf8("کتاب‌های"))) << row->text().toStdString();

    ASSERT_TRUE(ClickOn(row));
    ASSERT_TRUE(WaitFor([&] { return win_->Current() == Row(kInstalled) && win_->Screen()->ItemOpen(); }, 20000));
    // The seek point at or before the cue (one every 2 s): playback never passes the seconds
    // before it.
    QSet<int> seconds;
    int landed = -1;
    ASSERT_TRUE(WaitFor([&] {
        seconds.insert(Position());
        landed = Position();
        return landed >= 6;
    }, 30000));
    for (int s = 2; s <= 5; ++s)
        EXPECT_FALSE(seconds.contains(s)) << "played second " << s;
    EXPECT_LE(landed, 9) << "the cue runs from 7.2 s to 9 s";
}

// The caption button opens its menu on a click: the interface language first, then the others;
// the choice shows. A long cue stays inside the picture's screen and above the control bar in
// the wide layout, in the narrow one (wrapped onto more lines) and in full screen (larger).
TEST_F(CaptionsWin, TheMenuOpensByClickAndCuesFitTheWideAndNarrowLayoutsAndFullScreen)
{
    ON_PRIVATE_DISPLAY("TheMenuOpensByClickAndCuesFitTheWideAndNarrowLayoutsAndFullScreen");
    ASSERT_TRUE(Open(kVideo));
    ASSERT_TRUE(WaitFor([&] { return Button()->isVisible() && Button()->isEnabled(); }));
    ASSERT_TRUE(ClickOn(Button()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Captions off", "English", QStringLiteral("فارسی")}));
    const QPoint corner = Button()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(menu->geometry().left(), corner.x());
    EXPECT_LE(menu->geometry().bottom(), corner.y());
    ASSERT_TRUE(ClickAt(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(2)).center())));
    ASSERT_TRUE(WaitFor([&] { return Captions()->Shown() == QLatin1String("fa") && !QApplication::activePopupWidget(); }));
    EXPECT_EQ(Settings().pcaplang, QStringLiteral("fa"));

    // The wide layout's screen is taller than the picture: the cues sit in the band below it,
    // and the pictures still go straight into the window once the bars hide.
    PaintLog paints;
    SetFrameObserver(&paints);
    const bool direct = WaitFor([&] { return !Overlay()->ShownText().isEmpty() && paints.direct >= 10; }, 15000);
    SetFrameObserver(nullptr);
    EXPECT_TRUE(direct) << paints.direct << " of " << paints.count << " pictures put directly";
    EXPECT_EQ(Unfit(14), std::string());
    EXPECT_FALSE(Overlay()->geometry().intersects(win_->Screen()->SurfaceWidget()->geometry()));

    // The installed lesson's long cue, paused while it shows.
    ASSERT_TRUE(Open(kInstalled));
    // Paused with seconds of the cue to spare. The cue must come from this lesson's own time:
    // the sound's clock of the lesson played before once showed it at that lesson's time.
    ASSERT_TRUE(WaitFor([&] { return Overlay()->ShownText() == kLongCue && Overlay()->Time() < 3000; }, 20000));
    ASSERT_TRUE(Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitFor([&] { return !win_->Playing(); }));
    ASSERT_EQ(Overlay()->ShownText(), kLongCue) << "paused after the cue, at " << Overlay()->Time() << " ms, second " << Position();

    std::string fault;
    const auto fits = [&](int pixels) {
        return WaitFor([&] {
            fault = Unfit(pixels);
            return fault.empty();
        });
    };
    EXPECT_TRUE(fits(14)) << "wide: " << fault;

    win_->resize(460, 720);
    ASSERT_TRUE(WaitFor([&] { return win_->Screen()->width() <= 460 && Overlay()->Area().width() <= 460; }));
    EXPECT_TRUE(fits(14)) << "narrow: " << fault;
    EXPECT_GE(Overlay()->PaintedBoxes().size(), 2) << "the long cue is not wrapped in the narrow layout";

    // Full screen: the private display has no window manager to make the window full screen,
    // so it gets the whole screen's size, which is what full screen gives it.
    const QSize windowed = Overlay()->Area().size();
    win_->setGeometry(QApplication::desktop()->screenGeometry(win_.get()));
    ASSERT_TRUE(WaitFor([&] { return Overlay()->Area().height() > windowed.height() + 300; }));
    EXPECT_TRUE(fits(MCaption::TextPixels(windowed, 1) + 1)) << "full screen: " << fault;
    EXPECT_EQ(Overlay()->ShownText(), kLongCue);
}
