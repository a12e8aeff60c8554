// Course library build and search costs: the course list with 1,000 courses read from a real
// database file, and an outline of 5,000 entries in 50 segments (offscreen platform). Both carry
// progress: every course has a content of 20 entries (16 lessons, 4 exams) and the learner has
// watched something of every other lesson, in the list's courses and in the outline, so building
// includes reading the coverage and computing shares and counts. The
// "Styled" variants build the same panes the way the player shows them: inside a 350-pixel
// sidebar under the application style sheet, whose polishing of every widget is much of the
// real cost.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include "library/course_list.h"
#include "library/outline.h"
#include "library/progress.h"
#include "store/course_state.h"
#include "store/coverage.h"
#include "store/database.h"
#include "store/settings.h"
#include "view/theme.h"

namespace {

QJsonArray Outline(int entries)
{
    QJsonArray content;
    const char* types[] = {"vid", "aud", "txt", "exm"};
    for (int i = 0; i < entries; ++i) {
        if (i % 100 == 0)
            content.append(QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", QStringLiteral("Segment %1").arg(i / 100)},
                                       {"desc", "<p>segment description</p>"}});
        QJsonObject e{{"type", types[i % 4]}, {"stat", 1}, {"name", QStringLiteral("Lesson number %1").arg(i)},
                      {"desc", QStringLiteral("<div>description of lesson %1 with some words</div>").arg(i)},
                      {"_id", QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'))}, {"time", 90500},
                      {"size", QJsonArray{1000, 0}}, {"cdn", QJsonArray{1, 0}}};
        if (i % 4 == 3)
            e.insert("exam", QJsonObject{{"time", 30}, {"preq", i % 40 == 3 ? 1 : 0}});
        content.append(e);
    }
    return content;
}

// Coverage for every other media entry of a content: a watched start and a later stretch.
void FillCoverage(const QJsonArray& content)
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    int media = 0;
    for (const QJsonValue& v : content) {
        const QJsonObject e = v.toObject();
        const QString type = e.value("type").toString();
        if ((type == "vid" || type == "aud") && media++ % 2 == 0)
            coverage::Add(db, QByteArray::fromHex(e.value("_id").toString().toLatin1()), {{0, 6}, {9, 14}});
    }
    db.commit();
}

// The content of course n: 20 entries with ids of their own (the course number in the id).
QJsonArray CourseContent(int n)
{
    QJsonArray content;
    for (int i = 0; i < 20; ++i) {
        QJsonObject e{{"type", i % 5 == 4 ? "exm" : "vid"}, {"stat", 1}, {"name", QStringLiteral("Lesson %1").arg(i)},
                      {"_id", QStringLiteral("c%1%2").arg(n, 11, 16, QLatin1Char('0')).arg(i, 12, 16, QLatin1Char('0'))},
                      {"time", 300000 + i * 1000}, {"size", QJsonArray{1000, 0}}, {"cdn", QJsonArray{1, 0}}};
        if (i % 5 == 4)
            e.insert("exam", QJsonObject{{"time", 10}});
        content.append(e);
    }
    return content;
}

void FillCourses(int count)
{
    QSqlQuery group;
    group.prepare("INSERT INTO groups (lid, info, user, token) VALUES (?, '{}', '{}', ?)");
    group.addBindValue(QByteArray(12, '\x01'));
    group.addBindValue(QStringLiteral("0123456789abcdef0123456789abcdef"));
    group.exec();
    QSqlQuery course;
    course.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, ?, '/tmp/c', ?)");
    for (int i = 0; i < count; ++i) {
        QByteArray cid(12, '\0');
        cid[0] = char(i >> 8);
        cid[1] = char(i);
        const QJsonArray content = CourseContent(i);
        course.bindValue(0, QByteArray(12, '\x01'));
        course.bindValue(1, cid);
        course.bindValue(2, QJsonDocument(content).toJson(QJsonDocument::Compact));
        course.bindValue(3, QStringLiteral(R"({"name": "Course %1", "desc": "<p>About course %1</p>"})").arg(i));
        course.bindValue(4, qint64(i));
        course.exec();
        FillCoverage(content);
        // The lesson opened last, for every other course.
        if (i % 2 == 0)
            WriteLastLesson(QByteArray(12, '\x01'), cid,
                            QByteArray::fromHex(content.at(3).toObject().value("_id").toString().toLatin1()), 4);
    }
}

// The application style sheet for one benchmark, and a sidebar-wide parent that is shown.
class Styled {
public:
    Styled()
    {
        qApp->setStyleSheet(StyleSheet(BuildThemeColors()));
        side.setFixedSize(350, 600);
        side.show();
    }
    ~Styled() { qApp->setStyleSheet(QString()); }
    QWidget side;
};

void BM_CourseListLoad(benchmark::State& state)
{
    SCourses list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Load());
        // What the event loop does next: layout requests, then the old content's deletion
        // (posted deletions run only when asked for by type).
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["cards"] = list.Cards().size();
}

void BM_CourseListLoadStyled(benchmark::State& state)
{
    Styled styled;
    auto* list = new SCourses(&styled.side);
    list->resize(styled.side.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(list->Load());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["cards"] = list->Cards().size();
}

void BM_CourseListFilter(benchmark::State& state)
{
    SCourses list;
    list.Load();
    int i = 0;
    for (auto _ : state)
        list.Filter(i++ % 2 ? QStringLiteral("course 99") : QString());
}

void BM_OutlineLoad(benchmark::State& state)
{
    const QJsonArray content = Outline(int(state.range(0)));
    SCourse pane;
    for (auto _ : state) {
        pane.Load(QStringLiteral("/tmp/c"), QJsonObject{{"name", "Bench"}}, content, QJsonObject());
        // What the event loop does next: layout requests, then the old content's deletion
        // (posted deletions run only when asked for by type).
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["entries"] = pane.Entries().size();
}

void BM_OutlineLoadStyled(benchmark::State& state)
{
    const QJsonArray content = Outline(int(state.range(0)));
    Styled styled;
    auto* pane = new SCourse(&styled.side);
    pane->resize(styled.side.size());
    for (auto _ : state) {
        pane->Load(QStringLiteral("/tmp/c"), QJsonObject{{"name", "Bench"}}, content, QJsonObject());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["entries"] = pane->Entries().size();
}

void BM_OutlineFilter(benchmark::State& state)
{
    SCourse pane;
    pane.Load(QStringLiteral("/tmp/c"), QJsonObject(), Outline(int(state.range(0))), QJsonObject());
    int i = 0;
    for (auto _ : state)
        pane.Filter(i++ % 2 ? QStringLiteral("lesson number 42") : QString());
}

void BM_OutlineFilterStyled(benchmark::State& state)
{
    Styled styled;
    auto* pane = new SCourse(&styled.side);
    pane->resize(styled.side.size());
    pane->Load(QStringLiteral("/tmp/c"), QJsonObject(), Outline(int(state.range(0))), QJsonObject());
    QCoreApplication::sendPostedEvents();
    int i = 0;
    for (auto _ : state)
        pane->Filter(i++ % 2 ? QStringLiteral("lesson number 42") : QString());
}

// The part of the list's build that progress adds beside the cards: 1,000 content documents
// parsed and their shares computed against the coverage table.
void BM_CourseSharesOnly(benchmark::State& state)
{
    QVector<QByteArray> documents;
    for (int i = 0; i < 1000; ++i)
        documents.append(QJsonDocument(CourseContent(i)).toJson(QJsonDocument::Compact));
    for (auto _ : state) {
        const QHash<QByteArray, coverage::Spans> covered = coverage::ReadAll();
        qint64 sum = 0;
        for (const QByteArray& d : documents)
            sum += ShareOfContent(ParseArray(d), QStringList(), covered).done;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BuildOutlineModelOnly(benchmark::State& state)
{
    const QJsonArray content = Outline(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildOutline(QStringLiteral("/tmp/c"), QJsonObject(), content, QJsonObject()));
}

}  // namespace

BENCHMARK(BM_CourseListLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseListLoadStyled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseListFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineLoadStyled)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineFilter)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineFilterStyled)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseSharesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOutlineModelOnly)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!OpenDatabase())
        return 1;
    gSettings = new Settings;
    FillCourses(1000);
    FillCoverage(Outline(5000));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete gSettings;
    return 0;
}
