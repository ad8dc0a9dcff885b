#pragma once

#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/values/Observable.h"
#include "src/presentation/browsing/CollectionActivityTypeController.h"
#include "src/presentation/browsing/CollectionGridHost.h"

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
class DashboardActivityTypeStrip final : private CollectionGridHost<KesaActivityType>,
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
    CollectionItemController& tileRenderer() override { return m_renderer; }
    void pointRendererAt(const KesaActivityTypePtr& type) override { m_renderer.setActivityType(type); }
    bool isMainWindow() const override { return true; }
    void observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&, const void*) override;

    std::vector<KesaActivityTypePtr> m_types;
    SelectionChanged m_onChange;
    std::shared_ptr<platform::ArrayController> m_arrayController;
    CollectionActivityTypeController m_renderer;
    QPointer<BRCollectionView> m_view;
};
