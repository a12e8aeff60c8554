// The database file: first start, foreign versions, the one-time copy from the older file.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "store/database.h"
#include "support/temp_store.h"

namespace {

// Reads the first column of the first row over the default connection. A failed statement, an
// empty result and a stored NULL all give a value whose isNull() is true, so a NULL check needs
// another check that the row exists.
QVariant Scalar(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

void CloseDefault()
{
    { QSqlDatabase::database().close(); }
    // Qt expects no QSqlDatabase object of a connection to be alive when its name is removed; the
    // handle above has ended with its block.
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

// Writes a database file at path with the given statements, through a private connection.
void MakeFile(const QString& path, const QStringList& statements)
{
    {
        // The name "maker" keeps this apart from the default connection, which OpenDatabase and
        // Scalar use. The block ends db before the name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
        db.setDatabaseName(path);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded. The macro also needs the function to return void.
        ASSERT_TRUE(db.open());
        for (const QString& s : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("maker");
}

}  // namespace

TEST(Database, FirstStartCreatesFolderSchemaAndVersion)
{
    QTemporaryDir home;
    // Neither "nested" nor "deeper" exists yet, so the open has to create the missing parents as
    // well as its own folder.
    qputenv("XDG_DATA_HOME", (home.path() + "/nested/deeper").toLocal8Bit());
    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(QFile::exists(home.path() + "/nested/deeper/LumboPlayer/vx5.db"));
    EXPECT_EQ(Scalar("SELECT val FROM configs WHERE key='ver'").toString(), "1");
    for (const char* table : {"groups", "courses", "downloads", "uploads", "metas", "configs"})
        EXPECT_TRUE(QSqlDatabase::database().tables().contains(table)) << table;
    // The unique index keeps one row per file variant.
    QSqlQuery q(QSqlDatabase::database());
    // The three rows differ only in low: (01, 02, 03, 0) goes in, its repeat is refused, and the
    // same ids with low 1 go in, so low must be part of the unique key.
    EXPECT_TRUE(q.exec("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 0)"));
    EXPECT_FALSE(q.exec("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 0)"));
    EXPECT_TRUE(q.exec("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 1)"));
    CloseDefault();
}

TEST(Database, FolderAndFileAreTheUsersAlone)
{
    // They hold the download tokens. A first start makes them so, and a later start closes
    // what an older version left open to others.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + "/LumboPlayer";
    const QString file = folder + "/vx5.db";
    // The first turn checks a fresh folder and file, then opens both to others at its end; the
    // second turn checks that the next start takes those rights away again.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(OpenDatabase());
        QSqlQuery q(QSqlDatabase::database());
        // REPLACE works on both turns, where a plain INSERT could clash with the row left by the
        // first.
        EXPECT_TRUE(q.exec("REPLACE INTO groups (lid, token) VALUES (x'01', '0123456789abcdef0123456789abcdef')"));
        CloseDefault();
        EXPECT_EQ(QFile::permissions(folder) & others, QFile::Permissions());
        EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
        // The owner's write right is checked too, since removing every right would also pass the
        // two checks above.
        EXPECT_TRUE(QFile::permissions(folder) & QFile::WriteOwner);
        EXPECT_TRUE(QFile::permissions(file) & QFile::WriteOwner);
        // Adds to the present rights instead of setting a fixed mask, so the owner's rights stay
        // and the next turn can still open the file.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther));
        ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther));
    }
}

TEST(Database, UnusableFolderFailsToOpen)
{
    QTemporaryDir home;
    // A regular file where the data folder's parent should be: nothing can be created below it.
    QFile blocker(home.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Creating a folder below a regular file fails for every user, while a write-protected folder
    // would not stop a test run as root.
    qputenv("XDG_DATA_HOME", blocker.fileName().toLocal8Bit());
    EXPECT_FALSE(OpenDatabase());
    // A failed open may leave the default connection registered; it is dropped here so that the
    // next test starts without it.
    CloseDefault();
}

TEST(Database, ForeignFileIsRefusedNotDamaged)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QDir().mkpath(home.path() + "/LumboPlayer");
    QFile foreign(home.path() + "/LumboPlayer/vx5.db");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // These bytes lack the SQLite header. SQLite notices that only when it first reads the file,
    // so opening the connection is not enough to detect it.
    foreign.write(QByteArray(4096, 'Z'));
    foreign.close();
    EXPECT_FALSE(OpenDatabase());
    CloseDefault();
    // The whole content is compared, so a single changed byte or a changed length fails the test.
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray(4096, 'Z'));
}

TEST(Database, NewerVersionIsUsedAsIsAndOlderFileIgnored)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + "/LumboPlayer";
    QDir().mkpath(folder);
    // The file holds version 2, above the 1 that a first start writes, and no table but configs,
    // so any other table found later must come from OpenDatabase.
    MakeFile(folder + "/vx5.db", {"CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
                                  "INSERT INTO configs VALUES ('ver', '2')"});
    MakeFile(folder + "/vx.db", {"CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT)",
                                 "INSERT INTO courses VALUES (x'01', x'02', '{}', '/p')"});
    ASSERT_TRUE(OpenDatabase());
    // No courses table means that neither the schema nor the copy ran, and the older file still
    // under its own name means that it was not moved aside.
    EXPECT_FALSE(QSqlDatabase::database().tables().contains("courses"));
    EXPECT_TRUE(QFile::exists(folder + "/vx.db"));
    CloseDefault();
}

TEST(Database, OlderFileIsCopiedOnceAndMovedAside)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + "/LumboPlayer";
    QDir().mkpath(folder);
    // Both rows carry data and sync values so that the checks below can tell which columns the
    // copy leaves behind.
    MakeFile(folder + "/vx.db",
             {"CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER)",
              "INSERT INTO courses VALUES (x'01', x'02', x'aa', '{\"n\":1}', '/old', 7)",
              "INSERT INTO courses VALUES (x'01', x'03', x'bb', '{\"n\":2}', '/old2', 8)"});
    // The current file already holds one of the courses, with its own values.
    MakeFile(folder + "/vx5.db", {});
    {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        ASSERT_TRUE(OpenDatabase());   // version 0: schema, then the upgrade
        CloseDefault();
    }
    EXPECT_FALSE(QFile::exists(folder + "/vx.db"));
    const QStringList moved = QDir(folder).entryList({"vx4@*.db"});
    // Stops the test unless exactly one file matches, because moved[0] is read next.
    ASSERT_EQ(moved.size(), 1);
    // The digits differ from run to run, so only the shape of the name is checked: four digits,
    // then four pairs, joined by dashes.
    EXPECT_TRUE(QRegularExpression("^vx4@\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.db$").match(moved[0]).hasMatch());

    // A second start, now without vx.db: still two rows, so nothing was lost or copied twice.
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM courses").toInt(), 2);
    EXPECT_EQ(Scalar("SELECT path FROM courses WHERE cid = x'02'").toString(), "/old");
    // The older row had x'aa' here and 7 in sync, yet both read as NULL: the copy leaves these
    // columns out. The path check above proves that the row exists, without which isNull() would
    // hold as well.
    EXPECT_TRUE(Scalar("SELECT data FROM courses WHERE cid = x'02'").isNull());
    EXPECT_TRUE(Scalar("SELECT sync FROM courses WHERE cid = x'02'").isNull());
    CloseDefault();
}

TEST(Database, ExistingCourseKeepsCurrentValuesAndBadVersionReRunsSchema)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + "/LumboPlayer";
    ASSERT_TRUE(OpenDatabase());
    QSqlQuery q(QSqlDatabase::database());
    ASSERT_TRUE(q.exec("INSERT INTO courses (lid, cid, info, path) VALUES (x'01', x'02', '{}', '/current')"));
    // Replaces the stored version with text that is no number, while the tables and the row
    // inserted above stay in place.
    ASSERT_TRUE(q.exec("UPDATE configs SET val = 'x' WHERE key = 'ver'"));
    CloseDefault();
    // The older file has the same lid and cid but the path '/old', so the path read after the next
    // start shows which row won.
    MakeFile(folder + "/vx.db", {"CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT)",
                                 "INSERT INTO courses VALUES (x'01', x'02', '{}', '/old')"});
    ASSERT_TRUE(OpenDatabase());   // 'x' reads as version 0: schema fails quietly, upgrade runs
    EXPECT_EQ(Scalar("SELECT path FROM courses WHERE cid = x'02'").toString(), "/current");
    // The older file is moved aside even though its only course was already present.
    EXPECT_FALSE(QFile::exists(folder + "/vx.db"));
    CloseDefault();
}

TEST(Database, MetasReadMissingAsZeroAndReplace)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    const QByteArray id = QByteArray::fromHex("0102030405060708090a0b0c");
    // No row has been written for this id yet, so a result of 0 does not tell a missing entry from
    // a stored 0.
    EXPECT_EQ(ReadMeta(id), 0);
    EXPECT_TRUE(WriteMeta(id, 60));
    // The second write for the same id must succeed and take the place of the first: 75 is read
    // back, not 60.
    EXPECT_TRUE(WriteMeta(id, 75));
    EXPECT_EQ(ReadMeta(id), 75);
}
