/*
 * Sends Qt events to BRChartView and compares them with what its main area receives, and follows
 * series from being added to being laid out. The input and drag tests pass the view a factory that
 * supplies a RecordingMainArea, whose ordered list of calls is the evidence. Qt positions count y
 * downwards and the main area's points count it upwards, so the view flips y by its height. Series
 * get areas and controllers only when displayWithLayout is called, not when they are added.
 */
#include "BRFramework/widgets/BRChartView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A main area that records the calls the view forwards, and may take drops.
class RecordingMainArea : public BRChartMainArea {
public:
    using BRChartMainArea::BRChartMainArea;
    // The mouse overrides only record and do not call the base class, so no chart behaviour
    // interferes with the sequence under test.
    void mouseClickedAtPoint(Point point, const InputEvent&) override { record("down", point); }
    void mouseClickEndedAtPoint(Point point, double) override { record("up", point); }
    void mouseDraggedToPoint(Point point, double distance, double, const InputEvent&) override
    {
        record("dragged", point);
        distances.push_back(distance);
    }
    void mouseMovedAtPoint(Point point) override { record("moved", point); }
    void respondToMouseExit() override { record("exit", {}); }
    void scrollWheelWithEvent(const InputEvent&, Point point) override { record("wheel", point); }
    BRChartDragOperation draggingEntered(const BRChartDraggingInfo& info) override
    {
        record("entered", info.location);
        // Kept as a member so the test can look at the payload after the event is over.
        data = info.data;
        // The base class decides the answer on entry, whatever takesDrops says; the flag matters
        // only from the update onwards.
        return BRChartMainArea::draggingEntered(info);
    }
    BRChartDragOperation draggingUpdated(const BRChartDraggingInfo& info) override
    {
        record("updated", info.location);
        return takesDrops ? BRChartDragOperation::Move : BRChartMainArea::draggingUpdated(info);
    }
    bool prepareForDragOperation(const BRChartDraggingInfo& info) override
    {
        record("prepare", info.location);
        // False here refuses the drop, and the view then skips the perform and conclude calls.
        return takesDrops;
    }
    bool performDragOperation(const BRChartDraggingInfo& info) override
    {
        record("perform", info.location);
        return true;
    }
    void concludeDragOperation(const BRChartDraggingInfo& info) override { record("conclude", info.location); }
    void draggingEnded(const BRChartDraggingInfo& info) override { record("ended", info.location); }

    void record(const char* name, Point point) { calls.push_back({name, point}); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& c : calls) n.push_back(c.first);
        return n;
    }

    std::vector<std::pair<std::string, Point>> calls;
    std::vector<double> distances;
    QByteArray data;
    // Switches between refusing and accepting a drop within one test, on the same area.
    bool takesDrops = false;
};

// Delivers the event synchronously and returns whether it was accepted. The rvalue reference
// admits temporaries; for named events the callers' std::move is just a cast and moves nothing
// out.
bool send(QWidget& widget, QEvent&& event)
{
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    // In Qt a move event has no causing button. Whether it is a drag shows only in the held
    // buttons, so those are passed separately.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, at, at, button, held, Qt::NoModifier);
}

// Builds thirty points whose first value cycles from 50 to 56. The series is made by the view but
// not added to it; the callers do that.
std::shared_ptr<BRChartSeries> pointsSeries(BRChartView& view, const QString& id)
{
    auto s = view.makeSeriesWithIdentifier(id);
    s->setTitle(id);
    s->setUnitValue(1);
    for (int i = 0; i < 30; ++i) s->addPoint(BRChartPoint(50 + i % 7, QString(), 1.0, i, i));
    return s;
}

} // namespace

TEST(BRChartView, SeriesShowOnlyOnceDisplayedAndTheTreeFollowsTheViewsSize)
{
    BRChartView view;
    view.resize(0, 0);
    view.show(); // a zero frame
    ASSERT_TRUE(testsupport::runUntil([&] { return view.isVisible(); }));
    EXPECT_EQ(view.mainArea().layer(), view.rootLayer());
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view.mainArea().ownerView(), &view);
    // The twin shares the identifier "A" but is a separate object, which tells lookup by
    // identifier apart from lookup by object.
    auto a = pointsSeries(view, "A"), b = pointsSeries(view, "B"), twin = pointsSeries(view, "A");
    for (const auto& s : {a, b, twin}) view.addSeries(s);
    // With duplicate identifiers the series added first is found.
    EXPECT_EQ(view.seriesWithId("A"), a);
    EXPECT_EQ(view.seriesWithId("Z"), nullptr);
    EXPECT_EQ(view.allSeriesIdentifiers(), (QStringList{"A", "B", "A"}));
    // The returned list is a copy, so emptying it leaves the view's three series in place.
    auto copy = view.series();
    copy.clear();
    EXPECT_EQ(view.allSeries().size(), 3u);
    // Removal goes by object, not by identifier: the first "A" stays and gets a controller below.
    view.removeSeries(twin);
    EXPECT_TRUE(view.mainArea().areas().empty());
    EXPECT_EQ(view.controllerForSeries(a.get()), nullptr);

    // With an empty layout value each of the two remaining series gets an area of its own.
    view.displayWithLayout(Value());
    ASSERT_TRUE(view.controllerForSeries(a.get()));
    EXPECT_EQ(view.mainArea().areas().size(), 2u);
    EXPECT_EQ(view.mainArea().frame(), Rect(0, 0, 0, 0));

    view.resize(401, 200);
    EXPECT_EQ(view.mainArea().frame(), Rect(0, 0, 401, 200));
    // Of 401 points, one is left between the areas and the other 400 are halved. The first area
    // covers 0 to 200 and the second starts at 201.
    EXPECT_EQ(view.mainArea().areas()[1]->frame(), Rect(201, 0, 200, 200));
    EXPECT_FALSE(view.imageRepresentation().isNull());

    // A saved layout comes back in another view.
    const Value layout = view.saveLayout();
    BRChartView other;
    // Added in the opposite order from the first view, so "A" coming first can only be due to the
    // saved layout.
    other.addSeries(pointsSeries(other, "B"));
    other.addSeries(pointsSeries(other, "A"));
    other.displayWithLayout(layout);
    EXPECT_EQ(other.mainArea().areas()[0]->areas()[0]->displayControllers()[0]->series()->identifier(), "A");

    EXPECT_TRUE(view.isOpaque());
    view.preferences()->setTransparentBackground(true);
    EXPECT_FALSE(view.isOpaque());
    view.clear();
    EXPECT_TRUE(view.allSeries().empty());
}

TEST(BRChartView, QtInputReachesTheMainAreaInViewPoints)
{
    // A plain pointer for looking in from outside; the factory hands ownership to the view, so it
    // is valid only while the view lives. It is declared first because the factory writes to it.
    RecordingMainArea* area = nullptr;
    BRChartView view(nullptr, [&](std::shared_ptr<BRChartPreferences> preferences, BRChartView* owner) {
        auto made = std::make_shared<RecordingMainArea>(preferences, owner);
        area = made.get();
        return made;
    });
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return view.isVisible(); }));
    ASSERT_TRUE(area);
    // Showing the view may already have forwarded events, and the comparison below needs an empty
    // list.
    area->calls.clear();

    send(view, mouse(QEvent::MouseButtonPress, {20, 30}, Qt::LeftButton));
    // With the left button held this counts as a drag; the later move with no button held counts
    // as plain movement.
    send(view, mouse(QEvent::MouseMove, {23, 34}, Qt::LeftButton));
    send(view, mouse(QEvent::MouseButtonRelease, {23, 34}, Qt::NoButton));
    send(view, mouse(QEvent::MouseMove, {40, 50}, Qt::NoButton));
    send(view, QWheelEvent({10, 10}, {10, 10}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    send(view, QEvent(QEvent::Leave));
    EXPECT_EQ(area->names(), (std::vector<std::string>{"down", "dragged", "up", "moved", "wheel", "exit"}));
    // In a view 200 points high, Qt's y of 30 becomes 200 - 30 = 170.
    EXPECT_EQ(area->calls[0].second, Point(20, 170));
    EXPECT_EQ(area->calls[1].second, Point(23, 166));
    EXPECT_EQ(area->calls[3].second, Point(40, 150));
    // Still the place of the press, although a drag, a release and further movement came after it.
    EXPECT_EQ(view.lastMouseDownPoint(), Point(20, 170));
    ASSERT_EQ(area->distances.size(), 1u);
    // From (20, 30) to (23, 34) is 3 across and 4 down, so the distance is 5.
    EXPECT_DOUBLE_EQ(area->distances[0], 5.0);
}

TEST(BRChartView, TakesSeriesDragsAndLeavesTheDropToTheMainArea)
{
    RecordingMainArea* area = nullptr;
    BRChartView view(nullptr, [&](std::shared_ptr<BRChartPreferences> preferences, BRChartView* owner) {
        auto made = std::make_shared<RecordingMainArea>(preferences, owner);
        area = made.get();
        return made;
    });
    view.resize(300, 200);
    EXPECT_TRUE(view.acceptDrops());

    QMimeData other;
    other.setText("text");
    // A drag without the series type is turned down by the view itself and never reaches the main
    // area.
    QDragEnterEvent plain({5, 5}, Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(send(view, std::move(plain)));
    EXPECT_TRUE(area->calls.empty());

    QMimeData series;
    series.setData(BRChartView::kChartSeriesPasteboardType, "B");
    QDragEnterEvent enter({10, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    // Entry is accepted even though this area goes on to refuse the drop; the refusal comes with
    // the move.
    EXPECT_TRUE(send(view, std::move(enter)));
    EXPECT_EQ(area->data, "B");
    // The main area answers none: no drop.
    QDragMoveEvent move({12, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(send(view, std::move(move)));
    QDropEvent refused({12, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(send(view, std::move(refused)));
    // The refused drop still finishes with "ended", so cleanup placed there runs in both outcomes.
    EXPECT_EQ(area->names(), (std::vector<std::string>{"entered", "updated", "prepare", "ended"}));
    EXPECT_EQ(area->calls[0].second, Point(10, 180));

    // One that takes it is asked in order.
    area->calls.clear();
    area->takesDrops = true;
    // The earlier drop finished that drag, so a new one has to enter before it can move or drop.
    QDragEnterEvent again({12, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(view, std::move(again)));
    QDragMoveEvent taken({12, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(view, std::move(taken)));
    QDropEvent drop({12, 20}, Qt::MoveAction, &series, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(send(view, std::move(drop)));
    // Perform follows only after prepare has agreed, and conclude comes between perform and the
    // closing "ended".
    EXPECT_EQ(area->names(), (std::vector<std::string>{"entered", "updated", "prepare", "perform", "conclude", "ended"}));
}
