// WLogo, MLoad, MImage
#include "view/overlays.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "build_config.h"
#include "platform/desktop.h"
#include "view/help_site.h"

// Builds three layers of the player screen: idle logo, loading ring and audio cover. WLogo never
// changes after construction, while MLoad and MImage start hidden and show or hide themselves
// according to what ShowLoading and ShowImage are given. ShowImage loads and blurs a picture once
// and keeps both images; paintEvent only scales and draws them, so a repaint repeats neither step.
WLogo::WLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logo"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: #000"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/skin/logo")).pixmap(110, 110));
    logo->setFixedSize(110, 110);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* name = new QLabel(QString::fromUtf8(BuildConfig::appName), this);
    name->setFixedHeight(32);
    name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight:bold; height: 5px"));
    column->addWidget(name, 0, Qt::AlignHCenter);
    auto* version = new QLabel(QStringLiteral("Version ") + QString::fromUtf8(BuildConfig::appVersion), this);
    version->setStyleSheet(QStringLiteral("font-size: 15px"));
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addStretch();
}

MLoad::MLoad(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("load"));
    hide();
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget(this);
    // The content's size hints do not count: the box takes what the overlay offers, up to 350 by
    // 210.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    box->setMaximumSize(350, 210);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch();
    QColor accent(QString::fromLatin1(BuildConfig::accentColor));
    // A build colour that does not parse falls back to this one, so the ring gets a valid colour
    // either way.
    if (!accent.isValid())
        accent = QColor(QStringLiteral("#00a693"));
    ring_ = new WLoad(box, 80, 9, 14, accent);
    column->addWidget(ring_, 0, Qt::AlignHCenter);
    message_ = new QLabel(box);
    message_->setObjectName(QStringLiteral("message"));
    message_->setStyleSheet(QStringLiteral("font-size: 14px"));
    message_->setAlignment(Qt::AlignCenter);
    message_->hide();
    column->addWidget(message_);
    help_ = new QPushButton(tr("Network Help"), box);
    help_->setObjectName(QStringLiteral("networkHelp"));
    help_->setCursor(Qt::PointingHandCursor);
    help_->setFocusPolicy(Qt::NoFocus);
    help_->hide();
    column->addWidget(help_, 0, Qt::AlignHCenter);
    column->addStretch();
    // The site is asked for at the click, so a value set after construction is used.
    connect(help_, &QPushButton::clicked, this, [] {
        platform::OpenUrl(QUrl(QStringLiteral("https://") + view::HelpSite() + QStringLiteral("/player/")));
    });
}

void MLoad::ShowLoading(double fraction, const QString& text)
{
    // Finishing leaves ring and message untouched; the next call below 1 fills them in again and
    // clears finished_.
    if (fraction >= 1) {
        finished_ = true;
        hide();
        return;
    }
    finished_ = false;
    ring_->SetValue(fraction);
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    help_->setVisible(!text.isEmpty());
    show();
}

MImage::MImage(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("image"));
    hide();
}

// Takes effect at the next ShowImage; a picture already shown stays.
void MImage::SetFolder(const QString& folder)
{
    folder_ = QDir(folder);
}

void MImage::ShowImage(const QString& name)
{
    // Names come from course documents: only a plain file name may become a path.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && name != QLatin1String("..") && name != QLatin1String(".");
    QImage picture;
    if (plain)
        picture.load(folder_.filePath(name));
    // A refused name, a missing file and an undecodable one all end here. Both images are dropped
    // so that no earlier cover can be painted or returned.
    if (picture.isNull()) {
        picture_ = QImage();
        blurred_ = QImage();
        hide();
        return;
    }
    picture_ = picture;
    blurred_ = Blur(picture_, 60);
    show();
    // When the overlay is already visible, show() does not repaint it, so a changed picture needs
    // this.
    update();
}

QImage MImage::Blur(const QImage& image, int radius)
{
    QGraphicsScene scene;
    QGraphicsPixmapItem item(QPixmap::fromImage(image));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius);
    item.setGraphicsEffect(blur);
    scene.addItem(&item);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the blur leaves parts of it translucent.
    out.fill(Qt::transparent);
    QPainter p(&out);
    scene.render(&p, QRectF(), QRectF(0, 0, image.width(), image.height()));
    p.end();
    // A scene deletes the items it owns; this one lives on the stack, so it is taken back first.
    // The blur effect belongs to the item.
    scene.removeItem(&item);
    return out;
}

// At 640 by 360, e is 640, grow 10 and side 650: the blurred copy is drawn at (-10, -145), past
// the edges. The sharp one gets two thirds of the shorter side, 240, at (200, 60).
void MImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    const int e = std::max(width(), height());
    const int grow = e / 60;
    const int side = e + grow;
    p.setOpacity(0.8);
    p.drawImage(QRect((width() - e) / 2 - grow, (height() - side) / 2, side, side), blurred_);
    p.setOpacity(1.0);
    const int s = std::min(width(), height());
    const int inner = s - s / 3;
    p.drawImage(QRect((width() - inner) / 2, (height() - inner) / 2, inner, inner), picture_);
}
