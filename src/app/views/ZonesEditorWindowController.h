#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/foundation/text/ArrayController.h"
#include "src/app/views/ZonesViewController.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSlider>
#include <memory>

class Activity;
class KesaData;
class ZonesEditorWindowController;

// Told when the zones editor sheet has closed (the owner lets it go).
class ZonesEditorWindowControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void zonesEditorWindowControllerDidClose(ZonesEditorWindowController& sheet) = 0;
};

// The zones editor sheet of a document window: the zone sets of the setup that applies to the
// activity (its type's, else its category's, else the common one) in a list, a slider for the
// number of zones of the selected set and its zones bar (ZonesViewController, "ZonesRangesView").
// The heading names the kind of setup (ZonesEditorRules::heading). Every change is in the model at
// once, so there is no Cancel: Done ends the sheet (code 1). A units change redraws the bar.
//
// Lifetime: data and activity are shared and kept; the controller owns its sheet and zones view;
// document and delegate are not owned. Main thread only.
class ZonesEditorWindowController : public BaseSheetController, private platform::KeyValueObserver {
public:
    ZonesEditorWindowController(BaseSheetDocument* document, std::shared_ptr<KesaData> data,
                                std::shared_ptr<Activity> activity);
    ~ZonesEditorWindowController() override;

    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    const std::shared_ptr<Activity>& activity() const { return m_activity; }
    // The zones configuration of the setup that applies to the activity (null without one).
    const KesaDocumentZonesPreferencesPtr& zonesPreferences() const { return m_zonesPreferences; }
    QString heading() const;
    platform::ArrayController& zonesController() const { return *m_zonesController; }
    ZonesViewController* zonesViewController() const { return m_zonesViewController.get(); }
    QSlider* numberOfZonesSlider() const { return m_slider; }
    QLabel* numberOfZonesLabel() const { return m_sliderLabel; }
    QListView* zoneSetList() const { return m_list; }

    // Shows the selected zone set (the first of the selection; none when nothing is selected).
    void updateZones(bool updateRanges);
    // The slider moved: a different whole count becomes the set's number of zones.
    void numberOfZonesChanged();
    void done();

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<Activity> m_activity;
    KesaDocumentZonesPreferencesPtr m_zonesPreferences;
    int m_kind = -1;
    std::shared_ptr<platform::ArrayController> m_zonesController = std::make_shared<platform::ArrayController>();
    std::shared_ptr<ZonesViewController> m_zonesViewController;
    QPointer<QListView> m_list;
    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_sliderLabel;
    QPointer<QLabel> m_headingLabel;
};
