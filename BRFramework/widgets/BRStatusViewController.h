#pragma once

#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/appkit/WindowBackgroundDrag.h"

#include <QWidget>

#include <set>

class BRStatusTextView;
class BRStatusViewController;
class BRUIProgressView;

// Told when the status text was clicked. The strip's delegate (BRViewController::delegate) is
// told only when it implements this.
class BRStatusViewControllerDelegate {
public:
    virtual ~BRStatusViewControllerDelegate() = default;
    virtual void statusViewControllerWasClicked(BRStatusViewController& controller) = 0;
};

// The strip's own view: a press on it that no child took (beside the text, not on the progress
// indicator) and the drag after it move the window (WindowBackgroundDrag). It lays its children out
// as their sizing rules say when it is resized.
class BRStatusViewControllerBackgroundView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::WindowBackgroundDrag m_drag;
    bool m_dragging = false;
};

// The status strip at the bottom of the document window, built in code: a 480 × 20 background
// (resized later by its area) holding the status text at (20, 4, 440 × 16), or at (24, 4, 436 × 16)
// beside a progress indicator at (4, 1, 18 × 18) when made with one; frames y-up, the text keeping
// its margins and its distance from the bottom, the indicator its left margin, centred vertically.
// The indicator is hidden and indeterminate until showProgress. Unless usesVisualEffectsBackground
// is false, the strip is wrapped in the effect view (BRVisualEffectViewController); set it and
// effectiveBlendingMode before the view loads. Main thread only.
class BRStatusViewController : public BRVisualEffectViewController {
public:
    explicit BRStatusViewController(bool addProgressView);

    // The text view (loads the view first).
    BRStatusTextView* statusText();
    // The indicator; null without the option.
    BRUIProgressView* progressView();
    void setStatus(const QString& status, bool animated);
    // The text view's action: tells the delegate.
    void statusTextClicked(QObject* sender);
    // Show and start, or hide and stop, the indicator; nothing without the option. Several kinds
    // of long work may show it at once (the document's background tasks, a long save), each as a
    // source of its own: it shows while any source has shown it and not hidden it since.
    void showProgress(const void* source = nullptr);
    void hideProgress(const void* source = nullptr);

    bool usesVisualEffectsBackground() const { return m_usesVisualEffectsBackground; }
    void setUsesVisualEffectsBackground(bool uses) { m_usesVisualEffectsBackground = uses; }
    // 1: blending within the window; 0: behind it.
    int effectiveBlendingMode() const { return m_effectiveBlendingMode; }
    void setEffectiveBlendingMode(int mode) { m_effectiveBlendingMode = mode; }

    bool wantsVisualEffectsBackground() const override { return m_usesVisualEffectsBackground; }
    int effectiveVisualEffectsBlendingMode() const override { return m_effectiveBlendingMode; }

protected:
    void loadView() override;

private:
    bool m_addProgressView;
    std::set<const void*> m_progressSources; // those showing the indicator
    bool m_usesVisualEffectsBackground = true;
    int m_effectiveBlendingMode = 1;
    QPointer<BRStatusTextView> m_statusText;
    QPointer<BRUIProgressView> m_progressView;
};
