#pragma once

#include "platform/graphics/Color.h"

#include <QFont>
#include <QLabel>
#include <QSize>
#include <functional>

// A label whose whole text is one underlined link: it shows the pointing hand, calls its action
// when clicked, and shrinks to a shorter text without ever growing past the width it was laid out
// with (designSize). The font (bold system 16 by default) and darkBackground take effect at the
// next setStringValue. Main thread only.
class BRHyperLinkTextField : public QLabel {
    Q_OBJECT
public:
    explicit BRHyperLinkTextField(QSize designSize, QWidget* parent = nullptr);

    const QSize& orgSize() const { return m_orgSize; }
    const QFont& linkFont() const { return m_font; }
    void setLinkFont(const QFont& font) { m_font = font; }
    bool darkBackground() const { return m_darkBackground; }
    void setDarkBackground(bool dark) { m_darkBackground = dark; }
    platform::Color linkTextColor() const;
    void setStringValue(const QString& text);
    const QString& stringValue() const { return m_text; }
    // Called on a click released over the field; none: nothing happens.
    void setAction(std::function<void(BRHyperLinkTextField&)> action) { m_action = std::move(action); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize m_orgSize;
    QFont m_font;
    bool m_darkBackground = false;
    QString m_text;
    std::function<void(BRHyperLinkTextField&)> m_action;
};
