// Course pictures against a real HTTP server on loopback: fetched once into the folder, a
// refused answer stores nothing (so the next opening asks again), a picture on disk is not
// asked for.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "server/picture_fetch.h"
#include "server/upload.h"
#include "store/picture_files.h"
#include "support/http_test_server.h"
#include "support/temp_store.h"
#include "support/wait.h"

namespace {

struct Fixture {
    QTemporaryDir folder;
    HttpTestServer server;
    QNetworkAccessManager client;
    PictureFetch pictures{&client, QString::fromStdString(server.url("/?p=1&v=33&u=abc"))};
    Fixture() { ConfigureClient(&client); }

    // Fetches `name` and waits for its `done`.
    bool FetchAndWait(const QString& name)
    {
        bool done = false;
        pictures.Fetch(folder.path(), name, [&done] { done = true; });
        return WaitFor([&] { return done; });
    }
};

}  // namespace

TEST(PictureFetch, StoresAnAcceptedPictureOnceAndNothingOfARefusedOne)
{
    Fixture f;
    ASSERT_TRUE(f.folder.isValid());
    const QString file = f.folder.filePath("a b.png");

    f.server.setStatus(404);
    f.server.setBody("not here");
    ASSERT_TRUE(f.FetchAndWait("a b.png"));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(f.server.requestCount(), 1u);
    EXPECT_EQ(f.server.requests()[0].path, "/img/a b.png");   // as the server decodes it

    f.server.setStatus(200);
    f.server.setBody("PNGDATA");
    ASSERT_TRUE(f.FetchAndWait("a b.png"));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "PNGDATA");
    EXPECT_EQ(f.server.requestCount(), 2u);

    // On disk now, and an empty name: done at once, nothing asked.
    bool done = false;
    f.pictures.Fetch(f.folder.path(), "a b.png", [&done] { done = true; });
    EXPECT_TRUE(done);
    done = false;
    f.pictures.Fetch(f.folder.path(), QString(), [&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(f.server.requestCount(), 2u);
}

// Every reply goes once it has finished, answered or refused (a missing picture used to leave
// its reply with the shared client for the program's life), and only what was stored is
// recorded as the player's own picture, for "Delete Files".
TEST(PictureFetch, RepliesGoAndStoredPicturesAreRecorded)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    Fixture f;
    f.server.setStatus(404);
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(f.FetchAndWait(name));
    f.server.setStatus(200);
    f.server.setBody("PNG");
    ASSERT_TRUE(f.FetchAndWait("d.png"));
    EXPECT_TRUE(WaitFor([&] { return f.client.findChildren<QNetworkReply*>().isEmpty(); }))
        << f.client.findChildren<QNetworkReply*>().size() << " replies left";
    EXPECT_EQ(PictureFilesIn(f.folder.path()), QStringList({"d.png"}));
}
