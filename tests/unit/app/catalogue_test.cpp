// The four translation catalogues: same keys everywhere (except the documented gaps), no empty
// texts, placeholders kept, every entry present in the compiled catalogue the program loads, and
// every key the sources look up present in each catalogue.
#include "support/app_modal.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

using Key = QPair<QString, QString>;  // context, source

// Returns a map from (context, source) to translated text for one language. A function that
// returns a value can't use ASSERT macros, so a file that won't open is recorded as a failure and
// the caller carries on with an empty map.
QMap<Key, QString> ReadTs(const QString& language)
{
    QMap<Key, QString> out;
    QFile f(QStringLiteral(LUMBO_SOURCE_DIR "/resources/i18n/%1.ts").arg(language));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << language.toStdString();
    QXmlStreamReader xml(&f);
    QString context, source;
    // The last context name read stays in force for the messages that follow it, until the next
    // one replaces it. Malformed XML also makes atEnd() true, so the error check after the loop is
    // what tells a broken file from a finished one.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // Checked before the insert because QMap::insert overwrites silently, and the earlier
            // of two equal keys would vanish unnoticed.
            EXPECT_FALSE(out.contains({context, source})) << "duplicate " << source.toStdString();
            // By default readElementText() raises an error on a nested element, so a translation
            // with child tags, such as plural forms, ends the loop and fails the error check.
            out.insert({context, source}, xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << language.toStdString() << ": " << xml.errorString().toStdString();
    return out;
}

// The documented gaps: the restart question has no English text (the key is shown), and Arabic
// has no direction entry (so it is right to left).
QSet<Key> NotInEnglish()
{
    // The first test checks this set both ways: once one of these keys gains an English entry, it
    // must leave the set. The set for Arabic follows the same rule.
    return {{"SSettings", "Language Change Restart."}, {"SSettings", "Later"}, {"SSettings", "Restart"}};
}
QSet<Key> NotInArabic()
{
    return {{"QObject", "direction"}};
}

// Returns the %digit markers of a text with repeats kept, so two texts match only if each marker
// occurs equally often. "Free up at least %2 MB of space on drive %1." gives %1, %2, the same as
// its key "File Space %1 < %2.".
QStringList Placeholders(const QString& text)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    // Sorted because a translation may put its markers in a different order from the key.
    found.sort();
    return found;
}

TEST(Catalogues, SameKeysInEveryLanguageExceptDocumentedGaps)
{
    const auto farsi = ReadTs("Farsi");
    const auto kurdi = ReadTs("Kurdi");
    const auto english = ReadTs("English");
    const auto arabic = ReadTs("Arabic");
    // Stops here on a nearly empty catalogue, as the loops below would have little to compare.
    ASSERT_GT(farsi.size(), 100);

    // The union of all four catalogues, so a key is checked everywhere even if just one language
    // has it. Taking one language as the reference would miss keys absent from that one.
    QSet<Key> all;
    for (const auto* c : {&farsi, &kurdi, &english, &arabic})
        for (auto it = c->begin(); it != c->end(); ++it)
            all.insert(it.key());

    const QSet<Key> notInEnglish = NotInEnglish(), notInArabic = NotInArabic();
    for (const Key& k : all) {
        const std::string name = (k.first + " / " + k.second).toStdString();
        EXPECT_TRUE(farsi.contains(k)) << name;
        EXPECT_TRUE(kurdi.contains(k)) << name;
        // Compares presence with the gap list instead of skipping listed keys, so an unexpected
        // entry fails as well as a missing one.
        EXPECT_EQ(english.contains(k), !notInEnglish.contains(k)) << name;
        EXPECT_EQ(arabic.contains(k), !notInArabic.contains(k)) << name;
    }
    EXPECT_EQ(english.value({"QObject", "direction"}), "ltr");
    EXPECT_EQ(farsi.value({"QObject", "direction"}), "rtl");
    EXPECT_EQ(kurdi.value({"QObject", "direction"}), "rtl");
}

TEST(Catalogues, TextsKeepPlaceholdersAndLoadFromTheProgram)
{
    // Comes before the loop, which opens the compiled catalogues under the :/qm/ resource path.
    LoadAppResources();
    for (const char* language : {"English", "Farsi", "Kurdi", "Arabic"}) {
        const auto entries = ReadTs(language);
        // A fresh translator for each language, asked directly and not installed in the
        // application, so an answer can come from this catalogue alone.
        QTranslator compiled;
        ASSERT_TRUE(compiled.load(QStringLiteral(":/qm/%1").arg(language))) << language;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const std::string name = std::string(language) + ": " + (it.key().first + " / " + it.key().second).toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << name;
            if (it.key().second != QLatin1String("direction")) {
                EXPECT_EQ(Placeholders(it.value()), Placeholders(it.key().second)) << name;
            }
            // translate() gives a null string for an unknown key. A compiled catalogue that is
            // older than its .ts file therefore shows up here as a missing or differing text.
            EXPECT_EQ(compiled.translate(it.key().first.toUtf8(), it.key().second.toUtf8()), it.value()) << name;
        }
    }
}

// Every text the program's sources look up under a fixed key (tr and translate calls, found by
// the translation extractor) has a translation in every catalogue, apart from the same
// documented gaps. Keys chosen at run time (the error catalogue) are covered by the overlay's
// own tests.
TEST(Catalogues, EveryKeyTheCodeShowsIsTranslated)
{
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    // A missing tool fails the test instead of skipping it, so the key check can't drop out
    // silently.
    ASSERT_FALSE(lupdate.isEmpty()) << "lupdate is missing (scripts/deps.sh installs qttools5-dev-tools)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The extractor writes to a temporary directory that is removed when the test ends, which
    // leaves the real catalogues untouched.
    const QString extracted = dir.filePath(QStringLiteral("Code.ts"));
    QStringList args{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")};
    // This list is kept by hand: texts in a new source directory go unchecked until it is added
    // here.
    for (const char* module : {"app", "store", "media", "view", "library", "exam", "downloads", "settings",
                               "server", "platform"})
        args << QStringLiteral(LUMBO_SOURCE_DIR "/") + QLatin1String(module);
    args << QStringLiteral("-ts") << extracted;
    QProcess run;
    // Merges the error stream into standard output, so the readAll() in the exit code check shows
    // both.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(lupdate, args);
    // Waits up to two minutes. The result is also false when the process could not be started.
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    // The extractor's file lists the keys with empty translations; read them all.
    QSet<Key> code;
    {
        QFile f(extracted);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString context;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Only names and sources matter here. The set folds a text found in several places
            // into one key.
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                code.insert({context, xml.readElementText()});
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    // Guards against an extractor run that succeeds but finds almost nothing, which would let the
    // loop below pass without checking much.
    ASSERT_GT(code.size(), 50);

    const QSet<Key> notInEnglish = NotInEnglish(), notInArabic = NotInArabic();
    for (const char* language : {"English", "Farsi", "Kurdi", "Arabic"}) {
        const auto catalogue = ReadTs(language);
        const QLatin1String name(language);
        for (const Key& k : code) {
            // A gap excuses a key in its own language only: "Later" may be absent from English but
            // is still required in Arabic.
            if ((name == QLatin1String("English") && notInEnglish.contains(k))
                || (name == QLatin1String("Arabic") && notInArabic.contains(k)))
                continue;
            const std::string name = std::string(language) + ": " + (k.first + " / " + k.second).toStdString();
            // value() returns an empty string for an absent key, so this one check catches both a
            // missing entry and a blank text.
            EXPECT_FALSE(catalogue.value(k).trimmed().isEmpty()) << name;
        }
    }
}

TEST(Catalogues, EnglishTextsShownByTheErrorOverlay)
{
    const auto english = ReadTs("English");
    // Keys work as identifiers and need not match the English wording: "Device" is shown as
    // "Output". The comparison is exact, so a change of wording in English.ts must be repeated
    // here.
    struct Case { const char* context; const char* key; const char* text; } cases[] = {
        {"MError", "File Space %1 < %2.", "Free up at least %2 MB of space on drive %1."},
        {"MError", "App Play %1.", "Error %1 occured while playing the file."},
        {"MError", "Unknown Error %1-%2.", "Unknown error %1-%2 occured."},
        {"MError", "Support", "Package Support"},
        {"WDownload", "File Open %1.", "Error %1 occurred while opening the file."},
        {"WDownload", "Delete", "Download Delete"},
        {"SSettings", "Device", "Output"},
        {"Win", "Exam Active.", "The exam is not over."},
        {"WDialog", "Close", "Close"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(english.value({c.context, c.key}), QString::fromUtf8(c.text)) << c.key;
}

}  // namespace
