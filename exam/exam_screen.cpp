// MExam
#include "exam/exam_screen.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include "exam/exam_rules.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "exam/time_left.h"

namespace {

// The ids match object names set while the screen is built, so a name changed there loses its
// style here. The two error lines and the countdown share the name "error" and with it one look.
const char kContentStyle[] =
    "QLabel {color: #333; font-size: 15px;}"
    "QRadioButton {color: #555; font-size: 13px;}"
    "QRadioButton::indicator::unchecked {border: 2px solid #AAA}"
    "QRadioButton::indicator::checked {border: 2px solid #AAA}"
    "QGroupBox {border: 0}"
    "BLoad {background: #409; border-radius: 5px}"
    "BLoad QLabel {color: #FFF; font-weight: bold}"
    "#question {border-top: 1px dotted #666}"
    "#image {border: 1px solid #999}"
    "#feature {color: #555; font-weight: bold; padding-top: 10px; font-size: 14px;}"
    "#result {font-size: 14px; font-weight: bold}"
    "#error {color: #B05; font-size: 14px; font-weight: bold}"
    "#head {background: #EEE; border-radius: 3px}";

QLabel* AddLine(QVBoxLayout* layout, QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->hide();
    layout->addWidget(label);
    return label;
}

}  // namespace

MExam::MExam(QWidget* parent, const ExamClock* clock) : QScrollArea(parent), clock_(clock)
{
    // A clock passed in stays the caller's; only the fallback is owned here, through ownClock_,
    // which keeps clock_ valid.
    if (!clock_) {
        ownClock_ = std::make_unique<SystemExamClock>();
        clock_ = ownClock_.get();
    }
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);

    // Parented to the scroll area and not to the content, so it stays in place while the questions
    // scroll and survives a rebuild.
    clockLabel_ = new WTimeLeft(tr("Time left"), this);
    clockLabel_->setText(QStringLiteral("00:00:00"));
    clockLabel_->setObjectName(QStringLiteral("timer"));
    clockLabel_->setStyleSheet(QStringLiteral(
        "background: rgba(0,0,0,0.4); color: #FFF; font-size: 15px; font-weight: bold; border-radius: 3px"));
    clockLabel_->setFixedHeight(34);
    clockLabel_->setContentsMargins(15, 0, 15, 0);
    clockLabel_->hide();
}

MExam::~MExam() = default;

void MExam::SetDataFolder(const QString& folder)
{
    dataFolder_ = folder;
    // With held_ false the next Show takes the rebuilding path. During an attempt it stays set, so
    // showing the same exam again does not throw the attempt away.
    if (!active_)
        held_ = false;
}

void MExam::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The label is 34 high, so 48 up leaves 14 pixels beneath it: at height 600 it spans 552 to
    // 586.
    clockLabel_->move(18, height() - 48);
    clockLabel_->raise();
}

void MExam::Show(const ContentEntry& exam)
{
    if (held_ && exam.id == exam_.id) {
        for (WQuestion* q : questions_)
            q->ClearChoice();
        show();
        return;
    }
    clockLabel_->hide();
    if (content_)
        content_->deleteLater();
    // The controller refuses to leave a running attempt; should one be dropped anyway, say so.
    const bool wasActive = active_;
    exam_ = exam;
    held_ = true;
    active_ = false;
    // active_ is cleared before the signal, so a receiver that asks Active() gets the new state.
    if (wasActive)
        Q_EMIT ActiveChanged(false);
    attemptLeft_ = -1;
    countdown_ = 0;
    // Wait answers carry the build number they were asked under; raising it makes those for the
    // previous screen fail the check in StartClicked.
    ++build_;
    Build();
    show();
    ShowAvailability();
}

void MExam::Close()
{
    ++build_;
    clockLabel_->hide();
    // Both timers are created and dropped together with the content, so this test also covers
    // their pointers, and a second Close skips the block.
    if (content_) {
        // Its clocks and buttons are children of the content: they go with it.
        attemptClock_->stop();
        countdownClock_->stop();
        takeWidget();
        content_->deleteLater();
        content_ = nullptr;
    }
    // These plain pointers refer to children of the content, which is about to be deleted.
    questions_.clear();
    questionsBox_ = nullptr;
    endButton_ = startButton_ = nullptr;
    connectionLine_ = timeOverLine_ = resultLine_ = countdownLine_ = nullptr;
    attemptClock_ = countdownClock_ = nullptr;
    attemptLeft_ = -1;
    countdown_ = 0;
    held_ = false;
    const bool wasActive = active_;
    active_ = false;
    if (wasActive)
        Q_EMIT ActiveChanged(false);
    hide();
}

void MExam::Build()
{
    // takeWidget keeps the old content alive until deleteLater runs, so a click being handled
    // inside it cannot delete its own caller.
    takeWidget();
    auto* content = new QWidget;
    content->setStyleSheet(QLatin1String(kContentStyle));
    content_ = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(5);

    auto* head = new QFrame(content);
    head->setObjectName(QStringLiteral("head"));
    auto* headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(20, 20, 20, 20);
    headLayout->setSpacing(0);
    auto* title = new QLabel(exam::TitleHtml(exam_.name.toLower()), head);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    headLayout->addWidget(title);
    exam::RuleFlags flags;
    flags.passed = exam_.passed;
    flags.preq = exam_.preq;
    flags.mark = exam_.mark;
    flags.minutes = exam_.minutes;
    flags.wait = exam_.wait;
    const QString rules = exam::RulesLine(flags);
    if (!rules.isEmpty()) {
        auto* rulesLabel = new QLabel(rules, head);
        rulesLabel->setObjectName(QStringLiteral("feature"));
        rulesLabel->setWordWrap(true);
        headLayout->addWidget(rulesLabel);
    }
    layout->addWidget(head);

    questionsBox_ = new QWidget(content);
    questionsBox_->setObjectName(QStringLiteral("questions"));
    questionsBox_->hide();
    auto* questionsLayout = new QVBoxLayout(questionsBox_);
    questionsLayout->setSpacing(0);
    questionsLayout->setContentsMargins(0, 0, 0, 0);
    questions_.clear();
    for (int i = 0; i < exam_.questions.size(); ++i) {
        auto* q = new WQuestion(i + 1, exam_.questions.at(i), dataFolder_, questionsBox_);
        // The dotted line separates questions; the first one has none above it.
        if (i == 0)
            q->setObjectName(QString());
        questionsLayout->addWidget(q);
        questions_.append(q);
    }
    layout->addWidget(questionsBox_);

    endButton_ = new BLoad(tr("End Exam"), content);
    endButton_->setObjectName(QStringLiteral("end"));
    endButton_->hide();
    layout->addWidget(endButton_);
    startButton_ = new BLoad(tr("Start Exam"), content);
    startButton_->setObjectName(QStringLiteral("start"));
    startButton_->hide();
    layout->addWidget(startButton_);
    layout->addSpacing(5);

    connectionLine_ = AddLine(layout, content, "error", exam::ConnectionErrorText());
    timeOverLine_ = AddLine(layout, content, "error", exam::TimeOverText());
    resultLine_ = AddLine(layout, content, "result", QString());
    countdownLine_ = new WTimeLeft(tr("Time until the exam can be taken again"), content);
    countdownLine_->setObjectName(QStringLiteral("error"));
    countdownLine_->setWordWrap(true);
    countdownLine_->hide();
    layout->addWidget(countdownLine_);
    layout->addStretch();
    // Called once the layout is in place, as QScrollArea requires; the scroll area owns the
    // content from here on.
    setWidget(content);

    // The clocks live with the content widget, so a rebuilt screen never hears an old tick.
    attemptClock_ = new QTimer(content);
    attemptClock_->setObjectName(QStringLiteral("attemptClock"));
    attemptClock_->setTimerType(Qt::VeryCoarseTimer);
    attemptClock_->setInterval(1000);
    connect(attemptClock_, &QTimer::timeout, this, &MExam::AttemptTick);
    countdownClock_ = new QTimer(content);
    countdownClock_->setObjectName(QStringLiteral("countdownClock"));
    countdownClock_->setTimerType(Qt::VeryCoarseTimer);
    countdownClock_->setInterval(1000);
    connect(countdownClock_, &QTimer::timeout, this, &MExam::CountdownTick);

    connect(endButton_, &BLoad::Clicked, this, &MExam::EndClicked);
    connect(startButton_, &BLoad::Clicked, this, &MExam::StartClicked);
}

void MExam::ShowAvailability()
{
    // Wait 30 and a reference 600 seconds ago leave 1800 − 600 = 1200, so the countdown runs. With
    // wait 0 a past reference leaves nothing and the start button shows.
    const qint64 remaining = exam::RemainingWait(exam_.wait, exam::ReadWaitReference(exam_.id), Now());
    if (remaining < 1)
        startButton_->show();
    else
        RunCountdown(remaining);
}

void MExam::StartClicked()
{
    // held_ is tested first because the button pointer is null after Close. Busy() drops a second
    // click while an answer is pending.
    if (!held_ || active_ || startButton_->Busy())
        return;
    if (exam_.passed || !exam_.online) {
        Begin();
        return;
    }
    startButton_->SetBusy(true);
    connectionLine_->hide();
    if (!links_.askWait) {
        WaitAnswered(-1, 0);
        return;
    }
    // The QPointer turns null when the screen is destroyed. The build number also tells apart two
    // screens of the same exam, which the id alone could not.
    QPointer<MExam> self(this);
    const quint64 build = build_;
    const QByteArray examId = exam_.id;
    links_.askWait(examId, [self, build, examId](int error, qint64 wait) {
        // The answer may come after the screen moved on to another exam or was destroyed.
        if (self && self->build_ == build && self->exam_.id == examId)
            self->WaitAnswered(error, wait);
    });
}

void MExam::WaitAnswered(int error, qint64 wait)
{
    // Cleared for every outcome, so after an error the button can be pressed again.
    startButton_->SetBusy(false);
    if (error != 0) {
        connectionLine_->show();
        return;
    }
    // A negative wait means nothing is left to wait; an absurd one is clipped (see rules).
    const qint64 seconds = exam::SaneServerWait(wait);
    if (seconds == 0) {
        Begin();
        return;
    }
    // Stored so that the server's wait survives a rebuilt screen. With wait 60, a server answer of
    // 600 and now 10000 the reference is 7000; at 10100 ShowAvailability gets 3600 + 7000 − 10100
    // = 500.
    exam::WriteWaitReference(exam_.id, exam::ReferenceForServerWait(exam_.wait, seconds, Now()));
    RunCountdown(seconds);
}

void MExam::Begin()
{
    for (WQuestion* q : questions_)
        q->ClearChoice();
    active_ = true;
    questionsBox_->show();
    resultLine_->hide();
    timeOverLine_->hide();
    endButton_->show();
    startButton_->hide();
    attemptClock_->stop();
    attemptLeft_ = -1;
    if (exam_.minutes != 0) {
        attemptLeft_ = static_cast<qint64>(exam_.minutes) * 60;
        // Shows the full time at once instead of leaving the old text until the first tick.
        clockLabel_->SetLeft(attemptLeft_, exam::ClockText(attemptLeft_));
        clockLabel_->adjustSize();
        clockLabel_->move(18, height() - 48);
        clockLabel_->show();
        clockLabel_->raise();
        attemptClock_->start();
    }
    Q_EMIT ActiveChanged(true);
}

void MExam::AttemptTick()
{
    if (!active_ || attemptLeft_ < 0)
        return;
    // The value is shown before it is lowered. A one-minute attempt begins at 60: the first tick
    // shows 60 and leaves 59, and tick 61 shows 0, leaves -1 and ends the attempt.
    clockLabel_->SetLeft(attemptLeft_, exam::ClockText(attemptLeft_));
    --attemptLeft_;
    if (attemptLeft_ == -1) {
        timeOverLine_->show();
        Grade();
    }
}

void MExam::EndClicked()
{
    // Grade clears active_, so a click arriving after the time ran out cannot grade the attempt
    // twice.
    if (active_)
        Grade();
}

void MExam::Grade()
{
    active_ = false;
    attemptClock_->stop();
    attemptLeft_ = -1;
    clockLabel_->hide();
    endButton_->hide();
    resultLine_->show();
    questionsBox_->hide();

    QVector<exam::Answer> answers;
    answers.reserve(questions_.size());
    for (const WQuestion* q : questions_)
        answers.append({q->Id(), q->Chosen()});
    const exam::Grade grade = exam::GradeAttempt(answers, exam_.mark);
    // Kept aside because exam_.passed may change below, while the report and the Passed signal
    // depend on the earlier value.
    const bool passedBefore = exam_.passed;

    if (grade.passed) {
        resultLine_->setText(exam::ResultText(true, grade.correct, grade.questionCount));
        questionsBox_->setStyleSheet(QStringLiteral("#answer {color: #098}"));
        questionsBox_->show();
    } else {
        resultLine_->setText(exam::ResultText(false, grade.correct, grade.questionCount));
        // A failed retake of an exam already passed costs no wait; the start button returns
        // directly.
        if (!passedBefore && exam_.wait > 0) {
            // With the reference at now, RemainingWait yields wait × 60, the value the countdown
            // starts from, so a rebuilt screen carries on from the same point.
            exam::WriteWaitReference(exam_.id, Now());
            RunCountdown(static_cast<qint64>(exam_.wait) * 60);
        } else {
            startButton_->show();
        }
    }

    // A first pass is reported even for an exam that is not online, a failure only for an online
    // one, and nothing once the exam has been passed.
    const bool report = !passedBefore && (grade.passed || exam_.online);
    if (report) {
        // Reached only when the exam was not passed before, so the flag can turn true here but
        // never back to false.
        exam_.passed = grade.passed;
        if (links_.upload)
            links_.upload(exam::kReportKind, exam::ReportPayload(exam_.id, grade.correct, answers));
    }
    // Sent before Passed; by now exam_.passed, the result line and the report are settled for
    // whoever reacts.
    Q_EMIT ActiveChanged(false);
    if (report && grade.passed)
        Q_EMIT Passed(exam_.id);
}

void MExam::RunCountdown(qint64 seconds)
{
    countdownClock_->stop();
    startButton_->hide();
    countdownLine_->show();
    countdown_ = seconds;
    // The first step is taken now, not a second later. RunCountdown(3) shows 3 at once and 2 on
    // the first tick, and the second tick ends it.
    CountdownStep();
    // A wait of 1 second already ends inside that first step, which leaves countdown_ at 0, so the
    // clock must stay stopped.
    if (countdown_ > 0)
        countdownClock_->start();
}

void MExam::CountdownTick()
{
    // A tick after the end is ignored; it would otherwise bring the start button back, perhaps in
    // the middle of an attempt.
    if (countdown_ > 0)
        CountdownStep();
}

void MExam::CountdownStep()
{
    countdownLine_->SetLeft(countdown_, exam::CountdownText(countdown_));
    if (countdown_ > 1) {
        --countdown_;
        return;
    }
    // The wait is over: the last attempt's lines go and the start button returns. StartClicked
    // still decides whether the server must be asked.
    countdown_ = 0;
    countdownClock_->stop();
    resultLine_->hide();
    timeOverLine_->hide();
    countdownLine_->hide();
    startButton_->show();
}
