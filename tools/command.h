// Subcommand registry of lumbo-course. A subcommand file defines
//   static void describe(QCommandLineParser& p);   // its options and positional arguments
//   static int run(const QCommandLineParser& p);   // called after a successful parse
//   LUMBO_COMMAND("pack", "remux (or transcode) a lesson into the course container", describe, run)
// main picks the command by the first argument, parses the rest with a parser the command
// described, answers --help itself and reports parse errors.
// Exit codes: 0 success, 1 failure, 2 usage error.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

#include <vector>

struct CourseCommand {
    const char* name;
    const char* summary;  // one line for the command list
    void (*describe)(QCommandLineParser& parser);
    int (*run)(const QCommandLineParser& parser);
};

std::vector<CourseCommand>& courseCommands();

// Reports a usage problem found after parsing (a missing argument, a bad value) on standard
// error with a pointer to the command's help; returns 2.
int UsageError(const char* command, const QString& problem);

// The captions command's check of one file (tools/captions_cmd.cpp), also run by `info` for a
// .vtt file: prints what it holds to `out` and problems to `err`; 0 when it may be shipped.
int CheckCaptionsFile(const QString& path, QTextStream& out, QTextStream& err);

// A whole number in [low, high] from an option's text; false (and *out untouched) otherwise.
bool ParseNumber(const QString& text, long long low, long long high, long long* out);

struct CourseCommandRegistrar {
    CourseCommandRegistrar(const char* name, const char* summary,
                           void (*describe)(QCommandLineParser&),
                           int (*run)(const QCommandLineParser&))
    {
        courseCommands().push_back({name, summary, describe, run});
    }
};

#define LUMBO_COMMAND_CAT2(a, b) a##b
#define LUMBO_COMMAND_CAT(a, b) LUMBO_COMMAND_CAT2(a, b)
#define LUMBO_COMMAND(name, summary, describe, run)                                       \
    static const CourseCommandRegistrar LUMBO_COMMAND_CAT(lumboCommand_, __LINE__)(name, summary, \
                                                                                   describe, run);
