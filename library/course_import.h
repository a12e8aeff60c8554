// Course import: puts a course package (layout in library/PACKAGE.md) into the user's
// database — the `groups` row and the `courses` row — and copies its media into the course
// folder. Used by `lumbo-course import` (ImportCourse) and by the interface's "Add Course"
// (the three stages, so that the copying runs off the interface thread).
//
// The whole package is checked before anything is written: a damaged package changes nothing.
// The two rows are written in one transaction, after every file was copied. A course folder
// the import created is removed again when copying fails or is cancelled.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct ImportOptions {
    QString packageDir;
    QString targetPath;   // course folder; empty: the stored one, else <data folder>/courses/<lid>/<cid>
    bool force = false;   // also replace a stored course whose version ("sync") is newer
};

// Why nothing was stored.
enum class ImportFailure { None, Damaged, Newer, Database, Copy, Cancelled };

struct ImportResult {
    bool ok = false;
    ImportFailure failure = ImportFailure::None;
    QString message;      // what was done, or why nothing was (English, for logs and the tool)
    QString reason;       // the bare cause of a failure: the file or field at fault
    QString coursePath;   // the course folder in use
    int copiedFiles = 0;
    QByteArray lid, cid;  // raw 12-byte ids; set once the package was read
    qint64 sync = 0;        // the package's version
    qint64 storedSync = 0;  // the stored course's version (0 when it is new)
};

// A checked package and where it goes: the outcome of the first stage.
struct ImportPlan {
    ImportResult result;                     // ok while the import may go on
    QString packageDir;
    qint64 sync = 0;
    QString token;
    QByteArray info, content, group, user;   // compact JSON
    QStringList media;                       // plain names in media/
    QStringList pictures;                    // plain names in media/data/
    qint64 bytes = 0;                        // size of all files to copy
    bool folderExisted = false;              // the course folder was there before
    bool refresh = false;                    // the course is stored already
};

// Stage 1, interface thread (reads the database): reads and checks the whole package, compares
// its version with the stored course and decides the course folder. Writes nothing.
ImportPlan PlanImport(const ImportOptions& options);

// Called after each piece copied with the bytes done and the total; returning false cancels.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// Stage 2, any thread (no database): copies the media and pictures into the course folder,
// each through a temporary name. On failure or cancellation `plan.result` says why and a
// course folder that did not exist before is removed again.
void CopyPackage(ImportPlan& plan, const ImportProgress& progress = {});

// Stage 3, interface thread: writes both rows in one transaction; returns the final result.
ImportResult StoreImport(const ImportPlan& plan);

// All three stages on the calling thread (the command-line tool).
ImportResult ImportCourse(const ImportOptions& options);
