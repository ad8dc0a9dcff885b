#pragma once

#include "BRFramework/controls/BRMarker.h"

#include <QString>

// Space around a text inside a marker's body.
struct BRMarkerContentSpacing {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

// A marker that shows a short text: the common ground of bubbles, tags, posts and badges. The
// text comes from valueText, which the concrete markers of the chart, map and zones bar override;
// a null QString means no text (an empty one is a text). Measuring stores the text's bounds in
// textRect and the offset of the text inside its rounded-up box in textOffset, which the drawing
// reads. Main thread only.
class BRTextMarker : public BRMarker {
public:
    using BRMarker::BRMarker;

    // Base: no text.
    virtual QString valueText() const { return QString(); }

    platform::Rect textRect() const { return m_textRect; }
    platform::Point textOffset() const { return m_textOffset; }

    // The size of the text on unbounded lines with bubbleTextAttr (zero for a null text).
    platform::Size measuredTextSize(const QString& text) const;

protected:
    // What tags and badges without a text measure as.
    static constexpr platform::Rect kNoTextRect{0, 0, 1, 10};

    void setTextRect(const platform::Rect& rect) { m_textRect = rect; }
    void setTextOffset(platform::Point offset) { m_textOffset = offset; }

private:
    platform::Rect m_textRect;
    platform::Point m_textOffset;
};
