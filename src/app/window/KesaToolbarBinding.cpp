// The window's toolbar: building it with the search field, the items joining and leaving, the
// display-mode control bound both ways to the document's display mode, and the athlete button.
#include "BRFramework/BRImages.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

#include <QToolButton>

using KesaToolbarItems::Item;

void KesaWindowController::setupWindowToolbar()
{
    AppPreferences* app = m_appPreferences;
    m_searchController = std::make_unique<KesaSearchController>(
        m_documentPreferences,
        [this](platform::PredicatePtr predicate) {
            // A search only filters while its field is in the toolbar.
            if (m_toolbarController && m_toolbarController->searchField()) setSearchPredicate(std::move(predicate));
        },
        [app] { return app->unitOptions(); });
    setupSearchField();
    QObject::connect(m_searchController.get(), &KesaSearchController::makeGroupRequested, m_searchController.get(),
                     [this](const QString&) { makeGroupFromSearchFilter(); });
    // Installed before the items join: each joining item is shown in the states of the moment.
    setToolbarControlStatesHandler([this] { showToolbarControlStates(); });
    m_toolbarController = std::make_unique<KesaToolbarController>(*window(), *m_appPreferences, m_searchController->searchField(), this);
    m_toolbarController->install();
}

void KesaWindowController::toolbarWillAddItem(Item item)
{
    switch (item) {
    case Item::DisplayMode:
        if (KesaSegmentedControl* segment = m_toolbarController->displayModeSegment()) {
            segment->setSelectedIndex(displayModeSegmentIndex());
            segment->setAction([this](int index) { setDisplayModeSegmentIndex(index); });
        }
        break;
    case Item::WindowFeatures: applyWindowFeaturesSettings(); break;
    case Item::Athlete: setupAthleteToolbarButton(); break;
    case Item::Search:
        // The field comes back with its text: its search is part of the browsing filter again.
        setSearchPredicate(m_searchController->searchPredicate());
        break;
    case Item::Sync:
    case Item::Action:
    case Item::Dashboard:
    case Item::Places:
    case Item::DocumentFeatures: break;
    }
    showToolbarControlStates(item);
}

// Shows the window's toolbar states on one item's view, or on every item in the toolbar. An item not
// in the toolbar has no view and nothing to show; it gets the states of the moment when it joins.
// The action pop-up is always usable.
void KesaWindowController::showToolbarControlStates(std::optional<Item> only)
{
    if (!m_toolbarController) return;
    const KesaToolbarControlStates& states = m_toolbarStates;
    const auto show = [&](Item item) {
        QWidget* view = m_toolbarController->itemView(item);
        if (!view) return;
        KesaSegmentedControl* segments = m_toolbarController->segmentedControl(item);
        switch (item) {
        case Item::DisplayMode: view->setEnabled(states.displayModeEnabled); break;
        case Item::Dashboard:
            view->setEnabled(states.dashboardEnabled);
            if (segments) segments->setSelected(states.dashboardSelected, 0);
            break;
        case Item::DocumentFeatures: view->setEnabled(states.documentFeaturesEnabled); break;
        case Item::Athlete: view->setEnabled(states.athleteEnabled); break;
        case Item::Search: view->setEnabled(states.searchEnabled); break;
        case Item::Places:
            view->setEnabled(states.placesEnabled);
            if (segments) segments->setEnabled(states.placesSegmentEnabled, 0);
            break;
        case Item::Sync: view->setEnabled(states.syncEnabled); break;
        case Item::WindowFeatures:
            view->setEnabled(states.windowFeaturesEnabled);
            for (int i = 0; segments && i < KesaWindowFeatures::kFeatureCount; ++i) {
                segments->setEnabled(states.windowFeatureSegmentEnabled[size_t(i)], i);
                segments->setSelected(states.windowFeatureSegmentSelected[size_t(i)], i);
            }
            break;
        case Item::Action: break;
        }
    };
    if (only) {
        show(*only);
        return;
    }
    for (const auto& row : KesaToolbarItems::items()) show(row.item);
}

void KesaWindowController::toolbarDidRemoveItem(Item item)
{
    // Without its field the search no longer filters.
    if (item == Item::Search && m_searchPredicate) setSearchPredicate(nullptr);
}

// The setting changed: the control takes it over while the guard keeps the binding's way back
// (setDisplayModeSegmentIndex) from setting it again.
void KesaWindowController::updateDisplayModeSegmentIfRequired()
{
    KesaSegmentedControl* segment = m_toolbarController ? m_toolbarController->displayModeSegment() : nullptr;
    if (!segment || segment->selectedIndex() == displayModeSegmentIndex()) return;
    m_settingDisplayModeSegmentIndex = true;
    segment->setSelectedIndex(displayModeSegmentIndex());
    m_settingDisplayModeSegmentIndex = false;
}

void KesaWindowController::setupAthleteToolbarButton()
{
    if (!m_toolbarController || !m_toolbarController->athleteToolbarButton()) return;
    const std::shared_ptr<KesaAthlete>& athlete = m_data->athlete();
    QImage picture;
    if (athlete && !athlete->picturePng().isEmpty()) picture = imageWithData(athlete->picturePng());
    if (picture.isNull()) picture = KesaResources::imageNamed(QStringLiteral("pl_athlete"));
    m_toolbarController->setupAthleteToolbarButton(athlete ? athlete->name() : QString(), picture);
}
