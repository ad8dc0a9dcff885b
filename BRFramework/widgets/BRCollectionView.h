#pragma once

#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "BRFramework/widgets/BRWindowContentLayout.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <memory>

// The widget that shows a collection grid (BRCollectionViewController): the grid's container layer
// is its root layer, its input goes to the grid, and its resizes lay the grid out again. Owners
// configure and bind the grid through controller().
//
// Title bar: when the window's content layout rectangle leaves out a top part of this view, the
// grid's first row and its scroll bar's track start below it (tiles still scroll up under it):
// setContentSpacing adds the overlap to the top inset and makes it the scroll bar's top inset.
// The adjustment is made again on entering a window, on resize and move, when the source says
// so and before the view is shown in a split area; ignoreWindowContentLayoutRect turns it off.
//
// Keys the grid does not take (Tab among them) go on to Qt, which moves the focus. A change of
// the window's activation redraws the tiles (owners draw active and inactive colours).
//
// Lifetime: owns the grid. Main thread only.
class BRCollectionView : public platform::LayerHostWidget, public BRSplitAreaAppearing {
    Q_OBJECT
public:
    explicit BRCollectionView(QWidget* parent = nullptr);
    ~BRCollectionView() override;

    BRCollectionViewController& controller() const { return *m_controller; }

    // The owner's content insets before the adjustment (the grid holds the adjusted ones).
    const BRCollectionSpacing& originalContentSpacing() const { return m_originalContentSpacing; }
    void setContentSpacing(const BRCollectionSpacing& spacing);
    const BRCollectionSpacing& contentSpacing() const { return m_controller->contentSpacing(); }
    bool ignoreWindowContentLayoutRect() const { return m_ignoreWindowContentLayoutRect; }
    void setIgnoreWindowContentLayoutRect(bool ignore) { m_ignoreWindowContentLayoutRect = ignore; }
    void setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout);
    // Re-applies the owner's insets (the window's layout rectangle changed).
    void windowContentLayoutDidChange();
    // Sent by a multi-split view before it shows this view in one of its areas: re-applies.
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) override;
    bool isOpaque() const { return m_controller->drawsBackground(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void reapplyContentSpacing();

    std::unique_ptr<BRCollectionViewController> m_controller;
    std::shared_ptr<const BRWindowContentLayout> m_windowContentLayout;
    BRCollectionSpacing m_originalContentSpacing;
    bool m_ignoreWindowContentLayoutRect = false;
};
