#pragma once

#include "BRFramework/controls/BRValueRangesViewController.h"
#include "platform/appkit/Responder.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <memory>

// The widget of a value-ranges bar (the zones editor's interactive bar, the dashboard's display
// gauges). Its root layer is its controller's container layer; it hands the controller its size,
// its pointer and key events, the focus (from Tab and Shift-Tab only; Tab past the last divider
// moves on to the next widget) and its window's activation, and lends it the shared colour panel
// (platform::ColorPanel), which it gives back when it goes.
//
// With ignoreMouseEvents set, pointer events are not taken: they go to the widget beneath (the
// parent), for bars that only display. Lifetime: owns its controller. Main thread only.
class BRValueRangesView : public platform::LayerHostWidget,
                          public platform::InputReceiver,
                          public platform::Responder,
                          private BRValueRangesColorPanel {
    Q_OBJECT
public:
    explicit BRValueRangesView(QWidget* parent = nullptr);
    ~BRValueRangesView() override;

    BRValueRangesViewController& controller() const { return *m_controller; }
    const std::shared_ptr<BRValueRangesViewPreferences>& preferences() const { return m_controller->preferences(); }
    void setDelegate(BRValueRangesViewDelegate* delegate) { m_controller->setDelegate(delegate); }
    void setRanges(std::vector<BRValueRangePtr> ranges, bool integerValues, double minimumDifference,
                   bool positiveValues, bool animated)
    {
        m_controller->setRanges(std::move(ranges), integerValues, minimumDifference, positiveValues, animated);
    }
    bool ignoreMouseEvents() const { return m_ignoreMouseEvents; }
    // Also makes the widget transparent for the pointer, so presses reach the widget beneath.
    void setIgnoreMouseEvents(bool ignore);
    bool isOpaque() const { return m_controller->isOpaque(); }

    // InputReceiver
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override;
    void focusLost() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void takeOver(const platform::Color& color, std::function<void(const platform::Color&)> onChange) override;
    void giveBack() override;

    std::unique_ptr<BRValueRangesViewController> m_controller;
    bool m_ignoreMouseEvents = false;
};
