// Course import: puts a course package (layout in library/PACKAGE.md) into the user's
// database — the `groups` row and the `courses` row — and copies its media into the course
// folder. Used by `lumbo-course import`.
//
// The whole package is checked before anything is written: a damaged package changes nothing.
// The two rows are written in one transaction. Runs on the calling thread with the default
// database connection (OpenDatabase must have succeeded).
#pragma once

#include <QString>

struct ImportOptions {
    QString packageDir;
    QString targetPath;   // course folder; empty: the stored one, else <data folder>/courses/<lid>/<cid>
    bool force = false;   // also replace a stored course whose version ("sync") is newer
};

struct ImportResult {
    bool ok = false;
    QString message;      // what was done, or why nothing was
    QString coursePath;   // the course folder in use
    int copiedFiles = 0;
};

ImportResult ImportCourse(const ImportOptions& options);
