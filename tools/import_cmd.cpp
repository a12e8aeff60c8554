// lumbo-course import: puts a course package into the user's database (see library/PACKAGE.md).
#include <QTextStream>

#include "library/course_import.h"
#include "store/database.h"
#include "tools/command.h"

static int run(const QStringList& args)
{
    QTextStream out(stdout), err(stderr);
    ImportOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--path") && i + 1 < args.size())
            options.targetPath = args.at(++i);
        else if (a == QLatin1String("--force"))
            options.force = true;
        else if (!a.startsWith(QLatin1String("--")) && options.packageDir.isEmpty())
            options.packageDir = a;
        else {
            err << "import: unexpected argument '" << a << "'\n";
            return 2;
        }
    }
    if (options.packageDir.isEmpty()) {
        err << "usage: lumbo-course import DIR [--path COURSE_FOLDER] [--force]\n";
        return 2;
    }
    if (!OpenDatabase()) {
        err << "import: cannot open the database in " << DataFolder() << '\n';
        return 1;
    }
    const ImportResult r = ImportCourse(options);
    (r.ok ? out : err) << "import: " << r.message << '\n';
    return r.ok ? 0 : 1;
}

LUMBO_COMMAND("import", "DIR [--path COURSE_FOLDER] [--force]  put a course package into the user's database", run)
