// Subcommand registry of lumbo-course. A subcommand file defines
//   static int run(const QStringList& args);   // args after the subcommand name
//   LUMBO_COMMAND("pack", "IN OUT.vexa [--low] [--transcode]  remux into the course container", run)
// and main dispatches on the first argument. Exit codes: 0 success, 1 failure, 2 usage error.
#pragma once

#include <QStringList>

#include <vector>

struct CourseCommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

std::vector<CourseCommand>& courseCommands();

struct CourseCommandRegistrar {
    CourseCommandRegistrar(const char* name, const char* usage, int (*run)(const QStringList&))
    {
        courseCommands().push_back({name, usage, run});
    }
};

#define LUMBO_COMMAND_CAT2(a, b) a##b
#define LUMBO_COMMAND_CAT(a, b) LUMBO_COMMAND_CAT2(a, b)
#define LUMBO_COMMAND(name, usage, fn) \
    static const CourseCommandRegistrar LUMBO_COMMAND_CAT(lumboCommand_, __LINE__)(name, usage, fn);
