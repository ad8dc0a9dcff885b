#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BRValueAnimation;

// One line of status text (the bottom strip of the document window): centred by default, with a
// light shadow, in the label colour lightened when its window is not the main window, and
// clickable on the text itself.
//
// Drawing goes through the graphics context and follows its window becoming or ceasing to be the
// main window (the window notices, and activation for other windows); an empty text draws nothing and leaves the clickable
// area (textRect, y-up in the view) as the last drawing left it. Clicks: a press on the clickable
// area is taken (its time kept); a press beside it goes on to the widget behind (the parent). The
// release sends the action (a callable holding its receiver) with the view when it lies in the clickable area and
// comes within the double-click interval (QStyleHints) of the press, both on the interface clock,
// unless ignoreMouseEvents is set (the press time is still kept).
//
// Texts are compared by value: setting an equal text changes and redraws nothing. An animated
// change fades the view out (0.25 s), swaps the text, waits 0.1 s (MainQueue::after) and fades in
// (0.25 s), all on the interface clock; a new animated change starts its fade from where the last
// one had got to. Main thread only.
class BRStatusTextView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(BRStatusTextView& sender)>;
    static constexpr double kFadeDuration = 0.25;
    static constexpr double kFadePause = 0.1;

    explicit BRStatusTextView(QWidget* parent = nullptr);
    ~BRStatusTextView() override;

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setText(const QString& text, bool animated);
    // None: the label font at the small system font size.
    const std::optional<QFont>& textFont() const { return m_font; }
    void setTextFont(const std::optional<QFont>& font);
    // None: BRColors' label colour, lightened (highlight 0.35) when the window is not main.
    const std::optional<platform::Color>& textColor() const { return m_textColor; }
    void setTextColor(const std::optional<platform::Color>& color);
    platform::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(platform::TextAlignment alignment);
    double textKern() const { return m_kern; }
    void setTextKern(double kern);

    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    bool ignoreMouseEvents() const { return m_ignoreMouseEvents; }
    void setIgnoreMouseEvents(bool ignore) { m_ignoreMouseEvents = ignore; }

    // The horizontal extent of the text at the last drawing, full height (y-up): the clickable area.
    const platform::Rect& textRect() const { return m_textRect; }
    // Interface-clock seconds of the last press taken.
    double mouseDownTimestamp() const { return m_mouseDownTimestamp; }
    // The view's opacity, below 1 while fading.
    double alpha() const { return m_alpha; }

    // The attributes of the line in colour.
    platform::TextAttributes textAttributes(const platform::Color& color) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Fade;
    void fadeTo(double alpha, std::function<void()> completion);
    void doFadeIn();
    void setAlpha(double alpha);
    platform::Point viewPoint(QPointF position) const;

    QString m_text;
    std::optional<QFont> m_font;
    std::optional<platform::Color> m_textColor;
    platform::TextAlignment m_alignment = platform::TextAlignment::Center;
    double m_kern = 0.0;
    Action m_action;
    platform::Rect m_textRect;
    double m_mouseDownTimestamp = 0.0;
    bool m_ignoreMouseEvents = false;
    double m_alpha = 1.0;
    std::vector<uint64_t> m_windowObservers;
    std::shared_ptr<BRValueAnimation> m_fade;
    platform::CancellationToken m_fadeInCall;
};
