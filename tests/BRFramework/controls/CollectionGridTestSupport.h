/*
 * Things are the model, an array controller holds them, and the grid shows them through its
 * bindings. The grid reports to the delegate, which appends most callbacks to one list under a
 * short tag, so a test acts on the grid and then counts or reads the entries. Grid wires these
 * parts together in its constructor and looks tiles up by the arranged index their layers
 * represent.
 */
#pragma once

// Shared pieces of the collection grid tests: model objects, a delegate that records what it is
// told and paints each tile a flat colour, and a grid bound to a BRArrayController.
#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "platform/graphics/GraphicsContext.h"

#include <QString>
#include <memory>
#include <vector>

namespace gridtest {

// The number has no setter, so it identifies the object for its whole life, wherever sorting or
// filtering puts it.
class Thing : public platform::Observable {
public:
    explicit Thing(int number) : m_number(number) {}
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    // Built once, on the first call, and shared by all Things. It starts from the base class's
    // table, so inherited properties stay reachable by name alongside "number".
    static const platform::PropertyTable& staticPropertyTable()
    {
        static const platform::PropertyTable table =
            platform::PropertyTable(platform::Observable::staticPropertyTable()).property("number", &Thing::number);
        return table;
    }
    int number() const { return m_number; }

private:
    int m_number;
};

// Numbers follow creation order: things(3) holds 0, 1 and 2, so number and content index agree at
// first. A count of zero or less gives an empty array.
inline platform::ValueArray things(int count)
{
    platform::ValueArray list;
    for (int i = 0; i < count; ++i) list.emplace_back(std::make_shared<Thing>(i));
    return list;
}

class RecordingDelegate : public BRCollectionViewDelegate {
public:
    struct Call {
        QString what;
        int number; // the Thing's number, -1 for none
        int index;
    };
    // An item that holds no Thing becomes -1, which cannot be confused with objects from things(),
    // as those start at 0.
    static int numberOf(const platform::Value& item)
    {
        const auto thing = item.toObject<Thing>();
        return thing ? thing->number() : -1;
    }
    void record(const char* what, const platform::Value& item, int index)
    {
        calls.push_back({QString::fromLatin1(what), numberOf(item), index});
    }
    // Each comparison adds 0 or 1. The tag must match exactly; a misspelt one yields 0 instead of
    // failing.
    int count(const char* what) const
    {
        int n = 0;
        for (const Call& c : calls) n += c.what == QLatin1String(what);
        return n;
    }

    void collectionViewWillDisplayItem(BRCollectionViewController&, const platform::Value& item, int index) override
    {
        record("display", item, index);
    }
    void collectionViewWillRemoveItem(BRCollectionViewController&, const platform::Value& item, int index) override
    {
        record("remove", item, index);
    }
    // Every draw request is recorded, so count("draw") shows how often tiles were repainted. The
    // fill differs by selection state, and the inset of 1 leaves the tile's edge unpainted by this
    // call.
    bool collectionViewNeedsDisplayOfItem(BRCollectionViewController&, const platform::Value& item, int index,
                                          BRCollectionItemLayer& layer, platform::GraphicsContext& context,
                                          bool isSelected) override
    {
        record("draw", item, index);
        context.setFillColor(isSelected ? platform::Color::calibratedRGB(0.2, 0.4, 0.9)
                                        : platform::Color::calibratedWhite(0.85));
        context.fillRect(layer.bounds().insetBy(1, 1));
        return true;
    }
    // Leaves no entry in the list. The text is the Thing's number, not its index, and a null
    // string while badges is off.
    QString collectionViewNeedsBadgeForItem(BRCollectionViewController&, const platform::Value& item, int index,
                                            BRCollectionItemLayer&) override
    {
        return badges ? QString::number(numberOf(item)) : QString();
    }
    void collectionViewMouseDown(BRCollectionViewController&, const platform::InputEvent&, platform::Point location,
                                 const platform::Value& item, int index, BRCollectionItemLayer&, bool) override
    {
        record("down", item, index);
        // Only a press stores its location; releases, moves and drags leave the last one in place.
        lastLocation = location;
    }
    void collectionViewMouseUp(BRCollectionViewController&, const platform::InputEvent&, platform::Point,
                               const platform::Value& item, int index, BRCollectionItemLayer&, bool) override
    {
        record("up", item, index);
    }
    void collectionViewMouseMoved(BRCollectionViewController&, const platform::InputEvent&, platform::Point,
                                  const platform::Value& item, int index, BRCollectionItemLayer&, bool) override
    {
        record("moved", item, index);
    }
    void collectionViewMouseDragged(BRCollectionViewController&, const platform::InputEvent&, platform::Point,
                                    const platform::Value& item, int index, BRCollectionItemLayer&, bool) override
    {
        record("dragged", item, index);
    }
    void collectionViewMouseMovedAway(BRCollectionViewController&, const platform::Value& item, int index,
                                      BRCollectionItemLayer&, bool) override
    {
        record("away", item, index);
    }
    // Scrolling is always permitted. Its start is ignored and its end goes to a separate counter,
    // so neither appears in the list.
    bool collectionViewShouldStartScrolling(BRCollectionViewController&) override { return true; }
    void collectionViewWillStartScrolling(BRCollectionViewController&) override {}
    void collectionViewDidEndScrolling(BRCollectionViewController&) override { ++endedScrolling; }
    void collectionViewDidSelectItem(BRCollectionViewController&, const platform::Value& item, BRCollectionItemLayer&,
                                     bool) override
    {
        // This callback passes no index, so -1 is stored; identify the selected item by its
        // number.
        record("selected", item, -1);
    }

    // In order of arrival and never emptied here, so counts include what was recorded during
    // set-up unless a test clears the list first.
    std::vector<Call> calls;
    int endedScrolling = 0;
    bool badges = false;
    platform::Point lastLocation;
};

// A grid of the given size bound to an array controller holding `count` things.
struct Grid {
    // The delegate, sizes and spacings are set before the bindings, so the grid already has its
    // layout values when content arrives, and anything it reports while taking that content in is
    // recorded.
    Grid(double width, double height, platform::Size itemSize, platform::Size spacing, int count,
         BRCollectionSpacing insets = {})
        : controller(std::make_shared<BRArrayController>()),
          grid(std::make_unique<BRCollectionViewController>(platform::Rect(0, 0, width, height)))
    {
        grid->setDelegate(&delegate);
        grid->setItemSize(itemSize);
        grid->setItemSpacing(spacing);
        grid->setContentSpacing(insets);
        controller->setContent(things(count));
        grid->bind("content", controller, "arrangedObjects");
        grid->bind("selectionIndexes", controller, "selectionIndexes");
    }
    // Detaching first keeps the grid's own teardown from adding calls to the delegate.
    ~Grid() { grid->setDelegate(nullptr); }

    // The tile showing the arranged object at index, or null.
    BRCollectionViewItem* tileAt(int index) const
    {
        for (BRCollectionViewItem* item : grid->visibleItems())
            if (item->layer()->representedObjectIndex() == index) return item;
        // Reached for an index out of range, but also for an existing object that has no visible
        // tile.
        return nullptr;
    }
    // Sorted, so a test can compare with an ascending list whatever order the tiles are kept in:
    // tiles for 2, 0 and 1 give 0, 1, 2. Duplicates are kept, which exposes an object shown by two
    // tiles.
    std::vector<int> shownIndexes() const
    {
        std::vector<int> indexes;
        for (BRCollectionViewItem* item : grid->visibleItems())
            indexes.push_back(item->layer()->representedObjectIndex());
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }

    // Members are destroyed in reverse order, so the grid goes first, while the controller it is
    // bound to and the delegate still exist. Keep the grid last.
    RecordingDelegate delegate;
    std::shared_ptr<BRArrayController> controller;
    std::unique_ptr<BRCollectionViewController> grid;
};

} // namespace gridtest
