// Text viewer overlay.
#include "library/text_viewer.h"

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "library/look.h"
#include "library/picture_confinement.h"
#include "platform/desktop.h"

namespace {

QTextBlockFormat LineHeight()
{
    QTextBlockFormat f;
    f.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    return f;
}

}  // namespace

MText::MText(QWidget* parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("MText"));
    setFrameShape(QFrame::NoFrame);
    setLayoutDirection(Qt::RightToLeft);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            platform::OpenUrl(url);
    });
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties props = QScroller::scroller(viewport())->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootWhenScrollable);
    QScroller::scroller(viewport())->setScrollerProperties(props);
    document()->setDefaultStyleSheet(QStringLiteral("pre {white-space: normal}"));
    document()->setDocumentMargin(20);
}

void MText::Show(const ContentEntry& entry)
{
    setAccessibleName(entry.name);   // what a screen reader calls the page
    pictures_.clear();
    // Without a course folder there is no data folder, and no picture may be read.
    dataFolder_ = entry.dir.isEmpty() ? QString() : DataFolderOf(entry.dir);
    static const QRegularExpression brBefore(QStringLiteral("<br/?>\\s*<(pre|img)"));
    QString body = entry.text;
    body.replace(brBefore, QStringLiteral("<\\1"));
    setHtml(QStringLiteral("<h2 style='text-align: center;'>") + entry.name.toLower() + QStringLiteral("</h2>") + body);
    document()->setDocumentMargin(20);

    QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            // A fragment of identical picture characters holds them all; one position each.
            for (int i = 0; i < fragment.length(); ++i)
                pictures_.append(fragment.position() + i);
        }

    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(LineHeight());

    QTextBlockFormat centred;
    centred.setTopMargin(5);
    centred.setBottomMargin(10);
    centred.setAlignment(Qt::AlignCenter);
    int shift = 0;   // characters inserted before the picture being handled
    for (int i = 0; i < pictures_.size(); ++i) {
        const int original = pictures_[i];
        const bool followedDirectly = i + 1 < pictures_.size() && pictures_[i + 1] == original + 1;
        cursor.setPosition(original + shift);
        cursor.insertBlock(centred);
        ++shift;
        pictures_[i] = original + shift;
        if (!followedDirectly) {
            cursor.setPosition(pictures_[i] + 1);
            cursor.insertBlock(LineHeight());
            ++shift;
        }
    }
    show();
    SizePictures();
}

QString MText::PicturePath(const QString& name) const
{
    return ConfinedPicturePath(name, dataFolder_);
}

void MText::Close()
{
    clear();
    pictures_.clear();
    dataFolder_.clear();
    hide();
}

int MText::NaturalWidth(const QString& name) const
{
    const QString path = PicturePath(name);
    if (path.isEmpty())
        return 0;
    return QImageReader(path).size().width();
}

void MText::SizePictures()
{
    const int limit = width() - 42;
    for (const int position : qAsConst(pictures_)) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat image = cursor.charFormat().toImageFormat();
        if (!image.isValid())
            continue;
        if (!image.hasProperty(kNaturalWidthProperty))
            image.setProperty(kNaturalWidthProperty, NaturalWidth(image.name()));
        const int natural = image.property(kNaturalWidthProperty).toInt();
        image.setQuality(100);
        if (natural > 0) {
            image.setWidth(qMin(natural, limit));
        } else if (image.width() > limit) {
            // Unreadable picture: keep the document's own width (or the engine's placeholder),
            // only never wider than the viewer.
            image.setWidth(limit);
        }
        cursor.setCharFormat(image);
    }
}

void MText::resizeEvent(QResizeEvent* event)
{
    SizePictures();
    QTextBrowser::resizeEvent(event);
}

QVariant MText::loadResource(int type, const QUrl& name)
{
    // Documents come from course content: nothing but pictures of the data folder is read.
    // A null answer would let the document read the file itself, so a refusal is a non-null
    // stand-in: a blank for other resources, the toolkit's empty-file picture for images.
    if (type != QTextDocument::ImageResource)
        return QVariant(QByteArray(" "));
    const QString path = PicturePath(name.isLocalFile() || name.scheme().isEmpty() ? name.toString() : QString());
    QImage image;
    if (!path.isEmpty())
        image.load(path);
    if (image.isNull())
        image = EmptyPictureStandIn();
    return QVariant(image);
}
