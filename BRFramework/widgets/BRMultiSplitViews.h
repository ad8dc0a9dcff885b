#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QWidget>

class BRMultiSplitLayoutArea;
class BRMultiSplitView;
class BRMultiSplitLayoutAreaPlaceholderView;

// A view placed in a multi-split area may take this on to hear, before it appears through a reveal
// or a view switch, in which area it will show.
class BRSplitAreaAppearing {
public:
    virtual ~BRSplitAreaAppearing() = default;
    virtual void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) = 0;
};

// Sends the notice to view when it takes it; true when it did.
bool BRSendViewWillAppearInSplitArea(QObject* view, BRMultiSplitLayoutArea& area);

// The container that holds an area's views and clips them to the area.
class BRMultiSplitClipView : public QWidget {
    Q_OBJECT
public:
    explicit BRMultiSplitClipView(QWidget* parent = nullptr);
};

// The strip drawn after a sub-area, in the divider colour. It takes no events: the multi-split view
// handles every press near a divider.
class BRMultiSplitDividerView : public QWidget {
    Q_OBJECT
public:
    explicit BRMultiSplitDividerView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Told where a placeholder would lie: rect is in the coordinates of the nearest background view
// of the placeholder's area (points, y up), or of the multi-split view when there is none.
class BRMultiSplitLayoutAreaPlaceholderViewProxy {
public:
    virtual ~BRMultiSplitLayoutAreaPlaceholderViewProxy() = default;
    virtual void multiSplitViewDidChangeFrameOfPlaceholder(BRMultiSplitView& view,
                                                           BRMultiSplitLayoutAreaPlaceholderView& placeholder,
                                                           const platform::Rect& rect) = 0;
};

// Stands in an area for content drawn elsewhere (typically on the background view of an outer
// area). It is never put into the view hierarchy; each layout pass reports its rectangle to the
// proxy. The proxy is not owned: its owner clears it (setProxy(nullptr)) before it goes.
class BRMultiSplitLayoutAreaPlaceholderView : public QWidget {
    Q_OBJECT
public:
    // A new placeholder without parent; the area it is put into owns it.
    static BRMultiSplitLayoutAreaPlaceholderView* placeholderViewWithProxy(
        BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy);

    BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy() const { return m_proxy; }
    void setProxy(BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy) { m_proxy = proxy; }

protected:
    // Should it ever be shown: red at half opacity, so that the mistake is seen.
    void paintEvent(QPaintEvent* event) override;

private:
    explicit BRMultiSplitLayoutAreaPlaceholderView(BRMultiSplitLayoutAreaPlaceholderViewProxy* proxy);
    BRMultiSplitLayoutAreaPlaceholderViewProxy* m_proxy;
};

// The program's y-up frames on Qt's y-down widget geometry: a child's frame in its parent's
// coordinates with the origin at the parent's bottom-left corner.
namespace BRFlippedFrames {
// The frame of widget in its parent (a widget without parent: its geometry as it is).
platform::Rect frameOf(const QWidget& widget);
// Sets widget's geometry from a y-up frame in a parent of that height.
void setFrameOf(QWidget& widget, const platform::Rect& frame, double parentHeight);
// Makes child a child of parent and shows it, unless it was hidden on purpose.
void addSubview(QWidget& parent, QWidget& child);
} // namespace BRFlippedFrames
