// Course import: puts a course package (layout in library/PACKAGE.md) into the user's
// database — the `groups` row and the `courses` row — and its media into the course folder.
// Used by `lumbo-course import` (ImportCourse) and by the interface's "Add Course" (the stages
// one by one, so that no package file is read on the interface thread).
//
// An import is a transaction. The package is read and checked whole first (regular files only,
// documents with a size limit, every media file's container index and size); the course folder
// is then staged whole beside the course folder, on the same file system, as a hidden sibling
// ".<name>.import-new" holding the new files and hard links to the old files that stay valid;
// the staged copy is checked again; the two rows are written in one transaction; and the staged
// folder takes the course folder's place by rename (the old one goes to ".<name>.import-old"
// and is removed). A kill at any moment leaves the old course or the new one: RecoverImports,
// run at every start of the player and of `lumbo-course import`, finishes a swap whose rows
// were committed and throws away staging whose rows were not.
//
// Files: course_package.cpp reads and checks the package (ReadPackage, CheckMediaFile);
// course_import.cpp does the rest.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The largest course document (package.json, info.json, content.json, group.json, user.json)
// an import reads, in bytes.
constexpr qint64 kMaxPackageDocument = 16 * 1024 * 1024;

struct ImportOptions {
    QString packageDir;
    QString targetPath;   // course folder; empty: the stored one, else <data folder>/courses/<lid>/<cid>
    bool force = false;   // replace whatever is stored: an older or equal version, another group token
};

// Why nothing was stored.
enum class ImportFailure {
    None,
    Damaged,        // the package cannot be read or a file in it is damaged
    Newer,          // the library holds a newer version of the course
    SameVersion,    // the library holds this very version: nothing to do
    TokenChanged,   // the package's group token differs from the stored one (see DecideImport)
    NoSpace,        // the course folder's volume has too little free space
    Database,
    Copy,
    Cancelled,
};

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
    QStringList skipped;    // package entries left out: links and other non-regular files
    qint64 neededBytes = 0, freeBytes = 0;  // NoSpace: what the copy needs, what the volume has
};

// A checked package and where it goes.
struct ImportPlan {
    ImportResult result;                     // ok while the import may go on
    QString packageDir;
    qint64 sync = 0;
    QString token;
    QByteArray info, content, group, user;   // compact JSON
    QStringList media;                       // plain names in media/
    QStringList pictures;                    // plain names in media/data/
    QVector<qint64> mediaSizes, pictureSizes;  // their sizes when checked
    qint64 bytes = 0;                        // size of all files to copy
    // Decided against the library (DecideImport):
    bool decided = false;
    bool refresh = false;                    // the course is stored already
    QByteArray storedContent;                // the stored course's content document
    QString staging;                         // the staged course folder, beside the course folder
};

// Stage 1, any thread (no database): reads and checks the whole package. Writes nothing.
ImportPlan ReadPackage(const ImportOptions& options);

// Stage 2, interface thread (reads the database): compares the package with the stored course
// and group, decides the course folder, finishes an interrupted import of that folder and
// checks the free space. Refuses an older version (unless forced), this very version again
// (unless forced; nothing is copied), and a group token other than the stored one unless the
// package is a newer version of a course the library holds (or forced). Writes nothing.
void DecideImport(ImportPlan& plan, const ImportOptions& options);

// Stages 1 and 2 on the calling thread.
ImportPlan PlanImport(const ImportOptions& options);

// Called after each piece copied with the bytes done and the total; returning false cancels.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// Stage 3, any thread (no database): stages the course folder beside it and checks the staged
// copy. On failure or cancellation `plan.result` says why and the staging is removed again.
void CopyPackage(ImportPlan& plan, const ImportProgress& progress = {});

// Stage 4, interface thread: writes both rows in one transaction, then puts the staged folder
// in the course folder's place; returns the final result.
ImportResult StoreImport(const ImportPlan& plan);

// All stages on the calling thread (the command-line tool).
ImportResult ImportCourse(const ImportOptions& options);

// Interface thread, database open: finishes or throws away every interrupted import of the
// library's course folders (and of new courses under the data folder). Returns how many
// course folders needed it.
int RecoverImports();
// The same for one course folder.
bool RecoverCourseFolder(const QString& coursePath);

// Checks a media file as `lumbo-course info` does (container header and packet index read,
// packets within the file). Empty when whole; otherwise why not.
QString CheckMediaFile(const QString& path);

// Test hook: when the environment variable LUMBO_IMPORT_STOP_AT names `step` ("staging",
// "copy:N" for the Nth piece copied, "staged", "committed", "moved", "swapped"), the process
// kills itself with SIGKILL there, so that tests can interrupt an import at every step.
void ImportStopPoint(const char* step, int n = 0);
