#pragma once

#include "platform/appkit/Responder.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Value.h"
#include "src/app/views/CustomActivityGroupEditorSheetController.h"
#include "src/presentation/panes/KesaSearchMenu.h"

#include <memory>
#include <vector>

class ActivityGroupNode;
class ActivityTypesEditorWindowController;
class KesaDocumentZones;
class KesaSearchController;
class QMenu;
class ZonesEditorWindowController;
struct KesaWindowContext;

// The window's search field (its controller, its menu and its popover), the custom groups made,
// edited and deleted from the window (in the custom-group editor sheet), the activity-types and
// zones editor sheets, and the zone index task that a finished zones edit starts. The search field
// hands its predicate to the browsing filter (KesaWindowFilter::setSearchPredicate).
//
// One sheet of each kind at a time; a second request while it is open does nothing. Each is
// released on the next turn after it ended.
//
// Lifetimes: made by the window frame with the context, which outlives it; start() once the window
// loaded, stop() at the frame's teardown (sheets still open are told nothing more). Main thread only.
class KesaWindowSearch final : public platform::Responder, public CustomActivityGroupEditorSheetDelegate {
public:
    explicit KesaWindowSearch(KesaWindowContext& context);
    ~KesaWindowSearch() override;

    // Makes the search field's controller (before the toolbar that shows its field) and listens to
    // the zone editors; stop() lets go of both.
    void start();
    void stop();
    // The search field's controller (null until start); the field stands in the toolbar while the
    // search item is shown, and the browsing filter has a search part only then.
    KesaSearchController* searchController() const { return m_searchController.get(); }

    // The field's menu: the document's recent searches under their heading, Clear and Make Group
    // (enabled by the window's command validation). A recent search chosen becomes the search.
    QMenu* makeSearchFieldMenu();
    const std::vector<KesaSearchMenu::Item>& searchFieldMenuTemplate() const { return m_searchFieldMenuTemplate; }
    // The search popover hangs below the field (the magnifier's action).
    void searchFieldSearchButtonClicked();
    void clearSearchFilters();

    // The editor sheet for a group (nothing while one is open); new: the group joins the sidebar
    // when confirmed.
    void showCustomActivityGroupEditorWindowForPredicate(const std::shared_ptr<ActivityGroupNode>& group,
                                                         bool addingNew);
    void makeGroupFromSearchFilter();
    void editCustomActivityGroup();
    void addCustomActivityGroup();
    void deleteCustomActivityGroup();
    CustomActivityGroupEditorSheetController* customActivityGroupEditor() const { return m_customGroupEditor.get(); }

    void editActivityTypes();
    void editZones();
    ActivityTypesEditorWindowController* activityTypesEditor() const { return m_activityTypesEditor.get(); }
    ZonesEditorWindowController* zonesEditor() const { return m_zonesEditor.get(); }

    // The zones being edited (compared only, never followed) and whether they changed meanwhile;
    // a finished edit that changed them, or a change of the variable configuration with side
    // effects (null zones), asks the background processor for a new zone index.
    const KesaDocumentZones* editingZones() const { return m_editingZones; }
    bool editingZonesChanged() const { return m_editingZonesChanged; }
    void scheduleZonesDistributionTaskWithChangesInZones(const KesaDocumentZones* zones);

private:
    class SheetHost;
    void customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet,
                                                bool addedNewGroup) override;
    void setupSearchField();
    void zonesEditingNotification(const QString& name, const platform::ValueDictionary& info);

    KesaWindowContext& m_context;
    std::unique_ptr<KesaSearchController> m_searchController;
    std::vector<KesaSearchMenu::Item> m_searchFieldMenuTemplate;
    std::shared_ptr<SheetHost> m_sheets;
    std::shared_ptr<ActivityTypesEditorWindowController> m_activityTypesEditor;
    std::shared_ptr<ZonesEditorWindowController> m_zonesEditor;
    // While its sheet is open; released on the next turn after it closed.
    std::unique_ptr<CustomActivityGroupEditorSheetController> m_customGroupEditor;
    const KesaDocumentZones* m_editingZones = nullptr;
    bool m_editingZonesChanged = false;
    std::vector<uint64_t> m_notificationTokens;
};
