/*
 * Runs a GUI test on its own X server by starting the test program again as a child. In the
 * parent, RanOnPrivateDisplay() starts Xvfb, runs the named test in the child and reports its
 * result; in the child it returns false and the test body goes on. The input helpers send xdotool
 * events to whatever DISPLAY names, so they belong in the child's part of a test.
 */
#include "support/private_display.h"

#include "support/wait.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Only the presence of this variable is tested, not its value.
const char kChildMarker[] = "LUMBO_PRIVATE_DISPLAY_CHILD";

}  // namespace

bool OnPrivateDisplay()
{
    return qEnvironmentVariableIsSet(kChildMarker);
}

// True means the caller must return at once, also after a failure, which is already reported here.
// testName has to select exactly one test.
bool RanOnPrivateDisplay(const char* testName, int timeoutMs)
{
    if (OnPrivateDisplay())
        return false;
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            ADD_FAILURE() << tool << " is missing (scripts/deps.sh installs it)";
            return true;
        }
    }
    // -displayfd picks a free display and writes its number once the server accepts clients.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Descriptor 1 is standard output, so the first readable data is the display number: "99" and
    // a newline become DISPLAY=:99.
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(15000)) {
        ADD_FAILURE() << "Xvfb did not start";
        return true;
    }
    const QByteArray display = xvfb.readAllStandardOutput().trimmed();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    // Overrides an inherited platform such as offscreen, whose windows xdotool could not reach.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(testName)});
    const bool finished = child.waitForFinished(timeoutMs);
    if (!finished)
        child.kill();
    // Collects a killed child, and ends the child's use of the display before Xvfb is stopped.
    child.waitForFinished(5000);
    const QByteArray output = child.readAll();
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    EXPECT_TRUE(finished) << "the child did not finish\n" << output.toStdString();
    // A skipped or filtered-out child also exits 0 (or 77): only a run that passed counts.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches two tests prints "2 tests." and fails here.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    return true;
}

bool XdoTool(const QStringList& args)
{
    // execute() returns a negative value when the tool cannot start or crashes, so that counts as
    // failure too.
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool ClickAt(QPoint global, int button)
{
    return XdoTool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool ClickOn(QWidget* w, int button)
{
    // X delivers the click to whatever window is on top at that point, so the centre must not be
    // covered.
    return ClickAt(w->mapToGlobal(w->rect().center()), button);
}

bool WheelOn(QWidget* w, bool up)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    // X reports the wheel as buttons: 4 is one notch up, 5 one notch down.
    return XdoTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), up ? QStringLiteral("4") : QStringLiteral("5")});
}

bool Key(const QString& keyName)
{
    return XdoTool({QStringLiteral("key"), keyName});
}

bool Type(const QString& text)
{
    return XdoTool({QStringLiteral("type"), text});
}

bool ShowAndFocus(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // The X server refuses focus for a window that is not yet viewable, so exposure is awaited
    // first.
    if (!WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000))
        return false;
    // Without a window manager the X input focus is given by hand.
    const QString id = QString::number(window->winId());
    // The result is not checked, because the wait for isActiveWindow() below decides.
    XdoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    return WaitFor([&] { return window->isActiveWindow(); }, 10000);
}
