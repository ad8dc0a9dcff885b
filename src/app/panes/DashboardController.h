#pragma once

#include "platform/layers/FrameAnimation.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class BRWindowContentLayout;
class DashboardController;
class DashboardViewController;
class DashboardWidgetAnimation;
class KesaData;

// The window that shows the dashboard hears when a slide has finished (it drops the controller
// after the slide-out).
class DashboardControllerDelegate {
public:
    virtual ~DashboardControllerDelegate() = default;
    virtual void dashboardControllerDidFinishOrderIn(DashboardController& controller) = 0;
    virtual void dashboardControllerDidFinishOrderOut(DashboardController& controller) = 0;
};

// The full-size cover that holds the dashboard over a window's content: it paints a translucent
// fill (in place of a blur of what lies behind), takes every mouse event and shows the arrow
// cursor, so the panes beneath stay inert. It fits the dashboard view below the part of the window
// a title bar or toolbar covers (its content layout, when the window gives one): call
// contentLayoutDidChange when that changes. Owned by its parent widget or its controller. Main
// thread only.
class DashboardBackgroundView final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBackgroundView(QWidget* parent = nullptr);

    void setDashboardView(QWidget* view);
    QWidget* dashboardView() const { return m_dashboardView; }
    // The window's content and layout rectangles (null: nothing covers the content).
    void setWindowContentLayout(std::shared_ptr<const BRWindowContentLayout> layout);
    void contentLayoutDidChange() { setupDashboardViewFrame(); }
    // Fits the dashboard view: the background's bounds less the hidden top strip.
    void setupDashboardViewFrame();
    double hiddenHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<QWidget> m_dashboardView;
    std::shared_ptr<const BRWindowContentLayout> m_layout;
};

// Shows a document's dashboard over a window's content: slides it down from above the top edge
// (0.55 s, ease-out) and back up (0.55 s, ease-in) on the interface clock, telling the delegate
// when each slide ends. The slide-out's end removes the cover; a later order-in during a slide-out
// wins (the slide-out's end then does nothing). While shown, the cover follows the parent's size.
// The order-in flag is accepted for the caller's sake: the slide always runs.
//
// Holds the document and the dashboard's view controller; the cover lives in the parent widget
// while shown and is deleted with the controller. The parent must outlive the controller; the
// delegate is not owned. Main thread only.
class DashboardController final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSlideDuration = 0.55;

    DashboardController(std::shared_ptr<KesaData> data, QWidget* parentView);
    ~DashboardController() override;

    void setDelegate(DashboardControllerDelegate* delegate) { m_delegate = delegate; }
    DashboardControllerDelegate* delegate() const { return m_delegate; }
    void orderInDashboard(bool animated);
    void orderOutDashboard();

    DashboardViewController& dashboardViewController() const { return *m_dashboardViewController; }
    DashboardBackgroundView* backgroundView() const { return m_backgroundView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slide(const QRect& to, platform::FrameAnimation::AnimationCurve curve, std::function<void()> completion);

    std::shared_ptr<KesaData> m_data;
    QPointer<QWidget> m_parentView;
    std::unique_ptr<DashboardViewController> m_dashboardViewController;
    QPointer<DashboardBackgroundView> m_backgroundView;
    DashboardControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<DashboardWidgetAnimation> m_slide;
    bool m_shown = false;
};
