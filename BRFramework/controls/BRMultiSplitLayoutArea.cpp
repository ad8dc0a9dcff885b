/*
 * Builds, saves and restores the tree of areas, and frees the views hung on it. Parents hold their
 * sub-areas through shared pointers, while the way up is a raw back link that addSubAreas sets and
 * the parent's destructor clears. A layout is saved as nested dictionaries, which restoring
 * matches by name to the sub-areas that exist. The tree must therefore be built beforehand:
 * restoring never adds, removes or reorders areas.
 */
#include "BRFramework/controls/BRMultiSplitLayoutArea.h"

#include <cmath>

using namespace platform;

const QString kBRMultiSplitViewAreaNameKey = QStringLiteral("kBRMultiSplitViewAreaNameKey");
const QString kBRMultiSplitViewAreaSpaceKey = QStringLiteral("kBRMultiSplitViewAreaSpaceKey");
const QString kBRMultiSplitViewAreaMinimumSizeKey = QStringLiteral("kBRMultiSplitViewAreaMinimumSizeKey");
const QString kBRMultiSplitViewAreaMaximumSizeKey = QStringLiteral("kBRMultiSplitViewAreaMaximumSizeKey");
const QString kBRMultiSplitViewAreaPreferredSizeKey = QStringLiteral("kBRMultiSplitViewAreaPreferredSizeKey");
const QString kBRMultiSplitViewAreaSubAreasKey = QStringLiteral("kBRMultiSplitViewAreaSubAreasKey");

namespace {

void deleteIfAlive(QPointer<QObject>& object)
{
    delete object.data();
    object.clear();
}

// A stored weight or size a layout may carry: a finite number, not negative.
std::optional<double> storedLength(const ValueDictionary& layout, const QString& key)
{
    const Value& value = layout.value(key);
    if (!value.isNumber()) return std::nullopt;
    double number = value.toDouble();
    // NaN is not less than 0, so only the finiteness test turns it away.
    if (!std::isfinite(number) || number < 0.0) return std::nullopt;
    return number;
}

} // namespace

BRMultiSplitLayoutArea::~BRMultiSplitLayoutArea()
{
    // Sub-areas are shared and can outlive this area; with the link cleared, nearestBackgroundArea
    // stops there instead of following a dead pointer.
    for (const BRMultiSplitLayoutAreaPtr& sub : m_subAreas) sub->m_superArea = nullptr;
    // Views may be children of the clip view: they go first, so that each is deleted once.
    for (QPointer<QObject>& view : m_views) deleteIfAlive(view);
    // Already null when the active view was one of m_views; this deletes only one that is not in
    // that list.
    deleteIfAlive(m_activeView);
    deleteIfAlive(m_clipView);
    deleteIfAlive(m_dividerView);
    deleteIfAlive(m_backgroundView);
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::areaWithName(const QString& name, double space, double minSize,
                                                               double maxSize, double preferredSize,
                                                               bool dividesVertically,
                                                               std::vector<BRMultiSplitLayoutAreaPtr> subAreas,
                                                               std::vector<QObject*> views, bool hidden,
                                                               QObject* backgroundView)
{
    auto area = std::make_shared<BRMultiSplitLayoutArea>(Private());
    area->m_name = name;
    area->m_space = space;
    area->m_minimumSize = minSize;
    area->m_maximumSize = maxSize;
    area->m_preferredSize = preferredSize;
    area->m_dividesVertically = dividesVertically;
    area->m_backgroundView = backgroundView;
    area->addSubAreas(subAreas);
    area->setViews(std::move(views));
    area->m_hidden = hidden;
    if (!area->m_views.empty()) area->m_activeView = area->m_views.front();
    return area;
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::areaWithName(const QString& name, double space, double minSize,
                                                               double maxSize, double preferredSize,
                                                               bool dividesVertically,
                                                               std::vector<BRMultiSplitLayoutAreaPtr> subAreas,
                                                               std::vector<QObject*> views, bool hidden)
{
    return areaWithName(name, space, minSize, maxSize, preferredSize, dividesVertically, std::move(subAreas),
                        std::move(views), hidden, nullptr);
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::areaWithName(const QString& name, double space, double minSize,
                                                               double maxSize, double preferredSize,
                                                               bool dividesVertically,
                                                               std::vector<BRMultiSplitLayoutAreaPtr> subAreas,
                                                               bool hidden)
{
    return areaWithName(name, space, minSize, maxSize, preferredSize, dividesVertically, std::move(subAreas), {},
                        hidden, nullptr);
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::areaWithName(const QString& name, double space, double minSize,
                                                               double maxSize, double preferredSize,
                                                               bool dividesVertically, std::vector<QObject*> views,
                                                               bool hidden)
{
    return areaWithName(name, space, minSize, maxSize, preferredSize, dividesVertically, {}, std::move(views), hidden,
                        nullptr);
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::makeRoot()
{
    return std::make_shared<BRMultiSplitLayoutArea>(Private());
}

void BRMultiSplitLayoutArea::addSubAreas(const std::vector<BRMultiSplitLayoutAreaPtr>& areas)
{
    for (const BRMultiSplitLayoutAreaPtr& area : areas) {
        // Null entries are dropped here, so the loops over the sub-areas can dereference them
        // without a check.
        if (!area) continue;
        area->m_superArea = this;
        m_subAreas.push_back(area);
    }
}

void BRMultiSplitLayoutArea::setViews(std::vector<QObject*> views)
{
    // The former views are let go, not deleted: the caller answers for them from here on, save one
    // that is still m_activeView, which the destructor deletes.
    m_views.assign(views.begin(), views.end());
}

BRMultiSplitLayoutAreaPtr BRMultiSplitLayoutArea::subAreaWithName(const QString& name) const
{
    // Of two siblings with one name only the first is found: restoreLayout then applies both their
    // entries to it and leaves the second as it was. Names must be unique among siblings for a
    // layout to come back whole.
    for (const BRMultiSplitLayoutAreaPtr& sub : m_subAreas)
        if (sub->m_name == name) return sub;
    return nullptr;
}


bool BRMultiSplitLayoutArea::canResize() const
{
    // Both at 0 means no limits at all, not equal limits, so it is caught before the comparison.
    // Limits of 200 and 200 pin the size, while 0 and 200 leave it free.
    if (m_minimumSize == 0.0 && m_maximumSize == 0.0) return true;
    return m_minimumSize != m_maximumSize;
}

double BRMultiSplitLayoutArea::sizeInArea(const BRMultiSplitLayoutArea& parent) const
{
    return parent.m_dividesVertically ? m_frame.height() : m_frame.width();
}

BRMultiSplitLayoutArea* BRMultiSplitLayoutArea::nearestBackgroundArea()
{
    for (BRMultiSplitLayoutArea* area = this; area; area = area->m_superArea)
        if (area->m_backgroundView) return area;
    return nullptr;
}

ValueDictionary BRMultiSplitLayoutArea::saveLayout() const
{
    ValueDictionary layout;
    // A nameless sub-area is saved without this key, and restoreLayout skips such entries, so
    // neither its weight nor anything below it is brought back.
    if (!m_name.isEmpty()) layout.insert(kBRMultiSplitViewAreaNameKey, Value(m_name));
    layout.insert(kBRMultiSplitViewAreaSpaceKey, Value(m_space));
    layout.insert(kBRMultiSplitViewAreaMinimumSizeKey, Value(m_minimumSize));
    layout.insert(kBRMultiSplitViewAreaMaximumSizeKey, Value(m_maximumSize));
    layout.insert(kBRMultiSplitViewAreaPreferredSizeKey, Value(m_preferredSize));
    if (!m_subAreas.empty()) {
        ValueArray subLayouts;
        subLayouts.reserve(m_subAreas.size());
        for (const BRMultiSplitLayoutAreaPtr& sub : m_subAreas) subLayouts.emplace_back(sub->saveLayout());
        layout.insert(kBRMultiSplitViewAreaSubAreasKey, Value(std::move(subLayouts)));
    }
    return layout;
}

void BRMultiSplitLayoutArea::restoreLayout(const ValueDictionary& layout)
{
    const Value& space = layout.value(kBRMultiSplitViewAreaSpaceKey);
    // storedLength answers nullopt both for a missing entry and for a bad number, so the kind is
    // tested first. With a weight of 2 in place, a missing entry gives 0, a stored -5 keeps 2 and
    // a stored 3 gives 3.
    if (!space.isNumber())
        m_space = 0.0;
    else if (auto stored = storedLength(layout, kBRMultiSplitViewAreaSpaceKey))
        m_space = *stored;

    // A layout can change the length of a fixed-size area but not whether it is one. A size of 200
    // becomes 240 when 240 is stored and stays 200 for a stored 0, while an area at 0 stays at 0
    // whatever is stored.
    if (auto preferred = storedLength(layout, kBRMultiSplitViewAreaPreferredSizeKey);
        preferred && *preferred > 0.0 && m_preferredSize > 0.0)
        m_preferredSize = *preferred;

    const Value& subLayouts = layout.value(kBRMultiSplitViewAreaSubAreasKey);
    if (!subLayouts.isArray()) return;
    // Sub-areas that the layout does not mention keep their values, and entries that name no
    // direct sub-area are ignored.
    for (const Value& item : subLayouts.toArray()) {
        if (!item.isDictionary()) continue;
        const Value& name = item.toDictionary().value(kBRMultiSplitViewAreaNameKey);
        if (!name.isString()) continue;
        if (BRMultiSplitLayoutAreaPtr sub = subAreaWithName(name.toString())) sub->restoreLayout(item.toDictionary());
    }
}
