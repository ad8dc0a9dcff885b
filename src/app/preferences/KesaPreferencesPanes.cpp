/*
 * Builds one settings pane per call: a parentless widget whose vertical layout is filled by the
 * builder that the index selects. The builders stack titled groups and fill them with controls
 * that the bindings create for named settings, with labels taken from the text table. Combo box
 * names and the slider's limits are read from the preferences once, while the pane is built. Plain
 * buttons, an empty label and two larger views are made here instead; along with a few bound
 * controls they are stored in the outlets, so that the caller can connect and update them after
 * the call.
 */
#include "src/app/preferences/KesaPreferencesPanes.h"

#include "platform/foundation/text/TextTable.h"
#include "src/app/preferences/KesaPreferenceBindings.h"
#include "src/app/preferences/KesaWeatherServiceSettingsView.h"
#include "src/app/preferences/KesaWebServiceSettingsView.h"
#include "src/core/settings/AppPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Reads the key as Latin-1, one character per byte, so the keys in this code have to stay plain
// ASCII: an accented letter saved as two UTF-8 bytes would arrive as two characters and miss its
// entry in the table.
QString text(const char* key)
{
    return platform::localized(QString::fromLatin1(key));
}

// Keeps setting names apart from texts: a name goes to the bindings as it stands and is not
// localised, since it must be the same in any language.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Keeps the order of the records, so entry 2 of a combo box is record 2 of the list it was made
// from, which the settings that store an index depend on. The pointers are dereferenced without a
// test and must not be null; an empty list gives an empty box.
QStringList namesOf(const std::vector<LocalizedNameMapPtr>& records)
{
    QStringList names;
    for (const LocalizedNameMapPtr& record : records) names << record->localizedName();
    return names;
}

// A titled group whose rows are stacked.
QVBoxLayout* addGroup(QVBoxLayout* pane, const char* title)
{
    auto* group = new QGroupBox(text(title));
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(6);
    pane->addWidget(group);
    return rows;
}

// Appends the form below what rows already holds and hands it over to rows. A widget added to rows
// afterwards lands below the whole form, so the order of calls in a builder is the order on
// screen.
QFormLayout* addForm(QVBoxLayout* rows)
{
    auto* form = new QFormLayout;
    // Fields keep their size hint instead of stretching over the pane's width, which is why a
    // field that needs more room gets a minimum width of its own, as the notice server does with
    // 280.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    rows->addLayout(form);
    return form;
}

// Three groups, of which the last works differently: its two buttons are unbound and do nothing
// until the window controller connects them and draws the colour.
void makeGeneralPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets& outlets)
{
    QVBoxLayout* documents = addGroup(pane, "UI-PREFS:General:Documents");
    documents->addWidget(b.checkBox(text("UI-PREFS:General:Reopen the documents that were open at quit"), key("restoreOpenDocuments")));
    documents->addWidget(
        b.checkBox(text("UI-PREFS:General:Else reopen the most recently closed document"), key("restoreMostRecentlyClosedDocument")));

    QVBoxLayout* activities = addGroup(pane, "UI-PREFS:General:Activities");
    activities->addWidget(b.checkBox(text("UI-PREFS:General:Select the most recent activity when a document opens"),
                                     key("selectMostRecentActivityAfterLaunch")));
    activities->addWidget(b.checkBox(text("UI-PREFS:General:Select the most recent activity after an import"),
                                     key("selectMostRecentActivityAfterImport")));
    activities->addWidget(
        b.checkBox(text("UI-PREFS:General:Close the sync window by itself when a sync is done"), key("autoDismissSyncManagerSheet")));
    QFormLayout* numbers = addForm(activities);
    numbers->addRow(text("UI-PREFS:General:Activities in chart and map at once:"),
                    b.spinBox(key("maximumNumberOfActivitiesInChartAndTrack"), 1, 20));
    numbers->addRow(text("UI-PREFS:General:Resting metabolism:"),
                    b.comboBox(namesOf(b.preferences().metabolismCalculationMethods()), key("metabolismCalculationIndex")));
    numbers->addRow(text("UI-PREFS:General:Activity level:"),
                    b.comboBox(namesOf(b.preferences().metabolismActivityLevels()), key("metabolismActivityLevelIndex")));

    QVBoxLayout* appearance = addGroup(pane, "UI-PREFS:General:Appearance");
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(text("UI-PREFS:General:Background of translucent views:")));
    outlets.effectViewBackgroundWell = new QPushButton;
    // The controller derives the colour picture from this size by taking off 10 by 8, which makes
    // it 42 by 16 here. Another size needs no change there.
    outlets.effectViewBackgroundWell->setFixedSize(52, 24);
    outlets.effectViewBackgroundWell->setToolTip(text("UI-PREFS:General:Choose the colour and its opacity"));
    colorRow->addWidget(outlets.effectViewBackgroundWell);
    outlets.effectViewBackgroundResetButton = new QPushButton(text("UI:Button:Reset"));
    colorRow->addWidget(outlets.effectViewBackgroundResetButton);
    colorRow->addStretch();
    appearance->addLayout(colorRow);
}

void makeBehaviorsPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets& outlets)
{
    QVBoxLayout* map = addGroup(pane, "UI-PREFS:Behaviors:Map");
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Zoom to the selected activity"), key("mapZoomToSelectedActivity")));
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Zoom to chosen places"), key("mapZoomToPaces")));
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Animate zooming to a track"), key("mapAnimateZoomToTrack")));
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Animate zooming to places"), key("mapAnimateZoomToPlaces")));
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Show the fastest segment first"), key("mapInitiallyShowFastestSegment")));
    map->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Draw a track's zones on its left-hand side"), key("trackPathZonesOnLeftHandSide")));

    QVBoxLayout* chart = addGroup(pane, "UI-PREFS:Behaviors:Chart and editing");
    chart->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Hide the chart when there is nothing to chart"), key("hideChartAutomatically")));
    chart->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Offer a changed location to activities at the same place"),
                                key("applyLocationChangeToOtherActivities")));

    QVBoxLayout* laps = addGroup(pane, "UI-PREFS:Behaviors:Laps of new activities");
    // The order of the two texts carries meaning: the device's laps come second, matching the true
    // side of the setting. Swapping them would turn the choice around for values already stored.
    outlets.behaviorsLapSelectionMatrix = b.radioGroup(
        {text("UI-PREFS:Behaviors:Laps computed from the track"), text("UI-PREFS:Behaviors:Laps as the device recorded them")},
        key("useOriginalLapDataForNewActivities"));
    laps->addWidget(outlets.behaviorsLapSelectionMatrix);
    laps->addWidget(b.checkBox(text("UI-PREFS:Behaviors:Use the speed sensor's distance"), key("useSpeedSensorDataForNewActivities")));
}

// The outlets stay unnamed because nothing here is reached from outside, yet the parameter is
// needed: the builders share one signature so that they fit in one table.
void makeUnitsPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets&)
{
    QVBoxLayout* units = addGroup(pane, "UI-PREFS:Units:Units");
    QFormLayout* form = addForm(units);
    // Entry 0 the non-metric unit, entry 1 the metric one (the key's false and true).
    const struct {
        const char* label;
        const char* other;
        // In the last row this is not a metric unit but the longer form: days and hours at entry
        // 1, against plain hours at entry 0.
        const char* metric;
        const char* key;
    } rows[] = {
        {"UI-PREFS:Units:Distance:", "UI-PREFS:Units:Miles", "UI-PREFS:Units:Kilometers", "metricUnitsForDistance"},
        {"UI-PREFS:Units:Speed:", "UI-PREFS:Units:Miles per hour", "UI-PREFS:Units:Kilometers per hour", "metricUnitsForSpeed"},
        {"UI-PREFS:Units:Elevation:", "UI-PREFS:Units:Feet", "UI-PREFS:Units:Meters", "metricUnitsForElevation"},
        {"UI-PREFS:Units:Temperature:", "UI-PREFS:Units:Fahrenheit", "UI-PREFS:Units:Celsius", "metricUnitsForTemperature"},
        {"UI-PREFS:Units:Weight:", "UI-PREFS:Units:Pounds", "UI-PREFS:Units:Kilograms", "metricUnitsForWeight"},
        {"UI-PREFS:Units:Body size:", "UI-PREFS:Units:Inches", "UI-PREFS:Units:Centimeters", "metricUnitsForBodySize"},
        {"UI-PREFS:Units:Swim distance:", "UI-PREFS:Units:Yards", "UI-PREFS:Units:Meters", "metricUnitsForSwimDistance"},
        {"UI-PREFS:Units:Cholesterol:", "UI-PREFS:Units:mg/dL", "UI-PREFS:Units:mmol/L", "metricUnitsForCholesterol"},
        {"UI-PREFS:Units:Blood sugar:", "UI-PREFS:Units:mg/dL", "UI-PREFS:Units:mmol/L", "metricUnitsForBloodSugar"},
        {"UI-PREFS:Units:Long durations:", "UI-PREFS:Units:In hours", "UI-PREFS:Units:In days and hours", "dhmsUnitsForTimeIntervals"},
    };
    // The texts are passed in the order other, metric, which is what ties them to false and true.
    // The distance row gives Miles at 0 and Kilometers at 1. Here key is the function above,
    // row.key the member of the same name.
    for (const auto& row : rows) form->addRow(text(row.label), b.comboBox({text(row.other), text(row.metric)}, key(row.key)));
}

// Mixes two senses of a ticked box: the row size is bound straight, while the group boxes below
// pass true as third argument, which turns the stored value around.
void makeSidebarPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets& outlets)
{
    QVBoxLayout* look = addGroup(pane, "UI-PREFS:Sidebar:Sidebar");
    look->addWidget(b.checkBox(text("UI-PREFS:Sidebar:Large rows"), key("largeSidebar")));
    look->addWidget(new QLabel(text("UI-PREFS:Sidebar:Badges show:")));
    // Positions run from 0: activities 0, distance 1, duration 2. A new choice belongs at the end,
    // or stored values would select another text.
    outlets.sidebarBadgeMatrix = b.radioGroup({text("UI-PREFS:Sidebar:Number of activities"), text("UI-PREFS:Sidebar:Distance"),
                                               text("UI-PREFS:Sidebar:Duration")},
                                              key("sidebarBadgeOption"));
    look->addWidget(outlets.sidebarBadgeMatrix);

    // A box is on while its group is shown: the settings hold the hidden ones.
    QVBoxLayout* activities = addGroup(pane, "UI-PREFS:Sidebar:Activity groups shown");
    auto* region = new QHBoxLayout;
    region->setSpacing(4); // location and route sit right of each other, 4 points apart
    // With the inverted binding a stored true for this hidden flag leaves the box empty, and
    // ticking the box stores false. Dropping the last argument would show hidden groups as shown.
    region->addWidget(b.checkBox(text("UI-PREFS:Sidebar:Region"), key("activityGroupsHiddenRootNodesRegion"), true));
    outlets.sidebarRegionLocationCheckbox =
        b.checkBox(text("UI-PREFS:Sidebar:with locations"), key("activityGroupsHiddenRootNodesRegionLocation"), true);
    outlets.sidebarRegionRouteCheckbox = b.checkBox(text("UI-PREFS:Sidebar:with routes"), key("activityGroupsHiddenRootNodesRegionRoute"), true);
    region->addSpacing(12);
    region->addWidget(outlets.sidebarRegionLocationCheckbox);
    region->addWidget(outlets.sidebarRegionRouteCheckbox);
    region->addStretch();
    activities->addLayout(region);
    const std::pair<const char*, const char*> groups[] = {
        {"UI-PREFS:Sidebar:Location", "activityGroupsHiddenRootNodesLocation"},
        {"UI-PREFS:Sidebar:Date", "activityGroupsHiddenRootNodesDate"},
        {"UI-PREFS:Sidebar:Distance", "activityGroupsHiddenRootNodesDistance"},
        {"UI-PREFS:Sidebar:Duration", "activityGroupsHiddenRootNodesDuration"},
        {"UI-PREFS:Sidebar:Rating", "activityGroupsHiddenRootNodesRating"},
        {"UI-PREFS:Sidebar:Tag", "activityGroupsHiddenRootNodesTag"},
        {"UI-PREFS:Sidebar:Equipment", "activityGroupsHiddenRootNodesEquipment"}};
    for (const auto& [title, name] : groups) activities->addWidget(b.checkBox(text(title), key(name), true));

    QVBoxLayout* equipment = addGroup(pane, "UI-PREFS:Sidebar:Equipment groups shown");
    // Rating and Tag have the same titles as in the activity table above but settings of their
    // own, so the prefix of the name decides which kind of group a box acts on.
    const std::pair<const char*, const char*> equipmentGroups[] = {
        {"UI-PREFS:Sidebar:Mileage", "equipmentGroupsHiddenRootNodesMileage"},
        {"UI-PREFS:Sidebar:Rating", "equipmentGroupsHiddenRootNodesRating"},
        {"UI-PREFS:Sidebar:Tag", "equipmentGroupsHiddenRootNodesTag"},
        {"UI-PREFS:Sidebar:Brand", "equipmentGroupsHiddenRootNodesBrand"},
        {"UI-PREFS:Sidebar:Usage", "equipmentGroupsHiddenRootNodesUsage"}};
    auto* equipmentRow = new QHBoxLayout;
    for (const auto& [title, name] : equipmentGroups) equipmentRow->addWidget(b.checkBox(text(title), key(name), true));
    equipmentRow->addStretch();
    equipment->addLayout(equipmentRow);
}

void makeWifiCloudPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets& outlets)
{
    QVBoxLayout* peers = addGroup(pane, "UI-PREFS:Wifi-Cloud:Phones and peers on the local network");
    QFormLayout* peerForm = addForm(peers);
    peerForm->addRow(text("UI-PREFS:Wifi-Cloud:Activities shared:"),
                     b.comboBox(namesOf(b.preferences().IPhoneSyncLimits()), key("currentIPhoneSyncLimitIndex")));
    auto* forgetRow = new QHBoxLayout;
    // Not bound to a setting: the click is an action that the controller carries out.
    outlets.forgetPairingsButton = new QPushButton(text("UI-PREFS:Wifi-Cloud:Forget Pairings"));
    forgetRow->addWidget(outlets.forgetPairingsButton);
    auto* forgetNote = new QLabel(text("UI-PREFS:Wifi-Cloud:Every phone and peer must pair again."));
    // A disabled label is drawn in the muted text colour, which marks it as a side note. The notes
    // in the advanced pane are done the same way.
    forgetNote->setEnabled(false);
    forgetRow->addWidget(forgetNote, 1);
    peers->addLayout(forgetRow);

    QVBoxLayout* cloud = addGroup(pane, "UI-PREFS:Wifi-Cloud:Web services");
    QFormLayout* cloudForm = addForm(cloud);
    cloudForm->addRow(text("UI-PREFS:Wifi-Cloud:Activities downloaded:"),
                      b.comboBox(namesOf(b.preferences().cloudSyncLimits()), key("cloudSyncLimitIndex")));
    cloudForm->addRow(text("UI-PREFS:Wifi-Cloud:At most per download:"), b.spinBox(key("cloudDownloadLimit"), 1, 10000));
    outlets.webServiceSettings = new KesaWebServiceSettingsView(b);
    cloud->addWidget(outlets.webServiceSettings);
}

void makeImportPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets& outlets)
{
    QVBoxLayout* places = addGroup(pane, "UI-PREFS:Import:Places and weather");
    const std::pair<const char*, const char*> placeRows[] = {
        {"UI-PREFS:Import:Name the region", "setRegionInfoDuringImport"},
        {"UI-PREFS:Import:Name the region of activities without a track", "setRegionInfoForGPSLessActivitiesDuringImport"},
        {"UI-PREFS:Import:Name known locations", "findLocationsDuringImport"},
        {"UI-PREFS:Import:Fetch the weather", "obtainWeatherInformationDuringImport"},
        {"UI-PREFS:Import:Fetch past weather also for older activities", "alwaysObtainPastWeather"}};
    for (const auto& [title, name] : placeRows) places->addWidget(b.checkBox(text(title), key(name)));

    QVBoxLayout* weather = addGroup(pane, "UI-PREFS:Import:Weather services");
    outlets.weatherServiceSettings = new KesaWeatherServiceSettingsView;
    weather->addWidget(outlets.weatherServiceSettings);

    QVBoxLayout* track = addGroup(pane, "UI-PREFS:Import:Tracks");
    track->addWidget(b.checkBox(text("UI-PREFS:Import:Join activities recorded in parts"), key("joinActivitiesDuringImport")));
    auto* joinRow = new QHBoxLayout;
    joinRow->addSpacing(20);
    // The slider moves over indices, not seconds, and its ends come from the preferences, so a
    // longer list of thresholds needs no change here. The casts are there because the slider works
    // with int.
    joinRow->addWidget(b.slider(key("currentActivityJoinThresholdIndex"), int(b.preferences().minActivityJoinThresholdIndex()),
                                int(b.preferences().maxActivityJoinThresholdIndex())),
                       1);
    // Starts empty: the controller writes the threshold as text and renews it when the index
    // changes. The minimum width keeps the slider from changing its length with texts narrower
    // than 170 pixels.
    outlets.activityJoinLabel = new QLabel;
    outlets.activityJoinLabel->setMinimumWidth(170);
    joinRow->addWidget(outlets.activityJoinLabel);
    track->addLayout(joinRow);
    const std::pair<const char*, const char*> trackRows[] = {
        {"UI-PREFS:Import:Merge activities recorded by two devices", "mergeActivitiesDuringImport"},
        {"UI-PREFS:Import:Detect stops", "detectStopsDuringImport"},
        {"UI-PREFS:Import:Correct the elevation", "correctElevationDuringImport"},
        {"UI-PREFS:Import:Prefer the barometric elevation", "preferBarometricElevationReading"},
        {"UI-PREFS:Import:Add estimated power", "addEstimatedPowerAfterImport"}};
    for (const auto& [title, name] : trackRows) track->addWidget(b.checkBox(text(title), key(name)));

    QVBoxLayout* rules = addGroup(pane, "UI-PREFS:Import:What is taken");
    const std::pair<const char*, const char*> ruleRows[] = {
        {"UI-PREFS:Import:Skip activities deleted before", "skipImportOfDeletedActivitiesDuringImport"},
        {"UI-PREFS:Import:Import activities without samples", "importEmptyActivities"},
        {"UI-PREFS:Import:Apply the activity type's presets", "useActivityTypePresetDuringImport"},
        {"UI-PREFS:Import:Update training thresholds", "updateTrainingThresholds"},
        {"UI-PREFS:Import:Take a fitlog's name as the route", "importFitlogNameAsRoute"}};
    for (const auto& [title, name] : ruleRows) rules->addWidget(b.checkBox(text(title), key(name)));
}

void makeAdvancedPane(QVBoxLayout* pane, KesaPreferenceBindings& b, KesaPreferencesOutlets&)
{
    QVBoxLayout* notices = addGroup(pane, "UI-PREFS:Advanced:Notices");
    QFormLayout* noticeForm = addForm(notices);
    QLineEdit* server = b.lineEdit(key("noticeServer"), QStringLiteral("https://notices.example.com"));
    // Needed because the form keeps fields at their size hint; a long server address would be hard
    // to read in the default width.
    server->setMinimumWidth(280);
    noticeForm->addRow(text("UI-PREFS:Advanced:Notice server:"), server);
    auto* note = new QLabel(text("UI-PREFS:Advanced:Without a server no notice is asked for."));
    note->setEnabled(false);
    notices->addWidget(note);

    QVBoxLayout* pages = addGroup(pane, "UI-PREFS:Advanced:Web Pages");
    QFormLayout* pageForm = addForm(pages);
    const std::pair<const char*, const char*> pageRows[] = {{"UI-PREFS:Advanced:Home page:", "homePage"},
                                                            {"UI-PREFS:Advanced:Maker's site:", "makerSite"},
                                                            {"UI-PREFS:Advanced:Twitter page:", "twitterPage"}};
    for (const auto& [title, name] : pageRows) pageForm->addRow(text(title), b.lineEdit(key(name), QStringLiteral("https://")));
    auto* pagesNote = new QLabel(text("UI-PREFS:Advanced:The Help menu opens a page only when its address is set."));
    pagesNote->setEnabled(false);
    pages->addWidget(pagesNote);

    QVBoxLayout* devices = addGroup(pane, "UI-PREFS:Advanced:Devices");
    devices->addWidget(b.checkBox(text("UI-PREFS:Advanced:Read the moves of the Moveslink program"), key("suuntoMoveslink1Enabled")));
    QFormLayout* deviceForm = addForm(devices);
    deviceForm->addRow(text("UI-PREFS:Advanced:TomTom device name:"), b.lineEdit(key("tomTomDeviceName")));
    deviceForm->addRow(text("UI-PREFS:Advanced:WBT device port:"), b.lineEdit(key("GRaysWinTecWBTDeviceName")));

    QVBoxLayout* documents = addGroup(pane, "UI-PREFS:Advanced:Documents");
    documents->addWidget(b.checkBox(text("UI-PREFS:Advanced:Recalculate activities when a document is upgraded"),
                                    key("recalculateActivitiesDuringUpgrade")));
    QFormLayout* documentForm = addForm(documents);
    // Starts at 1, where the step takes in each point; 10 would take one point in ten. Zero would
    // be no usable step and is outside the range.
    documentForm->addRow(text("UI-PREFS:Advanced:Track points drawn in thumbnails: every"), b.spinBox(key("trackThumbnailGranularity"), 1, 100));
}

} // namespace

// Returns a new widget without a parent that the caller takes over. An index outside 0 to 6 gives
// an empty pane, not null, and fills no outlet. Each builder writes just its own outlets, so one
// struct can be passed for all panes in turn; its pointers are good only as long as the panes
// live.
QWidget* makeKesaPreferencesPane(int index, KesaPreferenceBindings& bindings, KesaPreferencesOutlets& outlets)
{
    using Builder = void (*)(QVBoxLayout*, KesaPreferenceBindings&, KesaPreferencesOutlets&);
    // The position is the pane index, so 3 is the sidebar, and must agree with the toolbar's
    // order. Raising the count to 8 without an eighth builder would still compile, but leave a
    // null pointer that index 7 would call; a builder too many does not compile.
    static constexpr Builder builders[kKesaPreferencesPaneCount] = {makeGeneralPane, makeBehaviorsPane, makeUnitsPane, makeSidebarPane,
                                                                    makeWifiCloudPane, makeImportPane, makeAdvancedPane};
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    if (index >= 0 && index < kKesaPreferencesPaneCount) builders[index](layout, bindings, outlets);
    // Comes after the groups, to push them to the top when the pane is higher than its content.
    layout->addStretch();
    return pane;
}
