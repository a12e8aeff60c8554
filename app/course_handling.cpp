// Course and entry handling of the main window controller: opening a course, opening and
// stopping entries, positions and watched intervals, closing the course.
#include <QApplication>
#include <QFile>

#include <cstdlib>

#include "app/resume_prompt.h"
#include "app/win.h"
#include "app/win_captions.h"
#include "build_config.h"
#include "downloads/download_list.h"
#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "library/caption_files.h"
#include "library/content.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "library/text_viewer.h"
#include "media/decoder.h"
#include "platform/media_keys.h"
#include "server/picture_fetch.h"
#include "server/upload.h"
#include "store/course_state.h"
#include "store/course_store.h"
#include "store/coverage.h"
#include "store/database.h"
#include "store/error.h"
#include "store/playback_checkpoint.h"
#include "store/settings.h"
#include "view/control_bar.h"
#include "view/dialog.h"
#include "view/player_screen.h"
#include "view/seek_slider.h"

void Win::Course(const QByteArray& groupId, const QByteArray& courseId)
{
    if (courseActive)
        return;
    courseActive = true;
    setCursor(Qt::WaitCursor);
    sidebar->setEnabled(false);
    screen->ShowLoading(0, QString());
    QCoreApplication::processEvents();

    lid = groupId;
    cid = courseId;
    uploads->SetCourse(lid, cid);
    CourseRecord course;
    QSqlError error;
    const bool found = ReadCourse(lid, cid, &course, &error);
    if (DbError(error, this))
        return;   // stays busy: the reset offered by the report is the way out
    if (!found) {
        // The course or its group vanished (deleted elsewhere): end the opening and show the
        // course list as it is now.
        courseActive = false;
        ShowIdle();
        setCursor(Qt::ArrowCursor);
        sidebar->setEnabled(true);
        sidebar->ShowCourses();
        return;
    }
    const QString& path = course.path;

    courseFolder.setPath(path);
    courseFolder.mkpath(QStringLiteral("data"));
    const QJsonObject info = ParseObject(course.info);
    const QJsonArray content = ParseArray(course.data);
    const QJsonObject user = ParseObject(course.user);

    ++courseSerial;
    const QString downloadBase = QStringLiteral(".") + downloadDomain + QLatin1Char('/') + QString::fromLatin1(lid.toHex())
                                 + QLatin1Char('/') + course.token + QLatin1Char('/') + QString::fromLatin1(cid.toHex())
                                 + QLatin1Char('/');
    decoder->SetCourse(path, downloadBase);
    captions->SetCourse(path, downloadBase);
    QCoreApplication::processEvents();

    sidebar->ShowCourse(path, info, content, user);

    QCoreApplication::processEvents();
    setCursor(Qt::ArrowCursor);
    sidebar->setEnabled(true);
    QCoreApplication::processEvents();

    // The screen is prepared for the course at once; a cover that has to be fetched first is
    // shown when it comes, if its course is still the open one (the screen itself decides
    // whether a cover shows at that moment: never over a video).
    const QString image = ReadString(info.value(QStringLiteral("img")));
    screen->Prepare(image, DataFolderOf(path));
    const quint32 serial = courseSerial;
    const QString pictureFolder = DataFolderOf(courseFolder.path());
    // Picture names come from course documents: only a plain file name may become a path.
    pictures->Fetch(pictureFolder, IsPlainFileName(image) ? image : QString(), [this, serial] {
        if (courseActive && serial == courseSerial)
            screen->CoverArrived();
    });
    pictures->FetchAll(pictureFolder, PictureNames(content));

    MarkCourseOpened(lid, cid);
    const CourseState state = ReadCourseState(lid, cid);
    ApplyCourseRate(state.rate >= 0 ? state.rate : gSettings->prate.load());
}

void Win::ApplyCourseRate(int value)
{
    applyingCourseRate = true;
    screen->Foot()->Rate()->Slider()->setValue(value);
    applyingCourseRate = false;
}

void Win::ContinueCourse(const QByteArray& groupId, const QByteArray& courseId, const QByteArray& lesson, int number)
{
    Course(groupId, courseId);
    if (!courseActive || lid != groupId || cid != courseId)
        return;
    for (WContent* row : sidebar->Outline()->Entries())
        if (row->entry.number == number && row->entry.id == lesson) {
            Open(row->entry);
            return;
        }
}

void Win::Open(const ContentEntry& value)
{
    // The row, not the value, holds what changed since the value was taken (an exam passed).
    WContent* entry = sidebar->Outline()->Row(value);
    if (!entry || entry == Current() || decoder->pendingStarts() > 1 || ExamActive())
        return;
    StopItem(ItemStop::ToIdle);
    screen->ShowLoading(0, QString());
    const WExam* gate = entry->prerequisite;
    currentExam = gate ? std::optional<ContentEntry>(gate->entry) : std::nullopt;
    if (gate && !gate->passed()) {
        screen->ShowError(errors::kExamRequired, 0, QString());
        return;
    }
    current = entry->entry;
    entry->SetCurrent(true);
    switch (entry->entry.kind) {
    case ContentKind::Text:
        screen->Reset();
        textView->Show(entry->entry);
        WriteLastLesson(lid, cid, entry->entry.id, entry->entry.number);
        break;
    case ContentKind::Exam:
        currentExam = entry->entry;
        screen->Reset();
        examView->Show(entry->entry);
        break;
    case ContentKind::Media:
        downloads->SetPaused(true, entry->entry.id);
        currentMedia = entry->entry;
        itemDownloaded = -1;
        // What the decoder will try to resume (it reads the same value), to notice when it can't.
        savedSecond = gSettings->pcont ? int(ReadMeta(entry->entry.id)) : 0;
        firstReport = true;
        resumeArmed = false;
        currentCoverage = coverage::Read(entry->entry.id);
        WriteLastLesson(lid, cid, entry->entry.id, entry->entry.number);
        itemGeneration = decoder->Start(MediaItemOf(entry->entry));
        captions->Start(MediaItemOf(entry->entry), itemGeneration);
        captions->SetPlaying(playing);
        break;
    }
    UpdateMediaStatus();
    UpdatePowerRequest();
}

void Win::StopItem(ItemStop how)
{
    const bool closing = how == ItemStop::ForExit;
    Play(0);
    captions->Stop();
    if (how == ItemStop::ToIdle)
        screen->Reset();
    if (!current)
        return;
    if (WContent* row = Current())
        row->SetCurrent(false);
    if (current->isMedia()) {
        // Position, report, coverage and the end of the checkpoint in one transaction: a stop at
        // any moment leaves the report either queued or still in the checkpoint, never both. An
        // item stopped before it reported a second keeps the position saved earlier, and so does
        // one that could not resume its saved second yet.
        const PlaybackState state = Playback(watched.Snapshot());
        const QVector<WatchInterval> intervals = watched.Stop();
        ShowCoverage(intervals);
        checkpointSecond = -1;
        currentCoverage.clear();
        resumePrompt->Withdraw();
        resumeArmed = false;
        screen->Foot()->SeekSlider()->SetWatched({});
        screen->Foot()->SetPosition(0);
        bool stored = false;
        const qint64 row = FinishPlayback(state, &stored);
        if (!stored && state.hasPosition)
            WriteMeta(current->id, state.position);
        if (!state.report.isEmpty() && !closing)
            uploads->SendStored(row, state.report);
        if (closing)
            decoder->StopAndQuit();
        else
            decoder->Stop();
        downloads->SetPaused(false, QByteArray());
    }
    current.reset();
    currentExam.reset();
    lastSecond = -1;
    itemGeneration = 0;
    itemDownloaded = -1;
    mediaKeys->SetPosition(0);
    UpdateMediaStatus();
    UpdatePowerRequest();
}

void Win::ItemOpening(bool wantsPlaying)
{
    Play(wantsPlaying ? 1 : 0);
    // Neither the pause before an item nor the one at its end is the learner's to rewind.
    pausedAt.invalidate();
    ShowSidebar();
}

void Win::ItemEnded()
{
    Play(0);
    pausedAt.invalidate();
    ShowSidebar();
}

void Win::Position(int second, bool afterSeek)
{
    lastSecond = second;
    mediaKeys->SetPosition(second);
    if (second >= 0 && firstReport) {
        firstReport = false;
        // The saved second was not resumed although it should have been (not downloaded yet):
        // keep it, and offer the jump.
        const int duration = current ? current->duration : 0;
        if (!afterSeek && savedSecond > 0 && second < savedSecond && duration - savedSecond > 30) {
            watched.KeepResume(savedSecond);
            resumePrompt->Offer(savedSecond);
        }
    }
    if (const std::optional<WatchInterval> closed = watched.OnSecond(second, afterSeek))
        ShowCoverage({*closed});
    if (resumePrompt->Second() >= 0 && watched.pendingResume() < 0) {
        resumePrompt->Withdraw();
        resumeArmed = false;
    }
    screen->Foot()->SetPosition(second);
    ShowWatched();
    // Every few seconds of playback (of position, so also at a higher speed) and at every jump.
    constexpr int kCheckpointSeconds = 5;
    if (afterSeek || checkpointSecond < 0 || std::abs(second - checkpointSecond) >= kCheckpointSeconds)
        Checkpoint();
}

void Win::Checkpoint()
{
    if (!current || !current->isMedia() || !watched.reported())
        return;
    checkpointSecond = watched.position();
    WritePlaybackCheckpoint(Playback(watched.Snapshot()));
}

PlaybackState Win::Playback(const QVector<WatchInterval>& intervals) const
{
    PlaybackState state;
    state.mediaId = current->id;
    state.hasPosition = watched.reported();
    state.position = watched.StoredPosition();
    state.intervals = intervals;
    if (!intervals.isEmpty())
        state.report = uploads->Body(kReportViewing, ViewingPayload(current->id, intervals));
    return state;
}

void Win::ShowCoverage(const QVector<WatchInterval>& intervals)
{
    // The stored union is written by the checkpoint and the stop (store/playback_checkpoint.h),
    // in their transactions; here only what the window shows follows.
    if (intervals.isEmpty() || !current || !current->isMedia())
        return;
    coverage::Spans spans = currentCoverage;
    for (const WatchInterval& i : intervals)
        spans.append({i.first, i.second});
    currentCoverage = coverage::Union(spans);
    sidebar->Outline()->SetCoverage(current->id, currentCoverage);
}

void Win::ShowWatched()
{
    if (!current || !current->isMedia())
        return;
    // Stored, collected and running intervals, in seconds within the lesson.
    coverage::Spans units = currentCoverage;
    for (const WatchInterval& i : watched.intervals())
        units.append({i.first, i.second});
    if (const std::optional<WatchInterval> running = watched.Running())
        units.append({running->first, running->second});
    QVector<QPair<int, int>> seconds;
    const int duration = current->duration;
    for (const coverage::Span& u : coverage::Union(units)) {
        const int from = u.first * 5, to = duration > 0 ? std::min(duration, u.second * 5) : u.second * 5;
        if (to > from)
            seconds.append({from, to});
    }
    screen->Foot()->SeekSlider()->SetWatched(seconds);
}

void Win::ContinueAt(int second)
{
    if (second < 0 || !current || !current->isMedia())
        return;
    if (itemDownloaded >= second) {
        resumeArmed = false;
        decoder->Seek(second, 0);
    } else {
        resumeArmed = true;
    }
}

void Win::CloseCourse()
{
    if (!courseActive || ExamActive())
        return;
    StopItem(ItemStop::KeepScreen);
    courseActive = false;
    ++courseSerial;
    // Nothing of the closed course may be reopened from the error overlay.
    currentMedia.reset();
    currentExam.reset();
    QCoreApplication::processEvents();
    ShowIdle();
    ShowSidebar();
    sidebar->ShowCourses();
}

void Win::ShowIdle()
{
    screen->ShowIdle();
    textView->Close();
    examView->Close();
}

bool Win::ExamActive()
{
    if (!currentExam || !examView->Active())
        return false;
    auto* dialog = new WDialog(this);
    dialog->AddButton(QCoreApplication::translate("WDialog", "Close"));
    dialog->SetText(tr("Exam Active."), true);
    return true;
}

void Win::RemoveFiles(const QByteArray& id)
{
    if (id.isEmpty())
        return;
    // The files are the id's, whichever row of it is open.
    if (current && current->id == id)
        StopItem(ItemStop::ToIdle);
    // A scheduled download of this item must not write on into the deleted file.
    downloads->ReleaseFiles(lid, cid, id);
    for (bool low : {false, true})
        QFile::remove(MediaFilePath(courseFolder.path(), id, low));
    RemoveCaptionFiles(courseFolder.path(), id);
}

void Win::ExamPassed(const QByteArray& examId)
{
    exam::RecordPass(lid, examId);
    // Unlock at once: every row of this exam is marked passed; rows it guards open normally.
    for (WContent* row : sidebar->Outline()->Entries())
        if (row->entry.id == examId)
            if (auto* exam = qobject_cast<WExam*>(row))
                exam->SetPassed(true);
}
