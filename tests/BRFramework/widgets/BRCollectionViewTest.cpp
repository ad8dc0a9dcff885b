/*
 * Checks how BRCollectionView keeps its rows and scroll track clear of a window title bar, and
 * what a resize does to a running scroll. A fake content layout supplies the title bar's height,
 * and the view adds the part that overlaps it to the owner's top inset. The owner's own insets are
 * kept apart, so each new calculation starts from them.
 */
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/controls/BRMultiSplitLayoutArea.h"

#include "../controls/CollectionGridTestSupport.h"
#include "tests/support/SteppedClock.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window whose title bar covers the top `titleBar` points of its content.
class FakeContentLayout : public BRWindowContentLayout {
public:
    QRectF contentRect() const override { return {0, 0, 300, 240}; }
    QRectF contentLayoutRect() const override { return {0, titleBar, 300, 240 - titleBar}; }
    // Changing this notifies nobody. The new height takes effect once the view applies its insets
    // again.
    double titleBar = 0;
};

// The window owns the view as its Qt parent, so the plain view pointer needs no delete.
struct ViewWindow {
    ViewWindow()
    {
        window.resize(300, 240);
        view = new BRCollectionView(&window);
        view->setGeometry(0, 0, 300, 200);
        view->setWindowContentLayout(layout);
        window.show();
    }
    QWidget window;
    BRCollectionView* view;
    std::shared_ptr<FakeContentLayout> layout = std::make_shared<FakeContentLayout>();
};

} // namespace

TEST(BRCollectionView, TitleBarOverTheContentMovesTheFirstRowAndTheTrackDown)
{
    struct Case {
        const char* what;
        double titleBar;
        int viewTop;
        bool ignore;
        double contentTop;
        double scrollerTop;
    } cases[] = {
        {"no title bar over the content: the owner's insets", 0, 0, false, 5, 0},
        {"a 22-point title bar over the view's top", 22, 0, false, 27, 22},
        {"a view lower than the title bar", 22, 30, false, 5, 0},
        {"a view partly under it", 22, 10, false, 17, 12},
        {"ignoreWindowContentLayoutRect", 22, 0, true, 5, 0},
    };
    // The overlap is the title bar's height less the view's top, and never below zero. With 22 and
    // 10 it is 12, giving a content top of 5 + 12 = 17 and a track top of 12.
    for (const Case& c : cases) {
        ViewWindow w;
        w.view->move(0, c.viewTop);
        w.layout->titleBar = c.titleBar;
        w.view->setIgnoreWindowContentLayoutRect(c.ignore);
        w.view->setContentSpacing({3, 4, 5, 6});
        EXPECT_EQ(w.view->contentSpacing().top, c.contentTop) << c.what;
        EXPECT_EQ(w.view->controller().scrollerSpacing().top, c.scrollerTop) << c.what;
        EXPECT_EQ(w.view->contentSpacing().left, 3) << c.what;
        // The owner's value reads back unchanged, whatever was added for the title bar.
        EXPECT_EQ(w.view->originalContentSpacing().top, 5) << c.what;
    }

    // The title bar coming and going re-applies the owner's insets.
    ViewWindow w;
    w.view->setContentSpacing({0, 0, 5, 0});
    w.layout->titleBar = 22;
    w.view->windowContentLayoutDidChange();
    EXPECT_EQ(w.view->contentSpacing().top, 27);
    w.layout->titleBar = 0;
    // Going from 27 back to 5 shows that the overlap is added to the original inset and does not
    // pile up.
    w.view->windowContentLayoutDidChange();
    EXPECT_EQ(w.view->contentSpacing().top, 5);
    // A multi-split view about to show the view in an area has the insets re-applied too.
    w.layout->titleBar = 22;
    const auto area = BRMultiSplitLayoutArea::makeRoot();
    // No layout notice is sent after the title bar changes, so this call alone must bring the
    // inset to 27.
    EXPECT_TRUE(BRSendViewWillAppearInSplitArea(w.view, *area));
    EXPECT_EQ(w.view->contentSpacing().top, 27);
    w.layout->titleBar = 0;
    w.view->windowContentLayoutDidChange();
    EXPECT_EQ(w.view->controller().scrollerRect().maxY(), 199); // the full track again
}

TEST(BRCollectionView, ResizeStopsAScrollAnimationAndLaysOut)
{
    // Declared before the window so that it is in place when the view is made and outlives it.
    testsupport::SteppedClock clock;
    ViewWindow w;
    gridtest::RecordingDelegate delegate;
    auto content = std::make_shared<BRArrayController>();
    content->setContent(gridtest::things(100));
    BRCollectionViewController& grid = w.view->controller();
    grid.setDelegate(&delegate);
    grid.setItemSize({50, 40});
    grid.setItemSpacing({10, 10});
    grid.bind("content", content, "arrangedObjects");
    EXPECT_EQ(grid.columns(), 4);

    grid.setScrollOffsetChecked(300, true);
    // Stops partway through the animation, so the resize catches it still running.
    clock.advance(0.05);
    ASSERT_TRUE(grid.isScrolling());
    w.view->resize(380, 200);
    EXPECT_FALSE(grid.isScrolling());
    EXPECT_EQ(delegate.endedScrolling, 1);
    // Six items of 50 with five gaps of 10 need 350 of the 380 points; a seventh would need 410.
    EXPECT_EQ(grid.columns(), 6);
    const double stopped = grid.scrollOffset();
    // More time passes to show that no leftover animation step moves the offset.
    clock.advance(0.2);
    EXPECT_EQ(grid.scrollOffset(), stopped);
    // The delegate is declared after the window and so is destroyed first; the controller must not
    // be left pointing at it.
    grid.setDelegate(nullptr);
}
