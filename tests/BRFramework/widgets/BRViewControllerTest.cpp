/*
 * Checks how a controller places its view in a container or a split area, and how the effect
 * controller wraps content built in code. The content sits directly in the effect view or in a
 * backing view between them, and both the size and the appearance notice must pass down to it. The
 * backing takes its colour from a settings object held in static state, so the tests that build
 * effect controllers first declare a SharedSettings, which then outlives the views made after it.
 */
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/ColorObject.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct SplitContent : QWidget, BRSplitAreaAppearing {
    // Keeps every notice in order, so a test sees a missing notice as well as a doubled one.
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) override { notices.push_back(area.name()); }
    std::vector<QString> notices;
};

// A controller that builds its content in code, as list panes do.
class PaneController : public BRVisualEffectViewController {
public:
    explicit PaneController(bool wantsEffect = true) : m_wantsEffect(wantsEffect) {}
    bool wantsVisualEffectsBackground() const override { return m_wantsEffect; }
    // Null until loadView has run, so a test calls view() or a setup method before it reads this.
    SplitContent* content = nullptr;

protected:
    // The content is sized and set as the view before the base runs, because the base wraps the
    // view it finds. With the effect wanted, view() gives an effect view of the same 120 by 80;
    // otherwise it gives the content itself.
    void loadView() override
    {
        content = new SplitContent;
        content->resize(120, 80);
        setView(content);
        BRVisualEffectViewController::loadView();
    }

private:
    bool m_wantsEffect;
};

// The application settings as the backing view sees them.
class Settings : public Observable {
public:
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built once, from the base class's table plus one key. The key must be spelt as in
        // setColour, which writes through it.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("effectViewBackgroundColor", &Settings::color, &Settings::setColor);
        return table;
    }
    Value color() const { return m_color; }
    void setColor(Value color) { m_color = std::move(color); }
    // Writes by key, since setColor alone only stores the value and the backing has to learn of
    // the change. No colour is written as an empty Value.
    void setColour(const std::optional<QColor>& colour)
    {
        setValueForKey(colour ? Value(ObjectPtr(std::make_shared<ColorObject>(Color::fromQColor(*colour)))) : Value(),
                       QStringLiteral("effectViewBackgroundColor"));
    }

private:
    Value m_color;
};

// Counts its own paints, then paints as the base does. The controller creates its own backing, so
// a test adds this one by hand.
class CountingBacking : public BRVisualEffectViewBackgroundView {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        BRVisualEffectViewBackgroundView::paintEvent(event);
    }
};

// The member is constructed before the constructor's body and destroyed after the destructor's
// body, so the static pointer is set only while settings exists.
struct SharedSettings {
    SharedSettings() { BRVisualEffectViewBackgroundView::setSharedSettings(&settings); }
    ~SharedSettings() { BRVisualEffectViewBackgroundView::setSharedSettings(nullptr); }
    Settings settings;
};

} // namespace

TEST(BRViewController, ChangeActionContainerAndResponderChain)
{
    QWidget window;
    window.resize(300, 200);
    auto* container = new QWidget(&window);
    container->setGeometry(10, 10, 200, 100);
    window.show(); // resizes of widgets not shown wait for the show
    QObject target;
    BRViewController controller;
    controller.setView(new QWidget);

    // Without a change action the selection change goes nowhere.
    controller.setupViewInContainer(container, &target, nullptr, true);
    controller.selectionChanged(&window);
    EXPECT_EQ(controller.view()->parentWidget(), container);
    EXPECT_EQ(controller.view()->geometry(), QRect(0, 0, 200, 100));
    // isHidden() reads the view's own flag, which follows the last setup argument: true hides the
    // view here, and the second setup with false shows it again.
    EXPECT_TRUE(controller.view()->isHidden());
    container->resize(150, 60);
    EXPECT_EQ(controller.view()->geometry(), QRect(0, 0, 150, 60));

    std::vector<QObject*> senders;
    controller.setupViewInContainer(container, &target, [&](QObject* sender) { senders.push_back(sender); }, false);
    controller.selectionChanged(&window);
    EXPECT_EQ(senders, std::vector<QObject*>{&window});
    EXPECT_FALSE(controller.view()->isHidden());
    // Clearing the delegate is enough to silence the action: the count stays at 1.
    controller.setDelegate(nullptr);
    controller.selectionChanged(&window);
    EXPECT_EQ(senders.size(), 1u);

    // Inserted once, right after its view; a second call does nothing even after the owner took it out.
    controller.patchResponderChain();
    auto chain = ResponderChain::chainFrom(controller.view());
    EXPECT_EQ(std::count(chain.begin(), chain.end(), &controller), 1);
    ResponderChain::detachController(controller.view(), &controller);
    controller.patchResponderChain();
    // The flag says that patching was done once, not that the controller is in the chain now.
    EXPECT_TRUE(controller.responderChainPatched());
    chain = ResponderChain::chainFrom(controller.view());
    EXPECT_EQ(std::count(chain.begin(), chain.end(), &controller), 0);
}

TEST(BRViewController, PutsItsViewIntoASplitArea)
{
    BRViewController controller;
    auto* content = new QWidget;
    controller.setView(content);
    auto area = BRMultiSplitLayoutArea::areaWithName("pane", 1, 0, 0, 0, false, std::vector<QObject*>(), false);
    // The area was made with an empty list of views, so the single view found below comes from the
    // controller. The content gets its parent, the clip view, when the split view takes the area
    // in.
    controller.setupViewInMultiSplitArea(*area, nullptr, nullptr);
    EXPECT_EQ(area->activeView(), content);
    ASSERT_EQ(area->views().size(), 1u);

    BRMultiSplitView view;
    view.resize(200, 100);
    view.show();
    view.addAreas({area}, false, std::nullopt);
    EXPECT_EQ(content->parentWidget(), area->clipView());
    EXPECT_EQ(content->geometry(), QRect(0, 0, 200, 100));
}

TEST(BRVisualEffectViewController, WrapsTheContentOnceAndPassesTheAppearanceNotice)
{
    SharedSettings shared;
    struct Case {
        bool wantsEffect, backing;
    };
    // The three cases are the content alone, the content in an effect view, and the content in a
    // backing inside an effect view.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        PaneController controller(c.wantsEffect);
        // Set before the first view() call, because that call builds the hierarchy.
        controller.setUsesAppearanceBackgroundColor(c.backing);
        QWidget* view = controller.view();
        ASSERT_TRUE(controller.content);
        if (!c.wantsEffect) {
            EXPECT_EQ(view, controller.content); // its own view, no wrapper
            delete view;
            continue;
        }
        auto* effect = qobject_cast<BRVisualEffectView*>(view);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->geometry(), QRect(0, 0, 120, 80));
        EXPECT_EQ(effect->blendingMode(), 1);
        EXPECT_EQ(effect->state(), 1);
        QWidget* host = controller.content->parentWidget();
        EXPECT_EQ(bool(qobject_cast<BRVisualEffectViewBackgroundView*>(host)), c.backing);
        // With a backing the effect view is the content's grandparent, without one its parent.
        EXPECT_EQ(c.backing ? host->parentWidget() : host, effect);

        auto area = BRMultiSplitLayoutArea::areaWithName("list", 1, 0, 0, 0, false, std::vector<QObject*>(), false);
        // The notice is given to the outer view, as a split area would do it, and must arrive once
        // at the content below.
        effect->viewWillAppearInSplitArea(*area);
        EXPECT_EQ(controller.content->notices, std::vector<QString>{"list"});
        // Shown first, because a hidden widget gets its resize event only when it is shown. The
        // new size then has to pass through one or two levels.
        effect->show();
        effect->resize(200, 150);
        EXPECT_EQ(controller.content->size(), QSize(200, 150));
        delete effect;
    }
}

TEST(BRVisualEffectViewController, BackingPaintsTheUsersColourOrNothing)
{
    SharedSettings shared;
    PaneController controller;
    controller.setUsesAppearanceBackgroundColor(true);
    auto* effect = qobject_cast<BRVisualEffectView*>(controller.view());
    ASSERT_TRUE(effect);
    controller.content->setAttribute(Qt::WA_NoSystemBackground); // lets the backing show through
    const QColor window = effect->palette().window().color();

    // No colour: the effect view shows through.
    QImage picture = effect->grab().toImage();
    // The point (60, 40) is the middle of the 120 by 80 view.
    EXPECT_EQ(picture.pixelColor(60, 40), window);

    shared.settings.setColour(QColor(200, 40, 40));
    picture = effect->grab().toImage();
    EXPECT_EQ(picture.pixelColor(60, 40), QColor(200, 40, 40));

    // A change repaints the shown backing at once.
    effect->show();
    auto* backing = new CountingBacking;
    backing->setParent(effect);
    BRFillParent(*backing);
    backing->show();
    // Lets the first paints finish, so that they are counted in before and not mistaken for the
    // repaint.
    QApplication::processEvents();
    const int before = backing->paints;
    shared.settings.setColour(QColor(20, 120, 40));
    // No events are processed between the change and this check, so the paint has to happen inside
    // setColour; one merely scheduled would come too late.
    EXPECT_GT(backing->paints, before);
    // Takes the counting backing with it, as its child.
    delete effect;
}

TEST(BRVisualEffectViewController, AppearanceNoticeReachesTheContentThroughARevealInASplitView)
{
    SharedSettings shared;
    auto controller = std::make_unique<PaneController>();
    controller->setUsesAppearanceBackgroundColor(true);
    auto area = BRMultiSplitLayoutArea::areaWithName("list", 1, 0, 0, 0, false, std::vector<QObject*>(), true);
    auto other = BRMultiSplitLayoutArea::areaWithName("other", 1, 0, 0, 0, false, std::vector<QObject*>{new QWidget}, false);
    // Loads the view, and with it the content that the last line reads.
    controller->setupViewInMultiSplitArea(*area, nullptr, nullptr);
    BRMultiSplitView view;
    view.resize(200, 100);
    view.addAreas({area, other}, false, std::nullopt);
    view.revealAreaNamed("list");
    // Exactly one entry: adding the area and revealing it send a single notice between them.
    EXPECT_EQ(controller->content->notices, std::vector<QString>{"list"});
}
