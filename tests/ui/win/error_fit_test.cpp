// Every entry of the error catalogue, in every language, on the real window's player screen at
// the normal and the narrow layout: the icon, the whole message and the buttons with their full
// captions lie inside the overlay's panel, and the panel inside the overlay.
#include <QApplication>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

#include "app/startup.h"
#include "app/win.h"
#include "store/settings.h"
#include "support/app_modal.h"
#include "support/temp_store.h"
#include "view/error_overlay.h"
#include "view/player_screen.h"

namespace {

struct Triple {
    int code, value;
    const char* text;
};

// Every row of the catalogue, with placeholders filled as long as they get in practice.
const Triple kEntries[] = {
    {1, 0, ""},          {4, -1094995529, ""}, {5, 0, ""},   {11, 13, ""},  {12, -1094995529, ""},
    {13, 28, ""},        {14, 123456, "/media/someone/A LONG VOLUME NAME/"}, {550, 0, ""},
    {580, 0, ""},        {581, 0, ""},         {582, 0, ""}, {583, 0, ""},  {584, 0, ""},
    {612, -1094995529, ""}, {-3, -2147483647, ""},
};

QString Where(const QWidget* w, const QWidget* to)
{
    const QRect r(w->mapTo(to, QPoint(0, 0)), w->size());
    return QStringLiteral("%1 at %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool Inside(const QWidget* w, const QWidget* outer)
{
    return outer->rect().contains(QRect(w->mapTo(outer, QPoint(0, 0)), w->size()));
}

// What does not fit, one line per fault; empty when everything does.
QStringList Faults(MError* overlay)
{
    QStringList faults;
    QLabel* message = overlay->Message();
    QWidget* panel = message->parentWidget();
    if (!Inside(panel, overlay))
        faults << "panel leaves the overlay: " + Where(panel, overlay);
    const int needed = message->heightForWidth(message->contentsRect().width());
    if (message->contentsRect().height() < needed)
        faults << QStringLiteral("message cut: %1 px of %2 shown").arg(message->contentsRect().height()).arg(needed);
    for (QWidget* w : {static_cast<QWidget*>(overlay->Icon()), static_cast<QWidget*>(message), overlay->Foot()})
        if (w->isVisible() && !Inside(w, panel))
            faults << "outside the panel: " + Where(w, panel);
    if (overlay->Icon()->height() < overlay->Icon()->pixmap(Qt::ReturnByValue).height())
        faults << "icon cut: " + Where(overlay->Icon(), panel);
    for (QPushButton* b : overlay->Foot()->findChildren<QPushButton*>()) {
        if (!b->isVisible())
            continue;
        if (!Inside(b, overlay->Foot()))
            faults << "button outside the foot: " + Where(b, overlay->Foot());
        const int caption = b->fontMetrics().horizontalAdvance(b->text());
        // Captions need room to breathe, not just to be drawn.
        if (b->contentsRect().width() < caption + 12)
            faults << QStringLiteral("%1: caption of %2 px in a %3 px button").arg(b->objectName()).arg(caption).arg(b->width());
    }
    return faults;
}

}  // namespace

TEST(ErrorOverlayFit, EveryEntryInEveryLanguageAtBothLayouts)
{
    LoadAppResources();
    ASSERT_EQ(AddResourceFonts(), 3);
    InstallTheme();
    TempStore store;
    ASSERT_TRUE(store.ok());
    for (const char* language : {"English", "Farsi", "Kurdi", "Arabic"}) {
        SCOPED_TRACE(language);
        gSettings->SetLanguage(language);
        std::unique_ptr<QTranslator> catalogue(InstallCatalogue(language));
        gSettings->ltr = CatalogueIsLeftToRight();
        auto win = std::make_unique<Win>();
        win->show();
        // The normal layout at the window's first size, then the narrow one.
        for (const QSize size : {QSize(900, 600), QSize(650, 600)}) {
            win->resize(size);
            QApplication::processEvents();
            MError* overlay = win->Screen()->Error();
            for (const Triple& t : kEntries) {
                win->Screen()->ShowError(t.code, t.value, QString::fromUtf8(t.text));
                QApplication::processEvents();
                ASSERT_TRUE(overlay->isVisible());
                const QStringList faults = Faults(overlay);
                EXPECT_TRUE(faults.isEmpty()) << size.width() << " px window, code " << t.code << " ("
                                              << overlay->width() << "x" << overlay->height() << " overlay):\n  "
                                              << faults.join("\n  ").toStdString() << "\n  "
                                              << overlay->Message()->text().toStdString();
            }
        }
        win.reset();
        QCoreApplication::removeTranslator(catalogue.get());
    }
    qApp->setStyleSheet(QString());
}
