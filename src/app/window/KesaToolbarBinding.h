#pragma once

#include "platform/appkit/Responder.h"
#include "src/app/window/KesaObservedKeys.h"
#include "src/app/window/KesaToolbarController.h"

#include <memory>
#include <optional>

class KesaSearchController;
struct KesaWindowContext;

// The window's toolbar and what binds it to the window: it makes the toolbar (with the search
// field of KesaWindowSearch), binds each item's view as it joins (the display-mode control both
// ways to the document's display mode, the window-features and dashboard controls to the panes'
// toolbar states, the athlete button to the athlete's name and picture), and takes the
// document-features control's command (its segments open the equipment and summary windows).
// An item's view is enabled exactly when no welcome panel is shown (sync and action left alone).
//
// Lifetimes: made by the window frame with the context, which outlives it; install() once the
// window loaded (the toolbar is the window's), stop() at the frame's teardown. Main thread only.
class KesaToolbarBinding final : public platform::Responder, public KesaToolbarControllerDelegate {
public:
    explicit KesaToolbarBinding(KesaWindowContext& context);
    ~KesaToolbarBinding() override;

    // search: the search field's controller (the frame's search controller has made it), whose field
    // stands in the toolbar; it outlives the binding's use of it (until stop()).
    void install(KesaSearchController& search);
    void stop();
    // Null until installed. Its item views are null while their items are hidden.
    KesaToolbarController* toolbar() const { return m_toolbar.get(); }

    // Shows the panes' toolbar states on one item's view, or on every item in the toolbar.
    void showToolbarControlStates(std::optional<KesaToolbarItems::Item> only = std::nullopt);

private:
    void toolbarWillAddItem(KesaToolbarItems::Item item) override;
    void toolbarDidRemoveItem(KesaToolbarItems::Item item) override;
    // The display-mode control follows the setting (dashboard, display mode, track editing).
    void updateDisplayModeSegmentIfRequired();
    void setupAthleteToolbarButton();
    void showDocumentFeatures(const platform::Command& command);

    static const KesaKeyReaction<KesaToolbarBinding> kSettingsReactions[3];
    static const KesaKeyReaction<KesaToolbarBinding> kAthleteReactions[2];

    KesaWindowContext& m_context;
    std::unique_ptr<KesaToolbarController> m_toolbar;
    KesaSearchController* m_search = nullptr; // from install()
    KesaObservedKeys m_observed;
    bool m_settingDisplayModeSegmentIndex = false;
};
