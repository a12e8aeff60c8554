// WQuestion, LImage
#include "exam/question.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "library/entry_accessible.h"
#include "library/look.h"
#include "library/picture_confinement.h"

namespace {
// Builds the widgets for one exam question and keeps the answer in an exclusive button group.
// Shuffling affects only where an option appears: button ids stay the indexes into question.opts,
// so Chosen needs no mapping back through the cells. The mark defined here goes before the number
// and before each option to give the line a right-to-left start. LImage remembers the picture's
// natural size and derives its height from it at each resize.
const QChar kRtlMark(0x200F);
}

LImage::LImage(const QString& file, QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
    // An explicit minimum overrides the label's size hint, which would otherwise stop the layout
    // from making it smaller than the picture.
    setMinimumSize(1, 1);
    const QPixmap picture(file);
    if (!picture.isNull()) {
        naturalWidth_ = picture.width();
        naturalHeight_ = picture.height();
        setPixmap(picture);
    }
}

void LImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Integer arithmetic, multiplied first: a 400 by 300 picture at width 200 gets 200 * 300 / 400
    // = 150. The check also keeps an unreadable picture from dividing by zero. The resize this
    // causes gives the same height again as long as the width holds.
    if (naturalWidth_ != 0)
        setFixedHeight(width() * naturalHeight_ / naturalWidth_);
}

std::array<int, 4> WQuestion::ShuffledCells()
{
    std::array<int, 4> order{0, 1, 2, 3};
    for (int k = 3; k >= 1; --k) {
        // The bound is exclusive, so j can equal k and leave a cell where it is. Draws of 1, 2 and
        // 0 turn 0, 1, 2, 3 into 0, 3, 2, 1, leave that unchanged, then give 3, 0, 2, 1.
        const int j = static_cast<int>(QRandomGenerator::global()->bounded(k + 1));
        std::swap(order[k], order[j]);
    }
    return order;
}

WQuestion::WQuestion(int number, const Question& question, const QString& dataFolder, QWidget* parent)
    : QWidget(parent), id_(question.id), group_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("question"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(15);

    // The number shares the first line of the question, also when the text is a paragraph.
    auto* text = new QLabel(QStringLiteral("<div>")
                                + PrefixFirstBlock(question.desc, kRtlMark + QString::number(number) + QStringLiteral(". "))
                                + QStringLiteral("</div>"),
                            this);
    ConfinePictures(text, dataFolder);
    text->setWordWrap(true);
    layout->addWidget(text);

    // The content model already drops picture names that are not plain file names; checked
    // again here because this is where the name becomes a path.
    if (!question.img.isEmpty() && IsPlainFileName(question.img)) {
        auto* image = new LImage(dataFolder + QLatin1Char('/') + question.img, this);
        image->setObjectName(QStringLiteral("image"));
        layout->addWidget(image, 0, Qt::AlignHCenter);
    }

    auto* answers = new QGroupBox(this);
    answers->setObjectName(QStringLiteral("answers"));
    // A screen reader reads the answers as a group of radio buttons under the question.
    answers->setAccessibleName(AccessiblePlainText(text->text()));
    auto* grid = new QGridLayout(answers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(answers);

    const std::array<int, 4> order = ShuffledCells();
    // Fewer options still draw from all four cells, so gaps can appear: two options with the order
    // 3, 0, 2, 1 take cells 3 and 0.
    const int count = std::min<int>(question.opts.size(), 4);
    for (int i = 0; i < count; ++i) {
        auto* row = new QWidget(answers);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        auto* radio = new QRadioButton(row);
        radio->setFixedWidth(20);
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setCursor(Qt::PointingHandCursor);
        // Each radio button has its own row as parent, and Qt's automatic exclusivity covers only
        // siblings. The group is what makes choosing one option clear the others.
        group_->addButton(radio, i);
        radio->setAccessibleName(AccessiblePlainText(question.opts.at(i)));
        rowLayout->addWidget(radio);
        auto* label = new QLabel(QStringLiteral("<div>") + PrefixFirstBlock(question.opts.at(i), QString(kRtlMark))
                                     + QStringLiteral("</div>"),
                                 row);
        ConfinePictures(label, dataFolder);
        label->setWordWrap(true);
        if (i == 0)
            label->setObjectName(QStringLiteral("answer"));
        rowLayout->addWidget(label);
        // Option i goes to cell p, in row p / 2 and column p % 2; cell 3 is row 1, column 1.
        const int p = order[static_cast<size_t>(i)];
        cells_.append(p);
        grid->addWidget(row, p / 2, p % 2);
    }
}

int WQuestion::Chosen() const
{
    return group_->checkedId();
}

void WQuestion::ClearChoice()
{
    // While the group is exclusive, Qt ignores an attempt to uncheck its checked button, so the
    // loop would change nothing.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(false);
    group_->setExclusive(true);
}
