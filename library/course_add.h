// CourseAdder — "Add Course…" of the interface. A course package folder, chosen with the folder
// chooser or dropped on the window, goes through the same import as `lumbo-course import`
// (library/course_import.h): the package is read and checked on a worker thread, compared with
// the library on the interface thread, staged and checked on the worker while a progress dialog
// shows (its Cancel stops the work), and stored once the staged copy is whole; Added then names
// the new course. A package that is refused, or a copy that fails, shows a message dialog and
// leaves the library as it was. No package file is read on the interface thread.
//
// Thread: interface thread. The one worker thread only reads the package and writes the staged
// folder (no database, no widget); it reports through atomics that a timer on the interface
// thread reads, and hands each finished stage back with a posted call. The adder is owned by
// the sidebar; destroying it cancels a running copy and waits for the worker.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;
class QMimeData;
class QProgressBar;
class WDialog;
class WorkerThread;
struct ImportResult;

class CourseAdder : public QObject {
    Q_OBJECT
public:
    // Dialogs open over `parent`'s window.
    explicit CourseAdder(QWidget* parent);
    ~CourseAdder() override;

    // The caption of the menu entries and of the empty library's button.
    static QString ActionText();
    // The empty library's hint: choose a package folder or drop one on the window.
    static QString HintText();
    // The single local folder that `mime` carries (a drag onto the window); empty when it
    // carries anything else.
    static QString DroppedFolder(const QMimeData* mime);

    // Asks for a package folder with the folder chooser, then adds it; cancelling does nothing.
    void Choose();
    // Starts adding the package in `folder` and returns at once. False, and nothing done, while
    // another package is being added; true otherwise (the outcome follows as Added or Failed).
    bool Add(const QString& folder);
    // A package is being read or copied.
    bool Busy() const { return job_ != nullptr; }
    // The progress dialog while the package is read and copied; null otherwise.
    WDialog* ProgressDialog() const;

Q_SIGNALS:
    // The course is stored (its files are in its folder); ids are the raw 12-byte values.
    void Added(const QByteArray& lid, const QByteArray& cid);
    // The stored course (lid, cid) is about to be replaced by the staged one: whatever writes
    // into its folder (a scheduled download) must let go first.
    void Replacing(const QByteArray& lid, const QByteArray& cid);
    // Nothing was stored; `message` is the text of the dialog that says why (also when this
    // very version is in the library already). Not emitted when the user cancelled.
    void Failed(const QString& message);

protected:
    bool event(QEvent* e) override;  // runs the end of a copy, posted by the worker

private:
    struct Job;
    void ShowProgress();
    void UpdateProgress();
    void Planned();
    void Copied();
    void CloseProgress();
    void Refuse(const ImportResult& result);

    QWidget* parent_;
    std::shared_ptr<Job> job_;   // shared with the worker while it runs
    std::unique_ptr<WorkerThread> worker_;  // copies files; made on the first Add
    QPointer<WDialog> dialog_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> status_;
    QTimer tick_;                // reads the worker's progress into the dialog
};
