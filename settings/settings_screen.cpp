/*
 * Builds the settings pane and applies each choice as it is made. The constructor runs the Init
 * methods in the order in which their sections stand on the form; they add their rows through
 * AddSection, AddCombo and AddCheck. A typical handler sets the field in gSettings and then calls
 * Save with the same value under that field's key. The night download hours also go to downloads_
 * as a window, and caption choices refresh the overlays on screen. gSettings and downloads_ must
 * exist before the pane is built, since both are used without a check.
 */
#include "settings/settings_screen.h"

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "build_config.h"
#include "downloads/download_list.h"
#include "platform/desktop.h"
#include "store/database.h"
#include "store/settings.h"
#include "view/caption_overlay.h"
#include "view/dialog.h"
#include "view/help_site.h"
#include "view/icon_button.h"
#include "view/seek_slider.h"

namespace {

const char kDefaultDevice[] = "Default Output Device";  // also the stored value meaning "default"

QString BufferText(int mib)
{
    return SSettings::tr("Buffer") + QLatin1Char(' ') + QString::number(mib) + QStringLiteral("MB");
}

// The buffer's caption changes with every step of the slider; it is as wide as its widest
// value in the font it is drawn with, so neither the text is cut nor the slider jumps.
class BufferLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Tries every value instead of just 99, as digits can differ in width. The loop's 1 to 99 has
    // to match the slider's range in InitNetwork, or a value outside it could be cut off.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        int widest = 0;
        for (int mib = 1; mib <= 99; ++mib)
            widest = std::max(widest, metrics.horizontalAdvance(BufferText(mib)));
        const QMargins m = contentsMargins();
        return QSize(widest + m.left() + m.right() + 2, QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A combo box that takes the wheel only while it has focus: the pane scrolls under the
// pointer instead of changing whatever setting the wheel happens to pass over.
class FocusCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            // An ignored event travels on to the parent widget, which is how the pane gets to
            // scroll.
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

}  // namespace

SSettings::SSettings(SDownloads* downloads, QWidget* parent)
    : WPane(parent), downloads_(downloads)
{
    SetTitle(tr("Settings"));
    auto* help = new BButton(QStringLiteral("help"), tr("Settings Help"), 18, 30);
    help->setObjectName(QStringLiteral("settingsHelp"));
    connect(help, &QPushButton::clicked, this, [] {
        platform::OpenUrl(QUrl(QStringLiteral("https://") + view::HelpSite() + QStringLiteral("/player/help/setting")));
    });
    AddHeadButton(help);

    auto* body = new QWidget;
    form_ = new QFormLayout(body);
    form_->setContentsMargins(15, 15, 15, 15);
    form_->setHorizontalSpacing(15);
    form_->setVerticalSpacing(10);
    form_->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    form_->setFormAlignment(Qt::AlignLeading | Qt::AlignTop);
    InitGeneral();
    InitNight();
    InitNetwork();
    InitVideo();
    InitCaptions();
    InitAudio();
    InitActions();
    SetContent(body);
}

void SSettings::AddSection(const QString& title)
{
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("sect"));
    // The first heading, added while the form is still empty, gets no extra space above it; later
    // ones get 15 pixels. Rows are appended, so a heading must be added before the rows that
    // belong to it.
    label->setContentsMargins(0, form_->rowCount() == 0 ? 0 : 15, 0, 5);
    form_->addRow(label);
}

// Adds a labelled row and returns the box with nothing connected; the caller sets the stored value
// and connects its handler.
QComboBox* SSettings::AddCombo(const QString& label, const QStringList& items, const QString& objectName)
{
    auto* box = new FocusCombo;
    box->setObjectName(objectName);
    box->addItems(items);
    box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
    box->setFocusPolicy(Qt::NoFocus);
    // A combo box on this desktop is read by its current item unless it has a name of its own.
    box->setAccessibleName(label);
    form_->addRow(label, box);
    return box;
}

QCheckBox* SSettings::AddCheck(const QString& text, const QString& objectName, bool on)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    box->setChecked(on);
    form_->addRow(box);
    return box;
}

// Every control takes its value before it is connected, so building the pane stores nothing.

void SSettings::InitGeneral()
{
    AddSection(tr("General Settings"));
    // The build names the languages in one string joined by &, so "en&de" gives two items.
    const QStringList languages = QString::fromUtf8(BuildConfig::languages).split(QLatin1Char('&'));
    QComboBox* language = AddCombo(tr("Language"), languages, QStringLiteral("language"));
    // On a box that cannot be edited an unknown text changes nothing: a stored language missing
    // from the list leaves the first item shown and the stored value as it was.
    language->setCurrentText(gSettings->plang);
    connect(language, &QComboBox::currentTextChanged, this, &SSettings::LanguageChanged);

    QCheckBox* cont = AddCheck(tr("Continue Playback"), QStringLiteral("pcont"), gSettings->pcont);
    // clicked comes from the user's action; unlike toggled it is not sent when code calls
    // setChecked. The flag is saved as 1 or 0.
    connect(cont, &QCheckBox::clicked, this, [](bool on) {
        gSettings->pcont = on;
        gSettings->Save(QStringLiteral("pcont"), on ? 1 : 0);
    });
    QCheckBox* pause = AddCheck(tr("Pause on Focus Lost"), QStringLiteral("ppause"), gSettings->ppause);
    connect(pause, &QCheckBox::clicked, this, [](bool on) {
        gSettings->ppause = on;
        gSettings->Save(QStringLiteral("ppause"), on ? 1 : 0);
    });
    QCheckBox* rewind = AddCheck(tr("Rewind After Pause"), QStringLiteral("prewind"), gSettings->prewind);
    connect(rewind, &QCheckBox::clicked, this, [](bool on) {
        gSettings->prewind = on;
        gSettings->Save(QStringLiteral("prewind"), on ? 1 : 0);
    });
}

// Differs from the other sections: the boxes are connected before the stored hour is set, because
// FromChanged is needed to fill Till and pass the window on. Building the pane with a valid stored
// start hour therefore saves dlfrom and dltill again.
void SSettings::InitNight()
{
    AddSection(tr("Night Download"));
    // Off is item 0 and hour h is item h + 1, so hour 0 is item 1 and hour 23 is item 24.
    QStringList hours{tr("Off")};
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    fromBox_ = AddCombo(tr("From"), hours, QStringLiteral("dlfrom"));
    tillBox_ = AddCombo(tr("Till"), {tr("Off")}, QStringLiteral("dltill"));
    tillBox_->setEnabled(false);
    auto* warn = new QLabel(QStringLiteral("<div>") + tr("Dl Warn.") + QStringLiteral("</div>"));
    warn->setWordWrap(true);
    form_->addRow(warn);

    connect(fromBox_, &QComboBox::currentTextChanged, this, &SSettings::FromChanged);
    connect(tillBox_, &QComboBox::currentTextChanged, this, &SSettings::TillChanged);
    const int stored = gSettings->dlfrom;
    const int index = stored >= 0 ? fromBox_->findText(QString::number(stored)) : -1;
    // Item 0 is already current in the newly filled box, and selecting it again would send no
    // signal, so the other branch sets the window by hand.
    if (index > 0) {
        fromBox_->setCurrentIndex(index);  // runs FromChanged: fills Till, stores dltill, sets the window
    } else {
        // Off, or an hour outside 0..23 that no item offers: downloads stay off.
        from_ = -1;
        downloads_->SetWindow(-1, 0);
    }
}

// Takes a new start hour and rebuilds Till to offer only the hours after it, up to 24, so a window
// does not cross midnight. With From 22 and a stored till of 6, Till offers 23 and 24, and the 6
// is replaced by 23; with From 1 and the same stored 6, the 6 stays.
void SSettings::FromChanged(const QString& text)
{
    const bool off = text == tr("Off");
    const int hour = off ? -1 : text.toInt();
    gSettings->dlfrom = hour;
    gSettings->Save(QStringLiteral("dlfrom"), hour);
    tillBox_->setEnabled(!off);
    if (off) {
        from_ = -1;
        downloads_->SetWindow(-1, 0);
        return;
    }
    // Filling the box would otherwise run TillChanged: the first addItem makes hour + 1 current,
    // which would be stored over dltill before it is read below. The blocker lasts to the end of
    // the method, so saving the end hour and setting the window are done here.
    const QSignalBlocker block(tillBox_);
    tillBox_->clear();
    for (int h = hour + 1; h <= 24; ++h)
        tillBox_->addItem(QString::number(h));
    const int stored = gSettings->dltill;
    // A stored hour past midnight (a row edited outside the program) is no bound either.
    const int till = stored >= hour + 1 && stored <= 24 ? stored : hour + 1;
    gSettings->dltill = till;
    gSettings->Save(QStringLiteral("dltill"), till);
    tillBox_->setCurrentText(QString::number(till));
    from_ = hour;
    downloads_->SetWindow(hour, till);
}

void SSettings::TillChanged(const QString& text)
{
    bool ok = false;
    const int till = text.toInt(&ok);
    // Off, the item Till holds before a start hour is chosen, and the empty text of a cleared box
    // are not numbers and store nothing.
    if (!ok)
        return;
    gSettings->dltill = till;
    gSettings->Save(QStringLiteral("dltill"), till);
    // Till is enabled only by choosing a start hour, so from_ holds that hour when the user picks
    // an end.
    downloads_->SetWindow(from_, till);
}

void SSettings::InitNetwork()
{
    AddSection(tr("Network Settings"));
    bufferLabel_ = new BufferLabel(BufferText(gSettings->pcache));
    bufferLabel_->setObjectName(QStringLiteral("bufferLabel"));
    bufferLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buffer_ = new WSlider;
    buffer_->setObjectName(QStringLiteral("pcache"));
    buffer_->setOrientation(Qt::Horizontal);
    buffer_->setRange(1, 99);
    buffer_->setValue(gSettings->pcache);
    buffer_->setFocusPolicy(Qt::NoFocus);
    bufferLabel_->setBuddy(buffer_);   // names the slider for a screen reader
    form_->addRow(bufferLabel_, buffer_);
    connect(buffer_, &QSlider::valueChanged, this, [this](int v) { bufferLabel_->setText(BufferText(v)); });
    // Stored once the handle is let go, not at every step of a drag.
    connect(buffer_, &QSlider::sliderReleased, this, [this] {
        gSettings->pcache = buffer_->value();
        gSettings->Save(QStringLiteral("pcache"), buffer_->value());
    });

    QCheckBox* low = AddCheck(tr("Download Low Complexity File"), QStringLiteral("vlow"), gSettings->vlow);
    connect(low, &QCheckBox::clicked, this, [](bool on) {
        gSettings->vlow = on;
        gSettings->Save(QStringLiteral("vlow"), on ? 1 : 0);
    });
}

void SSettings::InitVideo()
{
    AddSection(tr("Video Settings"));
    QCheckBox* gpu = AddCheck(tr("Render Video Using GPU"), QStringLiteral("vgpu"), gSettings->vgpu);
    connect(gpu, &QCheckBox::clicked, this, [](bool on) {
        gSettings->vgpu = on;
        gSettings->Save(QStringLiteral("vgpu"), on ? 1 : 0);
    });

    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("quality"));
    group->setFlat(true);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(25);
    const QString names[] = {tr("High"), tr("Medium"), tr("Low")};
    const char* objectNames[] = {"qualityHigh", "qualityMedium", "qualityLow"};
    for (int q = 1; q <= 3; ++q) {
        // Radio buttons with the same parent exclude each other, so checking one clears the others
        // without further code.
        auto* radio = new QRadioButton(names[q - 1], group);
        radio->setObjectName(QString::fromLatin1(objectNames[q - 1]));
        // vquality counts from 1: 1 is High, 2 Medium, 3 Low; another stored number leaves none
        // checked.
        radio->setChecked(gSettings->vquality == q);
        row->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [q](bool checked) {
            if (!checked)
                return;
            gSettings->vquality = q;
            gSettings->Save(QStringLiteral("vquality"), q);
        });
    }
    row->addStretch();
    form_->addRow(tr("Quality"), group);
}

// The caption overlays lay their cues out again with the look just chosen.
static void RepaintCaptions()
{
    // An overlay may be a window of its own or sit inside one, and findChildren does not return
    // the widget it is called on, hence both tests. An overlay that is a window with a parent is
    // met twice, so Refresh must bear repeated calls.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* overlay = qobject_cast<MCaption*>(top))
            overlay->Refresh();
        for (MCaption* overlay : top->findChildren<MCaption*>())
            overlay->Refresh();
    }
}

void SSettings::InitCaptions()
{
    AddSection(tr("Caption Settings"));
    QComboBox* size = AddCombo(tr("Caption Size"), {tr("Small"), tr("Medium"), tr("Large")}, QStringLiteral("pcapsize"));
    // The index is the stored value, 0 for Small to 2 for Large; a stored 7 is shown as Large and
    // a negative number as Small. load() gives std::min a plain int to compare.
    size->setCurrentIndex(std::max(0, std::min(gSettings->pcapsize.load(), 2)));
    connect(size, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [](int index) {
        if (index < 0)
            return;
        gSettings->pcapsize = index;
        gSettings->Save(QStringLiteral("pcapsize"), index);
        RepaintCaptions();
    });
    QCheckBox* band = AddCheck(tr("Caption Background"), QStringLiteral("pcapbg"), gSettings->pcapbg);
    connect(band, &QCheckBox::clicked, this, [](bool on) {
        gSettings->pcapbg = on;
        gSettings->Save(QStringLiteral("pcapbg"), on ? 1 : 0);
        RepaintCaptions();
    });
}

void SSettings::InitAudio()
{
    AddSection(tr("Audio Settings"));
    QStringList devices{QString::fromLatin1(kDefaultDevice)};
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        devices << info.deviceName();
    QComboBox* device = AddCombo(tr("Device"), devices, QStringLiteral("adevice"));
    // A device that is stored but not present now leaves the default shown. The handler is
    // connected only afterwards, so the name stays stored and is selected again when the pane is
    // built with the device back.
    device->setCurrentText(gSettings->adevice);
    connect(device, &QComboBox::currentTextChanged, this, [](const QString& text) {
        gSettings->adevice = text;
        gSettings->Save(QStringLiteral("adevice"), text.toUtf8());
    });

    QComboBox* sample = AddCombo(tr("Sample Type"),
                                 {QStringLiteral("Auto"), QStringLiteral("Float"), QStringLiteral("Int16"),
                                  QStringLiteral("Int32"), QStringLiteral("UInt8")},
                                 QStringLiteral("asample"));
    sample->setCurrentText(gSettings->asample);
    connect(sample, &QComboBox::currentTextChanged, this, [](const QString& text) {
        gSettings->asample = text;
        gSettings->Save(QStringLiteral("asample"), text.toUtf8());
    });

    QComboBox* rate = AddCombo(tr("Sample Rate"),
                               {QStringLiteral("Auto"), QStringLiteral("48000"), QStringLiteral("44100"),
                                QStringLiteral("32000"), QStringLiteral("24000"), QStringLiteral("22050"),
                                QStringLiteral("16000"), QStringLiteral("12000"), QStringLiteral("11025"),
                                QStringLiteral("8000")},
                               QStringLiteral("arate"));
    // 0 stands for Auto in both directions. A stored rate that is not offered also shows as Auto
    // but stays stored until the user picks another.
    rate->setCurrentText(gSettings->arate == 0 ? QStringLiteral("Auto") : QString::number(gSettings->arate));
    connect(rate, &QComboBox::currentTextChanged, this, [](const QString& text) {
        const int hz = text == QLatin1String("Auto") ? 0 : text.toInt();
        gSettings->arate = hz;
        gSettings->Save(QStringLiteral("arate"), hz);
    });

    QCheckBox* mono = AddCheck(tr("Mono Audio"), QStringLiteral("amono"), gSettings->amono != 0);
    connect(mono, &QCheckBox::clicked, this, [](bool on) {
        gSettings->amono = on ? 1 : 0;
        gSettings->Save(QStringLiteral("amono"), on ? 1 : 0);
    });
    QCheckBox* amp = AddCheck(tr("Amplify Audio"), QStringLiteral("aamp"), gSettings->aamp != 0);
    connect(amp, &QCheckBox::clicked, this, [](bool on) {
        gSettings->aamp = on ? 1 : 0;
        gSettings->Save(QStringLiteral("aamp"), on ? 1 : 0);
    });
}

void SSettings::InitActions()
{
    auto* reset = new QPushButton(tr("Reset Database"));
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, &SSettings::AskReset);
    form_->addRow(reset);
}

void SSettings::LanguageChanged(const QString& text)
{
    gSettings->SetLanguage(text);
    auto* dialog = new WDialog(window());
    dialog->AddButton(tr("Later"));
    dialog->AddButton(tr("Restart"), [] {
        // The new copy is started first; quit() only asks the event loop to end, so both may run
        // side by side for a moment.
        platform::StartDetachedCopy();
        QCoreApplication::quit();
    });
    dialog->SetText(tr("Language Change Restart."), true);
}

void SSettings::AskReset()
{
    auto* dialog = new WDialog(window());
    dialog->AddButton(tr("Cancel"));
    // The loop below finds this button by its caption, so the two texts have to change together
    // and the loop has to come after AddButton.
    dialog->AddButton(QStringLiteral("Reset DB"), [] { ResetDatabase(); });
    // The button's caption stays as it is in every language; a screen reader says what it does
    // in the interface language.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Reset DB"))
            button->setAccessibleName(tr("Reset the database"));
    dialog->SetText(tr("Reset Database?"), true);
}
