// WPane and WSPane: pane frame and search bar.
#include "library/pane.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

#include "store/settings.h"
#include "view/icon_button.h"
#include "view/progress_ring.h"

// Builds the frame as a column: the head on top, the scroll area below. The head has its own
// vertical layout around headRow_, so a subclass can put another bar under the row and hide the
// row without losing the head.
WPane::WPane(QWidget* parent)
    : QWidget(parent)
{
    // An explicit hide keeps the pane hidden when its parent is shown; it appears only after its
    // own show().
    hide();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    head_ = new QFrame(this);
    head_->setObjectName(QStringLiteral("SHead"));
    headLayout_ = new QVBoxLayout(head_);
    headLayout_->setContentsMargins(10, 14, 10, 16);
    headRow_ = new QWidget(head_);
    rowLayout_ = new QHBoxLayout(headRow_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    // Read once here, so a later change of the setting does not turn this arrow. Without settings
    // the right-to-left arrow is used.
    const bool ltr = gSettings && gSettings->ltr.load();
    back_ = new BButton(ltr ? QStringLiteral("a1l") : QStringLiteral("a1r"), tr("Back to Courses"), 18, 30);
    back_->setObjectName(QStringLiteral("back"));
    rowLayout_->addWidget(back_);
    rowLayout_->addSpacing(3);
    title_ = new QLabel(headRow_);
    title_->setObjectName(QStringLiteral("title"));
    title_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->addWidget(title_);
    // The stretch pushes whatever AddHeadButton appends later to the far end of the row, away from
    // the title.
    rowLayout_->addStretch();
    headLayout_->addWidget(headRow_);
    layout_->addWidget(head_);
    connect(back_, &QPushButton::clicked, this, &WPane::Back);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    QScroller::grabGesture(scroll_->viewport(), QScroller::LeftMouseButtonGesture);
    // scrollerProperties() returns a copy, so the changed metrics take effect only through
    // setScrollerProperties below.
    QScrollerProperties props = QScroller::scroller(scroll_->viewport())->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    QScroller::scroller(scroll_->viewport())->setScrollerProperties(props);
    layout_->addWidget(scroll_);
}

void WPane::AddHeadButton(QWidget* button)
{
    rowLayout_->addWidget(button);
}

void WPane::SetTitle(const QString& text)
{
    title_->setText(text);
}

QString WPane::Title() const
{
    return title_->text();
}

// The scroll area owns its widget, and setWidget would delete the previous one at once; taking it
// out first is what makes the delayed deletion possible.
void WPane::SetContent(QWidget* content)
{
    if (content_) {
        // takeWidget hands ownership back; the old cards may be inside a running event
        // handler (a menu action), so they go later.
        QWidget* old = scroll_->takeWidget();
        if (old)
            old->deleteLater();
    }
    content_ = content;
    scroll_->setWidget(content);
}

// Remembers the widget only if it is visible now, so the destructor never shows one that was
// already hidden. Null is accepted and does nothing.
OffScreen::OffScreen(QWidget* widget)
    : widget_(widget && widget->isVisible() ? widget : nullptr)
{
    if (widget_)
        widget_->hide();
}

OffScreen::~OffScreen()
{
    if (widget_)
        widget_->show();
}

WSPane::WSPane(QWidget* parent)
    : WPane(parent)
{
    searchButton_ = new BButton(QStringLiteral("search"), tr("Search"), 18, 30);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    AddHeadButton(searchButton_);

    searchBar_ = new QWidget(head_);
    searchBar_->setObjectName(QStringLiteral("search"));
    searchBar_->hide();
    auto* barLayout = new QHBoxLayout(searchBar_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(searchBar_);
    edit_->setObjectName(QStringLiteral("searchEdit"));
    edit_->setPlaceholderText(tr("Search"));
    edit_->setAccessibleName(tr("Search"));
    // The right-to-left direction key press is how the edit is switched to right to left.
    QKeyEvent rtl(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
    QApplication::sendEvent(edit_, &rtl);
    barLayout->addWidget(edit_);
    closeButton_ = new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30);
    closeButton_->setObjectName(QStringLiteral("closeSearch"));
    barLayout->addWidget(closeButton_);
    headLayout_->addWidget(searchBar_);

    spinner_ = new WLoad(this, 50, 8, 22, QColor(QStringLiteral("#61D")));
    spinner_->setObjectName(QStringLiteral("spinner"));
    // Placed after the scroll area in the same column; with scroll_ hidden, the spinner is centred
    // in the space it leaves.
    layout_->addWidget(spinner_, 1, Qt::AlignCenter);
    spinner_->SetValue(1);  // idle: hidden, not spinning

    // Each edit restarts the timer: keys at 0 ms and 1000 ms lead to one filter run at 2500 ms.
    delay_.setSingleShot(true);
    delay_.setInterval(1500);

    connect(searchButton_, &QPushButton::clicked, this, &WSPane::OpenSearch);
    connect(closeButton_, &QPushButton::clicked, this, &WSPane::CloseSearch);
    // textEdited fires only for user input, so the clear() calls in CloseSearch and ResetSearch do
    // not start a new search.
    connect(edit_, &QLineEdit::textEdited, this, &WSPane::Edited);
    connect(&delay_, &QTimer::timeout, this, &WSPane::DelayElapsed);
}

void WSPane::OpenSearch()
{
    edit_->setFocus();
    searchBar_->show();
    headRow_->hide();
}

void WSPane::CloseSearch()
{
    // Stopped first, or a pending timeout would run another filter after the search was closed.
    delay_.stop();
    spinner_->SetValue(1);
    scroll_->show();
    // The empty query lifts the filter from the content.
    Filter(QString());
    edit_->clear();
    headRow_->show();
    searchBar_->hide();
}

// Hides the content until DelayElapsed has filtered it, so results of the previous query are not
// seen beside the new text.
void WSPane::Edited()
{
    scroll_->hide();
    spinner_->SetValue(0);
    delay_.start();
}

void WSPane::DelayElapsed()
{
    // Filter expects a lower-case query. It runs while scroll_ is still hidden, so rows change
    // visibility out of sight.
    Filter(edit_->text().toLower());
    spinner_->SetValue(1);
    scroll_->show();
}

// Puts the search bar back to its idle state like CloseSearch, but without calling Filter:
// whatever the content currently shows or hides stays as it is.
void WSPane::ResetSearch()
{
    delay_.stop();
    spinner_->SetValue(1);
    scroll_->show();
    edit_->clear();
    headRow_->show();
    searchBar_->hide();
}
