#pragma once

#include <QPointer>
#include <QSplitter>
#include <memory>

class BRSplitView;
class BRValueAnimation;

// Told what a split view did; each notice does nothing unless overridden. Not owned.
class BRSplitViewDelegate {
public:
    virtual ~BRSplitViewDelegate() = default;
    virtual void splitViewAnimationCompletedWithPosition(BRSplitView&) {}
    virtual void splitViewDidHideCollapsibleView(BRSplitView&) {}
    virtual void splitViewDidShowCollapsibleView(BRSplitView&) {}
    // (The notice's name is spelled so where it is implemented.)
    virtual void splitViewdDidMoveDivider(BRSplitView&) {}
};

// A two-pane split view: the permanent pane first, the pane that may collapse second. Its divider
// is constrained in one of three ways:
//  - plain limits: the position stays at least minimumPosition and at most available size −
//    maximumPosition (each kUnset for no limit); a drag past the middle between that limit and the
//    far end collapses the collapsible pane;
//  - fixed size (fixedSizeCollapsibleView, fixedViewSize > 0): the collapsible pane keeps
//    fixedViewSize; resizing the view changes only the permanent pane;
//  - two-way (twoWayFixedPosition): the collapsible pane is minimumPosition or maximumPosition
//    long, a drag snaps to the nearer of the two, toggleMinmax alternates; it never collapses.
//
// Terms: position = the permanent pane's length along the split axis (its width beside a
// vertical divider, for Qt::Horizontal; its height otherwise); available size = the view's length
// along that axis; t = dividerThickness(), the handle's width (a hidden divider takes no room).
// The divider is hidden while the collapsible pane is collapsed (length 0) or with
// shouldNeverShowDivider.
//
// Moves animate over 0.2 s (ease in-out, BRValueAnimation on the interface clock) as a factor from
// 0 to 1 placing the divider at (target − start) × factor + start; constraints let every position
// through while a move runs. After each change of the panes (not during a move) the view notes
// the position and tells the delegate of a hide or show (once per change) and of the move.
//
// Main thread only; the delegate and the panes named here are not owned (the panes are the
// splitter's children).
class BRSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr double kUnset = -100.0;
    static constexpr double kAnimationDuration = 0.2;

    explicit BRSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~BRSplitView() override;

    BRSplitViewDelegate* superDelegate() const { return m_superDelegate; }
    void setSuperDelegate(BRSplitViewDelegate* delegate) { m_superDelegate = delegate; }

    double currentPosition() const;
    double availableSize() const;
    double dividerThickness() const { return handleWidth(); }
    // The pane that is not the collapsible one, when there are exactly two; else null.
    QWidget* permanentView() const;
    // Fixed-size mode: fixedViewSize; two-way mode: minimumPosition when maximised, else
    // maximumPosition.
    double currentFixedViewSize() const;
    bool isAnimating() const { return m_animatedSplitFactor < 1.0; }
    bool isCollapsed() const;

    void animatePositionChange(double from, double to, int dividerIndex);
    double animatedSplitFactor() const { return m_animatedSplitFactor; }
    void setAnimatedSplitFactor(double factor);

    void toggleCollapsedView();
    void toggleMinmax();
    void toggleMinmaxSimple();
    // Places the divider at position at once when it lies within the limits, outside fixed-size
    // (fixedViewSize 0) and two-way mode; otherwise nothing.
    void restorePosition(double position);
    void restorePositionToMinPosition();
    void restorePositionToMaxPosition();

    // Hidden, or without width or height.
    static bool isHidingViewContainer(const QWidget* view);

    double minimumPosition() const { return m_minimumPosition; }
    void setMinimumPosition(double position) { m_minimumPosition = position; }
    double maximumPosition() const { return m_maximumPosition; }
    void setMaximumPosition(double position) { m_maximumPosition = position; }
    QWidget* collapsibleView() const { return m_collapsibleView; }
    void setCollapsibleView(QWidget* view);
    bool fixedSizeCollapsibleView() const { return m_fixedSizeCollapsibleView; }
    void setFixedSizeCollapsibleView(bool fixed);
    bool twoWayFixedPosition() const { return m_twoWayFixedPosition; }
    void setTwoWayFixedPosition(bool twoWay);
    bool twoWayFixedPositionIsMaximised() const { return m_twoWayFixedPositionIsMaximised; }
    void setTwoWayFixedPositionIsMaximised(bool maximised) { m_twoWayFixedPositionIsMaximised = maximised; }
    double fixedViewSize() const { return m_fixedViewSize; }
    void setFixedViewSize(double size) { m_fixedViewSize = size; }
    double lastUncollapsedPosition() const { return m_lastUncollapsedPosition; }
    void setLastUncollapsedPosition(double position) { m_lastUncollapsedPosition = position; }
    bool shouldNeverShowDivider() const { return m_shouldNeverShowDivider; }
    void setShouldNeverShowDivider(bool never);
    QWidget* nonAutosizingSubview() const { return m_nonAutosizingSubview; }
    void setNonAutosizingSubview(QWidget* view);

    // The constraints, as the divider's drag asks them.
    bool canCollapseSubview(const QWidget* view) const;
    double constrainMinCoordinate(double proposedMinimum, int dividerIndex) const;
    double constrainMaxCoordinate(double proposedMaximum, int dividerIndex) const;
    double constrainSplitPosition(double proposed, int dividerIndex) const;
    bool shouldHideDividerAtIndex(int dividerIndex) const;
    bool shouldAdjustSizeOfSubview(const QWidget* view) const;

    // Where a drag of the divider to proposed puts it: snapped, limited or collapsed as above.
    double positionForDrag(double proposed) const;
    // Moves the divider as a drag to proposed does.
    void dragDivider(double proposed);
    // Places divider 0 at position (collapsing the collapsible pane from available size − t on).
    void setPosition(double position, int dividerIndex = 0);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Handle;
    class AnimationTarget;
    void didResizeSubviews();
    void updateDividerVisibility();
    void updateStretchFactors();
    double plainMaximumLimit() const;

    BRSplitViewDelegate* m_superDelegate = nullptr;
    int m_animatedSplitOffset = 0;
    double m_animatedSplitCurrent = 0.0;
    double m_animatedSplitTarget = 0.0;
    double m_animatedSplitFactor = 1.0;
    double m_minimumPosition = kUnset;
    double m_maximumPosition = kUnset;
    QPointer<QWidget> m_collapsibleView;
    bool m_fixedSizeCollapsibleView = false;
    bool m_twoWayFixedPosition = false;
    bool m_twoWayFixedPositionIsMaximised = false;
    double m_fixedViewSize = 0.0;
    double m_lastUncollapsedPosition = kUnset;
    bool m_shouldNeverShowDivider = false;
    bool m_wasPreviouslyCollapsed = false;
    QPointer<QWidget> m_nonAutosizingSubview;
    std::shared_ptr<BRValueAnimation> m_animation;
};
