// SCourses — the course list pane: one WCourse card per course whose group row exists, the most
// recently opened first; search over name and description; header buttons for the scheduled
// download list and the settings.
// WCourse — a course card: name and description, left click opens the course, right click or
// tap-and-hold opens its menu (support page, download page, show/change storage location,
// delete files, delete course).
//
// Interface thread only; uses the default database connection. Cards live until the next Load.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSqlError>
#include <QVector>
#include <QWidget>

#include "library/pane.h"

class BButton;
class QLabel;
class QMenu;

class WCourse : public QWidget {
    Q_OBJECT
public:
    WCourse(const QByteArray& lid, const QByteArray& cid, const QString& path, const QString& token,
            const QString& info, QWidget* parent = nullptr);

    // The menu with every row, not yet run; the caller owns it.
    QMenu* BuildMenu(QWidget* parent);
    void Menu(const QPoint& screenPoint);

    // "https://<help site>/<lid hex>/<cid hex>" and the download page address.
    QString SupportPage() const;
    QString DownloadPage() const;

    // Stores a new course folder (nothing moved); false when the update failed.
    bool ChangeLocation(const QString& folder);
    // Deletes what the player made in the course folder: the media files (both variants, and
    // copies cut short) of every media entry of the course content and of every queued download
    // of the course, the pictures the course documents name in the "data" folder, then that
    // folder and the course folder when nothing else is left in them. Anything else in the
    // folder stays. Emits DeletingFiles first. Refuses an empty or relative path (false); true
    // when every such file is gone.
    bool DeleteFiles();
    // Deletes the course row (folder, queued downloads and item state stay).
    bool DeleteCourse();

    // The course's share done (0..100: media weighted by duration, each exam by kExamWeight,
    // library/progress.h) and the lesson opened last ("n. name"; empty: none yet, and no
    // "Continue"). `number` and `lessonId` find that lesson's row again.
    void SetProgress(int percent, const QString& lesson, const QByteArray& lessonId, int number);
    int Percent() const { return percent_; }
    bool HasContinue() const { return !lesson_.isEmpty(); }

    QByteArray lid;
    QByteArray cid;
    QString path;
    QString token;
    QString name;
    QString searchName;
    QString searchDesc;
    QLabel* nameLabel;
    QLabel* descLabel;
    // "42% done · Continue: 3. Lesson" (object name "progress"); with a lesson, a click on it
    // opens the course at that lesson.
    QLabel* progressLabel;

Q_SIGNALS:
    void OpenRequested(const QByteArray& lid, const QByteArray& cid);
    // The course row was deleted; the list should be read again.
    void Deleted();
    // Emitted (connect directly) right before DeleteFiles deletes anything, so that a download
    // of these files can be stopped first.
    void DeletingFiles(const QByteArray& lid, const QByteArray& cid);
    // "Add Course…" was chosen in the menu.
    void AddCourseRequested();
    // "Continue": open the course at the lesson opened last (its id and outline number).
    void ContinueRequested(const QByteArray& lid, const QByteArray& cid, const QByteArray& lesson, int number);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int percent_ = 0;
    QString lesson_;
    QByteArray lessonId_;
    int lessonNumber_ = 0;
};

class SCourses : public WSPane {
    Q_OBJECT
public:
    explicit SCourses(QWidget* parent = nullptr);

    // Rebuilds the list from the database; true when at least one course is listed (the pane
    // is then shown and enabled), false otherwise (pane left hidden; a database error is
    // reported through DatabaseError).
    bool Load();
    // Disables the pane (cards ignore clicks), lets pending events run, hides it.
    void Busy();
    void Filter(const QString& query) override;

    // The list's own menu (beside the cards): "Add Course…". The caller owns it.
    QMenu* BuildMenu(QWidget* parent);

    const QVector<WCourse*>& Cards() const { return cards_; }
    BButton* DownloadsButton() const { return downloads_; }
    BButton* SettingsButton() const { return settings_; }

Q_SIGNALS:
    void CourseRequested(const QByteArray& lid, const QByteArray& cid);
    void DownloadsClicked();
    void SettingsClicked();
    // A course was deleted; the sidebar shows the list again one millisecond later.
    void CourseDeleted();
    // A card is about to delete its course's files (WCourse::DeletingFiles).
    void DeletingFiles(const QByteArray& lid, const QByteArray& cid);
    // "Add Course…" was chosen in a card's menu or in the list's own (a right click beside
    // the cards).
    void AddCourseRequested();
    void DatabaseError(const QSqlError& error);
    // A card's "Continue" (WCourse::ContinueRequested).
    void ContinueRequested(const QByteArray& lid, const QByteArray& cid, const QByteArray& lesson, int number);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    BButton* downloads_;
    BButton* settings_;
    QVector<WCourse*> cards_;
};

// The course list reports query failures as values (also through queued connections).
Q_DECLARE_METATYPE(QSqlError)
