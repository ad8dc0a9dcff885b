#pragma once

#include "src/presentation/panes/KesaToolbarItems.h"

#include <QIcon>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;

// A row of joined buttons, each a segment at least segmentWidth wide and never narrower than its
// label or picture, that a toolbar item shows. How a click changes which segments are selected
// follows the tracking: select one (the clicked segment alone), select any (the clicked segment
// toggles) or momentary (nothing stays selected). After that the clicked segment becomes
// selectedSegment and the action runs with it.
//
// setEnabled(bool) of QWidget enables the whole control; setEnabled(bool, segment) one segment.
// Setting the selection from the program (setSelected, setSelectedIndex) never runs the action.
// Main thread only.
class KesaSegmentedControl : public QWidget {
public:
    using Tracking = KesaToolbarItems::Tracking;
    using Action = std::function<void(int segment)>;

    KesaSegmentedControl(int segmentCount, Tracking tracking, int segmentWidth, QWidget* parent = nullptr);

    int segmentCount() const { return int(m_buttons.size()); }
    Tracking tracking() const { return m_tracking; }
    void setAction(Action action) { m_action = std::move(action); }

    void setImage(const QIcon& icon, int segment);
    void setLabel(const QString& text, int segment);
    void setToolTip(const QString& text, int segment);
    QString toolTip(int segment) const;

    // The last clicked segment (-1 before the first click).
    int selectedSegment() const { return m_selectedSegment; }
    bool isSelectedForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    // Select one: the one selected segment (-1 for none); setting it selects that one alone.
    int selectedIndex() const;
    void setSelectedIndex(int index);

    using QWidget::setEnabled;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;

    // What a click on the segment does (tests use it as the user's click).
    void performClick(int segment);
    QToolButton* button(int segment) const;

private:
    void clicked(int segment);

    Tracking m_tracking;
    std::vector<QToolButton*> m_buttons; // children
    int m_selectedSegment = -1;
    Action m_action;
};
