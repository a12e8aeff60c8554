// The download list pane on its own: notices, the unique queue, the header buttons and the
// night window's timer against a pinned clock. No server: rows here never reach the network.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

#include "downloads/download_list.h"
#include "view/progress_ring.h"
#include "downloads/scheduled_downloader.h"
#include "support/temp_store.h"

namespace {

// In milliseconds, the unit of NextEvaluationMs.
constexpr int kHour = 3600 * 1000;

// Builds a 12-byte id: eleven equal bytes and the tag. Ids with different tags differ in the last
// byte only, and Id(1) ends in the byte 1, not the digit.
QByteArray Id(char tag)
{
    return QByteArray(11, '\x33') + tag;
}

// Each test gets its own store and a list built on it. The list's clock reads now_ at every call,
// so a test moves time by assigning now_ and calling SetWindow again.
class DownloadList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store_.ok());
        list_ = std::make_unique<SDownloads>();
        list_->SetClockForTest([this] { return now_; });
    }
    // The list goes first, while the store and the now_ that its clock reads still exist.
    void TearDown() override { list_.reset(); }

    bool Visible(const char* name) const
    {
        auto* w = list_->findChild<QWidget*>(name);
        // The list is never shown here, so isVisible() would be false throughout. isVisibleTo asks
        // whether the child would appear if the list did; a missing child counts as not visible.
        return w && w->isVisibleTo(list_.get());
    }
    int TableRows() const
    {
        QSqlQuery q("SELECT COUNT(*) FROM downloads");
        // A failed query gives -1, which cannot be mistaken for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    }

    TempStore store_;
    QDateTime now_{QDate(2026, 3, 10), QTime(3, 0)};
    std::unique_ptr<SDownloads> list_;
};

TEST_F(DownloadList, EmptyNoticeFollowsTheQueue)
{
    // A start of -1 switches downloading off, so added rows stay queued and no download is tried.
    list_->SetWindow(-1, 0);
    EXPECT_TRUE(Visible("emptyNotice"));
    const QString longName = QString("A lesson with a very long name ").repeated(4).trimmed();
    list_->Add(Id('L'), Id('C'), Id(1), false, 1000, longName);
    ASSERT_EQ(list_->Rows().size(), 1);
    EXPECT_FALSE(Visible("emptyNotice"));
    // The name is elided to fit the row; the whole name is its tooltip.
    auto* name = list_->Rows()[0]->findChild<QLabel*>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->toolTip(), longName);
    EXPECT_NE(name->text(), longName);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    // The click takes effect before it returns: row, notice and table row are checked without
    // running the event loop.
    list_->Rows()[0]->findChild<QPushButton*>("delete")->click();
    EXPECT_TRUE(list_->Rows().isEmpty());
    EXPECT_TRUE(Visible("emptyNotice"));
    EXPECT_EQ(TableRows(), 0);
}

// The key of a queued file is its id together with the low flag. A different name does not make a
// new entry, and the second Add is dropped without replacing the first.
TEST_F(DownloadList, TheSameFileIsQueuedOncePerVariant)
{
    list_->SetWindow(-1, 0);
    list_->Add(Id('L'), Id('C'), Id(1), false, 1000, "one");
    list_->Add(Id('L'), Id('C'), Id(1), false, 1000, "one again");
    EXPECT_EQ(list_->Rows().size(), 1);
    EXPECT_EQ(TableRows(), 1);
    // The low-complexity file of the same entry is another file.
    list_->Add(Id('L'), Id('C'), Id(1), true, 500, "one, low");
    EXPECT_EQ(list_->Rows().size(), 2);
    EXPECT_EQ(TableRows(), 2);
}

TEST_F(DownloadList, RowsComeBackAfterARestartInQueueOrder)
{
    list_->SetWindow(-1, 0);
    list_->Add(Id('L'), Id('C'), Id(2), false, 1000, "second added first");
    // A lesson of 2 to 4 GiB keeps its size through the table.
    list_->Add(Id('L'), Id('C'), Id(1), true, 3000000000LL, "first added second");
    // The old list is destroyed before the new one is built, so the rows can only come from the
    // table.
    list_.reset();
    list_ = std::make_unique<SDownloads>();
    ASSERT_EQ(list_->Rows().size(), 2);
    // Id(2) was added first and must stay first; sorting by file id would reverse the two rows.
    EXPECT_EQ(list_->Rows()[0]->mid, Id(2));
    EXPECT_EQ(list_->Rows()[1]->mid, Id(1));
    EXPECT_TRUE(list_->Rows()[1]->low);
    EXPECT_EQ(list_->Rows()[1]->size, 3000000000LL);
    EXPECT_EQ(list_->Rows()[1]->name, "first added second");
    EXPECT_LT(list_->Rows()[0]->id, list_->Rows()[1]->id);
    EXPECT_FALSE(Visible("emptyNotice"));
}

TEST_F(DownloadList, OffHidesThePauseButtonAndShowsTheNotice)
{
    list_->SetWindow(-1, 0);
    EXPECT_TRUE(Visible("offNotice"));
    EXPECT_FALSE(Visible("pauseDownload"));
    EXPECT_FALSE(list_->WindowActive());
    // -1 means that no next look is scheduled, since an off window has no edge to wait for.
    EXPECT_EQ(list_->NextEvaluationMs(), -1);

    list_->SetWindow(1, 5);
    EXPECT_FALSE(Visible("offNotice"));
    EXPECT_TRUE(Visible("pauseDownload"));
}

TEST_F(DownloadList, WindowOpensAndSchedulesItsNextLook)
{
    list_->SetWindow(1, 5);  // at 03:00
    EXPECT_TRUE(list_->WindowActive());
    // From 03:00 to the window's end at 05:00 is 2 hours. The extra second puts the look just past
    // the edge, where the state has already changed.
    EXPECT_EQ(list_->NextEvaluationMs(), 2 * kHour + 1000);

    now_ = QDateTime(QDate(2026, 3, 10), QTime(6, 0));
    list_->SetWindow(1, 5);
    EXPECT_FALSE(list_->WindowActive());
    // At 06:00 the window is over; the next start is 01:00 the following day, 19 hours away.
    EXPECT_EQ(list_->NextEvaluationMs(), 19 * kHour + 1000);

    now_ = QDateTime(QDate(2026, 3, 10), QTime(23, 30));
    list_->SetWindow(22, 24);
    EXPECT_TRUE(list_->WindowActive());
    // An end hour of 24 means midnight: 30 minutes from 23:30, plus the second.
    EXPECT_EQ(list_->NextEvaluationMs(), 30 * 60 * 1000 + 1000);

    list_->SetWindow(-1, 0);
    EXPECT_FALSE(list_->WindowActive());
}

TEST_F(DownloadList, PauseButtonTogglesPausedAndStopsTheQueue)
{
    list_->SetWindow(1, 5);
    auto* button = list_->findChild<QPushButton*>("pauseDownload");
    ASSERT_NE(button, nullptr);
    // The cache key identifies the icon's content, so a changed key shows that the button switched
    // its picture.
    const qint64 running = button->icon().cacheKey();
    button->click();
    EXPECT_TRUE(list_->Paused());
    EXPECT_NE(button->icon().cacheKey(), running);
    // Paused: a new row is queued but nothing starts.
    list_->Add(Id('L'), Id('C'), Id(1), false, 1000, "one");
    EXPECT_FALSE(list_->Worker()->Busy());
    EXPECT_EQ(list_->Rows()[0]->result, 0);
    button->click();
    EXPECT_FALSE(list_->Paused());
    // Resumed: the row is tried at once; its course is unknown, so it fails on the spot.
    EXPECT_EQ(list_->Rows()[0]->result, 2);
    EXPECT_TRUE(Visible("resetErrors"));
}

// One result code with the mark it must produce. The tooltip is compared only when icon is true.
struct ResultCase {
    int result;
    bool icon;
    const char* tooltip;
};

class RowResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(RowResult, ShowsTheErrorMarkOfItsResult)
{
    const ResultCase& c = GetParam();
    WDownload row(1, Id('L'), Id('C'), Id(1), false, 1000, "one");
    // The loading sign is switched on first, so the check below proves that SetResult hides it.
    row.SetLoading(true);
    // The second argument is an error number that only some texts use: with 7, result 2 reads
    // "File Open 7." while result 1 stays "File Space."
    row.SetResult(c.result, 7);
    EXPECT_EQ(row.result, c.result);
    EXPECT_FALSE(row.loading->isVisibleTo(&row));
    if (!c.icon) {
        // The mark may not have been created yet, so a null pointer also counts as no mark.
        EXPECT_TRUE(row.error == nullptr || !row.error->isVisibleTo(&row));
        return;
    }
    ASSERT_NE(row.error, nullptr);
    EXPECT_TRUE(row.error->isVisibleTo(&row));
    EXPECT_EQ(row.error->toolTip(), QString::fromLatin1(c.tooltip));
}

INSTANTIATE_TEST_SUITE_P(Cases, RowResult,
                         ::testing::Values(ResultCase{-1, false, ""}, ResultCase{0, false, ""},
                                           ResultCase{1, true, "File Space."}, ResultCase{2, true, "File Open 7."},
                                           ResultCase{3, true, "File Write 7."}, ResultCase{498, true, "DL Expired."},
                                           ResultCase{499, true, "DL Limited."}, ResultCase{404, true, ""},
                                           ResultCase{503, true, ""}));

// One row takes several results in turn, because the mark is reused: its text has to follow the
// latest result, and -1 has to hide it again.
TEST(RowResultReset, ALaterResultReplacesTheEarlierMark)
{
    WDownload row(1, Id('L'), Id('C'), Id(1), false, 1000, "one");
    row.SetResult(404, 0);
    row.SetResult(2, 5);
    EXPECT_EQ(row.error->toolTip(), "File Open 5.");
    // A status without a text of its own must not keep the text of an earlier failure.
    row.SetResult(498, 0);
    row.SetResult(404, 0);
    EXPECT_TRUE(row.error->toolTip().isEmpty());
    row.SetResult(-1, 0);
    EXPECT_FALSE(row.error->isVisibleTo(&row));
    row.SetFraction(0.999);
    // The percentage is cut, not rounded: 0.999 gives 99%, so 100% does not appear before the
    // download is complete.
    EXPECT_EQ(row.percent->text(), "99%");
}

}  // namespace
