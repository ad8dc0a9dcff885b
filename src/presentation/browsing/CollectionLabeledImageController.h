#pragma once

#include "platform/graphics/TextAttributes.h"
#include "src/presentation/browsing/CollectionItemController.h"

// The common base of the small picture tiles (activity types, equipment in the picker): a picture
// with, when printLabel is set, a caption strip below it (white bold text on half-transparent
// black). Subclasses draw the picture (drawImageInRect) and give the caption (imageLabelText).
class CollectionLabeledImageController : public CollectionItemController {
public:
    static constexpr platform::Size kLabeledImageItemSize{54, 64};

    CollectionLabeledImageController(CollectionItemHost* host, bool condensedMode, int textSize);

    bool printLabel() const { return m_printLabel; }
    void setPrintLabel(bool print) { m_printLabel = print; }

    platform::Size itemSize() const override { return kLabeledImageItemSize; }
    void drawContentInRect(platform::GraphicsContext& context, const platform::Rect& content,
                           const platform::Rect& outer, const platform::BezierPath& clip) override;
    virtual QString imageLabelText() const { return {}; }
    // image: C inset by 2 (its top square with a label); label: the strip under it, or the zero rect.
    virtual void drawImageInRect(platform::GraphicsContext&, const platform::Rect& /*image*/,
                                 const platform::Rect& /*label*/, const platform::Rect& /*outer*/,
                                 const platform::BezierPath& /*clip*/)
    {
    }
    // The rectangles of the last drawing (tests).
    platform::Rect lastImageRect() const { return m_lastImageRect; }
    platform::Rect lastLabelRect() const { return m_lastLabelRect; }

private:
    platform::TextAttributes m_labelAttributes;
    bool m_printLabel = false;
    platform::Rect m_lastImageRect, m_lastLabelRect;
};
