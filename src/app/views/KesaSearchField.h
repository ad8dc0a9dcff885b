#pragma once

#include <QLineEdit>

class QAction;

// The window's search field: a line edit with a magnifier button at its start and a clear button at
// its end. Every change of its text (typed, cleared, or set by the program) sends its action,
// searchAction, with the new text; setSearchTextAndSendAction sets a text and sends the action
// exactly once, even when the text did not change (the window filters again at once). A click on
// the magnifier reports searchButtonClicked (the window opens the search popover there).
// Main thread only.
class KesaSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit KesaSearchField(QWidget* parent = nullptr);

    void setSearchTextAndSendAction(const QString& text);
    // The magnifier's rectangle, in the field's coordinates (where the popover points).
    QRect searchButtonRect() const;
    QAction* searchButton() const { return m_searchButton; }

signals:
    void searchAction(const QString& text);
    void searchButtonClicked();
    // Asked from the search popover: make a custom group of the current search.
    void makeGroupRequested();

private:
    QAction* m_searchButton;
};
