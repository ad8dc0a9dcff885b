#pragma once

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/CollectionActivityController.h"
#include "src/presentation/browsing/CollectionGridHost.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

// The filtered activities as a scrolling grid of tiles (display mode 0). One shared renderer draws
// every tile and takes its mouse events, pointed at one activity and layer at a time.
//
// Tracks are asked for only while a tile is shown: a tile that appears makes its activity's track
// available (in the background; the activity's "track" change redraws the tile) and starts observing
// the activity's shown values; one that goes relinquishes the track and stops observing. The sort
// order follows the document settings "collectionSortKey" / "collectionSortAscending" (ties by date).
// Double clicks send editCurrentActivity, tile buttons their four commands, along the responder chain.
//
// Lifetime: made by the main window with the document's data and settings, both kept; the view is
// made on first use (view()). Every observation ends with the controller. Main thread only.
class ActivityCollectionViewController : public ActivityCollectionBaseViewController,
                                         public CollectionGridHost<Activity>,
                                         public CollectionItemControllerDelegate,
                                         public CollectionItemHost {
public:
    ActivityCollectionViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~ActivityCollectionViewController() override;

    // The grid's widget (made with the view).
    BRCollectionView* collectionView();
    BRArrayController& arrayController() const { return *m_arrayController; }
    CollectionActivityController& activityController() { return m_renderer; }
    const std::vector<platform::SortKey>& sortDescriptors() const { return m_sortDescriptors; }
    // Replaces the ordering when the settings' key or direction differs from its first key.
    void updateCurrentSortDescriptor();
    // The observed activity whose weather is weather (identity), or null.
    ActivityPtr activityForWeatherData(const platform::Object* weather) const;
    bool isObservingActivity(const Activity* activity) const { return m_observedActivities.count(activity) > 0; }

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_arrayController.get(); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_arrayController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override { return m_arrayController->selectedObjects(); }
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override { return m_collectionView; }
    bool wantsActivitySortOrderMenu() const override { return true; }
    bool wantsActivitySortDescriptorMenu() const override { return true; }
    bool wantsActivityLapsMenuItem() const override { return true; }
    QString currentSortDescriptorKey() const override;
    void setCurrentSortDescriptorKey(const QString& key) override;
    bool currentSortOrderAscending() const override;
    void setCurrentSortOrderAscending(bool ascending) override;
    platform::Rect anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                          BrowsingAnchorInfo* info) override;

    // --- the renderer ---
    void collectionItemControllerDidPressButton(CollectionItemController& controller, int button) override;
    bool isMainWindow() const override;

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    // --- the grid ---
    CollectionItemController& tileRenderer() override { return m_renderer; }
    void pointRendererAt(const ActivityPtr& activity) override { m_renderer.setActivity(activity); }
    bool tileWillAppear(const ActivityPtr& activity) override;
    bool tileWillDisappear(const ActivityPtr& activity) override;
    bool tileDoubleClicked() override;

    void startUsingActivity(const ActivityPtr& activity);
    void stopUsingActivity(const Activity* activity);
    void redrawItem(const platform::Object* object);

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<BRArrayController> m_arrayController = std::make_shared<BRArrayController>();
    CollectionActivityController m_renderer;
    std::unordered_map<const Activity*, ActivityPtr> m_observedActivities;
    std::vector<platform::SortKey> m_sortDescriptors;
    QPointer<BRCollectionView> m_collectionView; // null once its window deleted it
    std::unique_ptr<QObject> m_menuFilter;
};
