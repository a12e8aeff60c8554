// The real lumboplayer answers --help and --version and exits without a display and without
// touching its data folder (the manual page is made from these answers at build time).
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PlayerCommandLine, HelpAndVersionNeedNoDisplayAndNoDatabase)
{
    const struct {
        const char* option;
        const char* answer;  // pattern for the whole of standard output
    } cases[] = {
        {"--help", "^Usage: lumboplayer \\[OPTION\\]\\.\\.\\.\\n(.|\\n)*  -v, --version (.|\\n)*$"},
        {"-h", "^Usage: lumboplayer "},
        {"--version", "^lumboplayer [0-9]+(\\.[0-9]+)+\\n$"},
        {"-v", "^lumboplayer [0-9]"},
    };
    for (const auto& c : cases) {
        QTemporaryDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these the toolkit would abort when it came to open a window.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert("XDG_DATA_HOME", data.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMBO_PLAYER_BIN), {QLatin1String(c.option)});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.option;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(p.exitCode(), 0) << c.option << p.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression(QLatin1String(c.answer)))) << c.option << ": "
                                                                               << out.toStdString();
        EXPECT_TRUE(QDir(data.path()).isEmpty()) << c.option << " wrote to the data folder";
    }
}
