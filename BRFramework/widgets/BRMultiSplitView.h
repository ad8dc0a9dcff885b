#pragma once

#include "BRFramework/controls/BRMultiSplitLayout.h"
#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "platform/input/HostServices.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BRValueAnimation;

// Told of view switches and divider drags. Not owned by the view; its owner clears it before going.
class BRMultiSplitViewDelegate {
public:
    virtual ~BRMultiSplitViewDelegate() = default;
    // An animated view switch has ended (the outgoing view is hidden by then).
    virtual void multiSplitViewDidOrderInView(BRMultiSplitView& view, QWidget* orderedIn, QWidget* orderedOut) = 0;
    // The user has finished dragging a divider between two sub-areas of area (owners store
    // currentLayout() here).
    virtual void multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea& area) = 0;
};

// Lays out a window's panes from a tree of named areas (BRMultiSplitLayoutArea, sized by
// BRMultiSplitLayout): each leaf area's active view in a clip view, background views behind their
// areas, a divider view after every sub-area but the last. Frames are in the view's coordinates
// with y up (the first sub-area of a vertical division is the lowest); they become widget geometry
// only where a widget is placed.
//
// Dividers: a divider between two visible sub-areas that can both be resized has a hit strip of
// the divider widened by 3 points to each side. Over a strip the view shows a resize cursor for the
// directions the divider can move in, and a drag moves the divider within both neighbours' limits;
// the weights then follow the dragged lengths, and a fixed-size neighbour takes its new length as
// its preferred size. The strips lie on an input layer above the content (a widget masked to the
// strips), so presses elsewhere reach the panes.
//
// Hiding and revealing areas animate their length on the stepped clock (platform::Clock) with a
// BRValueAnimation, a layout pass per frame; a view switch slides the old and new view of a leaf
// area by its width. One of each runs at a time.
//
// Lifetime: the view owns the area tree, and through it the views placed in it. Main thread only.
class BRMultiSplitView : public QWidget {
    Q_OBJECT
public:
    using Area = BRMultiSplitLayoutArea;
    using Point = platform::Point;
    using Rect = platform::Rect;
    using Completion = std::function<void(const std::vector<QWidget*>*)>;

    // Bits of possibleResizeDirectionsAtDeviderIndex.
    enum ResizeDirection : int { ResizeTowardFirst = 2, ResizeTowardSecond = 4 };

    explicit BRMultiSplitView(QWidget* parent = nullptr);
    ~BRMultiSplitView() override;

    BRMultiSplitViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRMultiSplitViewDelegate* delegate) { m_delegate = delegate; }
    Area& root() const { return *m_root; }
    double dividerWidth() const { return m_layout.dividerWidth(); }
    void setDividerWidth(double width) { m_layout.setDividerWidth(width); }
    const BRMultiSplitLayout& layout() const { return m_layout; }
    bool transparentBackground() const { return m_transparentBackground; }
    void setTransparentBackground(bool transparent);
    bool isOpaque() const { return !m_transparentBackground; }

    // Puts the areas under the root (which then divides as asked), restores the saved layout when
    // one is given and lays out. Owners call it once, after building the tree.
    void addAreas(const std::vector<BRMultiSplitLayoutAreaPtr>& areas, bool divideVertically,
                  const std::optional<platform::ValueDictionary>& restoreLayout);
    platform::ValueDictionary currentLayout() const { return m_root->saveLayout(); }

    // Depth-first, pre-order search below the root (the root is never found).
    Area* areaWithName(const QString& name) const;
    Area* areaWithName(const QString& name, Area& inArea, Area** foundInSuperArea) const;
    // True for an unknown name.
    bool isAreaHidden(const QString& name) const;

    // Animate the named areas' lengths to 0 (ease-in) or from 0 to their length (ease-out). Unknown
    // names are skipped; when none is known nothing happens. While a hide or reveal runs, another
    // one is dropped with a warning in the log and its completion never runs. The completion runs
    // when the animation has ended, with no list.
    void hideAreaNamed(const QString& name);
    void revealAreaNamed(const QString& name);
    void hideAreasWithNames(const QStringList& names, double duration, Completion completion);
    void revealAreasWithNames(const QStringList& names, double duration, Completion completion);
    void animateAreasWithNames(const QStringList& names, bool hide, bool reveal, double duration, Completion completion);
    bool isAnimatingAreas() const { return bool(m_sizing); }

    // Switching the view of a leaf area. prepare puts view just outside the area on the side its
    // place in the area's views says; orderIn slides the active view out and view in (animated) or
    // swaps them at once. An order-in while one slides is ignored.
    void prepareAnimatedOrderInView(QWidget* view, Area& area);
    void orderInView(QWidget* view, Area& area, bool animated);
    bool isSwitchingViews() const { return bool(m_switch); }

    // A layout pass over the area's subtree with the area's frame.
    void updateViewFramesInArea(Area& area);

    // Dividers (the divider after sub-area i has index i).
    bool isDividerVisibleAtIndex(size_t index, const Area& area) const;
    Rect dividerRectForIndex(size_t index, const Area& area) const;
    // The divider whose hit strip holds point (view coordinates): index and, through area, the area
    // that holds it; -1 when there is none.
    int dividerIndexForPoint(Point point, Area*& area) const;
    int possibleResizeDirectionsAtDeviderIndex(size_t index, const Area& area) const;
    Point resizeDividerAtIndex(size_t index, Area& area, Point from, Point to);
    void redistributeSpaceInArea(Area& area);
    double sumOfAllFreeSizesInArea(const Area& area) const;
    // The resize cursor for a point, none away from draggable dividers.
    std::optional<platform::Cursor> resizeCursorForPoint(Point point) const;
    bool setCursorForPoint(Point point);
    // Rebuilds the hit strips from the current frames.
    void updateTrackingAreas();
    const std::vector<Rect>& trackingRects() const { return m_trackingRects; }

    // Pointer handling in view coordinates (the input layer calls these).
    void mouseDown(Point point);
    void mouseDragged(Point point);
    void mouseUp();
    bool isDraggingDivider() const { return m_draggingDividerArea != nullptr; }

    // Widget geometry of a view-coordinate rectangle, and back.
    QRect widgetRect(const Rect& rect) const;
    Point viewPoint(const QPointF& widgetPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class InputLayer;
    class AnimationTarget;
    struct Sizing;
    struct Switch;

    void placeView(const Rect& rect, QObject* view, Area& area, Area* superArea);
    void setViewFrame(const Rect& rect, QWidget* view, Area& area);
    BRMultiSplitClipView* clipViewFor(Area& area);
    // Puts view into the area's clip view (or this view without one), showing the clip view.
    void addToArea(QWidget& view, Area& area);
    void reportPlaceholderFrame(BRMultiSplitLayoutAreaPlaceholderView& placeholder, const Rect& rect, Area& area);
    void sizingProgress(BRValueAnimation& animation, double progress);
    void sizingEnded();
    void switchProgress(BRValueAnimation& animation, double progress);
    void switchEnded();

    BRMultiSplitViewDelegate* m_delegate = nullptr;
    BRMultiSplitLayout m_layout;
    BRMultiSplitLayoutAreaPtr m_root;
    std::vector<Rect> m_trackingRects;
    Area* m_draggingDividerArea = nullptr; // in the tree, which outlives the drag
    int m_draggingDividerIndex = -1;
    bool m_transparentBackground = false;
    InputLayer* m_inputLayer; // child widget
    std::unique_ptr<Sizing> m_sizing;
    std::unique_ptr<Switch> m_switch;
};
