#pragma once

#include "BRFramework/controls/BRMultiSplitLayoutArea.h"

#include <QString>
#include <QStringList>
#include <vector>

// The named areas of a document window's multi-split layout: a status strip at the bottom, the
// groups sidebar at the left, the chart at the bottom of the rest, and above it the map at the left
// and the activity browser at the right. Sizes are points (0: no limit, no preference); space is an
// area's weight when free space is shared out; a vertical division stacks its sub-areas from the
// bottom up.
namespace KesaWindowLayout {

inline const QString outerContainer = QStringLiteral("outerContainer");
inline const QString status = QStringLiteral("status");
inline const QString container = QStringLiteral("container");
inline const QString sidebar = QStringLiteral("sidebar");
inline const QString content = QStringLiteral("content");
inline const QString chart = QStringLiteral("chart");
inline const QString top = QStringLiteral("top");
inline const QString track = QStringLiteral("track");
inline const QString collection = QStringLiteral("collection");

// One area of the table.
struct AreaRow {
    QString name;
    QStringList subAreas; // in order
    double space;
    double minSize;
    double maxSize;
    double preferredSize;
    bool dividesVertically;
};

// The rows in the order the areas are made: leaves first, "outerContainer" last.
const std::vector<AreaRow>& areaRows();

// What decides which areas start hidden: the document's settings and whether it has activities.
struct StartState {
    bool empty = false;        // the document had no activities when the window was built
    bool chartVisible = true;  // the chart is to be shown at start
    bool showSidebar = true;
    bool showTrack = true;
    bool showActivities = true;
    bool hasSidebar = false;   // whether a controller fills the sidebar (an empty one stays hidden)
};
// Whether the named area starts hidden: the sidebar unless shown, filled and not empty; the chart unless
// visible and not empty; the map only when it is switched off in a document with activities (an
// empty document always shows it); the browser unless shown and not empty; the others never.
bool startsHidden(const QString& name, const StartState& state);

// The tree of the table, without views; the root ("outerContainer") comes back. The browser area
// lets its preferred size be overridden.
BRMultiSplitLayoutAreaPtr makeAreas(const StartState& state);

} // namespace KesaWindowLayout
