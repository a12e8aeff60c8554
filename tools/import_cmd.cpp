// lumbo-course import: puts a course package into the user's database (see the README).
#include <QTextStream>

#include "library/course_import.h"
#include "store/database.h"
#include "tools/command.h"

static void describe(QCommandLineParser& p)
{
    p.addOption({"path", "Put the course's media in FOLDER (default: the folder already stored "
                         "for the course, else one under the player's data folder).",
                 "FOLDER"});
    p.addOption({"force", "Replace whatever the library holds: a newer or the same version of the course, "
                          "another download token of its group."});
    p.addPositionalArgument("DIR", "The course package folder (package.json, token, info.json, "
                                   "content.json, media/).");
}

static int run(const QCommandLineParser& p)
{
    QTextStream out(stdout), err(stderr);
    const QStringList args = p.positionalArguments();
    if (args.size() != 1)
        return UsageError("import", args.isEmpty() ? QStringLiteral("expects the package folder DIR")
                                                   : QStringLiteral("expects one package folder"));
    ImportOptions options;
    options.packageDir = args.first();
    options.targetPath = p.value("path");
    options.force = p.isSet("force");
    if (!OpenDatabase()) {
        err << "import: cannot open the database in " << DataFolder() << '\n';
        return 1;
    }
    // An import stopped half-way (a kill, a power cut) is finished or undone first.
    RecoverImports();
    const ImportResult r = ImportCourse(options);
    // This very version in the library already is no failure: there was nothing to do.
    const bool fine = r.ok || r.failure == ImportFailure::SameVersion;
    (fine ? out : err) << "import: " << r.message << '\n';
    return fine ? 0 : 1;
}

LUMBO_COMMAND("import", "put a course package into the player's library (its database)", describe, run)
