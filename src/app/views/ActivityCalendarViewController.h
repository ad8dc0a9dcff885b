#pragma once

#include "BRFramework/widgets/BRCalendarView.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/BrowsingSelection.h"
#include "src/presentation/browsing/CollectionActivityController.h"
#include "src/presentation/browsing/CollectionEventController.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

// The filtered activities and the document's calendar events in a calendar (display mode 2). The
// calendar shows one combined list, the arranged activities followed by the events, drawn by two
// condensed renderers (activities, events). A click on a day's number tab prepares a new event on
// that day ("UI-EVENTS:New Event", time of day now) as contextEvent and sends editNewEvent: the
// event belongs to the document only once its editor confirms it.
//
// Edit and delete apply to one kind at a time: a selection of events sends editCurrentEvent /
// deleteCurrentEvents, one of activities passes editCurrentActivity / delete on past this view; a
// mixed selection does neither (and its menu items are disabled). Only activities are reported as
// the selection. The calendar's mode and order are remembered in the document settings
// ("calendarDisplayMode", "calendarOrderedDescending"). Its context menu is the activity menu.
//
// Lifetime: made by the main window with the document's data and settings, both kept; the view is
// made on first use. Main thread only.
class ActivityCalendarViewController : public ActivityCollectionBaseViewController,
                                       public BRCalendarDayDelegate,
                                       public CollectionItemControllerDelegate,
                                       public CollectionItemHost {
public:
    ActivityCalendarViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~ActivityCalendarViewController() override;

    BRCalendarView* calendarView();
    platform::ArrayController& activityController() const { return *m_activityController; }
    platform::ArrayController& eventController() const { return *m_eventController; }
    platform::ArrayController& combinedController() const { return *m_combinedController; }
    const platform::ValueArray& combinedContent() const { return m_combinedController->content(); }
    const KesaEventPtr& contextEvent() const { return m_contextEvent; }
    bool isObservingItem(const platform::Object* item) const { return m_observedItems.count(item) > 0; }

    // The combined selection split by kind.
    BrowsingSelection currentSelectionByKind() const;
    KesaEventPtr currentEvent() const;
    std::vector<KesaEventPtr> currentEvents() const;
    void editCurrentActivity();
    void deleteSelection();
    // Prepares the new event of the day layer's day and sends editNewEvent.
    void editNewEventAtDayLayer(BRCalendarDayLayer& layer);
    platform::Rect anchorFrameForEvent(const KesaEventPtr& event);

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_activityController.get(); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_activityController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override { return currentSelectionByKind().activityValues(); }
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override { return m_calendarView; }
    bool wantsActivitySortOrderMenu() const override { return true; }
    bool wantsActivityLapsMenuItem() const override { return true; }
    bool currentSortOrderAscending() const override;
    void setCurrentSortOrderAscending(bool ascending) override;
    bool validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument) override;
    platform::Rect anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                          BrowsingAnchorInfo* info) override;

    // --- the calendar ---
    void calendarViewDrawItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item, BRCalendarDayLayer& layer,
                              platform::GraphicsContext& context, const platform::Rect& rect, bool highlit, bool selected,
                              int dayIndex) override;
    void calendarViewWillDisplayItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item, int index) override;
    void calendarViewWillRemoveItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item, int index) override;
    void calendarViewMouseDown(BRCalendarUnitHost& calendar, const platform::InputEvent& event, platform::Point location,
                               const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer, bool isSelected) override;
    void calendarViewMouseUp(BRCalendarUnitHost& calendar, const platform::InputEvent& event, platform::Point location,
                             const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer, bool isSelected,
                             const platform::Rect& itemRect) override;
    void calendarViewMouseMoved(BRCalendarUnitHost& calendar, const platform::InputEvent& event, platform::Point location,
                                const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer, bool isSelected) override;
    void calendarViewMouseDragged(BRCalendarUnitHost& calendar, const platform::InputEvent& event, platform::Point location,
                                  const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer, bool isSelected) override;
    void calendarViewMouseMovedAway(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                    const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer,
                                    bool isSelected) override;
    void calendarViewMouseUpAtDayActionLocation(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                                BRCalendarDayLayer& layer) override;

    // --- the renderers ---
    void collectionItemControllerDidPressButton(CollectionItemController& controller, int button) override;
    bool isMainWindow() const override;

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void rearrangeCombinedContent();
    void startObservingCalendarItem(const platform::ObjectPtr& item);
    void stopObservingCalendarItem(const platform::Object* item);
    CollectionItemController* setupItemController(const platform::ObjectPtr& item, platform::Layer* layer, bool selected);
    void resetItemController();
    template <class F> void withRenderer(const platform::ObjectPtr& item, BRCalendarDayLayer& layer, bool selected, F&& f);
    platform::Rect anchorFrameInController(CollectionItemController& renderer, platform::Layer& layer, int button,
                                           BrowsingAnchorInfo* info);
    ActivityPtr activityForWeatherData(const platform::Object* weather) const;
    void redrawItem(const platform::Object* item);

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<platform::ArrayController> m_activityController = std::make_shared<platform::ArrayController>();
    std::shared_ptr<platform::ArrayController> m_eventController = std::make_shared<platform::ArrayController>();
    std::shared_ptr<platform::ArrayController> m_combinedController = std::make_shared<platform::ArrayController>();
    CollectionActivityController m_activityRenderer;
    CollectionEventController m_eventRenderer;
    CollectionItemController* m_currentRenderer = nullptr;
    std::unordered_map<const platform::Object*, platform::ObjectPtr> m_observedItems;
    KesaEventPtr m_contextEvent;
    platform::Rect m_contextEventFrame;
    QPointer<BRCalendarView> m_calendarView; // null once its window deleted it
    std::unique_ptr<QObject> m_menuFilter;
};
