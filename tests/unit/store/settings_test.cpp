// The settings record: defaults, decoding, clamping and storing.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include "store/settings.h"
#include "support/temp_store.h"

namespace {

// Stores raw bytes under the key, bypassing the Settings object, so a test can plant values that
// Save would not write. A failing ASSERT here returns only from this helper; the calling test
// carries on and its own check reports the wrong value.
void Put(const char* key, const QByteArray& val)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("REPLACE INTO configs (key, val) VALUES (?, ?)");
    q.bindValue(0, QString::fromLatin1(key));
    q.bindValue(1, val);
    ASSERT_TRUE(q.exec());
}

// Reads the raw column back. A failed query and an absent row both give "<missing>", so neither
// can pass for an empty stored value.
QByteArray Stored(const char* key)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare("SELECT val FROM configs WHERE key = ?");
    q.bindValue(0, QString::fromLatin1(key));
    if (!q.exec() || !q.next())
        return "<missing>";
    return q.value(0).toByteArray();
}

}  // namespace

TEST(Settings, EmptyTableGivesDefaults)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    const Settings& s = *gSettings;
    EXPECT_TRUE(s.plang.isEmpty());
    EXPECT_FALSE(s.ppause);
    EXPECT_TRUE(s.pcont);
    EXPECT_EQ(s.prate, 5);
    EXPECT_EQ(s.pgain, 50);
    EXPECT_EQ(s.pcache, 2);
    EXPECT_EQ(s.dlfrom, -1);
    EXPECT_EQ(s.dltill, 0);
    EXPECT_EQ(s.vquality, 1);
    EXPECT_EQ(s.adevice, "Default Output Device");
    EXPECT_EQ(s.asample, "Auto");
    EXPECT_EQ(s.arate, 0);
    EXPECT_EQ(s.pcapsize, 1);
    EXPECT_TRUE(s.pcapbg);
    EXPECT_FALSE(s.ltr);
}

TEST(Settings, DecodingAndClamps)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    // The reader is a plain function pointer, which lambdas without captures convert to. It lets
    // one table check int and bool fields alike, the bools cast to 0 or 1.
    struct Case { const char* key; QByteArray val; int (*read)(const Settings&); int expected; };
    // Out-of-range numbers move to the nearest bound: pcache to 1..100, vquality to 1..3, pcapsize
    // to 0..2. Text that is not wholly a number counts as 0, so "12x" gives 0 and not 12.
    const Case cases[] = {
        {"pcache", "0", [](const Settings& s) { return s.pcache.load(); }, 1},
        {"pcache", "500", [](const Settings& s) { return s.pcache.load(); }, 100},
        {"pcache", "37", [](const Settings& s) { return s.pcache.load(); }, 37},
        {"vquality", "7", [](const Settings& s) { return s.vquality.load(); }, 3},
        {"vquality", "0", [](const Settings& s) { return s.vquality.load(); }, 1},
        {"vquality", "2", [](const Settings& s) { return s.vquality.load(); }, 2},
        {"prate", "fast", [](const Settings& s) { return s.prate.load(); }, 0},
        {"prate", "12x", [](const Settings& s) { return s.prate.load(); }, 0},
        {"dlfrom", "-1", [](const Settings& s) { return s.dlfrom.load(); }, -1},
        {"pcont", "0", [](const Settings& s) { return int(s.pcont.load()); }, 0},
        {"ppause", "2", [](const Settings& s) { return int(s.ppause.load()); }, 1},
        {"vgpu", "", [](const Settings& s) { return int(s.vgpu.load()); }, 0},
        {"pcapsize", "2", [](const Settings& s) { return s.pcapsize.load(); }, 2},
        {"pcapsize", "9", [](const Settings& s) { return s.pcapsize.load(); }, 2},
        {"pcapsize", "-3", [](const Settings& s) { return s.pcapsize.load(); }, 0},
        {"pcapbg", "0", [](const Settings& s) { return int(s.pcapbg.load()); }, 0},
    };
    for (const Case& c : cases) {
        Put(c.key, c.val);
        // Built after Put because the row has to be in the table when the object loads. Rows of
        // earlier cases stay there, which is harmless as each case reads only its own key.
        Settings loaded;
        EXPECT_EQ(c.read(loaded), c.expected) << c.key << "=" << c.val.constData();
    }
}

TEST(Settings, TextValuesAreUtf8)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    Put("adevice", QString::fromUtf8("بلندگو").toUtf8());
    Settings loaded;
    EXPECT_EQ(loaded.adevice, QString::fromUtf8("بلندگو"));
}

TEST(Settings, SaveStoresDecimalTextAndLeavesTheField)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(gSettings->Save("pgain", 73));
    EXPECT_EQ(Stored("pgain"), "73");
    // Save writes the row only: the table now holds 73 while the field still has its default 50. A
    // caller that wants the new value in memory must set the field as well.
    EXPECT_EQ(gSettings->pgain, 50);
    EXPECT_TRUE(gSettings->Save("dlfrom", -1));
    EXPECT_EQ(Stored("dlfrom"), "-1");
    // Unlike Save, this changes both the row and the field.
    gSettings->SetLanguage("Farsi");
    EXPECT_EQ(Stored("plang"), "Farsi");
    EXPECT_EQ(gSettings->plang, "Farsi");
    EXPECT_EQ(Settings().plang, "Farsi");
}

TEST(Settings, InstallationIdIsCreatedOnceAndKept)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    const QByteArray id = gSettings->InstallationId();
    EXPECT_EQ(id.size(), 16);
    EXPECT_EQ(gSettings->InstallationId(), id);
    // A new object has nothing cached from the calls above, so an equal id shows that it was
    // stored and not just remembered.
    EXPECT_EQ(Settings().InstallationId(), id);
}
