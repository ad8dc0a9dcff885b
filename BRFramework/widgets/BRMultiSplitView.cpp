/*
 * Places the panes of an area tree as Qt widgets and lets the user drag the dividers between them.
 * A layout pass walks the tree and hands each sub-area it visits to placeView, which works in y-up
 * coordinates and flips them when it sets widget geometry. Hide and reveal animations feed
 * sizingProgress, which sets animated lengths and runs the pass again, while a view switch moves
 * its two widgets directly. Pointer events reach the view through a masked input layer whose
 * strips are computed from the areas' frames, so updateTrackingAreas has to follow a layout pass
 * once the lengths have settled.
 */
#include "BRFramework/widgets/BRMultiSplitView.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/foundation/values/Log.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace platform;
using namespace BRFlippedFrames;

namespace {

// Half the extra width of a divider's hit strip on each side.
constexpr double kDividerHitMargin = 3.0;
// Used by the single-name hide and reveal; the variants that take a list get their duration from
// the caller.
constexpr double kAreaSizingDuration = 0.25;
constexpr double kViewSwitchDuration = 0.25;

// A view that is not in the list gets SIZE_MAX and so compares as later than each listed one. Both
// switching methods then bring it in from the right.
size_t indexOfView(const BRMultiSplitLayoutArea& area, const QObject* view)
{
    const auto& views = area.views();
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i] == view) return i;
    return SIZE_MAX;
}

// Mixes origin and size separately, without clamping progress: x going from 0 to -300 stands at
// -75 for progress 0.25.
Rect interpolated(const Rect& from, const Rect& to, double progress)
{
    auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return Rect(mix(from.minX(), to.minX()), mix(from.minY(), to.minY()), mix(from.width(), to.width()),
                mix(from.height(), to.height()));
}

} // namespace

// Masked to the divider hit strips and kept above every other child: presses and moves there come
// to the view, everywhere else they fall through to the panes.
class BRMultiSplitView::InputLayer : public QWidget {
public:
    explicit InputLayer(BRMultiSplitView& view) : QWidget(&view), m_view(view)
    {
        // Without tracking, Qt sends moves only while a button is down, and the resize cursor
        // would not change as the pointer moves along or between strips.
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
        // Stays hidden until updateTrackingAreas has given it a mask; unmasked it would take the
        // presses meant for the panes.
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) m_view.mouseDown(m_view.viewPoint(event->position()));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const Point point = m_view.viewPoint(event->position());
        // During a drag the pointer may be well away from the divider, so the move goes to the
        // drag and not to a cursor lookup at the pointer.
        if (m_view.isDraggingDivider())
            m_view.mouseDragged(point);
        else
            m_view.setCursorForPoint(point);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) m_view.mouseUp();
    }
    void enterEvent(QEnterEvent* event) override { m_view.setCursorForPoint(m_view.viewPoint(event->position())); }

private:
    BRMultiSplitView& m_view;
};

// Hands an animation's eased progress to one of the view's handlers while the view lives.
class BRMultiSplitView::AnimationTarget : public BRValueAnimationDelegate {
public:
    using Handler = void (BRMultiSplitView::*)(BRValueAnimation&, double);
    AnimationTarget(BRMultiSplitView& view, Handler handler) : m_view(&view), m_handler(handler) {}
    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        // The handlers compare the animation they are given with the one they hold, so a late call
        // from a replaced animation has no effect.
        if (m_view) (m_view.data()->*m_handler)(animation, progress);
    }

private:
    // Becomes null when the view is destroyed, so an animation that still holds this target then
    // calls nothing.
    QPointer<BRMultiSplitView> m_view;
    Handler m_handler;
};

// A running hide or reveal: the areas with their full lengths, the factors of the length at the
// start and end (1 and 0 for hiding), and the completion.
struct BRMultiSplitView::Sizing {
    struct Entry {
        // A plain pointer into the view's tree: the area has to stay there until the animation
        // ends or is stopped.
        Area* area;
        // The length at factor 1. It stays fixed while the animation runs, so that each step
        // scales the same base and rounding does not add up.
        double size;
    };
    std::vector<Entry> areas;
    double from = 0.0, to = 0.0;
    Completion completion;
    std::shared_ptr<BRValueAnimation> animation;
};

// A running view switch: frames in the clip view's coordinates.
struct BRMultiSplitView::Switch {
    // Guarded pointers, because a pane may be deleted during the slide; switchProgress then skips
    // it and goes on with the other.
    QPointer<QWidget> outgoing, incoming;
    Rect outgoingFrom, outgoingTo, incomingFrom, incomingTo;
    std::shared_ptr<BRValueAnimation> animation;
};

BRMultiSplitView::BRMultiSplitView(QWidget* parent)
    : QWidget(parent), m_root(BRMultiSplitLayoutArea::makeRoot()), m_inputLayer(new InputLayer(*this))
{
    m_root->setFrame(Rect(0, 0, width(), height()));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BRMultiSplitView::~BRMultiSplitView()
{
    // A running hide or reveal holds plain pointers to areas, so its animation stops before the
    // tree is released.
    if (m_sizing) m_sizing->animation->stopAnimation();
    if (m_switch) m_switch->animation->stopAnimation();
    // The tree deletes the views it owns while this widget still stands.
    m_root.reset();
}

void BRMultiSplitView::setTransparentBackground(bool transparent)
{
    m_transparentBackground = transparent;
    // The attribute promises Qt that paintEvent fills the whole widget, so Qt does not erase
    // behind it. A transparent view paints nothing and therefore must not carry it.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void BRMultiSplitView::addAreas(const std::vector<BRMultiSplitLayoutAreaPtr>& areas, bool divideVertically,
                                const std::optional<ValueDictionary>& restoreLayout)
{
    m_root->setDividesVertically(divideVertically);
    m_root->addSubAreas(areas);
    // The saved layout is applied once the sub-areas are in the tree and before the layout pass,
    // so the first frames already follow it.
    if (restoreLayout) m_root->restoreLayout(*restoreLayout);
    // With an empty size there is nothing to lay out yet; the first resizeEvent then does the same
    // two steps.
    if (!(size().isEmpty())) {
        updateViewFramesInArea(*m_root);
        updateTrackingAreas();
    }
    update();
}

BRMultiSplitLayoutArea* BRMultiSplitView::areaWithName(const QString& name) const
{
    Area* super = nullptr;
    return areaWithName(name, *m_root, &super);
}

// foundInSuperArea may be null and is written only on a hit. When two areas share a name, the
// first in pre-order wins.
BRMultiSplitLayoutArea* BRMultiSplitView::areaWithName(const QString& name, Area& inArea, Area** foundInSuperArea) const
{
    for (const BRMultiSplitLayoutAreaPtr& sub : inArea.subAreas()) {
        if (sub->name() == name) {
            if (foundInSuperArea) *foundInSuperArea = &inArea;
            return sub.get();
        }
        if (Area* found = areaWithName(name, *sub, foundInSuperArea)) return found;
    }
    return nullptr;
}

bool BRMultiSplitView::isAreaHidden(const QString& name) const
{
    const Area* area = areaWithName(name);
    return !area || area->hidden();
}

// Layout pass ---------------------------------------------------------------------------------------

void BRMultiSplitView::updateViewFramesInArea(Area& area)
{
    // The first callback places a sub-area and the divider after it, creating that divider the
    // first time it is needed. The second hides an existing divider and leaves it in place for
    // later use.
    m_layout.walkArea(
        area, area.frame(), false,
        [this](Area& sub, const Rect& rect, Area& parent, const Rect& dividerRect, size_t index, double length) {
            // The recorded length is left alone while an area is animating or hidden. Hiding reads
            // it as the full length to shrink from, so an intermediate length such as 37 of 200
            // must not replace it.
            if (!sub.animating() && !sub.hidden()) sub.setCurrentSize(length);
            placeView(rect, sub.activeView(), sub, &parent);
            if (index + 1 == parent.subAreas().size()) return true;
            auto* divider = qobject_cast<QWidget*>(sub.dividerView());
            if (!divider) {
                divider = new BRMultiSplitDividerView(this);
                sub.setDividerView(divider);
            }
            setFrameOf(*divider, dividerRect, height());
            // A newly made child widget also counts as hidden until it is shown, so this covers
            // both new dividers and those coming back. Raising only at that moment avoids
            // restacking in each animation frame.
            if (divider->isHidden()) {
                divider->show();
                divider->raise();
            }
            return true;
        },
        [](Area& sub) {
            if (auto* divider = qobject_cast<QWidget*>(sub.dividerView())) divider->hide();
        });
    // Dividers raised and clip views created during the pass may now lie above the input layer,
    // which would cut the strips off from the mouse.
    m_inputLayer->raise();
}

// Returns the area's clip view, making it on first use. The result is null for an area whose list
// of views is empty or starts with a null entry or a placeholder; callers then use the split view
// itself as parent. Only the first entry is checked, not the active view.
BRMultiSplitClipView* BRMultiSplitView::clipViewFor(Area& area)
{
    if (auto* clip = qobject_cast<BRMultiSplitClipView*>(area.clipView())) return clip;
    if (area.views().empty() || !area.views().front()
        || qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(area.views().front()))
        return nullptr;
    auto* clip = new BRMultiSplitClipView(this);
    clip->setGeometry(0, 0, 0, 0);
    area.setClipView(clip);
    return clip;
}

void BRMultiSplitView::addToArea(QWidget& view, Area& area)
{
    BRMultiSplitClipView* clip = clipViewFor(area);
    QWidget& parent = clip ? static_cast<QWidget&>(*clip) : *this;
    // Reparenting is skipped when the parent is already right, since this runs for each placed
    // view in each layout pass and a change of parent in Qt is costly and resets visibility.
    if (view.parentWidget() != &parent) BRFlippedFrames::addSubview(parent, view);
    if (clip && clip->isHidden()) clip->show();
}

void BRMultiSplitView::reportPlaceholderFrame(BRMultiSplitLayoutAreaPlaceholderView& placeholder, const Rect& rect,
                                              Area& area)
{
    Rect reported = rect;
    // Below an area with a background, the frame is reported relative to that area's origin: a
    // rect at (120, 40) over a background area at (100, 30) is reported at (20, 10). Otherwise it
    // stays in this view's coordinates.
    if (Area* background = area.nearestBackgroundArea())
        reported = rect.offsetBy(-background->frame().minX(), -background->frame().minY());
    if (placeholder.proxy()) placeholder.proxy()->multiSplitViewDidChangeFrameOfPlaceholder(*this, placeholder, reported);
}

void BRMultiSplitView::placeView(const Rect& rect, QObject* object, Area& area, Area* superArea)
{
    if (auto* placeholder = qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(object)) {
        reportPlaceholderFrame(*placeholder, rect, area);
    } else if (auto* view = qobject_cast<QWidget*>(object)) {
        if (BRMultiSplitClipView* clip = clipViewFor(area)) {
            // The view's frame as it stands in the clip view before the clip view changes.
            const Rect before = view->parentWidget() == clip ? frameOf(*view) : Rect(0, 0, view->width(), view->height());
            setFrameOf(*clip, rect, height());
            const bool parentAnimating = superArea && superArea->animating();
            Rect frame = before;
            // At rest the view fills its clip view. While its area or the direct parent is
            // animating it keeps its size, so the content is uncovered or cut off by the clip view
            // and not laid out anew at each step.
            if (!area.animating() && !parentAnimating) {
                frame = Rect(0, 0, rect.width(), rect.height());
            } else {
                Area& moving = area.animating() ? area : *superArea;
                Area* movingParent = moving.superArea();
                // The first sub-area keeps its far edge on the clip view's far edge, next to the
                // divider, so its content moves with the divider. In a vertical division, a view
                // 100 high in a clip view 40 high gets y = 40 - 100 = -60 and shows its top 40
                // points. Later sub-areas keep the origin they had.
                if (movingParent && movingParent->subAreas().front().get() == &moving) {
                    if (movingParent->dividesVertically())
                        frame.origin = Point{0, rect.height() - before.height()};
                    else
                        frame.origin = Point{rect.width() - before.width(), 0};
                }
            }
            setFrameOf(*view, frame, rect.height());
        } else {
            setFrameOf(*view, rect, height());
        }
        addToArea(*view, area);
    }
    if (auto* background = qobject_cast<QWidget*>(area.backgroundView())) {
        setFrameOf(*background, rect, height());
        // Restacking happens only when the background is new here or was hidden; lower() then puts
        // it beneath the clip views and dividers.
        if (background->parentWidget() != this || background->isHidden()) {
            BRFlippedFrames::addSubview(*this, *background);
            background->lower();
        }
    }
}

// Unlike placeView, this leaves the area's clip view as it is and takes rect in the clip view's
// coordinates when there is one. A switch needs that to put a view outside the visible part.
void BRMultiSplitView::setViewFrame(const Rect& rect, QWidget* view, Area& area)
{
    if (auto* placeholder = qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(view)) {
        reportPlaceholderFrame(*placeholder, rect, area);
    } else if (view) {
        BRMultiSplitClipView* clip = clipViewFor(area);
        setFrameOf(*view, rect, clip ? clip->height() : height());
        addToArea(*view, area);
    }
    if (auto* background = qobject_cast<QWidget*>(area.backgroundView()); background && background->parentWidget() != this) {
        BRFlippedFrames::addSubview(*this, *background);
        background->lower();
    }
}

// Hiding and revealing -----------------------------------------------------------------------------

void BRMultiSplitView::hideAreaNamed(const QString& name) { hideAreasWithNames({name}, kAreaSizingDuration, nullptr); }

void BRMultiSplitView::revealAreaNamed(const QString& name)
{
    revealAreasWithNames({name}, kAreaSizingDuration, nullptr);
}

void BRMultiSplitView::hideAreasWithNames(const QStringList& names, double duration, Completion completion)
{
    animateAreasWithNames(names, true, false, duration, std::move(completion));
}

void BRMultiSplitView::revealAreasWithNames(const QStringList& names, double duration, Completion completion)
{
    animateAreasWithNames(names, false, true, duration, std::move(completion));
}

void BRMultiSplitView::animateAreasWithNames(const QStringList& names, bool hide, bool reveal, double duration,
                                             Completion completion)
{
    if (m_sizing) {
        BR_LOG("BRMultiSplitView - Warning: Attempt to restart areaSizingAnimation while it is still running");
        return;
    }
    // Asking for neither direction, like finding none of the names, returns without running the
    // completion.
    if (!hide && !reveal) return;
    auto sizing = std::make_unique<Sizing>();
    for (const QString& name : names) {
        Area* super = nullptr;
        if (Area* area = areaWithName(name, *m_root, &super)) sizing->areas.push_back({area, 0.0});
    }
    if (sizing->areas.empty()) return;

    auto isAnimated = [&sizing](const Area& area) {
        return std::any_of(sizing->areas.begin(), sizing->areas.end(),
                           [&area](const Sizing::Entry& entry) { return entry.area == &area; });
    };
    if (hide) {
        // The last length recorded by a layout pass at rest, which is why the pass must not
        // overwrite it during an animation.
        for (Sizing::Entry& entry : sizing->areas) entry.size = entry.area->currentSize();
        sizing->from = 1.0;
        sizing->to = 0.0;
    } else {
        // The areas are unhidden but not yet marked as animating, so that the walk below can
        // measure the lengths they are to grow to.
        for (Sizing::Entry& entry : sizing->areas) entry.area->setHidden(false);
        m_layout.walkArea(*m_root, m_root->frame(), true,
                          [&](Area& sub, const Rect& rect, Area&, const Rect&, size_t, double length) {
                              if (isAnimated(sub)) {
                                  if (auto* view = qobject_cast<QWidget*>(sub.activeView());
                                      view && !qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(view)) {
                                      // The view gets its full final size now. The passes during
                                      // the animation keep a view's size and change only its
                                      // origin, so a wrong size here would last until the end.
                                      addToArea(*view, sub);
                                      BRMultiSplitClipView* clip = clipViewFor(sub);
                                      setFrameOf(*view, Rect(0, 0, rect.width(), rect.height()),
                                                 clip ? clip->height() : height());
                                  }
                                  sub.setCurrentSize(length);
                              }
                              return true;
                          });
        for (Sizing::Entry& entry : sizing->areas) entry.size = entry.area->currentSize();
        sizing->from = 0.0;
        sizing->to = 1.0;
    }
    for (Sizing::Entry& entry : sizing->areas) entry.area->setAnimating(true);
    if (reveal) {
        // The pass with length 0 puts the closed state in place before the views are told that
        // they will appear and before the first animation step.
        for (Sizing::Entry& entry : sizing->areas) entry.area->setAnimatedFixedSize(0.0);
        updateViewFramesInArea(*m_root);
        for (Sizing::Entry& entry : sizing->areas) BRSendViewWillAppearInSplitArea(entry.area->activeView(), *entry.area);
    }
    sizing->completion = std::move(completion);
    sizing->animation = std::make_shared<BRValueAnimation>(
        duration, hide ? FrameAnimation::EaseIn : FrameAnimation::EaseOut, std::make_shared<AnimationTarget>(*this, &BRMultiSplitView::sizingProgress), Value());
    // The state is stored before the start because sizingProgress ignores an animation that does
    // not belong to m_sizing.
    m_sizing = std::move(sizing);
    m_sizing->animation->startAnimation();
}

void BRMultiSplitView::sizingProgress(BRValueAnimation& animation, double progress)
{
    if (!m_sizing || m_sizing->animation.get() != &animation) return;
    // For an area of length 200 at progress 0.25, hiding gives the factor (0 - 1) * 0.25 + 1 =
    // 0.75 and a length of 150; revealing gives 0.25 and 50.
    const double factor = (m_sizing->to - m_sizing->from) * progress + m_sizing->from;
    for (Sizing::Entry& entry : m_sizing->areas) entry.area->setAnimatedFixedSize(std::round(entry.size * factor));
    updateViewFramesInArea(*m_root);
    // The end is read from the animation's own progress, not from the eased value passed in, which
    // is used only for the lengths.
    if (animation.currentProgress() >= 1.0f) sizingEnded();
}

void BRMultiSplitView::sizingEnded()
{
    // Taking the state out first makes isAnimatingAreas false, so the completion can start the
    // next hide or reveal without it being dropped.
    std::unique_ptr<Sizing> sizing = std::move(m_sizing);
    for (Sizing::Entry& entry : sizing->areas) {
        entry.area->setAnimating(false);
        // The direction is not stored; an area whose last animated length is 0 is the one to be
        // marked hidden.
        if (entry.area->animatedFixedSize() == 0.0) entry.area->setHidden(true);
    }
    // With the animating marks cleared, this pass sizes the views to their clip views again. The
    // hit strips come after it because they are read from the new frames, and the completion runs
    // last, on a settled layout.
    updateViewFramesInArea(*m_root);
    updateTrackingAreas();
    if (sizing->completion) sizing->completion(nullptr);
}

// Switching views -----------------------------------------------------------------------------------

void BRMultiSplitView::prepareAnimatedOrderInView(QWidget* view, Area& area)
{
    auto* active = qobject_cast<QWidget*>(area.activeView());
    if (!active || !view) return;
    const double width = area.frame().width();
    const Rect frame = frameOf(*active);
    const bool after = indexOfView(area, view) > indexOfView(area, active);
    setViewFrame(frame.offsetBy(after ? width : -width, 0), view, area);
    BRSendViewWillAppearInSplitArea(view, area);
}

void BRMultiSplitView::orderInView(QWidget* view, Area& area, bool animated)
{
    if (m_switch || !view) return;
    auto* active = qobject_cast<QWidget*>(area.activeView());
    if (active && animated && active != view) {
        const Rect frame = frameOf(*active);
        const double width = area.frame().width();
        // Views move like pages in list order. With width 300, going from index 0 to 1 moves the
        // old view from x 0 to -300 and the new one from 300 to 0; going back reverses both.
        const bool activeFirst = indexOfView(area, active) < indexOfView(area, view);
        auto change = std::make_unique<Switch>();
        change->outgoing = active;
        change->incoming = view;
        change->outgoingFrom = frame;
        change->outgoingTo = frame.offsetBy(activeFirst ? -width : width, 0);
        change->incomingFrom = frame.offsetBy(activeFirst ? width : -width, 0);
        change->incomingTo = frame;
        BRMultiSplitClipView* clip = clipViewFor(area);
        // A view that prepareAnimatedOrderInView has already put at the starting place is left
        // untouched.
        if (view->parentWidget() != (clip ? static_cast<QWidget*>(clip) : this) || frameOf(*view) != change->incomingFrom)
            setViewFrame(change->incomingFrom, view, area);
        view->show();
        change->animation = std::make_shared<BRValueAnimation>(kViewSwitchDuration, FrameAnimation::EaseInOut,
                                                               std::make_shared<AnimationTarget>(*this, &BRMultiSplitView::switchProgress), Value());
        m_switch = std::move(change);
        m_switch->animation->startAnimation();
    } else {
        // Without animation, or when view is already active, it takes the area's frame at once.
        // The delegate is not told in this case.
        placeView(area.frame(), view, area, nullptr);
        view->show();
        if (active && active != view) active->hide();
    }
    // The incoming view counts as active from the start of the slide, not from its end, so callers
    // asking for the active view already get the new one.
    area.setActiveView(view);
}

void BRMultiSplitView::switchProgress(BRValueAnimation& animation, double progress)
{
    if (!m_switch || m_switch->animation.get() != &animation) return;
    for (auto [view, from, to] : {std::tuple{m_switch->outgoing, m_switch->outgoingFrom, m_switch->outgoingTo},
                                  std::tuple{m_switch->incoming, m_switch->incomingFrom, m_switch->incomingTo}}) {
        // The parent's current height is needed to turn the y-up frame into widget geometry; the
        // parent is the clip view or this view.
        if (view && view->parentWidget())
            setFrameOf(*view, interpolated(from, to, progress), view->parentWidget()->height());
    }
    if (animation.currentProgress() >= 1.0f) switchEnded();
}

void BRMultiSplitView::switchEnded()
{
    // The switch is taken out before the delegate is called, so the delegate may order in another
    // view. A view deleted during the slide is passed as null.
    std::unique_ptr<Switch> change = std::move(m_switch);
    if (change->outgoing) change->outgoing->hide();
    if (m_delegate) m_delegate->multiSplitViewDidOrderInView(*this, change->incoming, change->outgoing);
}

// Dividers -------------------------------------------------------------------------------------------

bool BRMultiSplitView::isDividerVisibleAtIndex(size_t index, const Area& area) const
{
    const auto& subs = area.subAreas();
    // The last sub-area has no divider after it. Only direct neighbours count: with a hidden area
    // between two shown ones, neither of the two dividers can be dragged.
    if (index + 1 >= subs.size()) return false;
    const Area& a = *subs[index];
    const Area& b = *subs[index + 1];
    return !a.hidden() && !b.hidden() && a.canResize() && b.canResize();
}

Rect BRMultiSplitView::dividerRectForIndex(size_t index, const Area& area) const
{
    if (!isDividerVisibleAtIndex(index, area)) return Rect();
    const Rect frame = area.subAreas()[index]->frame();
    // With a divider 1 point wide the strip is 1 + 2 * 3 = 7 points. If the first sub-area ends at
    // x 200, it reaches from 197 to 204 and so overlaps both panes by 3 points.
    const double strip = dividerWidth() + 2.0 * kDividerHitMargin;
    if (area.dividesVertically()) return Rect(frame.minX(), frame.maxY() - kDividerHitMargin, frame.width(), strip);
    return Rect(frame.maxX() - kDividerHitMargin, frame.minY(), strip, frame.height());
}

// On entry area is the area to search, on a hit the one that holds the divider; without a hit it
// is unchanged. An area's own dividers are tested before those nested in its sub-areas, so the
// outer one wins where strips cross.
int BRMultiSplitView::dividerIndexForPoint(Point point, Area*& area) const
{
    Area& in = *area;
    const size_t count = in.subAreas().size();
    for (size_t i = 0; i < count; ++i) {
        if (dividerRectForIndex(i, in).contains(point)) return int(i);
    }
    for (const BRMultiSplitLayoutAreaPtr& sub : in.subAreas()) {
        Area* found = sub.get();
        const int index = dividerIndexForPoint(point, found);
        if (index >= 0) {
            area = found;
            return index;
        }
    }
    return -1;
}

int BRMultiSplitView::possibleResizeDirectionsAtDeviderIndex(size_t index, const Area& area) const
{
    if (index + 1 >= area.subAreas().size()) return 0;
    const Area& a = *area.subAreas()[index];
    const Area& b = *area.subAreas()[index + 1];
    const double la = a.sizeInArea(area), lb = b.sizeInArea(area);
    int directions = 0;
    // Moving toward the first shrinks a and grows b, so a must be above its minimum and b below
    // its maximum, where 0 means no maximum. With a at 200 (minimum 100) and b at its minimum of
    // 150, both without maximum, only this direction is open.
    if (a.minimumSize() < la && (b.maximumSize() == 0.0 || b.maximumSize() > lb)) directions |= ResizeTowardFirst;
    if ((a.maximumSize() == 0.0 || a.maximumSize() > la) && b.minimumSize() < lb) directions |= ResizeTowardSecond;
    return directions;
}

std::optional<Cursor> BRMultiSplitView::resizeCursorForPoint(Point point) const
{
    Area* area = m_root.get();
    const int index = dividerIndexForPoint(point, area);
    if (index < 0) return std::nullopt;
    const int directions = possibleResizeDirectionsAtDeviderIndex(size_t(index), *area);
    const bool vertical = area->dividesVertically();
    const bool towardFirst = directions & ResizeTowardFirst, towardSecond = directions & ResizeTowardSecond;
    if (towardFirst && towardSecond) return vertical ? Cursor::ResizeUpDown : Cursor::ResizeLeftRight;
    // In a vertical division the first sub-area is the lowest, so toward the first is down.
    if (towardFirst) return vertical ? Cursor::ResizeDown : Cursor::ResizeLeft;
    if (towardSecond) return vertical ? Cursor::ResizeUp : Cursor::ResizeRight;
    return std::nullopt;
}

bool BRMultiSplitView::setCursorForPoint(Point point)
{
    const std::optional<Cursor> cursor = resizeCursorForPoint(point);
    // Without a draggable divider at the point, the input layer keeps the cursor it had.
    if (!cursor) return false;
    m_inputLayer->setCursor(cursorShape(*cursor));
    return true;
}

// Moves the divider by the distance from from to to along the division, limited by both
// neighbours, and returns where from ends up. The point comes back unchanged when there is no room
// or no second neighbour.
BRMultiSplitView::Point BRMultiSplitView::resizeDividerAtIndex(size_t index, Area& area, Point from, Point to)
{
    const auto& subs = area.subAreas();
    if (index + 1 >= subs.size()) return from;
    Area& a = *subs[index];
    Area& b = *subs[index + 1];
    const bool vertical = area.dividesVertically();
    double la = a.sizeInArea(area), lb = b.sizeInArea(area);
    double d = vertical ? to.y - from.y : to.x - from.x;
    // A positive distance grows a and shrinks b. With a at 200 (maximum 230), b at 150 (minimum
    // 100) and a wish of 80, b allows 50 and a then allows 30, giving 230 and 120. The limit of 0
    // keeps a neighbour already past its bound from pushing the divider backwards.
    if (d > 0) {
        if (d > lb - b.minimumSize()) d = std::max(lb - b.minimumSize(), 0.0);
        if (a.maximumSize() > 0.0 && d > a.maximumSize() - la) d = std::max(a.maximumSize() - la, 0.0);
    } else if (d < 0) {
        if (-d > la - a.minimumSize()) d = -std::max(la - a.minimumSize(), 0.0);
        if (b.maximumSize() > 0.0 && -d > b.maximumSize() - lb) d = -std::max(b.maximumSize() - lb, 0.0);
    }
    if (d == 0.0) return from;
    d = std::round(d);
    la += d;
    lb -= d;
    // Only the length along the division is written here; the new origins come from the layout
    // pass below.
    for (auto [sub, length] : {std::pair<Area*, double>{&a, la}, std::pair<Area*, double>{&b, lb}}) {
        Rect frame = sub->frame();
        (vertical ? frame.size.height : frame.size.width) = length;
        sub->setFrame(frame);
        if (sub->prefersFixedSize()) sub->setPreferredSize(std::trunc(length));
    }
    // The weights have to take in the new lengths before the layout pass, which would otherwise
    // lay the areas out by the old ones and undo the move.
    redistributeSpaceInArea(area);
    updateViewFramesInArea(area);
    update();
    return vertical ? Point{from.x, from.y + d} : Point{from.x + d, from.y};
}

double BRMultiSplitView::sumOfAllFreeSizesInArea(const Area& area) const
{
    double total = 0.0;
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (!sub->prefersFixedSize()) total += sub->sizeInArea(area);
    return total;
}

void BRMultiSplitView::redistributeSpaceInArea(Area& area)
{
    const double total = sumOfAllFreeSizesInArea(area);
    // No flexible length (all flexible sub-areas collapsed): the weights stay rather than become
    // not-a-number, which a saved layout would carry.
    if (!(total > 0.0)) return;
    // Fixed-size sub-areas are left out on both sides of the division: flexible lengths of 300 and
    // 100 get the weights 0.75 and 0.25 whatever a fixed neighbour takes.
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (!sub->prefersFixedSize()) sub->setSpace(sub->sizeInArea(area) / total);
}

void BRMultiSplitView::updateTrackingAreas()
{
    m_trackingRects.clear();
    std::function<void(const Area&)> collect = [&](const Area& area) {
        if (area.subAreas().size() > 1) {
            for (size_t i = 0; i < area.subAreas().size(); ++i) {
                const Rect rect = dividerRectForIndex(i, area);
                if (!rect.isEmpty()) m_trackingRects.push_back(rect);
            }
        }
        for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) collect(*sub);
    };
    collect(*m_root);
    QRegion strips;
    for (const Rect& rect : m_trackingRects) strips += widgetRect(rect);
    // Covering the whole view keeps the layer's event positions equal to this widget's, which
    // viewPoint relies on; the mask alone limits where it takes the mouse.
    m_inputLayer->setGeometry(rect());
    // An empty mask would mean no mask at all: without strips the layer goes away.
    if (strips.isEmpty()) {
        m_inputLayer->hide();
        return;
    }
    m_inputLayer->setMask(strips);
    m_inputLayer->show();
    m_inputLayer->raise();
}

void BRMultiSplitView::mouseDown(Point point)
{
    Area* area = m_root.get();
    const int index = dividerIndexForPoint(point, area);
    if (index < 0) return;
    // Kept for the whole drag, so later moves act on the same divider even when the pointer
    // crosses another one.
    m_draggingDividerArea = area;
    m_draggingDividerIndex = index;
}

void BRMultiSplitView::mouseDragged(Point point)
{
    if (!m_draggingDividerArea || m_draggingDividerIndex < 0) return;
    Area& area = *m_draggingDividerArea;
    const size_t index = size_t(m_draggingDividerIndex);
    // The distance is measured anew from the divider's present centre at each move, so it does not
    // add up errors and the divider catches up once the pointer is back within the limits. A
    // centre at y 200 and a pointer at 215 ask for 15.
    const Point centre = BRPointRound(BRRectCenterPoint(dividerRectForIndex(index, area)));
    const Point from = area.dividesVertically() ? Point{point.x, centre.y} : Point{centre.x, point.y};
    resizeDividerAtIndex(index, area, from, point);
    update();
    // The cursor is looked up at the divider and not at the pointer, which may have gone past a
    // limit; there it changes to the one direction still open.
    setCursorForPoint(BRPointRound(BRRectCenterPoint(dividerRectForIndex(index, area))));
}

void BRMultiSplitView::mouseUp()
{
    Area* area = m_draggingDividerArea;
    // The drag is over before the delegate is called, so isDraggingDivider is already false there.
    // A press and release without a move is reported as well.
    m_draggingDividerArea = nullptr;
    m_draggingDividerIndex = -1;
    if (!area) return;
    // The strips stay at their old places during the drag, since Qt keeps sending moves to the
    // widget that took the press; they are rebuilt once here.
    updateTrackingAreas();
    if (m_delegate) m_delegate->multiSplitViewDidResizeArea(*this, *area);
}

// Widget ---------------------------------------------------------------------------------------------

QRect BRMultiSplitView::widgetRect(const Rect& r) const
{
    // Widget y counts down from the top, so the rectangle's upper edge gives it: in a view 500
    // high, y 100 with height 50 becomes 500 - 150 = 350.
    return QRect(int(std::round(r.minX())), int(std::round(height() - r.maxY())), int(std::round(r.width())),
                 int(std::round(r.height())));
}

BRMultiSplitView::Point BRMultiSplitView::viewPoint(const QPointF& widgetPoint) const
{
    return Point{widgetPoint.x(), height() - widgetPoint.y()};
}

void BRMultiSplitView::paintEvent(QPaintEvent*)
{
    if (m_transparentBackground) return;
    QPainter painter(this);
    painter.fillRect(rect(), BRColors::viewBackgroundColor().toQColor());
}

void BRMultiSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The order matters: the pass starts from the root's frame, and the strips are read from the
    // frames the pass has set.
    m_root->setFrame(Rect(0, 0, width(), height()));
    updateViewFramesInArea(*m_root);
    updateTrackingAreas();
}

void BRMultiSplitView::mousePressEvent(QMouseEvent* event)
{
    // A press on a divider without hit strip (it cannot be dragged) comes here and finds none.
    if (event->button() == Qt::LeftButton) mouseDown(viewPoint(event->position()));
    // Accepting keeps Qt from passing the press on to the parent widget, whichever button it was.
    event->accept();
}
