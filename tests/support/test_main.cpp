// Shared main for every test executable: a QApplication (widgets need one; the offscreen
// platform is chosen when there is no display), then GoogleTest; exit code 77 for skips.
#include <QApplication>
#include <QDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "support/fault_report.h"

int main(int argc, char** argv)
{
    InstallFaultReport();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + "/lumbo-test-runtime";
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The resources sit in an archive the linker would otherwise drop from the test binaries.
    Q_INIT_RESOURCE(lumbo);
    const int failed = RUN_ALL_TESTS();
    // 77 tells ctest that tests were skipped (and none failed): a skip is reported as one, never
    // as a pass.
    if (failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return failed;
}
