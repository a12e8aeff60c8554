// Without a sound server the Player cannot open the output: the item ends with Error(4, 1),
// ended by the Decoder (the Player only reports), and the Decoder stays usable. Runs without PULSE_SERVER (the test points it at nothing).
#include "media/decoder.h"
#include "media/player.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/temp_store.h"
#include "support/wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(EngineNoAudio, MissingOutputDeviceEndsTheItemWithError4)
{
    // Before anything touches the audio back end in this process.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + runtime.filePath(QStringLiteral("none"))).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    TempStore store;
    ASSERT_TRUE(store.ok());
    gSettings->pcont = false;
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    QTemporaryDir folder;
    Decoder decoder;
    EngineEvents events(decoder);
    decoder.SetCourse(folder.path(), QString());
    const MediaItem item = EngineInstall(tone, folder.path(), EngineId(1));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        events.clear();
        decoder.Start(item);
        ASSERT_TRUE(WaitFor([&] { return !events.errors.empty(); }, 10000));
        EXPECT_EQ(events.errors.front().code, 4);
        EXPECT_EQ(events.errors.front().value, 1);
        EXPECT_TRUE(events.errors.front().text.isEmpty());
        ASSERT_TRUE(WaitFor([&] { return decoder.pendingStarts() == 0; }, 10000));
        EXPECT_EQ(events.errors.size(), 1u);
        // The decoder ended the item itself: the Player reported the failure without touching
        // the Decoder's stop flag.
        EXPECT_FALSE(decoder.stopping());
        EXPECT_FALSE(decoder.isOpened());
        EXPECT_FALSE(decoder.player().isRunningFlag());
    }
    decoder.StopAndQuit();
}

}  // namespace
