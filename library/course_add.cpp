// CourseAdder
#include "library/course_add.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

#include "build_config.h"
#include "library/course_import.h"
#include "library/look.h"
#include "media/post_call.h"
#include "platform/desktop.h"
#include "view/dialog.h"

struct CourseAdder::Job {
    ImportPlan plan;                  // the worker's until it finished
    std::atomic<qint64> done{0};      // bytes copied; written by the worker
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};  // set by the interface, read by the worker
};

namespace {

QString Megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

}  // namespace

CourseAdder::CourseAdder(QWidget* parent)
    : QObject(parent)
    , parent_(parent)
{
    tick_.setInterval(100);
    connect(&tick_, &QTimer::timeout, this, &CourseAdder::UpdateProgress);
}

CourseAdder::~CourseAdder()
{
    if (job_)
        job_->cancel = true;
    // Waits for a running copy, which the cancel flag ends at its next block.
    worker_.reset();
}

bool CourseAdder::event(QEvent* e)
{
    return RunPostedCall(e) || QObject::event(e);
}

WDialog* CourseAdder::ProgressDialog() const
{
    return dialog_;
}

QString CourseAdder::ActionText()
{
    return tr("Add Course");
}

QString CourseAdder::HintText()
{
    return tr("Add Course Hint.");
}

QString CourseAdder::DroppedFolder(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().first();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir())
        return QString();
    return QDir::cleanPath(url.toLocalFile());
}

void CourseAdder::Choose()
{
    if (Busy())
        return;
    const QString folder = platform::ChooseFolder(parent_->window(), tr("Choose Course Package"), QDir::homePath());
    if (!folder.isEmpty())
        Add(folder);
}

bool CourseAdder::Add(const QString& folder)
{
    if (Busy())
        return false;
    ImportOptions options;
    options.packageDir = folder;
    auto job = std::make_shared<Job>();
    job->plan = PlanImport(options);
    if (!job->plan.result.ok) {
        Refuse(job->plan.result);
        return true;
    }
    job->total = job->plan.bytes;
    job_ = job;
    ShowProgress();
    // The copy may take minutes from a slow stick: the interface keeps running meanwhile.
    if (!worker_)
        worker_ = std::make_unique<WorkerThread>(QStringLiteral("CourseAdder"));
    worker_->Post([this, job] {
        CopyPackage(job->plan, [&job = *job](qint64 done, qint64 total) {
            job.done = done;
            job.total = total;
            return !job.cancel.load();
        });
        PostCall(this, [this] { Copied(); });
    });
    tick_.start();
    return true;
}

void CourseAdder::ShowProgress()
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("importStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    bar_ = new QProgressBar(body);
    bar_->setObjectName(QStringLiteral("importProgress"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setStyleSheet(QStringLiteral("QProgressBar {border: 0; border-radius: 4px; background: #444}"
                                       "QProgressBar::chunk {border-radius: 4px; background: %1}")
                            .arg(QLatin1String(BuildConfig::accentColor)));
    layout->addWidget(bar_);

    dialog_ = new WDialog(parent_->window());
    dialog_->SetTitle(tr("Adding Course"));
    dialog_->SetWidget(body);
    std::weak_ptr<Job> job = job_;
    dialog_->AddButton(tr("Cancel"));
    // The button closes the dialog (a rejection), and so does Escape: both stop the copy.
    connect(dialog_, &QDialog::rejected, this, [job] {
        if (auto j = job.lock())
            j->cancel = true;
    });
    UpdateProgress();
    dialog_->open();
}

void CourseAdder::UpdateProgress()
{
    if (!job_ || !bar_)
        return;
    const qint64 done = job_->done, total = job_->total;
    bar_->setValue(total > 0 ? int(done * 1000 / total) : 0);
    status_->setText(tr("Copying %1 of %2 MB.").arg(Megabytes(done), Megabytes(total)));
}

void CourseAdder::Copied()
{
    tick_.stop();
    UpdateProgress();
    const std::shared_ptr<Job> job = std::move(job_);
    if (dialog_) {
        // Accepted, so the rejection handler does not take it for a cancel.
        dialog_->accept();
        dialog_->deleteLater();
    }
    const ImportResult result = StoreImport(job->plan);
    if (result.ok)
        Q_EMIT Added(result.lid, result.cid);
    else if (result.failure != ImportFailure::Cancelled)
        Refuse(result);
}

void CourseAdder::Refuse(const ImportResult& r)
{
    QString text;
    switch (r.failure) {
    case ImportFailure::Newer:
        text = tr("Course Newer %1 %2.").arg(r.storedSync).arg(r.sync);
        break;
    case ImportFailure::Copy:
        text = tr("Course Copy Failed.");
        break;
    case ImportFailure::Database:
        text = tr("Course Store Failed.");
        break;
    default:
        text = tr("Course Damaged.");
        break;
    }
    // The technical cause, as the command-line tool reports it, for whoever helps the user.
    if (!r.reason.isEmpty())
        text += QStringLiteral("<div style='font-size: 12px; color: #AAA'>") + r.reason.toHtmlEscaped()
            + QStringLiteral("</div>");
    LibraryDialog(parent_->window(), text, {{tr("Close"), {}}});
    Q_EMIT Failed(text);
}
