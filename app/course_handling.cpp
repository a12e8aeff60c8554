// Course and entry handling of the main window controller: opening a course, opening and
// stopping entries, positions and watched intervals, course pictures, closing the course.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "app/win.h"
#include "build_config.h"
#include "downloads/download_list.h"
#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "library/content.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "library/text_viewer.h"
#include "media/decoder.h"
#include "server/upload.h"
#include "store/database.h"
#include "store/settings.h"
#include "view/control_bar.h"
#include "view/dialog.h"
#include "view/player_screen.h"

MediaItem Win::ItemOf(const ContentEntry& entry)
{
    MediaItem item;
    item.id = entry.id;
    item.normal.size = entry.size[0];
    item.normal.serverMask = entry.cdn[0];
    item.low.size = entry.size[1];
    item.low.serverMask = entry.cdn[1];
    item.audio = entry.audio;
    item.duration = entry.duration;
    item.name = entry.name;
    item.image = entry.img;
    return item;
}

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
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT * FROM courses INNER JOIN groups ON courses.lid = groups.lid "
                             "WHERE courses.lid = ? AND courses.cid = ?"));
    q.bindValue(0, lid);
    q.bindValue(1, cid);
    q.exec();
    if (DbError(q.lastError(), this))
        return;   // stays busy: the reset offered by the report is the way out
    if (!q.next()) {
        // The course or its group vanished (deleted elsewhere): end the opening and show the
        // course list as it is now.
        courseActive = false;
        ShowIdle();
        setCursor(Qt::ArrowCursor);
        sidebar->setEnabled(true);
        sidebar->ShowCourses();
        return;
    }
    const QSqlRecord rec = q.record();
    // Both tables have "lid" and "info"; the course's columns come first in the joined row.
    const QString path = q.value(rec.indexOf(QStringLiteral("path"))).toString();
    const QByteArray infoText = q.value(rec.indexOf(QStringLiteral("info"))).toByteArray();
    const QByteArray dataText = q.value(rec.indexOf(QStringLiteral("data"))).toByteArray();
    const QByteArray userText = q.value(rec.indexOf(QStringLiteral("user"))).toByteArray();
    const QString token = q.value(rec.indexOf(QStringLiteral("token"))).toString();

    courseFolder.setPath(path);
    courseFolder.mkpath(QStringLiteral("data"));
    const QJsonObject info = ParseObject(infoText);
    const QJsonArray content = ParseArray(dataText);
    const QJsonObject user = ParseObject(userText);

    ++courseSerial;
    decoder->SetCourse(path, QStringLiteral(".") + downloadDomain + QLatin1Char('/')
                                 + QString::fromLatin1(lid.toHex()) + QLatin1Char('/') + token + QLatin1Char('/')
                                 + QString::fromLatin1(cid.toHex()) + QLatin1Char('/'));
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
    Image(image, [this, serial] {
        if (courseActive && serial == courseSerial)
            screen->CoverArrived();
    });
    Images(content);

    QSqlQuery last(QSqlDatabase::database());
    last.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    last.bindValue(0, QDateTime::currentMSecsSinceEpoch());
    last.bindValue(1, lid);
    last.bindValue(2, cid);
    last.exec();
}

void Win::Open(WContent* entry)
{
    if (!entry || entry == current || decoder->pendingStarts() > 1 || ExamActive())
        return;
    StopItem(false, false);
    screen->ShowLoading(0, QString());
    currentExam = entry->prerequisite;
    if (currentExam && !currentExam->passed()) {
        screen->ShowError(5, 0, QString());
        return;
    }
    current = entry;
    entry->SetCurrent(true);
    switch (entry->entry.kind) {
    case ContentKind::Text:
        screen->Reset();
        textView->Show(entry->entry);
        break;
    case ContentKind::Exam:
        currentExam = qobject_cast<WExam*>(entry);
        screen->Reset();
        examView->Show(entry->entry);
        break;
    case ContentKind::Media:
        downloads->SetPaused(true, entry->entry.id);
        currentMedia = entry;
        itemDownloaded = -1;
        itemGeneration = decoder->Start(ItemOf(entry->entry));
        break;
    }
    UpdateMediaStatus();
    UpdatePowerRequest();
}

void Win::StopItem(bool keepView, bool closing)
{
    Play(0);
    if (!keepView)
        screen->Reset();
    if (!current)
        return;
    current->SetCurrent(false);
    if (current->entry.isMedia()) {
        // An item stopped before it reported a second keeps the position saved earlier.
        if (watched.reported())
            WriteMeta(current->entry.id, watched.position());
        const QVector<WatchInterval> intervals = watched.Stop();
        screen->Foot()->SetPosition(0);
        if (!intervals.isEmpty())
            Upload(kReportViewing, ViewingPayload(current->entry.id, intervals), closing);
        decoder->Stop(closing);
        downloads->SetPaused(false, QByteArray());
    }
    current = nullptr;
    currentExam = nullptr;
    lastSecond = -1;
    itemGeneration = 0;
    itemDownloaded = -1;
    UpdateMediaStatus();
    UpdatePowerRequest();
}

void Win::Position(int second, bool afterSeek)
{
    if (second < 0) {
        // An item begins (-1) in the play/pause state the user wanted for it, which a pause made
        // while it was still loading changed; its end (-2) pauses it.
        Play(second == -1 && decoder->wantsPlaying() ? 1 : 0);
        ShowSidebar();
        return;
    }
    lastSecond = second;
    watched.OnSecond(second, afterSeek);
    screen->Foot()->SetPosition(second);
}

void Win::CloseCourse()
{
    if (!courseActive || ExamActive())
        return;
    StopItem(true, false);
    courseActive = false;
    ++courseSerial;
    // Nothing of the closed course may be reopened from the error overlay.
    currentMedia = nullptr;
    currentExam = nullptr;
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

void Win::RemoveFiles(WContent* entry)
{
    if (!entry)
        return;
    if (entry == current)
        StopItem(false, false);
    // A scheduled download of this item must not write on into the deleted file.
    downloads->ReleaseFiles(lid, cid, entry->entry.id);
    for (bool low : {false, true})
        QFile::remove(MediaFilePath(courseFolder.path(), entry->entry.id, low));
}

void Win::Image(const QString& name, std::function<void()> action)
{
    // Picture names come from course documents: only a plain file name may become a path.
    if (name.isEmpty() || !IsPlainFileName(name)) {
        if (action)
            action();
        return;
    }
    const QString file = DataFolderOf(courseFolder.path()) + QLatin1Char('/') + name;
    if (QFile::exists(file)) {
        if (action)
            action();
        return;
    }
    QString address = appUrl;
    address.replace(QLatin1Char('?'), QStringLiteral("img/") + QString::fromUtf8(QUrl::toPercentEncoding(name)) + QLatin1Char('?'));
    QNetworkReply* reply = client.get(QNetworkRequest(QUrl(address)));
    connect(reply, &QNetworkReply::finished, this, [reply, file, action = std::move(action)] {
        if (ReplySucceeded(reply)) {
            // Written whole or not at all, so a cut transfer never leaves half a picture that
            // would stop the next opening from fetching it again.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(reply->readAll());
                out.commit();
            }
        }
        if (action)
            action();
    });
}

void Win::Images(const QJsonArray& content)
{
    for (const QJsonValue& value : content) {
        const QJsonObject element = value.toObject();
        if (element.contains(QStringLiteral("items")))
            Images(element.value(QStringLiteral("items")).toArray());
        if (element.contains(QStringLiteral("img")))
            Image(ReadString(element.value(QStringLiteral("img"))), {});
        if (element.contains(QStringLiteral("imgs")))
            for (const QJsonValue& img : element.value(QStringLiteral("imgs")).toArray())
                Image(ReadString(img), {});
    }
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
