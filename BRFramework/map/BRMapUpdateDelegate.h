#pragma once

class BRMap;

// What the map tells its controller: every change of bounds, zoom, content rect and animation
// state. Called on the main thread, synchronously, from inside the change.
class BRMapUpdateDelegate {
public:
    virtual ~BRMapUpdateDelegate() = default;
    virtual void mapWillUpdateBounds(BRMap& map) = 0;
    virtual void mapDidUpdateBounds(BRMap& map) = 0;
    virtual void mapDidChangePixelBounds(BRMap& map, bool originChanged, bool sizeChanged) = 0;
    virtual void mapDidChangeContentLayoutRect(BRMap& map) = 0;
    virtual void mapDidChangeZoom(BRMap& map) = 0;
    // performanceMode: 1 for a pan animation, 2 for a zoom or fit animation.
    virtual void mapAnimationWillStart(BRMap& map, int performanceMode) = 0;
    virtual void mapAnimationDidEnd(BRMap& map) = 0;
};
