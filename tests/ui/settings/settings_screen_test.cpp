// The settings pane against a real database: each control stores exactly its own key, the
// night hours keep From and Till consistent and drive the download list, and the two questions
// (restart, reset) only act on their buttons; the buffer caption fits its widest value and the
// wheel scrolls the pane rather than changing a combo box it passes over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QSqlQuery>
#include <QTranslator>
#include <QWheelEvent>
#include <QVariant>

#include <functional>
#include <memory>

#include "app/startup.h"
#include "downloads/download_list.h"
#include "settings/settings_screen.h"
#include "store/settings.h"
#include "support/app_modal.h"
#include "support/temp_store.h"
#include "view/caption_overlay.h"
#include "view/dialog.h"
#include "view/seek_slider.h"

namespace {

using Rows = QMap<QString, QByteArray>;

// Reads the `configs` table into a map from key to raw bytes. `QMap` compares by content, so a
// test can hold two snapshots against each other, or one against a map it builds itself.
Rows StoredConfigs()
{
    Rows rows;
    QSqlQuery q("SELECT key, val FROM configs");
    while (q.next())
        rows[q.value(0).toString()] = q.value(1).toByteArray();
    // These two rows belong to no control. Without dropping them here, the tests could not use an
    // empty map to mean that the pane has stored nothing.
    rows.remove("ver");
    rows.remove("uid");
    return rows;
}

// Rows that are new or changed in `after`.
Rows Changed(const Rows& before, const Rows& after)
{
    // The loop walks `after` alone, so a row that exists only in `before` is not reported. The
    // value compared is the stored byte string: "0" replaced by "0" is no change.
    Rows diff;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before[it.key()] != it.value())
            diff[it.key()] = it.value();
    return diff;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Fixture that gives each test its own store, download list and pane. A test first sets fields of
// `gSettings` if it needs a starting state, then calls `Build`, then drives the widgets by object
// name and checks three places: the rows in the database, the record in memory and what the
// download list shows.
class SettingsScreen : public ::testing::Test {
protected:
    // A failed `ASSERT` in `SetUp` makes gtest skip the test body, so no test runs on a store that
    // did not open. `TearDown` still runs then, and resetting the two empty pointers does nothing.
    void SetUp() override { ASSERT_TRUE(store_.ok()); }
    void TearDown() override
    {
        // The pane was built with a raw pointer to the download list, so it goes first. Both are
        // gone before the fixture's destructor reaches `store_`.
        pane_.reset();
        downloads_.reset();
    }
    // Reads of the starting state happen during construction, so fields of `gSettings` must be set
    // before this call. A test that calls it again must reset `pane_` first, because the first
    // line below replaces the list that the old pane was given.
    SSettings& Build()
    {
        downloads_ = std::make_unique<SDownloads>();
        pane_ = std::make_unique<SSettings>(downloads_.get());
        return *pane_;
    }
    template <class T>
    T* Child(const char* name) const
    {
        // Searches the whole tree under the pane by type and object name. The check is an `EXPECT`
        // because an `ASSERT` needs a function returning void; a wrong name is reported, and the
        // caller still receives the null pointer.
        T* w = pane_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The tests never show the download list, so `isVisible` would be false for all of its
    // children. `isVisibleTo` answers whether the widget would appear once the list is shown. A
    // name that is not found counts as not visible.
    bool DownloadsVisible(const char* name) const
    {
        auto* w = downloads_->findChild<QWidget*>(name);
        return w && w->isVisibleTo(downloads_.get());
    }
    // Filters on visibility because a dialog that was closed may still be a child of the pane.
    // Null therefore means that no question is open, which is how the tests check that a button
    // closed it.
    WDialog* OpenDialog() const
    {
        for (WDialog* d : pane_->findChildren<WDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    static QPushButton* ButtonOf(WDialog* dialog, const QString& caption)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

    // Declared first so that it is destroyed last, after the widgets that work on the database.
    TempStore store_;
    std::unique_ptr<SDownloads> downloads_;
    std::unique_ptr<SSettings> pane_;
};

TEST_F(SettingsScreen, FirstStartShowsDefaultsAndStoresNothing)
{
    SSettings& pane = Build();
    // Taken after `Build`: filling the controls emits change signals of its own, and none of them
    // may reach the database.
    EXPECT_TRUE(StoredConfigs().isEmpty());
    EXPECT_EQ(Child<QComboBox>("dlfrom")->currentText(), "Off");
    EXPECT_EQ(Child<QComboBox>("dltill")->currentText(), "Off");
    EXPECT_FALSE(Child<QComboBox>("dltill")->isEnabled());
    // -1 is the number behind "Off". Hour 0 is a real start time, so zero cannot stand for it.
    EXPECT_EQ(pane.From(), -1);
    EXPECT_TRUE(DownloadsVisible("offNotice"));
    EXPECT_FALSE(DownloadsVisible("pauseDownload"));
    EXPECT_TRUE(Child<QCheckBox>("pcont")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("qualityHigh")->isChecked());
    EXPECT_EQ(Child<QComboBox>("arate")->currentText(), "Auto");
    EXPECT_EQ(Child<QComboBox>("asample")->currentText(), "Auto");
    EXPECT_EQ(Child<QLabel>("bufferLabel")->text(), "Buffer 2MB");
    EXPECT_EQ(Child<WSlider>("pcache")->value(), 2);
}

TEST_F(SettingsScreen, StoredValuesSelectTheControls)
{
    // The fields are set in memory only and no row is written. The empty table at the end then
    // shows that selecting stored values in the controls does not write them back.
    gSettings->vquality = 2;
    gSettings->arate = 22050;
    gSettings->asample = "Int32";
    gSettings->amono = 1;
    gSettings->ppause = true;
    Build();
    EXPECT_TRUE(Child<QRadioButton>("qualityMedium")->isChecked());
    EXPECT_EQ(Child<QComboBox>("arate")->currentText(), "22050");
    EXPECT_EQ(Child<QComboBox>("asample")->currentText(), "Int32");
    EXPECT_TRUE(Child<QCheckBox>("amono")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("ppause")->isChecked());
    EXPECT_TRUE(StoredConfigs().isEmpty());
}

// One control and the trace it must leave: `act` operates the widget, `key` and `stored` are the
// single row expected afterwards, and `field` checks that the record in memory changed along with
// the database.
struct ControlCase {
    const char* name;
    std::function<void(SSettings&)> act;
    const char* key;
    QByteArray stored;
    std::function<bool()> field;  // the record's field after the change
};

class SettingsControl : public SettingsScreen, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(SettingsControl, StoresExactlyItsKey)
{
    const ControlCase& c = GetParam();
    SSettings& pane = Build();
    // The snapshot is taken after `Build`, so the difference holds only what `act` wrote.
    // Comparing it with a map of one entry also catches a control that writes a second key.
    const Rows before = StoredConfigs();
    c.act(pane);
    Rows expected;
    expected[c.key] = c.stored;
    EXPECT_EQ(Changed(before, StoredConfigs()), expected);
    EXPECT_TRUE(c.field());
}

template <class T>
std::function<void(SSettings&)> Click(const char* name)
{
    // `click` goes through the same path as a user's press, toggling the box and emitting
    // `clicked`. The lambda keeps only the pointer to the name and runs later, so the name must be
    // a string literal or live as long.
    return [name](SSettings& pane) { pane.findChild<T*>(name)->click(); };
}

// Selects the entry with this text, which emits `currentIndexChanged` but not `activated`.
// Choosing the entry that is already current emits nothing, so a case has to name another one.
// Both strings must outlive the returned function.
std::function<void(SSettings&)> Choose(const char* name, const char* text)
{
    return [name, text](SSettings& pane) { pane.findChild<QComboBox*>(name)->setCurrentText(text); };
}

// Every case starts from the defaults of a fresh fixture, which decides the expected value:
// `pcont` and `pcapbg` start checked, so one click stores "0", while a box that starts unchecked
// stores "1". The quality cases leave out High because it is already selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsControl,
    ::testing::Values(
        ControlCase{"ContinuePlayback", Click<QCheckBox>("pcont"), "pcont", "0", [] { return !gSettings->pcont; }},
        ControlCase{"PauseOnFocus", Click<QCheckBox>("ppause"), "ppause", "1", [] { return gSettings->ppause.load(); }},
        ControlCase{"LowComplexity", Click<QCheckBox>("vlow"), "vlow", "1", [] { return gSettings->vlow.load(); }},
        ControlCase{"Gpu", Click<QCheckBox>("vgpu"), "vgpu", "1", [] { return gSettings->vgpu.load(); }},
        ControlCase{"QualityMedium", Click<QRadioButton>("qualityMedium"), "vquality", "2",
                    [] { return gSettings->vquality == 2; }},
        ControlCase{"QualityLow", Click<QRadioButton>("qualityLow"), "vquality", "3",
                    [] { return gSettings->vquality == 3; }},
        ControlCase{"Mono", Click<QCheckBox>("amono"), "amono", "1", [] { return gSettings->amono == 1; }},
        ControlCase{"CaptionLarge", Choose("pcapsize", "Large"), "pcapsize", "2", [] { return gSettings->pcapsize == 2; }},
        ControlCase{"CaptionSmall", Choose("pcapsize", "Small"), "pcapsize", "0", [] { return gSettings->pcapsize == 0; }},
        ControlCase{"CaptionBand", Click<QCheckBox>("pcapbg"), "pcapbg", "0", [] { return !gSettings->pcapbg; }},
        ControlCase{"Amplify", Click<QCheckBox>("aamp"), "aamp", "1", [] { return gSettings->aamp == 1; }},
        ControlCase{"SampleType", Choose("asample", "Int16"), "asample", "Int16",
                    [] { return gSettings->asample == "Int16"; }},
        ControlCase{"SampleRate", Choose("arate", "44100"), "arate", "44100", [] { return gSettings->arate == 44100; }},
        ControlCase{"SampleRateAuto",
                    [](SSettings& pane) {
                        auto* rate = pane.findChild<QComboBox*>("arate");
                        // "Auto" is the entry shown at the start, so selecting it directly would
                        // change nothing. Going through 8000 makes the return to "Auto" a real
                        // change, and the row ends as "0".
                        rate->setCurrentText("8000");
                        rate->setCurrentText("Auto");
                    },
                    "arate", "0", [] { return gSettings->arate == 0; }},
        ControlCase{"BufferOnRelease",
                    [](SSettings& pane) {
                        auto* slider = pane.findChild<WSlider*>("pcache");
                        // Imitates a drag: the value changes while the handle is held, and
                        // `setSliderDown(false)` emits the release on which the pane stores it.
                        slider->setSliderDown(true);
                        slider->setValue(40);
                        slider->setSliderDown(false);
                    },
                    "pcache", "40", [] { return gSettings->pcache == 40; }}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, DraggingTheBufferChangesOnlyItsLabel)
{
    Build();
    auto* slider = Child<WSlider>("pcache");
    slider->setSliderDown(true);
    slider->setValue(17);
    EXPECT_EQ(Child<QLabel>("bufferLabel")->text(), "Buffer 17MB");
    // While the handle is down, neither the table nor the record follows: the label already says
    // 17 while `pcache` is still 2. Only the release below writes, so a drag does not cost one
    // database write per step.
    EXPECT_TRUE(StoredConfigs().isEmpty());
    EXPECT_EQ(gSettings->pcache, 2);
    slider->setSliderDown(false);
    EXPECT_EQ(StoredConfigs().value("pcache"), "17");
}

TEST_F(SettingsScreen, DeviceListStartsWithTheDefaultThenTheAudioBackEnd)
{
    Build();
    QStringList expected{"Default Output Device"};
    // The expected names are asked from Qt at run time because they depend on the machine.
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        expected << info.deviceName();
    auto* device = Child<QComboBox>("adevice");
    EXPECT_EQ(Items(device), expected);
    EXPECT_EQ(device->currentText(), "Default Output Device");
    // Without any audio output the list holds the default entry alone, and there is nothing else
    // to select; the part that checks storing is then skipped.
    if (device->count() > 1) {
        device->setCurrentIndex(device->count() - 1);
        EXPECT_EQ(StoredConfigs().value("adevice"), expected.last().toUtf8());
        EXPECT_EQ(gSettings->adevice, expected.last());
    }
}

// `storedTill` is the end hour in the record before the pane is built, `from` the start hour then
// chosen, and `till` the end hour that must be shown and stored as a result.
struct NightCase {
    const char* name;
    int storedTill;
    const char* from;
    QStringList tillItems;  // empty: not checked
    int till;
};

class NightHours : public SettingsScreen, public ::testing::WithParamInterface<NightCase> {};

// An end hour survives if it lies after the start and no later than 24; otherwise it becomes the
// start plus one. With start 5, a stored 8 stays 8 and a stored 3 becomes 6; with start 2, a
// stored 30 becomes 3.
TEST_P(NightHours, FromFillsTillAndMendsTheStoredEnd)
{
    const NightCase& c = GetParam();
    gSettings->dltill = c.storedTill;
    SSettings& pane = Build();
    Child<QComboBox>("dlfrom")->setCurrentText(c.from);
    auto* till = Child<QComboBox>("dltill");
    EXPECT_TRUE(till->isEnabled());
    if (!c.tillItems.isEmpty()) {
        EXPECT_EQ(Items(till), c.tillItems);
    }
    EXPECT_EQ(till->currentText(), QString::number(c.till));
    EXPECT_EQ(gSettings->dltill, c.till);
    // Checked in the table even where the end did not change: in the case with 8 the value was
    // only in memory before, so choosing From has to write both keys.
    EXPECT_EQ(StoredConfigs().value("dltill"), QByteArray::number(c.till));
    EXPECT_EQ(StoredConfigs().value("dlfrom"), QByteArray(c.from));
    EXPECT_EQ(pane.From(), QByteArray(c.from).toInt());
    EXPECT_FALSE(DownloadsVisible("offNotice"));
    EXPECT_TRUE(DownloadsVisible("pauseDownload"));
}

// The lists run from the hour after the start up to 24: start 23 leaves the single entry 24, and
// start 0 gives all of 1 to 24. End 0 is never offered, since midnight at the end of the night is
// written as 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, NightHours,
    ::testing::Values(NightCase{"LastHourLeavesOnlyMidnight", 0, "23", {"24"}, 24},
                      NightCase{"EndBeforeStartMovesPastIt", 3, "5", {}, 6},
                      NightCase{"EndAfterStartIsKept", 8, "5", {}, 8},
                      NightCase{"FirstHourOffersTheWholeDay", 0, "0",
                                {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
                                 "16", "17", "18", "19", "20", "21", "22", "23", "24"},
                                1},
                      NightCase{"EndPastMidnightIsNoBound", 30, "2", {}, 3}),
    [](const ::testing::TestParamInfo<NightCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsScreen, TillAloneMovesTheWindowEnd)
{
    Build();
    Child<QComboBox>("dlfrom")->setCurrentText("4");
    // From has to be chosen first, because that is what enables Till and fills it with the hours
    // after 4.
    Child<QComboBox>("dltill")->setCurrentText("9");
    EXPECT_EQ(StoredConfigs().value("dltill"), "9");
    EXPECT_EQ(StoredConfigs().value("dlfrom"), "4");
    EXPECT_EQ(gSettings->dltill, 9);
}

TEST_F(SettingsScreen, FromOffDisablesTillAndSwitchesDownloadsOff)
{
    Build();
    auto* from = Child<QComboBox>("dlfrom");
    auto* till = Child<QComboBox>("dltill");
    from->setCurrentText("20");
    const QStringList items = Items(till);
    from->setCurrentText("Off");
    EXPECT_FALSE(till->isEnabled());
    EXPECT_EQ(Items(till), items);  // keeps its last items
    EXPECT_EQ(StoredConfigs().value("dlfrom"), "-1");
    EXPECT_EQ(gSettings->dlfrom, -1);
    EXPECT_TRUE(DownloadsVisible("offNotice"));
    EXPECT_FALSE(DownloadsVisible("pauseDownload"));
    // Holds at any time of day, since a start of -1 leaves no window for the clock to fall into.
    EXPECT_FALSE(downloads_->WindowActive());
}

TEST_F(SettingsScreen, StoredHoursOpenTheWindowAtConstruction)
{
    // A start of 0 must be taken as midnight and not as "Off"; a check for a non-zero start would
    // fail here.
    gSettings->dlfrom = 0;
    gSettings->dltill = 24;
    SSettings& pane = Build();
    EXPECT_EQ(pane.From(), 0);
    EXPECT_EQ(Child<QComboBox>("dlfrom")->currentText(), "0");
    EXPECT_EQ(Child<QComboBox>("dltill")->currentText(), "24");
    // The whole day: the window is open whatever the time.
    EXPECT_TRUE(downloads_->WindowActive());
    EXPECT_TRUE(DownloadsVisible("pauseDownload"));
    EXPECT_FALSE(DownloadsVisible("offNotice"));
}

TEST_F(SettingsScreen, LanguageIsStoredAndLaterOnlyClosesTheQuestion)
{
    gSettings->plang = "English";
    Build();
    // Showing the stored language during construction must not raise the restart question; only a
    // change made afterwards does.
    EXPECT_EQ(OpenDialog(), nullptr);
    Child<QComboBox>("language")->setCurrentText("Farsi");
    // The choice is in the record and the table while the question is still open. "Later"
    // therefore has nothing to save or undo, and the same row is expected after it closes.
    EXPECT_EQ(gSettings->plang, "Farsi");
    EXPECT_EQ(StoredConfigs().value("plang"), "Farsi");
    WDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* later = ButtonOf(dialog, "Later");
    ASSERT_NE(later, nullptr);
    EXPECT_NE(ButtonOf(dialog, "Restart"), nullptr);
    later->click();
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_EQ(StoredConfigs().value("plang"), "Farsi");
}

TEST_F(SettingsScreen, ResetDatabaseAsksFirstAndCancelKeepsEverything)
{
    Build();
    Child<QPushButton>("reset")->click();
    WDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* cancel = ButtonOf(dialog, "Cancel");
    ASSERT_NE(cancel, nullptr);
    QPushButton* reset = ButtonOf(dialog, "Reset DB");
    ASSERT_NE(reset, nullptr);
    // The caption is the same in every language; what a screen reader says is translated.
    EXPECT_EQ(reset->accessibleName(), SSettings::tr("Reset the database"));
    cancel->click();
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(store_.folder() + "/vx5.db"));
    // Asks for the row directly because `StoredConfigs` leaves `ver` out. Finding it shows that
    // the database is still open and filled, which the file's existence alone would not.
    QSqlQuery q("SELECT COUNT(*) FROM configs WHERE key='ver'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

}  // namespace

TEST_F(SettingsScreen, BufferLabelHoldsItsWidestValueInEveryLanguage)
{
    // The program's fonts and style sheet decide how wide the caption is drawn.
    LoadAppResources();
    AddResourceFonts();
    InstallTheme();
    for (const char* language : {"English", "Farsi", "Kurdi", "Arabic"}) {
        SCOPED_TRACE(language);
        // Installed before `Build` so that the pane takes its texts from this language while it is
        // constructed.
        QTranslator* catalogue = InstallCatalogue(language);
        SSettings& pane = Build();
        pane.resize(350, 600);
        pane.show();
        auto* label = Child<QLabel>("bufferLabel");
        auto* slider = Child<WSlider>("pcache");
        // Lets the pending layout and style work run, so the widths read next are the final ones.
        QCoreApplication::processEvents();
        const int width = label->width();
        // Covers one and two digits, and both narrow and wide ones, since in a proportional font
        // 88 can need more room than 99 or 25. The label must fit each text and also keep the
        // width it had at the start.
        for (int mib : {1, 2, 25, 88, 99}) {
            slider->setValue(mib);
            QCoreApplication::processEvents();
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
            EXPECT_EQ(label->width(), width) << "the slider moves with the caption";
        }
        // The pane goes before its translator is removed, so it never receives the language
        // change, and before the next round calls `Build`.
        pane_.reset();
        QCoreApplication::removeTranslator(catalogue);
        delete catalogue;
    }
    // The style sheet belongs to the application, not to the pane, and would otherwise stay in
    // force for the tests that follow in this process.
    qApp->setStyleSheet(QString());
}

TEST_F(SettingsScreen, WheelOverAComboScrollsThePaneInsteadOfChangingIt)
{
    SSettings& pane = Build();
    pane.resize(350, 300);
    pane.show();
    QCoreApplication::processEvents();
    auto* rate = Child<QComboBox>("arate");
    QScrollBar* bar = pane.ScrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane must be taller than its area for this check";
    const Rows before = StoredConfigs();
    // Sends one wheel notch downwards, an angle delta of -120, to the middle of the combo box. The
    // box has no focus on the first call, so it must let the event pass on to the scroll area.
    auto wheelDown = [rate] {
        const QPoint at = rate->rect().center();
        QWheelEvent wheel(at, rate->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only spontaneous wheel events travel on to the parents,
        // and sendEvent would clear the flag.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(rate, &wheel);
    };
    wheelDown();
    EXPECT_EQ(rate->currentText(), "Auto");
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(Changed(before, StoredConfigs()).isEmpty());

    // With focus the wheel is the combo box's own.
    rate->setFocusPolicy(Qt::StrongFocus);
    // A widget reports focus only inside the active window, so the pane is activated before
    // `setFocus`.
    QApplication::setActiveWindow(&pane);
    rate->setFocus();
    ASSERT_TRUE(rate->hasFocus());
    // Read after the focus change, so that the comparison at the end covers the second notch
    // alone. That notch moves the box one entry down, from "Auto" to "48000".
    const int scrolled = bar->value();
    wheelDown();
    EXPECT_EQ(rate->currentText(), "48000");
    EXPECT_EQ(bar->value(), scrolled);
}

namespace {

// What the overlay drew: the height of the rows holding white text, and how many pixels are
// the translucent dark band (alpha 170) under it.
struct Drawn {
    // Counted from the first row with text to the last, including any rows between them.
    int textRows = 0;
    int bandPixels = 0;
};

Drawn Measure(MCaption& overlay)
{
    // The overlay covers its cues' band of the area: drawn at its place in a picture of the area.
    QImage image(overlay.Area().size(), QImage::Format_ARGB32);
    // Everything the overlay does not paint stays at alpha 0 and is counted by neither test below.
    image.fill(Qt::transparent);
    // Rendering at the overlay's own position keeps image coordinates equal to area coordinates.
    // Passing only `DrawChildren` leaves out the window background, which would otherwise be mixed
    // into the band's alpha.
    overlay.render(&image, overlay.pos(), QRegion(), QWidget::DrawChildren);
    int top = -1, bottom = -1;
    Drawn drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Glyph edges blended over the band have a higher alpha, so they do not count as band.
            // The small allowance for red absorbs rounding in the colour conversion.
            if (qAlpha(p) == 170 && qRed(p) < 8)
                ++drawn.bandPixels;
            if (qAlpha(p) > 200 && qRed(p) > 200) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
    // `top` stays -1 if no text was found, which gives 0. Otherwise both ends count: rows 300 to
    // 313 make 14.
    drawn.textRows = top < 0 ? 0 : bottom - top + 1;
    return drawn;
}

}  // namespace

// The overlay draws with what the pane last chose: three sizes in order, the band on and off.
TEST_F(SettingsScreen, CaptionOverlayFollowsCaptionSizeAndBackground)
{
    SSettings& pane = Build();
    MCaption overlay;
    overlay.SetArea(QRect(0, 0, 640, 360));
    overlay.SetCues({{0, 5000, QStringLiteral("Hello, captions")}});
    overlay.SetTime(1000);

    // The first picture is at the default size. The overlay is never told of the later changes;
    // each `Measure` must pick up the new setting while drawing.
    const Drawn medium = Measure(overlay);
    ASSERT_GT(medium.textRows, 0);
    pane.findChild<QComboBox*>("pcapsize")->setCurrentText("Large");
    const Drawn large = Measure(overlay);
    pane.findChild<QComboBox*>("pcapsize")->setCurrentText("Small");
    const Drawn small = Measure(overlay);
    EXPECT_LT(small.textRows, medium.textRows);
    EXPECT_LT(medium.textRows, large.textRows);
    EXPECT_GT(small.bandPixels, 0);
    EXPECT_LT(small.bandPixels, medium.bandPixels);
    EXPECT_LT(medium.bandPixels, large.bandPixels);

    pane.findChild<QCheckBox*>("pcapbg")->click();
    const Drawn bare = Measure(overlay);
    EXPECT_EQ(bare.textRows, small.textRows);
    // Not compared with zero, because a smoothed glyph edge may happen to have exactly the band's
    // alpha. If the band had 4000 pixels, fewer than 200 may remain.
    EXPECT_LT(bare.bandPixels, small.bandPixels / 20);
    pane.findChild<QCheckBox*>("pcapbg")->click();
    // Switching the band back on must give the same count exactly, since size, text and area are
    // unchanged.
    EXPECT_EQ(Measure(overlay).bandPixels, small.bandPixels);
}

// Right to left, the caption controls stand on the other side of their labels.
TEST_F(SettingsScreen, CaptionControlsMirrorRightToLeft)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        SSettings& pane = Build();
        pane.setLayoutDirection(direction);
        pane.resize(500, 900);
        pane.show();
        auto* size = Child<QComboBox>("pcapsize");
        QLabel* label = nullptr;
        // The label is found by its English caption, which works because this test installs no
        // translator.
        for (QLabel* l : pane.findChildren<QLabel*>())
            if (l->text() == "Caption Size")
                label = l;
        ASSERT_NE(label, nullptr);
        QApplication::processEvents();
        // Both positions are mapped to the pane, because `x()` alone is relative to each widget's
        // own parent and the two need not share one.
        const int comboX = size->mapTo(&pane, QPoint(0, 0)).x();
        const int labelX = label->mapTo(&pane, QPoint(0, 0)).x();
        if (direction == Qt::RightToLeft)
            EXPECT_LT(comboX, labelX);
        else
            EXPECT_GT(comboX, labelX);
        pane_.reset();
    }
}
