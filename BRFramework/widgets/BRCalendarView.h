#pragma once

#include "BRFramework/calendar/BRCalendarController.h"
#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "BRFramework/widgets/BRWindowContentLayout.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <memory>
#include <optional>

// The calendar control: a widget showing a BRCalendarController, which does all the work. The
// view makes the settings (preferences(): the host sets mode, order and style on them before it
// binds), makes the controller over them, shows its root layer, hands it its input and its size,
// and forwards the host's calls. Keys the controller does not take (Tab among them) go on to Qt.
//
// Title bar: when the window's content layout rectangle leaves out a top part of this view (a
// BRWindowContentLayout says so; none by default), that part is the controller's top border:
// units scroll under it, the scope bar and the first row start below it. It is measured again on
// entering a window, on resize, when the source says so and before the view is shown in a split
// area.
//
// Lifetime: owns the settings and the controller; the delegate is a plain pointer its owner clears
// before it dies. Main thread only.
class BRCalendarView : public platform::LayerHostWidget, public BRSplitAreaAppearing {
    Q_OBJECT
public:
    explicit BRCalendarView(QWidget* parent = nullptr);
    ~BRCalendarView() override;

    const std::shared_ptr<BRCalendarPreferences>& preferences() const { return m_preferences; }
    BRCalendarController& controller() const { return *m_controller; }

    BRCalendarDayDelegate* delegate() const { return m_controller->delegate(); }
    void setDelegate(BRCalendarDayDelegate* delegate) { m_controller->setDelegate(delegate); }
    std::optional<platform::Date> referenceDate() const { return m_controller->referenceDate(); }
    void setReferenceDate(std::optional<platform::Date> date) { m_controller->setReferenceDate(date); }
    void bind(const QString& binding, std::shared_ptr<platform::Observable> object, const QString& keyPath)
    {
        m_controller->bind(binding, std::move(object), keyPath);
    }
    void unbind(const QString& binding) { m_controller->unbind(binding); }
    void scrollUp() { m_controller->scrollUp(); }
    void scrollDown() { m_controller->scrollDown(); }
    void setNeedsDisplayItem(const platform::ObjectPtr& item) { m_controller->setNeedsDisplayItem(item); }
    BRCalendarDayLayerPtr layerRepresentingItem(const platform::ObjectPtr& item) const
    {
        return m_controller->layerRepresentingItem(item);
    }
    // Shows the date's unit (made fully visible when shown already).
    void scrollToDate(platform::Date date) { m_controller->scrollToUnitContainingDate(date); }
    bool isOpaque() const { return !m_preferences->transparentBackground(); }

    void setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout);
    void windowContentLayoutDidChange() { makeContentLayoutRectAdjustments(false); }
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea&) override { makeContentLayoutRectAdjustments(false); }
    // Measures the part of the view under the title bar and gives it to the controller, which
    // lays out at once unless willLayoutLater.
    void makeContentLayoutRectAdjustments(bool willLayoutLater);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<BRCalendarPreferences> m_preferences;
    std::shared_ptr<BRCalendarController> m_controller;
    std::shared_ptr<const BRWindowContentLayout> m_windowContentLayout;
};
