// ABLoad
#include "exam/exam_accessible.h"

#include <QAccessible>

#include "exam/load_button.h"
#include "exam/time_left.h"

namespace {

QAccessibleInterface* ExamFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("BLoad"))
        return new ABLoad(static_cast<BLoad*>(object));
    if (className == QLatin1String("WTimeLeft"))
        return new ATimeLeft(static_cast<WTimeLeft*>(object));
    // The toolkit's answer for a scroll area lists its viewport and bars only; the attempt
    // clock floats over the exam as a child of its own and must be found too.
    if (className == QLatin1String("MExam"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    return nullptr;
}

}  // namespace

ABLoad::ABLoad(BLoad* button) : QAccessibleWidget(button, QAccessible::Button) {}

BLoad* ABLoad::Button() const
{
    return static_cast<BLoad*>(widget());
}

QString ABLoad::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return Button()->Caption();
    return QAccessibleWidget::text(t);
}

QAccessible::State ABLoad::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.busy = Button()->Busy();
    return s;
}

QStringList ABLoad::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ABLoad::doAction(const QString& action)
{
    if (action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    BLoad* button = Button();
    if (!button->Busy() && button->isEnabled())
        Q_EMIT button->Clicked();
}

void InstallExamAccessibility()
{
    QAccessible::installFactory(ExamFactory);
}
