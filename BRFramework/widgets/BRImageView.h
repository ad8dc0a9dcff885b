#pragma once

#include <QLabel>
#include <functional>

// An image view that takes no focus, passes double clicks on to its parent, and, with
// forwardClicks, sends its action once for each single click while enabled. Main thread only.
class BRImageView : public QLabel {
    Q_OBJECT
public:
    explicit BRImageView(QWidget* parent = nullptr);

    bool forwardClicks() const { return m_forwardClicks; }
    void setForwardClicks(bool forward) { m_forwardClicks = forward; }
    // The action, sent with the view.
    std::function<void(BRImageView&)> action;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_forwardClicks = false;
};
