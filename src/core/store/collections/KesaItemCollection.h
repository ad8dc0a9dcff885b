#pragma once

#include "platform/foundation/values/PropertyTable.h"
#include "src/core/store/collections/KesaDataCollection.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

// What the document's item collections (events, segments, activity types) share: their items in
// document order, read by key-value access as the to-many property "items" (not settable there),
// each insertion and removal announced to the observers of "items" with its index; the observation
// of each item's undoable keys (Item::observedKeys()) while the collection observes its data, ended
// when the collection goes; the class name the archive writes (Derived::kClassName); the archived
// list under "items". A collection is never copied: its items, observations and undo records
// belong to it alone (KesaActivityTypes::copy makes a new one).
//
// Derived keeps its indexes beside the list by overriding itemInserted / itemRemoved, which run
// inside the announcement, so that an observer of "items" finds the indexes already current.
// Main thread only, like every collection.
template <class Derived, class Item>
class KesaItemCollection : public KesaDataCollection {
public:
    using ItemPtr = std::shared_ptr<Item>;

    KesaItemCollection(const KesaItemCollection&) = delete;
    KesaItemCollection& operator=(const KesaItemCollection&) = delete;
    ~KesaItemCollection() override { stopObservingData(); }

    const char* className() const override { return Derived::kClassName; }
    const platform::PropertyTable& propertyTable() const override { return Derived::staticPropertyTable(); }
    // "items" over the observable's table; a collection with more properties extends it.
    static const platform::PropertyTable& staticPropertyTable()
    {
        using C = KesaItemCollection;
        static const platform::PropertyTable table = platform::PropertyTable(platform::Observable::staticPropertyTable())
            .toMany<C>(
                "items", [](const C& c) { return int(c.m_items.size()); },
                [](const C& c, int i) { return platform::Value(platform::ObjectPtr(c.m_items[size_t(i)])); });
        return table;
    }

    const std::vector<ItemPtr>& items() const { return m_items; }
    bool containsItem(const ItemPtr& item) const { return std::find(m_items.begin(), m_items.end(), item) != m_items.end(); }

protected:
    KesaItemCollection() = default;

    // Appends the item (announced as an insertion into "items").
    void insertItem(const ItemPtr& item)
    {
        const int index = int(m_items.size());
        willChange(platform::KeyValueChange::Insertion, {index}, itemsKey());
        m_items.push_back(item);
        itemInserted(item);
        didChange(platform::KeyValueChange::Insertion, {index}, itemsKey());
    }
    // Takes the item out (announced as a removal from "items"); nothing when it is not held. The
    // argument may be an element of items() itself.
    void removeItem(const ItemPtr& item)
    {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end()) return;
        const int index = int(it - m_items.begin());
        const ItemPtr removed = *it;
        willChange(platform::KeyValueChange::Removal, {index}, itemsKey());
        m_items.erase(it);
        itemRemoved(removed);
        didChange(platform::KeyValueChange::Removal, {index}, itemsKey());
    }
    virtual void itemInserted(const ItemPtr&) {}
    virtual void itemRemoved(const ItemPtr&) {}

    // Observing one item's undoable keys, or every item's.
    void startObservingItem(Item& item) { startObservingKeys(item, Item::observedKeys()); }
    void stopObservingItem(Item& item) { stopObservingKeys(item, Item::observedKeys()); }
    void startObservingItems() override { startObservingKeysOfEach(m_items, Item::observedKeys()); }
    void stopObservingItems() override { stopObservingKeysOfEach(m_items, Item::observedKeys()); }

    // The items as the archive's mutable array under "items".
    void encodeItems(platform::KeyedArchiver& coder) const
    {
        platform::ValueArray items;
        items.reserve(m_items.size());
        for (const ItemPtr& item : m_items) items.emplace_back(platform::ObjectPtr(item));
        encodeItemArray(coder, std::move(items));
    }
    // The archived items that are of the item class, in archived order; none without "items".
    std::vector<ItemPtr> decodeItems(platform::KeyedUnarchiver& coder, std::initializer_list<const char*> itemClasses) const
    {
        const platform::Value archived = decodeItemArray(coder, itemClasses);
        std::vector<ItemPtr> items;
        for (const platform::Value& v : archived.toArray())
            if (auto item = v.template toObject<Item>()) items.push_back(std::move(item));
        return items;
    }

    std::vector<ItemPtr> m_items;

private:
    static const QString& itemsKey()
    {
        static const QString key = QStringLiteral("items");
        return key;
    }
};
