#pragma once

#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/values/Observable.h"
#include "src/presentation/browsing/CollectionActivityTypeController.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The dashboard's vertical strip of activity-type tiles (60 × 60, the type-tile renderer): a click
// toggles a tile, several may be selected and one always stays selected. The tiles show the types
// given; the strip reports every change of the selection as the selected types' ids. Owns its view
// until the view has a parent widget (which then owns it). Main thread only.
class DashboardActivityTypeStrip final : private BRCollectionViewDelegate,
                                         private CollectionItemHost,
                                         private platform::KeyValueObserver {
public:
    using SelectionChanged = std::function<void(const QStringList& selectedIds)>;

    DashboardActivityTypeStrip(std::vector<KesaActivityTypePtr> types, const QStringList& selectedIds,
                               SelectionChanged onChange);
    ~DashboardActivityTypeStrip() override;

    BRCollectionView* view() const { return m_view; }
    // The grid's scroll bar (part of the strip's width).
    static double scrollerWidth();
    QStringList selectedIds() const;

private:
    void collectionViewWillDisplayItem(BRCollectionViewController&, const platform::Value& item, int) override;
    void collectionViewWillRemoveItem(BRCollectionViewController&, const platform::Value& item, int) override;
    bool collectionViewNeedsDisplayOfItem(BRCollectionViewController&, const platform::Value& item, int,
                                          BRCollectionItemLayer& layer, platform::GraphicsContext& context,
                                          bool isSelected) override;
    void collectionViewMouseDown(BRCollectionViewController&, const platform::InputEvent& event, platform::Point location,
                                 const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) override;
    void collectionViewMouseUp(BRCollectionViewController&, const platform::InputEvent& event, platform::Point location,
                               const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) override;
    void collectionViewMouseMoved(BRCollectionViewController&, const platform::InputEvent&, platform::Point location,
                                  const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) override;
    void collectionViewMouseDragged(BRCollectionViewController&, const platform::InputEvent&, platform::Point location,
                                    const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) override;
    void collectionViewMouseMovedAway(BRCollectionViewController&, const platform::Value& item, int,
                                      BRCollectionItemLayer& layer, bool isSelected) override;
    bool isMainWindow() const override { return true; }
    void observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&, const void*) override;

    template <class F>
    void withRenderer(const platform::Value& item, BRCollectionItemLayer& layer, bool selected, F&& f);

    std::vector<KesaActivityTypePtr> m_types;
    SelectionChanged m_onChange;
    std::shared_ptr<platform::ArrayController> m_arrayController;
    CollectionActivityTypeController m_renderer;
    QPointer<BRCollectionView> m_view;
};
