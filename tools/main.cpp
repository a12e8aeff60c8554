// lumbo-course — publisher-side tools sharing the player's code.
#include "tools/command.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstring>

// Dispatches the first argument to a registered command and holds the helpers that commands share.
// Registrars add their entries to courseCommands during static initialisation; main sorts the
// table and hands the matching entry to RunCommand, which builds the parser, lets the command
// describe itself and calls its run only after a successful parse without --help. The table is a
// function-local static, so it exists whichever source file's registrar runs first. What run
// returns becomes the exit status.
std::vector<CourseCommand>& courseCommands()
{
    static std::vector<CourseCommand> commands;
    return commands;
}

int UsageError(const char* command, const QString& problem)
{
    // A stream of its own, so the message is written out when this function returns, whatever the
    // caller's streams still hold.
    QTextStream err(stderr);
    err << "lumbo-course " << command << ": " << problem << "\n"
        << "Try 'lumbo-course " << command << " --help' for more information.\n";
    return 2;
}

bool ParseNumber(const QString& text, long long low, long long high, long long* out)
{
    bool ok = false;
    // Empty text, trailing letters and overflow all clear ok. Both bounds are inclusive: with 0 to
    // 65535, "65535" passes and "65536" fails. The fixed base reads "010" as ten.
    const long long value = text.toLongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

namespace {

void PrintOverview(QTextStream& out)
{
    out << "Usage: lumbo-course COMMAND [OPTION]... [ARGUMENT]...\n"
           "Publisher-side tools of LumboPlayer: pack lessons into the course media container,\n"
           "check such files, import course packages into the player's library and run a local\n"
           "publisher (download servers and application server) for tests and demonstrations.\n"
           "\n"
           "Commands:\n";
    // The longest name sets the column: if that is "captions" with 8 letters, names are padded to
    // 10.
    int width = 0;
    for (const CourseCommand& c : courseCommands())
        width = std::max(width, int(std::strlen(c.name)));
    for (const CourseCommand& c : courseCommands())
        out << "  " << QString::fromLatin1(c.name).leftJustified(width + 2) << c.summary << '\n';
    out << "\n"
           "Options:\n"
           "  -h, --help     display this help and exit\n"
           "  -v, --version  output version information and exit\n"
           "\n"
           "Run 'lumbo-course COMMAND --help' for the options and arguments of a command.\n"
           "Exit status: 0 on success, 1 when the command failed, 2 on a usage error.\n";
}

// The parser's help with the usage line naming the command instead of the executable's path.
QString CommandHelp(const QCommandLineParser& parser, const CourseCommand& c)
{
    QString text = parser.helpText();
    const QString exe = QCoreApplication::arguments().constFirst();
    const QString prefix = QStringLiteral("Usage: ") + exe;
    // If Qt's text does not begin with exactly this prefix, it is returned unchanged.
    if (text.startsWith(prefix))
        text.replace(0, prefix.size(), QStringLiteral("Usage: lumbo-course ") + QLatin1String(c.name));
    return text;
}

int RunCommand(const CourseCommand& c, const QStringList& args)
{
    QCommandLineParser parser;
    QString description = QString::fromUtf8(c.summary);
    // Needs a non-empty summary. The command list prints it as it stands; here it becomes a
    // sentence with a capital and a full stop.
    description[0] = description[0].toUpper();
    parser.setApplicationDescription(description + QLatin1Char('.'));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Display this help and exit."));
    parser.addOption(help);
    // Called after the description and the help option are set, so a command can replace the
    // description, as serve does, but must not reuse the names h and help.
    c.describe(parser);
    // The parser skips the first element as the program's name.
    if (!parser.parse(QStringList{QCoreApplication::arguments().constFirst()} + args))
        return UsageError(c.name, parser.errorText());
    // Tested before run, so help appears even when required arguments are absent; a parse error
    // still comes first.
    if (parser.isSet(help)) {
        QTextStream(stdout) << CommandHelp(parser, c);
        return 0;
    }
    return c.run(parser);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The player's name: the data folder (and so the database import writes) is named by it.
    QCoreApplication::setApplicationName(QString::fromUtf8(BuildConfig::appName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::appVersion));
    // The order of static initialisation across source files is unspecified, so sorting gives the
    // overview a fixed order.
    std::sort(courseCommands().begin(), courseCommands().end(),
              [](const CourseCommand& a, const CourseCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    // Without arguments the overview is an error answer, on stderr with 2; when asked for, it goes
    // to stdout with 0.
    if (args.isEmpty()) {
        PrintOverview(err);
        return 2;
    }
    // Removed from the list, so the command sees only what follows: "pack --low a b" leaves "--low
    // a b".
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        PrintOverview(out);
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out << "lumbo-course " << BuildConfig::appVersion << '\n';
        return 0;
    }
    for (const CourseCommand& c : courseCommands())
        if (first == QLatin1String(c.name))
            return RunCommand(c, args);
    err << "lumbo-course: unknown command '" << first << "'\n"
        << "Try 'lumbo-course --help' for the list of commands.\n";
    return 2;
}
