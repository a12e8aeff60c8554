// MExam — the exam overlay of the player screen: heading and rules, start and end buttons, the
// questions, the attempt clock, the result of the last attempt and the retake countdown. It runs
// the attempt rules (starting, timing, grading, waiting, reporting) on the exam it holds.
//
// Thread: interface thread only. Ownership: owned by the player screen; it owns the content
// widget (replaced, and the old one deleted later, whenever another exam is shown) and the
// clock label. The clock, when given, must outlive the screen.
//
// What it keeps of an exam is a copy of the outline's entry; the outline's own `passed` flag is
// updated by whoever handles Passed (the main window controller), which also records the pass.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "exam/exam_clock.h"
#include "library/content.h"

class BLoad;
class QLabel;
class QTimer;
class QWidget;
class WQuestion;
class WTimeLeft;

// The server exchanges the screen needs, handed in by the main window controller.
struct ExamLinks {
    // Called back with the transport error code of the reply (0 when none) and the "x-wait"
    // value (0 when absent or not a number).
    using WaitAnswer = std::function<void(int error, qint64 wait)>;
    // Sends the exam wait request for the exam (12-byte id) and calls `done` once, on the
    // interface thread, when the reply finishes. Not set: every request counts as a failure.
    std::function<void(const QByteArray& examId, WaitAnswer done)> askWait;
    // Queues a report of `kind` with `payload` for the application server (not store-only).
    std::function<void(int kind, const QByteArray& payload)> upload;
};

class MExam : public QScrollArea {
    Q_OBJECT
public:
    // clock: where "now" comes from; nullptr uses the system clock.
    explicit MExam(QWidget* parent = nullptr, const ExamClock* clock = nullptr);
    ~MExam() override;

    void SetLinks(ExamLinks links) { links_ = std::move(links); }

    // The course's picture folder, given whenever a course is opened. Unless an attempt runs,
    // the exam held so far is forgotten, so the next Show of any exam builds the screen anew
    // and reads its availability again (a course opened again is a new outline).
    void SetDataFolder(const QString& folder);

    // Shows `exam`. The exam already held (same id, not forgotten) only has its choices
    // cleared; any other exam rebuilds the screen and evaluates its waiting reference.
    void Show(const ContentEntry& exam);

    // The course closed: forgets the exam held, stops both clocks and hides. A wait answer
    // still on its way finds nothing to act on. An attempt in progress ends ungraded.
    void Close();

    // The exam held (a copy, with `passed` kept up to date by the attempts) and its state.
    const ContentEntry& Exam() const { return exam_; }
    bool HasExam() const { return held_; }
    // True from the beginning of an attempt until it is graded.
    bool Active() const { return active_; }
    const QVector<WQuestion*>& Questions() const { return questions_; }

    // Start button and end button actions (also reachable for tests and keyboard wiring).
    void StartClicked();
    void EndClicked();

    // One tick of the attempt clock / the countdown clock (normally every 1000 ms from the
    // screen's timers; tests call them to move time without waiting).
    void AttemptTick();
    void CountdownTick();

    // Seconds the countdown will show next, or 0 when none runs; seconds left on the attempt
    // clock, -1 when untimed or idle.
    qint64 CountdownLeft() const { return countdown_; }
    qint64 AttemptLeft() const { return attemptLeft_; }

Q_SIGNALS:
    // The attempt began (true) or was graded (false).
    void ActiveChanged(bool active);
    // A first pass of the exam (12-byte id): unlock its dependants and record the pass.
    void Passed(const QByteArray& examId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void ShowAvailability();
    void Begin();
    void Grade();
    void RunCountdown(qint64 seconds);
    void CountdownStep();
    void WaitAnswered(int error, qint64 wait);
    qint64 Now() const { return clock_->Now(); }

    std::unique_ptr<SystemExamClock> ownClock_;
    const ExamClock* clock_;
    ExamLinks links_;
    QString dataFolder_;

    ContentEntry exam_;
    bool held_ = false;
    bool active_ = false;
    quint64 build_ = 0;            // tells a late wait answer which screen it belongs to
    qint64 attemptLeft_ = -1;
    qint64 countdown_ = 0;

    WTimeLeft* clockLabel_;
    // Children of the content widget; replaced on every rebuild.
    QPointer<QWidget> content_;
    QWidget* questionsBox_ = nullptr;
    QVector<WQuestion*> questions_;
    BLoad* endButton_ = nullptr;
    BLoad* startButton_ = nullptr;
    QLabel* connectionLine_ = nullptr;
    QLabel* timeOverLine_ = nullptr;
    QLabel* resultLine_ = nullptr;
    WTimeLeft* countdownLine_ = nullptr;
    QTimer* attemptClock_ = nullptr;
    QTimer* countdownClock_ = nullptr;
};
