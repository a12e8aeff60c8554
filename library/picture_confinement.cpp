// Picture confinement — course rich text shows the course's own pictures only.
#include "library/picture_confinement.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextImageFormat>
#include <QUrl>

#include "library/content.h"

namespace {

// A document that, while it parses, notes every resource it is asked for and reads none.
class ResourceProbe : public QTextDocument {
public:
    QVector<QPair<int, QUrl>> asked;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        asked.append({type, name});
        return type == QTextDocument::ImageResource ? QVariant(EmptyPictureStandIn()) : QVariant(QByteArray(" "));
    }
};

// Whether rich text could name a resource at all: a picture, a background, a style sheet or
// an import (escapes in style sheets included). Most descriptions are plain formatted text.
bool MayNameResources(const QString& html)
{
    for (const char* word : {"img", "background", "url", "link", "import", "\\"})
        if (html.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QImage EmptyPictureStandIn()
{
    static const QImage empty = [] {
        QImage image(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }();
    return empty;
}

void ConfinePictures(QLabel* label, const QString& dataFolder)
{
    const QString html = label->text();
    if (label->textFormat() == Qt::PlainText || !MayNameResources(html))
        return;
    // A rich-text label has no hook of its own for resources: its document reads whatever a
    // picture names straight from the disk. Resources already handed to a document are used
    // before anything is read, so every one the text asks for is handed to the label's
    // document now, before it lays the text out: the confined pictures as themselves, all
    // else as stand-ins. Which ones a text asks for is found by parsing it the same way.
    auto* doc = label->findChild<QTextDocument*>();
    if (!doc)
        return;
    ResourceProbe probe;
    probe.setHtml(html);
    QVector<QPair<int, QUrl>> resources = probe.asked;
    const QVector<QTextFormat> formats = probe.allFormats();
    for (const QTextFormat& format : formats) {
        if (!format.isImageFormat())
            continue;
        QString name = format.toImageFormat().name();
        if (name.startsWith(QLatin1String(":/")))
            name.prepend(QLatin1String("qrc"));  // how the layout names resource pictures
        resources.append({QTextDocument::ImageResource, QUrl(name)});
    }
    for (const auto& resource : qAsConst(resources)) {
        QVariant value = QByteArray(" ");
        if (resource.first == QTextDocument::ImageResource) {
            QImage image;
            const QString path = resource.second.scheme().isEmpty() || resource.second.isLocalFile()
                ? ConfinedPicturePath(resource.second.toString(), dataFolder)
                : QString();
            if (!path.isEmpty())
                image.load(path);
            value = image.isNull() ? EmptyPictureStandIn() : image;
        }
        // The document looks a name up as given and as resolved against its (empty) base.
        doc->addResource(resource.first, resource.second, value);
        doc->addResource(resource.first, QUrl().resolved(resource.second), value);
    }
}
