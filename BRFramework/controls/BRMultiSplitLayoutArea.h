#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class BRMultiSplitLayoutArea;
using BRMultiSplitLayoutAreaPtr = std::shared_ptr<BRMultiSplitLayoutArea>;

// Keys of a saved layout (one dictionary per area, sub-areas nested in a list).
extern const QString kBRMultiSplitViewAreaNameKey;
extern const QString kBRMultiSplitViewAreaSpaceKey;
extern const QString kBRMultiSplitViewAreaMinimumSizeKey;
extern const QString kBRMultiSplitViewAreaMaximumSizeKey;
extern const QString kBRMultiSplitViewAreaPreferredSizeKey;
extern const QString kBRMultiSplitViewAreaSubAreasKey;

// One node of a multi-split layout tree. An inner area shares its length (its width, or its height
// when it divides vertically) among its sub-areas, a divider between neighbours; a leaf area shows
// the active one of its views. Sizes are lengths along the parent's axis in points; 0 for a
// minimum, maximum or preferred size means "none". An area with a preferred size above 0 is
// fixed-size: it gets that length instead of a share by weight (`space`). The sizing itself is
// BRMultiSplitLayout's; the multi-split view (BRFramework/widgets) places the views.
//
// Views are held as QObjects so that the tree stays free of widgets: the multi-split view puts
// widgets in and makes the clip and divider views. The area owns its views, clip view, background
// view and divider view: whichever of them still exists is deleted with the area (a widget deleted
// elsewhere first simply drops out). Sub-areas are shared; `superArea` is a plain back link,
// cleared on each sub-area when the parent goes.
//
// Main thread only.
class BRMultiSplitLayoutArea {
    struct Private {};

public:
    using Rect = platform::Rect;
    using Views = std::vector<QPointer<QObject>>;

    explicit BRMultiSplitLayoutArea(Private) {}
    ~BRMultiSplitLayoutArea();
    BRMultiSplitLayoutArea(const BRMultiSplitLayoutArea&) = delete;
    BRMultiSplitLayoutArea& operator=(const BRMultiSplitLayoutArea&) = delete;

    // A new area; the first view, when there is one, becomes the active view.
    static BRMultiSplitLayoutAreaPtr areaWithName(const QString& name, double space, double minSize, double maxSize,
                                                  double preferredSize, bool dividesVertically,
                                                  std::vector<BRMultiSplitLayoutAreaPtr> subAreas,
                                                  std::vector<QObject*> views, bool hidden, QObject* backgroundView);
    static BRMultiSplitLayoutAreaPtr areaWithName(const QString& name, double space, double minSize, double maxSize,
                                                  double preferredSize, bool dividesVertically,
                                                  std::vector<BRMultiSplitLayoutAreaPtr> subAreas,
                                                  std::vector<QObject*> views, bool hidden);
    static BRMultiSplitLayoutAreaPtr areaWithName(const QString& name, double space, double minSize, double maxSize,
                                                  double preferredSize, bool dividesVertically,
                                                  std::vector<BRMultiSplitLayoutAreaPtr> subAreas, bool hidden);
    static BRMultiSplitLayoutAreaPtr areaWithName(const QString& name, double space, double minSize, double maxSize,
                                                  double preferredSize, bool dividesVertically,
                                                  std::vector<QObject*> views, bool hidden);
    // The nameless root of a multi-split view.
    static BRMultiSplitLayoutAreaPtr makeRoot();

    // Appends the areas and makes this their superArea; an empty list does nothing.
    void addSubAreas(const std::vector<BRMultiSplitLayoutAreaPtr>& areas);
    // Replaces the alternative views; the active view is left as it is.
    void setViews(std::vector<QObject*> views);
    // The first direct sub-area of that name, else null.
    BRMultiSplitLayoutAreaPtr subAreaWithName(const QString& name) const;

    // The saved-layout dictionary of this subtree: name (when set), weight, the three sizes and the
    // sub-areas' dictionaries in order.
    platform::ValueDictionary saveLayout() const;
    // Applies a saved layout: the weight always (0 when the entry is missing or not a number), the
    // preferred size only when both it and the stored one are above 0, the limits never; sub-area
    // dictionaries go to the direct sub-areas of their names. The layout comes from a document: a
    // number that is negative or not finite leaves the value from code in place, and entries of the
    // wrong kind count as missing.
    void restoreLayout(const platform::ValueDictionary& layout);

    // Derived values.
    bool prefersFixedSize() const { return m_preferredSize > 0.0 && !m_overridePreferredSizing; }
    // False only when the minimum and the maximum are set and equal.
    bool canResize() const;
    // The frame's height when parent divides vertically, else its width.
    double sizeInArea(const BRMultiSplitLayoutArea& parent) const;
    // This area when it has a background view, else its parent's; null at the top.
    BRMultiSplitLayoutArea* nearestBackgroundArea();

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    double space() const { return m_space; }
    void setSpace(double space) { m_space = space; }
    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame) { m_frame = frame; }
    double minimumSize() const { return m_minimumSize; }
    void setMinimumSize(double size) { m_minimumSize = size; }
    double maximumSize() const { return m_maximumSize; }
    void setMaximumSize(double size) { m_maximumSize = size; }
    double preferredSize() const { return m_preferredSize; }
    void setPreferredSize(double size) { m_preferredSize = size; }
    double effectivePreferredSize() const { return m_effectivePreferredSize; }
    void setEffectivePreferredSize(double size) { m_effectivePreferredSize = size; }
    bool dividesVertically() const { return m_dividesVertically; }
    void setDividesVertically(bool flag) { m_dividesVertically = flag; }
    QObject* backgroundView() const { return m_backgroundView; }
    // A view replaced here is no longer the area's to delete.
    void setBackgroundView(QObject* view) { m_backgroundView = view; }
    const std::vector<BRMultiSplitLayoutAreaPtr>& subAreas() const { return m_subAreas; }
    const Views& views() const { return m_views; }
    QObject* activeView() const { return m_activeView; }
    void setActiveView(QObject* view) { m_activeView = view; }
    QObject* clipView() const { return m_clipView; }
    // Set once by the multi-split view, which makes the clip view when it first places an ordinary view.
    void setClipView(QObject* view) { m_clipView = view; }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    BRMultiSplitLayoutArea* superArea() const { return m_superArea; }
    double fixedSize() const { return m_fixedSize; }
    void setFixedSize(double size) { m_fixedSize = size; }
    double currentSize() const { return m_currentSize; }
    void setCurrentSize(double size) { m_currentSize = size; }
    double animatedFixedSize() const { return m_animatedFixedSize; }
    void setAnimatedFixedSize(double size) { m_animatedFixedSize = size; }
    bool animating() const { return m_animating; }
    void setAnimating(bool flag) { m_animating = flag; }
    QObject* dividerView() const { return m_dividerView; }
    void setDividerView(QObject* view) { m_dividerView = view; }
    bool allowsPreferredSizingOverride() const { return m_allowsPreferredSizingOverride; }
    void setAllowsPreferredSizingOverride(bool flag) { m_allowsPreferredSizingOverride = flag; }
    bool overridePreferredSizing() const { return m_overridePreferredSizing; }
    void setOverridePreferredSizing(bool flag) { m_overridePreferredSizing = flag; }

private:
    QString m_name;
    double m_space = 0.0;
    Rect m_frame;
    double m_minimumSize = 0.0;
    double m_maximumSize = 0.0;
    double m_preferredSize = 0.0;
    double m_effectivePreferredSize = 0.0;
    bool m_dividesVertically = false;
    QPointer<QObject> m_backgroundView;
    std::vector<BRMultiSplitLayoutAreaPtr> m_subAreas;
    Views m_views;
    QPointer<QObject> m_activeView;
    QPointer<QObject> m_clipView;
    bool m_hidden = false;
    BRMultiSplitLayoutArea* m_superArea = nullptr; // not owned; cleared by the parent's destructor
    double m_fixedSize = 0.0;
    double m_currentSize = 0.0;
    double m_animatedFixedSize = 0.0;
    bool m_animating = false;
    QPointer<QObject> m_dividerView;
    bool m_allowsPreferredSizingOverride = false;
    bool m_overridePreferredSizing = false;
};
