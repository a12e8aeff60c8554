// WSide — the sidebar: one pane visible at a time among the course list (SCourses), the
// scheduled download list, the settings pane and the course outline (SCourse).
//
// The download list and the settings pane belong to other modules; the main window hands them
// in with Init (the second construction step). When they are WPanes, their back buttons lead
// back to the course list here; otherwise the main window wires that itself.
//
// Requests that need the main window controller leave as signals; the sidebar never calls the
// controller. Interface thread only; the sidebar owns its panes.
//
// Adding a course: "Add Course…" in the empty library's notice and in the course list's menus
// opens the folder chooser; a package folder dragged onto the sidebar's window is taken as
// well (the sidebar makes its window accept drops and watches them). While a course is open —
// the main window's own state, asked through SetCourseOpen, never guessed from what is
// visible — a dropped folder is refused with a message and the open course stays as it is.
// Either way the course is imported (CourseAdder) and then reported with CourseAdded.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>

#include "library/content.h"

#include <functional>

class CourseAdder;
class QVBoxLayout;
class SCourse;
class SCourses;

class WSide : public QFrame {
    Q_OBJECT
public:
    // Builds the course list and outline panes and shows the course list (database open).
    explicit WSide(QWidget* parent = nullptr);

    // Second construction step: places the download list and settings panes (either may be
    // null) between the course list and the outline, hidden, and takes ownership.
    void Init(QWidget* downloads, QWidget* settings);

    // Hides every pane, then rebuilds the course list.
    void ShowCourses();
    // Asks for the player's idle view, hides the list, shows the download list.
    void ShowDownloads();
    // Asks for the player's idle view, hides the list and the download list, shows settings.
    void ShowSettings();
    // The list goes busy, settings hide, the outline is built from the documents and shown.
    void ShowCourse(const QString& folder, const QJsonObject& info, const QJsonArray& content,
                    const QJsonObject& user);

    SCourses* Courses() const { return courses_; }
    SCourse* Outline() const { return outline_; }
    QWidget* Downloads() const { return downloads_; }
    QWidget* SettingsPane() const { return settings_; }
    // Shown instead of the course list while the library has no course (or cannot be read):
    // a notice with the download list and settings buttons, so both stay reachable, and the
    // "Add Course…" button.
    QWidget* EmptyNotice() const { return empty_; }
    CourseAdder* Adder() const { return adder_; }

    // Adds the course package in `folder` as "Add Course…" does after the folder chooser;
    // false while another one is being added.
    bool AddCourse(const QString& folder);
    // How the sidebar learns whether a course is open (or opening): the main window's state.
    // Without it no course counts as open.
    void SetCourseOpen(std::function<bool()> isOpen) { courseOpen_ = std::move(isOpen); }

Q_SIGNALS:
    // course card clicked -> Win::Course(lid, cid)
    void CourseRequested(const QByteArray& lid, const QByteArray& cid);
    // outline entry clicked -> Win::Open(entry)
    void OpenRequested(const ContentEntry& entry);
    // outline back button -> Win::CloseCourse()
    void CloseCourseRequested();
    // download list or settings about to show -> the player screen's idle view
    void IdleRequested();
    // "Add to Download List" -> the download list's Add(lid, cid, id, low, size, name)
    void DownloadRequested(const QByteArray& id, bool low, qint64 size, const QString& name);
    // "Delete File" confirmed -> Win::RemoveFiles(id)
    void DeleteRequested(const QByteArray& id);
    // a course card is about to delete its files, or an added package is about to replace a
    // stored course's folder -> the download list's ReleaseFiles(lid, cid)
    void DeletingFiles(const QByteArray& lid, const QByteArray& cid);
    // the course list query failed -> Win::DbError(error, window)
    void DatabaseError(const QSqlError& error);
    // a course package was added from the interface -> Win::Course(lid, cid)
    void CourseAdded(const QByteArray& lid, const QByteArray& cid);

protected:
    // Drops of a package folder on the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildEmptyNotice();

    QVBoxLayout* layout_;
    SCourses* courses_;
    QWidget* empty_;
    QWidget* downloads_ = nullptr;
    QWidget* settings_ = nullptr;
    SCourse* outline_;
    CourseAdder* adder_;
    std::function<bool()> courseOpen_;
};
