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
    ImportOptions options;
    ImportPlan plan;                  // the worker's while a stage runs there
    std::atomic<bool> copying{false}; // past the reading: the dialog shows bytes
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
    auto job = std::make_shared<Job>();
    job->options.packageDir = folder;
    job_ = job;
    ShowProgress();
    // A package on a slow stick, or a hostile one, must not hold the interface: it is read and
    // checked on the worker.
    if (!worker_)
        worker_ = std::make_unique<WorkerThread>(QStringLiteral("CourseAdder"));
    worker_->Post([this, job] {
        job->plan = ReadPackage(job->options);
        PostCall(this, [this] { Planned(); });
    });
    tick_.start();
    return true;
}

void CourseAdder::Planned()
{
    if (!job_)
        return;
    const std::shared_ptr<Job> job = job_;
    if (job->cancel) {
        CloseProgress();
        job_.reset();
        return;
    }
    DecideImport(job->plan, job->options);
    if (!job->plan.result.ok) {
        CloseProgress();
        job_.reset();
        Refuse(job->plan.result);
        return;
    }
    job->total = job->plan.bytes;
    job->copying = true;
    UpdateProgress();
    worker_->Post([this, job] {
        CopyPackage(job->plan, [&job = *job](qint64 done, qint64 total) {
            job.done = done;
            job.total = total;
            return !job.cancel.load();
        });
        PostCall(this, [this] { Copied(); });
    });
}

void CourseAdder::CloseProgress()
{
    tick_.stop();
    if (dialog_) {
        // Accepted, so the rejection handler does not take it for a cancel.
        dialog_->accept();
        dialog_->deleteLater();
    }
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
    if (!job_->copying) {
        bar_->setRange(0, 0);   // reading the package: no measure yet
        status_->setText(tr("Checking Course."));
        return;
    }
    const qint64 done = job_->done, total = job_->total;
    bar_->setRange(0, 1000);
    bar_->setValue(total > 0 ? int(done * 1000 / total) : 0);
    status_->setText(tr("Copying %1 of %2 MB.").arg(Megabytes(done), Megabytes(total)));
}

void CourseAdder::Copied()
{
    UpdateProgress();
    CloseProgress();
    const std::shared_ptr<Job> job = std::move(job_);
    if (job->plan.result.ok && job->plan.refresh)
        Q_EMIT Replacing(job->plan.result.lid, job->plan.result.cid);
    const ImportResult result = StoreImport(job->plan);
    if (result.ok) {
        // Only regular files are taken: the user learns what was left out.
        if (!result.skipped.isEmpty())
            LibraryDialog(parent_->window(),
                          tr("Course Skipped.") + QStringLiteral("<div style='font-size: 12px; color: #AAA'>")
                              + result.skipped.join(QStringLiteral(", ")).toHtmlEscaped() + QStringLiteral("</div>"),
                          {{tr("Close"), {}}});
        Q_EMIT Added(result.lid, result.cid);
    } else if (result.failure != ImportFailure::Cancelled) {
        Refuse(result);
    }
}

void CourseAdder::Refuse(const ImportResult& r)
{
    QString text;
    switch (r.failure) {
    case ImportFailure::Newer:
        text = tr("Course Newer %1 %2.").arg(r.storedSync).arg(r.sync);
        break;
    case ImportFailure::SameVersion:
        text = tr("Course Same Version %1.").arg(r.sync);
        break;
    case ImportFailure::TokenChanged:
        text = tr("Course Token Changed.");
        break;
    case ImportFailure::NoSpace:
        text = tr("Course No Space %1 %2.").arg(Megabytes(r.neededBytes), Megabytes(r.freeBytes));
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
    // The technical cause, as the command-line tool reports it, for whoever helps the user; and
    // what was left out of the package, for a package that was refused for another reason.
    QString detail = r.reason;
    if (!r.skipped.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("left out: ")
            + r.skipped.join(QStringLiteral(", "));
    if (!detail.isEmpty())
        text += QStringLiteral("<div style='font-size: 12px; color: #AAA'>") + detail.toHtmlEscaped()
            + QStringLiteral("</div>");
    LibraryDialog(parent_->window(), text, {{tr("Close"), {}}});
    Q_EMIT Failed(text);
}
