#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace platform {
class GraphicsContext;
}

// A centred placeholder message ("No activity selected"), drawn by a host into its own drawing
// with drawNoDataMessage; the widget itself paints nothing. Two looks: a simple line of large
// text with a relief copy one point below, or an extended look with the application icon and a
// rounded translucent panel around the text (a 240 x 240 square in the middle without an icon);
// a message too long for one line there wraps, its line breaks turned into spaces. An empty
// message draws nothing. Setters do not redraw. Geometry in the context's y-up points. Main thread.
class BRTextMessageView : public QWidget {
    Q_OBJECT
public:
    explicit BRTextMessageView(QWidget* parent = nullptr);

    const QString& noSelectionMessage() const { return m_message; }
    void setNoSelectionMessage(const QString& message) { m_message = message; }
    double noSelectionMessageFontSize() const { return m_fontSize; }
    void setNoSelectionMessageFontSize(double size) { m_fontSize = size; }
    bool showsExtendedMessage() const { return m_extended; }
    void setShowsExtendedMessage(bool extended) { m_extended = extended; }
    bool embossEffect() const { return m_emboss; }
    void setEmbossEffect(bool emboss) { m_emboss = emboss; }
    // Nullopt: the control shadow grey (text) and the control highlight white (relief).
    const std::optional<platform::Color>& textColor() const { return m_textColor; }
    void setTextColor(std::optional<platform::Color> color) { m_textColor = std::move(color); }
    const std::optional<platform::Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<platform::Color> color) { m_shadowColor = std::move(color); }
    // The icon of the extended look; none: the application's window icon (may be none too).
    void setIcon(const QImage& icon) { m_icon = icon; }

    // Draws the message for the view's bounds (bounds given by the host, y up) in one of the looks.
    void drawNoDataMessage(platform::GraphicsContext& context, const platform::Rect& bounds,
                           const platform::Rect& dirty);
    void drawSimpleMessage(platform::GraphicsContext& context, const platform::Rect& rect);
    // The icon's rectangle (the zero rectangle without an icon).
    platform::Rect drawExtendedMessageLogo(platform::GraphicsContext& context, const platform::Rect& bounds);
    void drawExtendedMessage(platform::GraphicsContext& context, const platform::Rect& bounds,
                             const platform::Rect& dirty);
    // Answers the panel's rectangle.
    platform::Rect drawExtendedMessageText(platform::GraphicsContext& context, const platform::Rect& area);
    // The message as the extended look lays it out in an area of the width: its line breaks
    // turned into spaces when its single line is wider.
    static QString extendedMessageText(const QString& message, double width);
    // The text area of the extended look for bounds and the icon's rectangle.
    static platform::Rect extendedTextArea(const platform::Rect& bounds, const platform::Rect& logo);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QImage icon() const;

    QString m_message;
    double m_fontSize;
    bool m_extended = false;
    bool m_emboss = true;
    std::optional<platform::Color> m_textColor;
    std::optional<platform::Color> m_shadowColor;
    QImage m_icon;
};
