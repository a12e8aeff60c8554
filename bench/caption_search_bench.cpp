// The outline's caption search over 100 hours of captions: 100 one-hour lessons, each with an
// English and a Farsi caption file of one cue every 3 seconds (240,000 cues), written as real
// WebVTT files and read by the index as the player reads a course folder. A query that matches
// nothing and one that matches only the last cue of the course scan every cue, the worst case
// for the 50 ms target; the Farsi one is typed with Arabic letter forms and a diacritic. A
// common word stops at the first page of hits. Building the index is measured beside it, both
// ways a course opens: parsing and normalising every file (a course imported before indexes were
// stored), and reading the stored index each file got at import or download. Either runs on a
// worker, off the interface thread.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "library/caption_search.h"
#include "library/content.h"

namespace {

constexpr int kLessons = 100;
constexpr int kCuesPerLesson = 3600 / 3;

const char* const kEnglish[] = {"the", "lesson", "function", "value", "network", "student", "example", "and",
                                "we", "will", "see", "how", "this", "works", "in", "practice", "data", "model",
                                "first", "second", "step", "result", "because", "course", "question"};
const char* const kFarsi[] = {"درس", "این", "که", "را", "می‌بینیم", "مثال", "داده", "شبکه", "دانشجو", "مقدار",
                              "تابع", "در", "با", "یک", "نتیجه", "گام", "اول", "دوم", "پرسش", "دوره",
                              "چگونه", "کار", "می‌کند", "برای", "است"};

QString Stamp(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// One sentence of 8 to 14 words from `words`.
template <size_t N>
QString Sentence(QRandomGenerator& random, const char* const (&words)[N])
{
    QStringList out;
    const int count = 8 + int(random.bounded(7));
    for (int i = 0; i < count; ++i)
        out << QString::fromUtf8(words[random.bounded(int(N))]);
    return out.join(QLatin1Char(' '));
}

struct Course {
    QTemporaryDir dir;
    QVector<ContentEntry> entries;
};

Course& TheCourse()
{
    static Course course;
    if (!course.entries.isEmpty())
        return course;
    QRandomGenerator random(7);
    for (int lesson = 0; lesson < kLessons; ++lesson) {
        ContentEntry e;
        e.kind = ContentKind::Media;
        e.type = QStringLiteral("vid");
        e.id = QByteArray::fromHex(QByteArray::number(lesson + 1, 16).rightJustified(24, '0'));
        e.captions = QStringList{QStringLiteral("en"), QStringLiteral("fa")};
        for (const QString& lang : qAsConst(e.captions)) {
            QString text = QStringLiteral("WEBVTT\n\n");
            for (int cue = 0; cue < kCuesPerLesson; ++cue) {
                const qint64 start = qint64(cue) * 3000;
                QString line = lang == QLatin1String("en") ? Sentence(random, kEnglish) : Sentence(random, kFarsi);
                // The last cue of the course holds the two rare words.
                if (lesson == kLessons - 1 && cue == kCuesPerLesson - 1)
                    line += lang == QLatin1String("en") ? QStringLiteral(" quaternion") : QStringLiteral(" کتابخانه‌ی");
                text += Stamp(start) + QStringLiteral(" --> ") + Stamp(start + 2900) + QLatin1Char('\n') + line
                    + QStringLiteral("\n\n");
            }
            QFile file(QDir(course.dir.path()).filePath(IdToText(e.id) + QLatin1Char('.') + lang + QStringLiteral(".vtt")));
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
                qFatal("cannot write the caption files");
        }
        course.entries << e;
    }
    return course;
}

// Stored indexes go to a data folder of the benchmark's own.
QTemporaryDir& DataHome()
{
    static QTemporaryDir dir;
    return dir;
}

void RemoveStoredIndexes()
{
    QDir(DataHome().path()).removeRecursively();  // made again by the next store
}

// range(0): 0 parse every caption file, 1 read the stored indexes.
void BM_CaptionIndexBuild(benchmark::State& state)
{
    Course& course = TheCourse();
    const bool stored = state.range(0) == 1;
    if (stored) {
        CaptionIndex warm;
        warm.Build(course.dir.path(), course.entries);  // stores every file's index
    }
    int parsed = 0;
    for (auto _ : state) {
        if (!stored) {
            state.PauseTiming();
            RemoveStoredIndexes();
            state.ResumeTiming();
        }
        CaptionIndex index;
        index.Build(course.dir.path(), course.entries);
        parsed = index.parsedFiles();
        benchmark::DoNotOptimize(index.size());
    }
    if (parsed != (stored ? 0 : kLessons * 2))
        state.SkipWithError("the index was not built the way this case measures");
}

// range(0): 0 no match, 1 the English rare word, 2 the Farsi rare word typed with Arabic forms,
// 3 a common word (first page of hits).
void BM_CaptionSearch(benchmark::State& state)
{
    Course& course = TheCourse();
    static CaptionIndex index;
    if (index.size() == 0)
        index.Build(course.dir.path(), course.entries);
    const QString queries[] = {QStringLiteral("zebra crossing"), QStringLiteral("Quaternion"),
                               QString::fromUtf8("كِتابخانهي"), QStringLiteral("network")};
    const int expected[] = {0, 1, 1, 50};
    const QString& query = queries[state.range(0)];
    int found = 0;
    for (auto _ : state) {
        const QVector<CaptionHit> hits = index.Search(query);
        found = hits.size();
        benchmark::DoNotOptimize(found);
    }
    if (found != expected[state.range(0)])
        state.SkipWithError("the search found the wrong number of cues");
    state.counters["cues"] = index.size();
    state.counters["hits"] = found;
}

}  // namespace

BENCHMARK(BM_CaptionIndexBuild)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CaptionSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!DataHome().isValid())
        qFatal("no temporary data folder");
    qputenv("XDG_DATA_HOME", DataHome().path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
