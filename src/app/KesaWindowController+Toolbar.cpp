// The window's toolbar: building it with the search field, the items joining and leaving, the
// display-mode control bound both ways to the document's display mode, and the athlete button.
#include "BRFramework/BRImages.h"
#include "src/app/KesaSegmentedControl.h"
#include "src/app/KesaWindowController.h"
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
    QObject::connect(m_searchController.get(), &KesaSearchController::makeGroupRequested, m_searchController.get(),
                     [this](const QString&) { makeGroupFromSearchFilter(); });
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
    case Item::Action: return; // their enabled state is not touched here
    case Item::Dashboard:
    case Item::Places:
    case Item::DocumentFeatures: break;
    }
    if (QWidget* view = m_toolbarController->itemView(item)) view->setEnabled(!m_emptyDocumentOverlay);
}

// The items that joined under the welcome panel were disabled; with the panel gone they are usable
// (sync and action were never touched).
void KesaWindowController::enableToolbarItemsAfterWelcomePanel()
{
    if (!m_toolbarController) return;
    for (const auto& row : KesaToolbarItems::items()) {
        if (row.item == Item::Sync || row.item == Item::Action) continue;
        if (QWidget* view = m_toolbarController->itemView(row.item)) view->setEnabled(true);
    }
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
