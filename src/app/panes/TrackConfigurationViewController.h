#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/foundation/values/Observable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QSpinBox>
#include <memory>
#include <vector>

class BRMapPreferences;
class KesaDocumentTrackPreferences;
class KesaDocumentVariableConfigurationItem;
class KesaDocumentZonesPreferences;
class QCheckBox;
class QComboBox;
class QSpinBox;

// The display options popover of the map: the tile provider and, in its full form, the current
// setup's track display settings (start and finish, laps, stops, peaks with their number, segments,
// direction arrows; the zone decoration with its style, side and zone sets). Every control writes
// through the settings' setters at once and follows the settings by observation, so the track
// manager applies each change to the map as it happens; closing commits nothing.
//
// The provider-only form (no track shown, or the map being edited) shows only the provider choice,
// at the top, and the popover loses the height of both track containers.
//
// Made anew for each opening; the view is the popover's content. Main thread only.
class TrackConfigurationViewController : public BRShapeWindowViewController {
public:
    // configurationItem may be null in the provider-only form.
    TrackConfigurationViewController(std::shared_ptr<KesaDocumentVariableConfigurationItem> configurationItem,
                                     std::shared_ptr<BRMapPreferences> mapPreferences, bool showMapProviderOnly);
    ~TrackConfigurationViewController() override;

    const std::shared_ptr<KesaDocumentVariableConfigurationItem>& configurationItem() const { return m_configurationItem; }
    const std::shared_ptr<BRMapPreferences>& mapPreferences() const { return m_mapPreferences; }
    std::shared_ptr<KesaDocumentTrackPreferences> trackPreferences() const;
    std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences() const;
    // The position of the current provider in the provider table (empty when it is not there);
    // setting a position makes that provider current.
    std::vector<int64_t> selectedMapProviderIndexes() const;
    void setSelectedMapProviderIndexes(const std::vector<int64_t>& indexes);

    // The provider menu: one item per provider, tagged with its position, a separator between
    // providers with high-resolution tiles and a following one without; the current one selected.
    void setupMapProviders();
    void mapProviderChanged();
    void numberOfPeaksStepperAction();
    void done() { disconnectAndClose(); }
    // Zoom commands reaching the popover are answered without effect.
    void zoomIn() {}
    void zoomOut() {}
    void zoomExtents() {}

    QComboBox* mapProviderPopup() const { return m_mapProviderPopup; }
    QWidget* mapProviderControlsContainer() const { return m_providerContainer; }
    QWidget* standardControlsContainer() const { return m_standardContainer; }
    QWidget* additionalControlsContainer() const { return m_additionalContainer; }
    // The control bound to a track setting key ("showStops", "numberOfPeaks", "decoration"...); null when none.
    QWidget* controlForKey(const QString& key) const;

private:
    void buildView();
    void buildStandardControls();
    void buildAdditionalControls();
    void shrinkToProviderOnly();
    void addCheckBox(QWidget* container, const QString& key, const char* title);
    void updateControls();

    std::shared_ptr<KesaDocumentVariableConfigurationItem> m_configurationItem;
    std::shared_ptr<BRMapPreferences> m_mapPreferences;
    bool m_showMapProviderOnly;
    QPointer<QComboBox> m_mapProviderPopup;
    QPointer<QWidget> m_providerContainer, m_standardContainer, m_additionalContainer;
    std::vector<std::pair<QString, QPointer<QWidget>>> m_controls;
    std::vector<std::pair<platform::Observable*, std::shared_ptr<platform::KeyValueObserver>>> m_observations;
    bool m_updatingControls = false;
};
