#pragma once

#include "BRFramework/controls/BRScopeBar.h"
#include "platform/appkit/Responder.h"
#include "platform/layerhost/LayerHostWidget.h"

// The ready-made widget of a scope bar (BRScopeBar) standing on its own in a window or popover:
// its root layer is the bar's host layer. It hands its pointer events to the bar in root-layer
// points, lays the bar out again on every resize (updateLayout; hosts call it after changing
// items), keeps a tooltip rectangle over each item with a tooltip, and by default opens an item's
// menu when the bar asks for its popup. Hosts fetch bar(), set its flags, make themselves its
// delegate (then they open menus themselves, with popupMenuForButton) and add items.
//
// Keyboard: the view takes the focus only from Tab and Shift-Tab (focusing the first or last item
// that can take it), never from a click. Focused, Tab and Shift-Tab (insertTab, insertBacktab on
// the responder chain) move the focus along the items and out of the view past either end; space,
// and the up and down arrows on an item with a menu, choose the focused item (opening its popup or
// selecting it). Other keys go along the responder chain.
//
// Lifetime: owns the bar and its layer. A menu runs a nested event loop in which this view may be
// destroyed; nothing of it is touched after the bar's calls return. Main thread only.
class BRScopeBarView : public platform::LayerHostWidget,
                       public platform::InputReceiver,
                       public platform::Responder,
                       public BRScopeBarDelegate,
                       public platform::LayerDrawingDelegate {
    Q_OBJECT
public:
    explicit BRScopeBarView(QWidget* parent = nullptr);
    ~BRScopeBarView() override;

    BRScopeBar& bar() const { return *m_bar; }
    const platform::LayerPtr& scopeLayer() const { return m_scopeLayer; }

    platform::LineBreakMode buttonLineBreakMode() const { return m_buttonLineBreakMode; }
    // Buttons created afterwards take the mode.
    void setButtonLineBreakMode(platform::LineBreakMode mode);
    // The bold system font of the small control size (labels at 0.9 of it), white, the line-break
    // mode for buttons and labels alike, no kerning.
    platform::TextAttributes textAttributes(bool forButtons) const;

    void updateLayout();
    // Whether the view paints every pixel: not with a transparent bar.
    bool isOpaque() const;
    void popupMenuForButton(BRScopeBarButton& button, std::optional<size_t> atMenuItem);

    // InputReceiver
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override;
    void focusLost() override;
    QString toolTip(quintptr tag, platform::Point location) override;

    // BRScopeBarDelegate defaults: a popup opens the item's menu; the rest does nothing.
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) override;
    void BRScopeBarRequestsDragStartForButton(BRScopeBar& bar, BRScopeBarButton& button, platform::Point location,
                                              const QImage& image) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    void setupTooltips();

    platform::LayerPtr m_scopeLayer;
    BRScopeBarPtr m_bar;
    platform::LineBreakMode m_buttonLineBreakMode = platform::LineBreakMode::ByTruncatingTail;
    platform::Point m_lastMouseDownPoint;
};
