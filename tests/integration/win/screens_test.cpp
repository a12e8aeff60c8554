// Every screen of the real window under a real X server, in English and in Farsi, as a new
// user meets them: the empty library and a course added from it, the course list, the outline, a lesson playing with its bars, the error
// overlay with one and with three buttons (also at the narrow layout), a dialog, the exam and
// the settings. The pictures are saved under the build folder (screens/<language>/) for a look
// by eye; the checks are what a picture can prove: every text inside its widget, buttons wider
// than their captions, the dialog in the middle of the window, and the right-to-left screens
// mirrored. The same binary runs again at device pixel ratio 2 (QT_SCALE_FACTOR) with the
// application font one step larger (LUMBO_TEST_LARGER_FONT), where the lesson's picture must
// also come in device pixels and fill its rectangle.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "media/frame_observer.h"
#include "app/win.h"
#include "exam/exam_screen.h"
#include "exam/question.h"
#include "library/content.h"
#include "library/course_add.h"
#include "library/course_import.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "store/settings.h"
#include "support/app_modal.h"
#include "support/media_fixtures.h"
#include "support/temp_store.h"
#include "support/test_files.h"
#include "support/ui_checks.h"
#include "support/view_helpers.h"
#include "view/control_bar.h"
#include "view/dialog.h"
#include "view/error_overlay.h"
#include "view/icon_button.h"
#include "view/player_screen.h"
#include "view/theme.h"
#include "view/time_label.h"
#include "view/title_bar.h"
#include "view/video_surface.h"
#include "support/wait.h"

namespace {

const QString kLid = QStringLiteral("6c756d626f64650000000a01");
const QString kCid = QStringLiteral("6c756d626f64650000000a02");
const QString kVideo = QStringLiteral("6c756d626f64650000000a03");
const QString kExam = QStringLiteral("6c756d626f64650000000a04");

// A course package as a publisher ships it: a video lesson with its file, texts, an exam.
void MakePackage(const QString& dir, const QString& cid, const QByteArray& info, const QString& video)
{
    const qint64 size = QFileInfo(video).size();
    WriteTestFile(dir + "/package.json", QStringLiteral(R"({"lid": "%1", "cid": "%2"})").arg(kLid, cid).toUtf8());
    WriteTestFile(dir + "/token", "0123456789abcdef0123456789abcdef");
    WriteTestFile(dir + "/info.json", info);
    WriteTestFile(dir + "/content.json", QStringLiteral(R"([
        {"type": "txt", "name": "Welcome", "stat": 1, "time": 3, "desc": "<p>Start here: what the course covers.</p>", "text": "<p>Hi</p>"},
        {"type": "seg", "name": "The camera", "stat": 1, "desc": "<p>How a camera sees light.</p>"},
        {"type": "vid", "_id": "%1", "name": "Aperture and depth of field", "stat": 1, "time": 10000, "size": [%2, 0], "cdn": [1, 0],
         "desc": "<p>Why a wide aperture blurs the background, and when you want it.</p>",
         "items": [{"name": "Light", "time": 0}, {"name": "Depth of field", "time": 4}]},
        {"type": "aud", "_id": "6c756d626f64650000000a05", "name": "Shutter speed", "stat": 1, "time": 45000, "size": [1000, 0], "cdn": [1, 0]},
        {"type": "exm", "_id": "%3", "name": "Camera quiz", "stat": 1, "exam": {"time": 10, "mark": 50},
         "items": [
           {"_id": "6c756d626f64650000000b01", "desc": "<p>Which aperture gives the shallowest depth of field?</p>",
            "opts": ["f/1.8", "f/8", "f/16", "<p>It does not depend on the aperture</p>"]},
           {"_id": "6c756d626f64650000000b02", "desc": "A fast shutter speed…", "opts": ["freezes motion", "blurs motion"]}]},
        {"type": "seg", "name": "Composition", "stat": 1},
        {"type": "txt", "name": "Rule of thirds", "stat": 1, "time": 5}
    ])").arg(kVideo).arg(size).arg(kExam).toUtf8());
    QDir().mkpath(dir + "/media");
    ASSERT_TRUE(QFile::copy(video, dir + "/media/" + kVideo + ".vexa"));
}

// Where a picture goes: <build>/screens/<language>/<name>.png, or <language>-x<ratio> when the
// run scales.
QString Save(const QImage& image, const QString& language, const QString& name)
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QString dir = QStringLiteral(LUMBO_BINARY_DIR "/screens/") + language;
    if (ratio != 1.0)
        dir += QStringLiteral("-x") + QString::number(ratio);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// The picture `grab` takes once the screen stopped changing: two in a row, with the queued
// events run between them, are the same (layouts done, pictures arrived, repaints made).
QImage Settled(const std::function<QImage()>& grab)
{
    QImage last, now;
    const bool settled = WaitFor([&] {
        now = grab();
        const bool same = !last.isNull() && now == last;
        last = now;
        return same;
    }, 10000);
    EXPECT_TRUE(settled) << "the screen kept changing";
    return now;
}

QString Lines(const QStringList& faults)
{
    return faults.isEmpty() ? QString() : QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "));
}

// True when the ink of `w` in `shot` (a picture of `top`) hugs the leading side of `w`: its
// left edge in a left-to-right screen, its right edge otherwise.
bool InkAtLeadingSide(const QImage& shot, const QWidget* w, const QWidget* top, bool rtl, int slack = 12)
{
    const QRect area = uicheck::RectIn(w, top);
    const QRect ink = uicheck::Ink(shot, area);
    if (ink.isEmpty())
        return false;
    return rtl ? area.right() - ink.right() <= slack : ink.left() - area.left() <= slack;
}

// The last picture a surface painted, and how many device pixels it covered.
class PaintLog : public FrameObserver {
public:
    void PictureAsked(Ask) override {}
    void PictureDropped(Drop) override {}
    void PictureShown() override {}
    void PicturePainted(int w, int h, Paint how) override
    {
        size = QSize(w, h);
        last = how;
    }
    QSize size;
    Paint last = Paint::OpenGL;
};

// The system font one step larger, when the run asks for it (once per process).
void EnlargeFontWhenAsked()
{
    static bool done = false;
    if (done || qEnvironmentVariableIsEmpty("LUMBO_TEST_LARGER_FONT"))
        return;
    done = true;
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 2);
    else
        font.setPixelSize(font.pixelSize() + 3);
    QApplication::setFont(font);
}

class Screens : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetFrameObserver(&paints_); }
    void TearDown() override { SetFrameObserver(nullptr); }
    PaintLog paints_;
};

}  // namespace

TEST_P(Screens, EveryScreenFitsAndFollowsTheLanguage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (DISPLAY), e.g. Xvfb";
    const QString language = QString::fromLatin1(GetParam());
    QString error;
    const QString video = MediaFixture("video_720p_10s", &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();

    // The start-up steps of the program, in its order.
    EnlargeFontWhenAsked();
    LoadAppResources();
    ASSERT_EQ(AddResourceFonts(), 3);
    SetIdentity();
    InstallTheme();
    TempStore store;
    ASSERT_TRUE(store.ok());
    gSettings->SetLanguage(language);
    InitHelpSite(language);
    std::unique_ptr<QTranslator> catalogue(InstallCatalogue(language));
    gSettings->ltr = CatalogueIsLeftToRight();
    const bool rtl = !gSettings->ltr;
    ASSERT_EQ(rtl, language != QLatin1String("English"));

    QTemporaryDir packages;
    MakePackage(packages.filePath("photo"), kCid,
                R"({"name": "Photography Basics", "desc": "<p>Light, <b>exposure</b> and composition in short lessons.</p>"})", video);
    MakePackage(packages.filePath("farsi"), "6c756d626f64650000000a09",
                QStringLiteral(R"({"name": "عکاسی در نور کم", "desc": "<p>عکاسی در شب و در خانه، بدون فلاش.</p>"})").toUtf8(), video);

    Win win;
    win.move(0, 0);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    WSide* side = win.Sidebar();
    WMain* screen = win.Screen();
    const auto window = [&win] { return win.grab().toImage(); };

    // --- the empty library, and a course added from it ----------------------------------------
    QImage shot = Settled(window);
    Save(shot, language, "00-empty-library");
    QWidget* empty = side->EmptyNotice();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_TRUE(uicheck::TextFaults(empty, 12).isEmpty()) << Lines(uicheck::TextFaults(empty, 12)).toStdString();
    auto* add = empty->findChild<QPushButton*>("addCourse");
    ASSERT_NE(add, nullptr);
    const QRect addInk = uicheck::RectIn(add, &win);
    EXPECT_NEAR(addInk.center().x(), uicheck::RectIn(side, &win).center().x(), 2) << "the button stands in the middle";

    ASSERT_TRUE(side->AddCourse(packages.filePath("farsi")));
    WDialog* progress = side->Adder()->ProgressDialog();
    ASSERT_NE(progress, nullptr);
    Save(progress->grab().toImage(), language, "00-adding-course");
    EXPECT_TRUE(uicheck::TextFaults(progress).isEmpty()) << Lines(uicheck::TextFaults(progress)).toStdString();
    // Once stored, the main window opens it.
    ASSERT_TRUE(WaitFor([&] { return win.CourseActive() && side->Outline()->isVisible(); }, 60000));
    win.CloseCourse();
    ASSERT_TRUE(WaitFor([&] { return side->Courses()->isVisible(); }));
    // The second course the way the command-line tool puts it in.
    ImportOptions o;
    o.packageDir = packages.filePath("photo");
    const ImportResult imported = ImportCourse(o);
    ASSERT_TRUE(imported.ok) << imported.message.toStdString();
    side->ShowCourses();

    // --- course list ----------------------------------------------------------------------
    shot = win.grab().toImage();
    Save(shot, language, "01-course-list");
    SCourses* list = side->Courses();
    ASSERT_EQ(list->Cards().size(), 2);
    EXPECT_TRUE(uicheck::TextFaults(side).isEmpty()) << Lines(uicheck::TextFaults(side)).toStdString();
    for (WCourse* card : list->Cards()) {
        EXPECT_TRUE(InkAtLeadingSide(shot, card->nameLabel, &win, rtl)) << card->name.toStdString();
        // The description follows the interface's direction too, whatever its own script.
        EXPECT_TRUE(InkAtLeadingSide(shot, card->descLabel, &win, rtl)) << card->name.toStdString();
        // No empty line between name and description: less than one line of its font apart.
        const QRect name = uicheck::Ink(shot, uicheck::RectIn(card->nameLabel, &win));
        const QRect desc = uicheck::Ink(shot, uicheck::RectIn(card->descLabel, &win));
        EXPECT_LT(desc.top() - name.bottom(), card->descLabel->fontMetrics().height() + 8) << card->name.toStdString();
    }
    const QRect title = uicheck::Ink(shot, uicheck::RectIn(list->findChild<QFrame*>("SHead"), &win));
    const QRect sideRect = uicheck::RectIn(side, &win);
    EXPECT_EQ(title.center().x() > sideRect.center().x(), rtl) << "the pane title sits on the leading side";

    // --- outline and a lesson playing with its bars ------------------------------------------
    WCourse* photo = list->Cards()[0]->name == "Photography Basics" ? list->Cards()[0] : list->Cards()[1];
    win.Course(photo->lid, photo->cid);
    ASSERT_TRUE(WaitFor([&] { return side->Outline()->isVisible(); }));
    shot = Settled(window);
    Save(shot, language, "02-outline");
    EXPECT_TRUE(uicheck::TextFaults(side).isEmpty()) << Lines(uicheck::TextFaults(side)).toStdString();
    const QVector<WContent*>& entries = side->Outline()->Entries();
    ASSERT_GE(entries.size(), 4);
    EXPECT_TRUE(InkAtLeadingSide(shot, entries[0]->nameLabel(), &win, rtl));

    WContent* lesson = entries[1];
    ASSERT_EQ(lesson->entry.name, "Aperture and depth of field");
    win.Open(lesson->entry);
    LTime* time = screen->Foot()->TimeLabel();
    // Seconds played, from the control bar's "position/duration".
    auto second = [time] { return time->text().section(QLatin1Char('/'), 0, 0).remove(QLatin1Char(':')).toInt(); };
    ASSERT_TRUE(WaitFor([&] { return win.Playing() && second() >= 2; }, 20000)) << time->text().toStdString();
    win.Play(0);
    screen->ShowControls(true);
    shot = Settled(window);
    Save(shot, language, "03-playing");
    EXPECT_TRUE(screen->Foot()->isVisible());
    EXPECT_TRUE(screen->Head()->isVisible());
    EXPECT_TRUE(uicheck::TextFaults(screen->Foot()).isEmpty()) << Lines(uicheck::TextFaults(screen->Foot())).toStdString();
    EXPECT_TRUE(uicheck::TextFaults(screen->Head()).isEmpty()) << Lines(uicheck::TextFaults(screen->Head())).toStdString();
    // The picture: decoded at the size of its rectangle in device pixels and filling it.
    {
        auto* surface = dynamic_cast<QWidget*>(screen->Surface());
        ASSERT_NE(surface, nullptr);
        const qreal dpr = surface->devicePixelRatioF();
        EXPECT_EQ(dpr, QGuiApplication::primaryScreen()->devicePixelRatio());
        const QSize device(int(std::lround(surface->width() * dpr)), int(std::lround(surface->height() * dpr)));
        const AVFrame* frame = screen->Surface()->Frame().get();
        ASSERT_NE(frame, nullptr);
        EXPECT_LE(std::abs(frame->width - device.width()), 2) << frame->width << " for " << device.width();
        EXPECT_LE(std::abs(frame->height - device.height()), 2) << frame->height << " for " << device.height();
        EXPECT_LE(std::abs(paints_.size.width() - device.width()), 2) << paints_.size.width();
        EXPECT_LE(std::abs(paints_.size.height() - device.height()), 2) << paints_.size.height();
        // The screen's black shows only as bars beside a picture of another shape.
        const QRect fitted = uicheck::RectIn(surface, &win);
        const QRect area = uicheck::RectIn(screen, &win);
        EXPECT_TRUE(fitted.width() >= area.width() - 1 || fitted.height() >= area.height() - 1)
            << "picture " << fitted.width() << "x" << fitted.height() << " in " << area.width() << "x" << area.height();
    }
    // The open entry: highlighted, its description one paragraph right under its name.
    ASSERT_NE(lesson->descLabel(), nullptr);
    EXPECT_TRUE(lesson->descLabel()->isVisible());
    EXPECT_TRUE(InkAtLeadingSide(shot, lesson->descLabel(), &win, rtl));
    const QRect lessonName = uicheck::Ink(shot, uicheck::RectIn(lesson->nameLabel(), &win));
    const QRect lessonDesc = uicheck::Ink(shot, uicheck::RectIn(lesson->descLabel(), &win));
    EXPECT_LT(lessonDesc.top() - lessonName.bottom(), lesson->descLabel()->fontMetrics().height() + 8);
    EXPECT_TRUE(uicheck::TextFaults(side).isEmpty()) << Lines(uicheck::TextFaults(side)).toStdString();

    // --- error overlay: one button, then three, then the narrow layout --------------------------
    MError* overlay = screen->Error();
    auto overlayFaults = [&] {
        QStringList faults = uicheck::TextFaults(overlay, 8);
        QWidget* panel = overlay->Message()->parentWidget();
        if (!overlay->rect().contains(uicheck::RectIn(panel, overlay)))
            faults << "the panel leaves the overlay";
        for (QWidget* w : {static_cast<QWidget*>(overlay->Icon()), static_cast<QWidget*>(overlay->Message()), overlay->Foot()})
            if (w->isVisible() && !panel->rect().contains(uicheck::RectIn(w, panel)))
                faults << uicheck::Name(w) + " leaves the panel";
        return faults;
    };
    screen->ShowError(584, 0, QString());
    shot = Settled(window);
    Save(shot, language, "04-error-one-button");
    EXPECT_TRUE(overlayFaults().isEmpty()) << Lines(overlayFaults()).toStdString();

    // No entry of the catalogue shows more than two buttons; the row must still hold three.
    screen->ShowError(612, -1094995529, QString());
    overlay->HelpButton()->setText(QCoreApplication::translate("MError", "Err Help"));
    overlay->HelpButton()->show();
    shot = Settled(window);
    Save(shot, language, "05-error-three-buttons");
    EXPECT_TRUE(overlayFaults().isEmpty()) << Lines(overlayFaults()).toStdString();
    // The strip holds the three buttons edge to edge: no other colour between them and the foot.
    const QRect foot = uicheck::RectIn(overlay->Foot(), &win);
    const QRect buttons = uicheck::RectIn(overlay->HelpButton(), &win)
                              .united(uicheck::RectIn(overlay->RetryButton(), &win))
                              .united(uicheck::RectIn(overlay->RedownloadButton(), &win));
    EXPECT_LE(foot.width() - buttons.width(), 12) << "a sliver beside the buttons";

    win.resize(650, 600);
    screen->ShowError(584, 0, QString());
    shot = Settled(window);
    Save(shot, language, "06-error-narrow");
    EXPECT_TRUE(overlayFaults().isEmpty()) << Lines(overlayFaults()).toStdString();
    win.resize(900, 600);
    Settled(window);

    // --- a dialog: the speed warning ----------------------------------------------------------
    win.Rate(10);
    WDialog* dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<WDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    shot = Settled([&win] {
        return QGuiApplication::primaryScreen()->grabWindow(0, win.x(), win.y(), win.width(), win.height()).toImage();
    });
    Save(shot, language, "07-dialog");
    EXPECT_TRUE(uicheck::TextFaults(dialog).isEmpty()) << Lines(uicheck::TextFaults(dialog)).toStdString();
    const QPoint middle = win.mapToGlobal(QPoint(win.width() / 2, win.height() / 2));
    const QPoint dialogMiddle = dialog->mapToGlobal(QPoint(dialog->width() / 2, dialog->height() / 2));
    EXPECT_LE((middle - dialogMiddle).manhattanLength(), 2);
    // The picture shows it there too: the dialog's dark box around the window's middle.
    const qreal shotRatio = shot.devicePixelRatioF();
    const QColor atMiddle = shot.pixelColor(int(win.width() / 2 * shotRatio), int((dialog->y() - win.y() + 2) * shotRatio));
    EXPECT_LT(atMiddle.lightness(), 60);
    dialog->findChild<QPushButton*>()->click();
    win.Rate(5);

    // --- the exam -----------------------------------------------------------------------------
    WContent* quiz = nullptr;
    for (WContent* e : entries)
        if (e->entry.kind == ContentKind::Exam)
            quiz = e;
    ASSERT_NE(quiz, nullptr);
    win.Open(quiz->entry);
    auto* exam = qobject_cast<MExam*>(screen->ExamOverlay());
    ASSERT_NE(exam, nullptr);
    ASSERT_TRUE(WaitFor([&] { return exam->isVisible(); }));
    exam->StartClicked();
    ASSERT_TRUE(exam->Active());
    shot = Settled(window);
    Save(shot, language, "08-exam");
    EXPECT_TRUE(uicheck::TextFaults(exam).isEmpty()) << Lines(uicheck::TextFaults(exam)).toStdString();
    ASSERT_EQ(exam->Questions().size(), 2);
    // Exams read right to left in every language; the number stays on the question's line.
    for (WQuestion* q : exam->Questions()) {
        QLabel* text = q->findChild<QLabel*>();
        EXPECT_TRUE(InkAtLeadingSide(shot, text, &win, true));
        EXPECT_LT(uicheck::Ink(shot, uicheck::RectIn(text, &win)).height(), 30) << "one line";
    }
    exam->EndClicked();

    // --- settings, from the course list's button -------------------------------------------------
    win.CloseCourse();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
    list->SettingsButton()->click();
    shot = Settled(window);
    Save(shot, language, "09-settings");
    QWidget* settings = side->SettingsPane();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(side->Outline()->isVisible());
    EXPECT_TRUE(uicheck::TextFaults(settings).isEmpty()) << Lines(uicheck::TextFaults(settings)).toStdString();
    // Captions on the leading side, their fields beside them.
    auto* buffer = settings->findChild<QLabel*>("bufferLabel");
    auto* slider = settings->findChild<QWidget*>("pcache");
    ASSERT_TRUE(buffer && slider);
    EXPECT_EQ(uicheck::RectIn(buffer, &win).x() > uicheck::RectIn(slider, &win).x(), rtl);

    QCoreApplication::removeTranslator(catalogue.get());
}

INSTANTIATE_TEST_SUITE_P(Languages, Screens, ::testing::Values("English", "Farsi"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
