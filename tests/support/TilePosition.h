#pragma once

// Where a user clicks a tile of a collection view: the centre of the item's tile in the view's
// widget coordinates (y down), for QTest's mouse events. The tile must be laid out (in view).

#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/layers/Layer.h"

#include <QPoint>

namespace testsupport {

// A null point when the item has no tile.
inline QPoint tileCentre(BRCollectionView& view, const platform::Value& item)
{
    const auto layer = view.controller().layerRepresentingItem(item);
    if (!layer || !layer->superlayer()) return {};
    // Layers have y up from the root layer's bottom edge, the widget y down from its top.
    const platform::Rect frame = layer->superlayer()->convertRectToLayer(layer->frame(), view.rootLayer().get());
    return QPoint(int(frame.midX()), int(view.height() - frame.midY()));
}

} // namespace testsupport
