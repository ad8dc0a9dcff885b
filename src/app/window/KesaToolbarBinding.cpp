// The window's toolbar: building it with the search field, the items joining and leaving, the
// display-mode control bound both ways to the document's display mode, and the athlete button.
#include "BRFramework/BRImages.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowDisplays.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowPaneRequests.h"
#include "src/app/window/KesaWindowPaneState.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

#include <QToolButton>

using KesaToolbarItems::Item;

// The settings the display-mode control follows, and the athlete's texts the button shows.
const KesaKeyReaction<KesaToolbarBinding> KesaToolbarBinding::kSettingsReactions[3] = {
    {"dashboardVisible", &KesaToolbarBinding::updateDisplayModeSegmentIfRequired},
    {"displayMode", &KesaToolbarBinding::updateDisplayModeSegmentIfRequired},
    {"editingTrackData", &KesaToolbarBinding::updateDisplayModeSegmentIfRequired},
};
const KesaKeyReaction<KesaToolbarBinding> KesaToolbarBinding::kAthleteReactions[2] = {
    {"name", &KesaToolbarBinding::setupAthleteToolbarButton},
    {"picture", &KesaToolbarBinding::setupAthleteToolbarButton},
};

KesaToolbarBinding::KesaToolbarBinding(KesaWindowContext& context) : m_context(context)
{
    addCommand(QStringLiteral("showDocumentFeatures"),
               [this](const platform::Command& command) { showDocumentFeatures(command); });
    m_observed.observe(*m_context.settings, *this, kSettingsReactions);
    if (const auto& athlete = m_context.data->athlete()) m_observed.observe(*athlete, *this, kAthleteReactions);
}

KesaToolbarBinding::~KesaToolbarBinding()
{
    stop();
}

void KesaToolbarBinding::install(KesaSearchController& search)
{
    m_search = &search;
    m_toolbar =
        std::make_unique<KesaToolbarController>(*m_context.window(), *m_context.app, search.searchField(), this);
    m_context.panes.toolbar = m_toolbar.get();
    m_toolbar->install();
}

void KesaToolbarBinding::stop()
{
    m_observed.clear();
    if (m_toolbar) m_toolbar->setDelegate(nullptr);
}

// The toolbar's document-features control: its segments open the document's equipment and summary
// windows.
void KesaToolbarBinding::showDocumentFeatures(const platform::Command& command)
{
    bool ok = false;
    const int segment = command.argument.toInt(&ok);
    const char* target = !ok            ? nullptr
                         : segment == 0 ? "toggleKesaEquipment"
                         : segment == 1 ? "toggleKesaSummary"
                                        : nullptr;
    if (!target ||
        !platform::ResponderChain::sendCommand(platform::Command{QString::fromLatin1(target), {}}, m_context.window()))
        platform::systemBeep();
}

void KesaToolbarBinding::toolbarWillAddItem(Item item)
{
    switch (item) {
    case Item::DisplayMode:
        if (KesaSegmentedControl* segment = m_toolbar->displayModeSegment()) {
            segment->setSelectedIndex(m_context.displays->displayModeSegmentIndex());
            segment->setAction([this](int index) {
                if (!m_settingDisplayModeSegmentIndex) m_context.displays->setDisplayModeSegmentIndex(index);
            });
        }
        break;
    case Item::WindowFeatures: m_context.paneRequests->applyWindowFeaturesSettings(); break;
    case Item::Athlete: setupAthleteToolbarButton(); break;
    case Item::Search:
        // The field comes back with its text: its search is part of the browsing filter again.
        m_context.filter->setSearchPredicate(m_search->searchPredicate());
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
void KesaToolbarBinding::showToolbarControlStates(std::optional<Item> only)
{
    if (!m_toolbar) return;
    const KesaToolbarControlStates& states = m_context.paneState->toolbarControlStates();
    const auto show = [&](Item item) {
        QWidget* view = m_toolbar->itemView(item);
        if (!view) return;
        KesaSegmentedControl* segments = m_toolbar->segmentedControl(item);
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

void KesaToolbarBinding::toolbarDidRemoveItem(Item item)
{
    // Without its field the search no longer filters.
    if (item == Item::Search && m_context.filter->searchPredicate()) m_context.filter->setSearchPredicate(nullptr);
}

// The setting changed: the control takes it over while the guard keeps the binding's way back
// (setDisplayModeSegmentIndex) from setting it again.
void KesaToolbarBinding::updateDisplayModeSegmentIfRequired()
{
    KesaSegmentedControl* segment = m_toolbar ? m_toolbar->displayModeSegment() : nullptr;
    if (!segment || segment->selectedIndex() == m_context.displays->displayModeSegmentIndex()) return;
    m_settingDisplayModeSegmentIndex = true;
    segment->setSelectedIndex(m_context.displays->displayModeSegmentIndex());
    m_settingDisplayModeSegmentIndex = false;
}

void KesaToolbarBinding::setupAthleteToolbarButton()
{
    if (!m_toolbar || !m_toolbar->athleteToolbarButton()) return;
    const std::shared_ptr<KesaAthlete>& athlete = m_context.data->athlete();
    QImage picture;
    if (athlete && !athlete->picturePng().isEmpty()) picture = imageWithData(athlete->picturePng());
    if (picture.isNull()) picture = KesaResources::imageNamed(QStringLiteral("pl_athlete"));
    m_toolbar->setupAthleteToolbarButton(athlete ? athlete->name() : QString(), picture);
}
