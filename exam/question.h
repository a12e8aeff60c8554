// WQuestion — one exam question: its numbered text, an optional picture (LImage) and up to four
// options placed in a freshly shuffled 2 × 2 grid, each a text-less radio button beside its
// label (clicking the label does not choose). LImage — a label showing a picture scaled to its
// width. Interface thread only; both owned by their parent.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QVector>
#include <QWidget>

#include <array>

#include "library/content.h"

class QButtonGroup;
class QGroupBox;

class LImage : public QLabel {
    Q_OBJECT
public:
    // A picture that cannot be read gives natural size 0 × 0: minimum size, height unchanged.
    explicit LImage(const QString& file, QWidget* parent = nullptr);
    int NaturalWidth() const { return naturalWidth_; }
    int NaturalHeight() const { return naturalHeight_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int naturalWidth_ = 0;
    int naturalHeight_ = 0;
};

class WQuestion : public QWidget {
    Q_OBJECT
public:
    // number: shown 1-based position; dataFolder: the course's picture folder. Only a plain file
    // name in "img" is loaded from it. Options past the fourth have no cell and are not shown.
    WQuestion(int number, const Question& question, const QString& dataFolder, QWidget* parent = nullptr);

    const QByteArray& Id() const { return id_; }
    // Index of the chosen option, -1 when none.
    int Chosen() const;
    // Clears the choice (the group is exclusive, so it is lifted for the moment).
    void ClearChoice();
    QButtonGroup* Group() const { return group_; }
    // Grid cell (row * 2 + column) of each option, in option order.
    const QVector<int>& Cells() const { return cells_; }

    // A random order of the cell numbers 0..3: swap positions k and j for k = 3, 2, 1 with j
    // drawn uniformly from 0..k by the platform's generator.
    static std::array<int, 4> ShuffledCells();

private:
    QByteArray id_;
    QButtonGroup* group_;
    QVector<int> cells_;
};
