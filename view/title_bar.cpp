// WHead
#include "view/title_bar.h"

#include <QHBoxLayout>
#include <QUrl>

#include "build_config.h"
#include "platform/desktop.h"
#include "view/help_site.h"

// Lays out the application button on the left and the window buttons on the right, and turns their
// clicks into signals. No click changes the bar itself: the pin picture and the choice of visible
// buttons change only when the owner calls SetPinned or SetWindowState.
WHead::WHead(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HEAD"));
    setFixedHeight(70);
    setStyleSheet(QStringLiteral(
        "#HEAD {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, 0, 0.8), stop: 1 rgba(0, 0, 0, 0));}"));
    pinIcon_ = QIcon(QStringLiteral(":/img/pin.svg"));
    pinOnIcon_ = QIcon(QStringLiteral(":/img/pin_on.svg"));

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(18, 15, 15, 23);

    app_ = new QPushButton(QIcon(QStringLiteral(":/skin/icon")), QString::fromUtf8(BuildConfig::appName), this);
    app_->setObjectName(QStringLiteral("app"));
    app_->setIconSize(QSize(32, 32));
    app_->setFlat(true);
    app_->setFocusPolicy(Qt::NoFocus);
    app_->setCursor(Qt::PointingHandCursor);
    app_->setStyleSheet(QStringLiteral("color: #FFF; font-weight: bold; font-size: 16px; margin-right:5px;"));
    row->addWidget(app_);
    // The stretch takes the spare width, which pushes the buttons added after it to the right
    // edge.
    row->addStretch();

    // The icon name doubles as the object name. Buttons stand in the order of the calls below.
    auto make = [&](const char* icon, const QString& tip) {
        auto* b = new BButton(QString::fromLatin1(icon), tip, 16, 26, 26, 0, this);
        b->setObjectName(QString::fromLatin1(icon));
        row->addWidget(b);
        return b;
    };
    pin_ = make("pin", tr("Always on Top"));
    min_ = make("min", tr("Minimize"));
    max_ = make("max", tr("Maximize"));
    norm_ = make("norm", tr("Normalize"));
    norm_->hide();
    full_ = make("full", tr("Full Screen"));
    close_ = make("close", tr("Exit"));

    // The help site is read at the click, not here, so it may be set after the bar is built.
    connect(app_, &QPushButton::clicked, this, [] { platform::OpenUrl(PublisherSite(view::HelpSite())); });
    connect(pin_, &QPushButton::clicked, this, &WHead::PinClicked);
    connect(min_, &QPushButton::clicked, this, &WHead::MinimizeClicked);
    connect(max_, &QPushButton::clicked, this, &WHead::MaximizeClicked);
    connect(norm_, &QPushButton::clicked, this, &WHead::NormalizeClicked);
    connect(full_, &QPushButton::clicked, this, &WHead::FullScreenClicked);
    connect(close_, &QPushButton::clicked, this, &WHead::CloseClicked);
}

void WHead::SetPinned(bool pinned)
{
    pin_->setIcon(pinned ? pinOnIcon_ : pinIcon_);
}

void WHead::SetWindowState(bool maximized, bool fullScreen)
{
    // Maximized and full screen together leave only norm_ of these three; with neither, max_ and
    // full_ show and norm_ hides.
    norm_->setVisible(maximized || fullScreen);
    max_->setVisible(!maximized);
    full_->setVisible(!fullScreen);
}

QUrl WHead::PublisherSite(const QString& helpSite)
{
    // "a.b.c/fa" becomes "b.c/fa", then "b.c" once the three-character tail is cut. Without a dot,
    // indexOf gives -1 and mid(0) keeps the whole text.
    QString site = helpSite.mid(helpSite.indexOf(QLatin1Char('.')) + 1);
    site.chop(3);
    return QUrl(QStringLiteral("https://") + site);
}
