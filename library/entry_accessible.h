// What assistive technology reads of the course list and the outline (through Qt's
// accessibility bridge):
//   ACourse  — a course card as a list item: the course name, its description and progress,
//              actions "press" (open the course) and "showMenu" (the card's menu).
//   AEntry   — an outline row as a list item: "3. Lesson name", then kind, duration, locked
//              (a guarding exam not yet passed), done / watched share, passed or failed;
//              actions "press" (open) and, for media, "showMenu".
//   ASegHead — a segment header as a button that is expanded or collapsed, with "n of m done";
//              "press" toggles it.
//   AText    — the text viewer as a document (library/text_accessible.h).
// InstallLibraryAccessibility() registers the factory; call it once after the application
// object exists. Interface thread only.
#pragma once

#include <QAccessibleWidget>
#include <QCoreApplication>

class WContent;
class WCourse;
class WSegHead;

class ACourse : public QAccessibleWidget {
public:
    explicit ACourse(WCourse* card);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    WCourse* Card() const;
};

class AEntry : public QAccessibleWidget {
    Q_DECLARE_TR_FUNCTIONS(AEntry)
public:
    explicit AEntry(WContent* row);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    // The row's state in words, joined by ", ": kind, duration, locked, done or share, exam mark.
    static QString Details(const WContent* row);

private:
    WContent* Row() const;
};

class ASegHead : public QAccessibleWidget {
public:
    explicit ASegHead(WSegHead* head);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    WSegHead* Head() const;
};

// Plain text of a label's rich text, without direction marks.
QString AccessiblePlainText(const QString& richText);

void InstallLibraryAccessibility();
