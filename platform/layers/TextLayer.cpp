/*
 * Keeps one text with its font, colour and layout choices in m_text and draws it as the layer's
 * own content. Most setters ignore an equal value, then store the new one and report its key; font
 * size and colour go through changeProperty. needsDisplayForKey names the keys that make the drawn
 * content stale, and drawInContext builds it again from m_text and the current bounds. Font size
 * and colour can also be read and written by key, which lets them animate.
 */
#include "platform/layers/TextLayer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

namespace platform {

const QString TextLayer::Keys::string = QStringLiteral("string");
const QString TextLayer::Keys::font = QStringLiteral("font");
const QString TextLayer::Keys::fontSize = QStringLiteral("fontSize");
const QString TextLayer::Keys::foregroundColor = QStringLiteral("foregroundColor");
const QString TextLayer::Keys::alignmentMode = QStringLiteral("alignmentMode");
const QString TextLayer::Keys::truncationMode = QStringLiteral("truncationMode");
const QString TextLayer::Keys::wrapped = QStringLiteral("wrapped");

void TextLayer::setString(const QString& string)
{
    if (m_text.string == string) return;
    m_text.string = string;
    propertyDidChange(Keys::string);
}

void TextLayer::setFont(const QFont& font)
{
    if (m_text.font == font) return;
    m_text.font = font;
    propertyDidChange(Keys::font);
}

void TextLayer::setFontSize(double size) { changeProperty(Keys::fontSize, m_text.fontSize, size); }

// nullopt is allowed and makes drawInContext draw nothing.
void TextLayer::setForegroundColor(const std::optional<Color>& color)
{
    changeProperty(Keys::foregroundColor, m_text.foregroundColor, color);
}

void TextLayer::setAlignmentMode(TextAlignment alignment)
{
    if (m_text.alignment == alignment) return;
    m_text.alignment = alignment;
    propertyDidChange(Keys::alignmentMode);
}

void TextLayer::setTruncationMode(Truncation truncation)
{
    if (m_text.truncation == truncation) return;
    m_text.truncation = truncation;
    propertyDidChange(Keys::truncationMode);
}

void TextLayer::setWrapped(bool wrapped)
{
    if (m_text.wrapped == wrapped) return;
    m_text.wrapped = wrapped;
    propertyDidChange(Keys::wrapped);
}

void TextLayer::drawInContext(GraphicsContext& context)
{
    const Text& t = m_text;
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones; QFont needs a point size above zero.
    if (t.string.isEmpty() || !t.foregroundColor || !(t.fontSize > 0.0) || bounds().isEmpty()) return;
    QFont font = t.font;
    // Replaces whatever size the stored font carries: a font set at 12 with fontSize 36 is drawn
    // at 36. The change is made on a copy, so font() still returns what was set.
    font.setPointSizeF(t.fontSize);
    ParagraphStyle paragraph{t.alignment, LineBreakMode::ByWordWrapping};
    // Truncation applies to unwrapped text only. With wrapping on, the paragraph keeps
    // ByWordWrapping and the truncation mode has no effect.
    if (!t.wrapped) {
        switch (t.truncation) {
        case Truncation::None: paragraph.lineBreakMode = LineBreakMode::ByClipping; break;
        case Truncation::Start: paragraph.lineBreakMode = LineBreakMode::ByTruncatingHead; break;
        case Truncation::Middle: paragraph.lineBreakMode = LineBreakMode::ByTruncatingMiddle; break;
        case Truncation::End: paragraph.lineBreakMode = LineBreakMode::ByTruncatingTail; break;
        }
    }
    TextAttributes attributes;
    attributes.setFont(font);
    attributes.setForegroundColor(*t.foregroundColor);
    attributes.setParagraphStyle(paragraph);
    drawInRect(context, t.string, bounds(), attributes);
}

LayerValue TextLayer::valueForKey(const QString& key) const
{
    if (key == Keys::fontSize) return m_text.fontSize;
    // No colour is given as monostate, the form setValueForKey turns back into an unset colour.
    if (key == Keys::foregroundColor) return m_text.foregroundColor ? LayerValue(*m_text.foregroundColor) : LayerValue();
    return Layer::valueForKey(key);
}

// Stores into m_text without calling propertyDidChange. A font size of the wrong kind is ignored,
// while a colour of the wrong kind clears the colour; both still return true because the key was
// handled.
bool TextLayer::setValueForKey(const QString& key, const LayerValue& value)
{
    if (key == Keys::fontSize) {
        if (auto* d = std::get_if<double>(&value)) m_text.fontSize = *d;
        return true;
    }
    if (key == Keys::foregroundColor) {
        if (auto* c = std::get_if<Color>(&value)) m_text.foregroundColor = *c;
        else m_text.foregroundColor.reset();
        return true;
    }
    return Layer::setValueForKey(key, value);
}

bool TextLayer::isAnimatableKey(const QString& key) const
{
    return key == Keys::fontSize || key == Keys::foregroundColor || Layer::isAnimatableKey(key);
}

// Every property drawInContext reads must be listed here, or the kept content would go on showing
// the old value. bounds is included because alignment, wrapping and truncation depend on it, so a
// resize needs a new drawing rather than a stretched one.
bool TextLayer::needsDisplayForKey(const QString& key) const
{
    return key == Keys::string || key == Keys::font || key == Keys::fontSize || key == Keys::foregroundColor
        || key == Keys::alignmentMode || key == Keys::truncationMode || key == Keys::wrapped
        || key == LayerKeys::bounds || Layer::needsDisplayForKey(key);
}

std::unique_ptr<Layer> TextLayer::makePresentationCopy() const
{
    // The protected constructor copies m_text, so values set on the copy leave this layer's text
    // unchanged.
    return std::unique_ptr<Layer>(new TextLayer(PresentationCopy{}, *this));
}

} // namespace platform
