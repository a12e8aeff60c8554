// lumbo-course — publisher-side tools sharing the player's code.
#include "tools/command.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

std::vector<CourseCommand>& courseCommands()
{
    static std::vector<CourseCommand> commands;
    return commands;
}

static int usage(QTextStream& out)
{
    out << "usage: lumbo-course COMMAND [ARGS]\n";
    for (const CourseCommand& c : courseCommands())
        out << "  " << c.name << ' ' << c.usage << '\n';
    return 2;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("LumboPlayer");
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h")
        return usage(err);
    const QString name = args.takeFirst();
    for (const CourseCommand& c : courseCommands())
        if (name == QLatin1String(c.name))
            return c.run(args);
    err << "lumbo-course: unknown command '" << name << "'\n";
    return usage(err);
}
