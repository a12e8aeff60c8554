// The course store: a course read with its group by column name, a missing group, a stamp.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include "store/course_store.h"
#include "support/temp_store.h"

namespace {

const QByteArray kLid = QByteArray::fromHex("0102030405060708090a0b0c");
const QByteArray kCid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");

void Exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database());
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << sql.toStdString();
}

}  // namespace

// Both tables have "info" (and "lid"): the course's own document is the one read.
TEST(CourseStore, ReadsTheCourseWithItsGroup)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    Exec("INSERT INTO groups (lid, info, user, token) VALUES (?, '{\"group\": 1}', '{\"u\": 2}', 'tok')", {kLid});
    Exec("INSERT INTO courses (lid, cid, data, info, path) VALUES (?, ?, '[1]', '{\"course\": 1}', '/c')", {kLid, kCid});

    CourseRecord record;
    QSqlError error;
    ASSERT_TRUE(ReadCourse(kLid, kCid, &record, &error));
    EXPECT_EQ(error.type(), QSqlError::NoError);
    EXPECT_EQ(record.path, "/c");
    EXPECT_EQ(record.info, "{\"course\": 1}");
    EXPECT_EQ(record.data, "[1]");
    EXPECT_EQ(record.user, "{\"u\": 2}");
    EXPECT_EQ(record.token, "tok");

    MarkCourseOpened(kLid, kCid);
    QSqlQuery last(QSqlDatabase::database());
    ASSERT_TRUE(last.exec("SELECT last FROM courses") && last.next());
    EXPECT_GT(last.value(0).toLongLong(), 0);
}

// A course whose group row is gone reads as missing, not as an error.
TEST(CourseStore, CourseWithoutGroupIsMissing)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    Exec("INSERT INTO courses (lid, cid, data, info, path) VALUES (?, ?, '[]', '{}', '/c')", {kLid, kCid});
    CourseRecord record;
    QSqlError error;
    EXPECT_FALSE(ReadCourse(kLid, kCid, &record, &error));
    EXPECT_EQ(error.type(), QSqlError::NoError);
}
