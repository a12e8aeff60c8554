// WPane — the frame of every sidebar pane: the "SHead" header (back button, title, stretch, the
// pane's own buttons) over a kinetic scroll area holding the pane's content widget.
// WSPane — a WPane with the search bar: a search button, the "search" bar (edit + close), a
// busy ring, and a 1,500 ms single-shot delay after the last keystroke before Filter runs.
//
// Interface thread only. Panes are owned by the sidebar; the content widget is owned by the
// scroll area and replaced with SetContent (the old one is deleted later).
#pragma once

#include <QTimer>
#include <QWidget>

class BButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class WLoad;

class WPane : public QWidget {
    Q_OBJECT
public:
    explicit WPane(QWidget* parent = nullptr);

    // Appends a button to the header row, after the stretch.
    void AddHeadButton(QWidget* button);
    void SetTitle(const QString& text);
    QString Title() const;

    // Puts `content` into the scroll area; the previous content widget is deleted later.
    void SetContent(QWidget* content);
    QWidget* Content() const { return content_; }

    BButton* BackButton() const { return back_; }
    QScrollArea* ScrollArea() const { return scroll_; }

Q_SIGNALS:
    // The back button was clicked.
    void Back();

protected:
    QVBoxLayout* layout_ = nullptr;      // the pane's main layout
    QFrame* head_ = nullptr;             // "SHead"
    QVBoxLayout* headLayout_ = nullptr;
    QWidget* headRow_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    BButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
};

// Takes a shown widget off the screen for the life of this object and shows it again after.
// Showing or hiding one of many children on screen costs a pass over its siblings and a layout
// of the whole list; off screen the flags only change, and showing it again lays the list out
// once. Nothing is painted in between: no event loop runs inside one batch.
class OffScreen {
public:
    explicit OffScreen(QWidget* widget);
    ~OffScreen();
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;

private:
    QWidget* widget_;
};

class WSPane : public WPane {
    Q_OBJECT
public:
    explicit WSPane(QWidget* parent = nullptr);

    // Shows or hides what the pane lists by the lower-case query (empty shows everything).
    virtual void Filter(const QString& query) = 0;

    // Clears and closes the search bar without filtering (the content is new).
    void ResetSearch();

    BButton* SearchButton() const { return searchButton_; }
    QWidget* SearchBar() const { return searchBar_; }
    QLineEdit* SearchEdit() const { return edit_; }
    BButton* CloseSearchButton() const { return closeButton_; }
    WLoad* Spinner() const { return spinner_; }
    QTimer* SearchDelay() { return &delay_; }

private:
    void OpenSearch();
    void CloseSearch();
    void Edited();
    void DelayElapsed();

    BButton* searchButton_ = nullptr;
    QWidget* searchBar_ = nullptr;
    QLineEdit* edit_ = nullptr;
    BButton* closeButton_ = nullptr;
    WLoad* spinner_ = nullptr;
    QTimer delay_;
};
