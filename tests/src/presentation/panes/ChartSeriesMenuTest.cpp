// The add-series menu, adding and removing series through it, and the choice of a series' popover.
#include "ChartManagerTestSupport.h"

#include "BRFramework/chart/BRChartArea.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaPrefsPrimaryChartType.h"
#include "support/FakeDocument.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {

// A host that keeps the menu the add-series button popped up.
class SeriesMenuHost final : public ChartViewManagementHost {
public:
    // The flag records the last request, and the query below returns it, so the host answers from
    // what it was last told.
    void showAddSeriesButton() override { showing = true; }
    void removeAddSeriesButton() override { showing = false; }
    bool isShowingAddSeriesButton() const override { return showing; }
    void setSeriesButtonDelegateToManager(bool) override {}
    // Keeps the shared menu instead of opening anything, so a test can pick an item and run its
    // action itself.
    void popUpAddSeriesMenu(const platform::PopupMenuPtr& menu) override { popped = menu; }

    bool showing = false;
    platform::PopupMenuPtr popped;
};

// The items are borrowed pointers into the menu's own list. They stay valid while that menu lives
// and its items are left alone, so the tests cut the menu again after a change.
struct SeriesMenuSection {
    QString title;
    std::vector<const platform::PopupMenuItem*> items;
    // True when at least one separator came after the previous header; two in a row look the same
    // as one here.
    bool separatorBefore = false;
};

// The menu cut at its headers (disabled items without indentation).
std::vector<SeriesMenuSection> menuSectionsOf(const platform::PopupMenu& menu)
{
    std::vector<SeriesMenuSection> sections;
    bool separator = false;
    // Iterates by reference because the address of the item is stored; a copy would leave a
    // dangling pointer.
    for (const auto& item : menu.items) {
        if (item.isSeparator) {
            // A separator is remembered until the next header, which then owns it.
            separator = true;
        } else if (item.indentationLevel == 0) {
            sections.push_back({item.title, {}, separator});
            // Cleared once handed over, so a separator counts for a single header.
            separator = false;
        } else if (!sections.empty()) {
            // An indented item goes to the latest header. One that comes before the first header
            // has no section and is dropped.
            sections.back().items.push_back(&item);
        }
    }
    return sections;
}

// Looks by section as well as by type, because the same type can be listed under several headers.
// The result points into the menu, not into the sections, so it outlives a temporary vector passed
// here. Null means the section or the type is absent.
const platform::PopupMenuItem* menuItemIn(const std::vector<SeriesMenuSection>& sections, const char* sectionKey, KLChartType type)
{
    for (const auto& s : sections)
        if (s.title == platform::localized(QString::fromLatin1(sectionKey)))
            for (const auto* item : s.items)
                if (item->representedValue.toInt() == int(type)) return item;
    return nullptr;
}

QStringList menuSectionTitles(const std::vector<SeriesMenuSection>& sections)
{
    QStringList titles;
    for (const auto& s : sections) titles << s.title;
    return titles;
}

// Titles are compared in localized form, as the menu shows them, so both sides of a comparison go
// through the same lookup.
QString menuSectionTitle(const char* key) { return platform::localized(QString::fromLatin1(key)); }

} // namespace

// A type can be plotted as a line and as a distribution, so being in use is judged by type and
// kind together.
TEST(ChartSeriesMenu, AChartedTypeIsCheckedAndDisabledOnlyInItsOwnKindsSection)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    chart.manager->setupChartForActivities({run()});
    const platform::PopupMenuPtr menu = chart.manager->addItemMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(chart.main->toolButtonMenu(), menu) << "the tool button shows the kept menu";
    const auto sections = menuSectionsOf(*menu);

    const auto* general = menuItemIn(sections, "CC:General", KLHeartRateChartType);
    ASSERT_TRUE(general);
    EXPECT_FALSE(general->enabled);
    EXPECT_EQ(general->state, platform::MenuItemState::On);
    // Besides being disabled, the used entry carries no action, so nothing could run from it.
    EXPECT_FALSE(general->action);

    // The chart holds heart rate as a line, which leaves its distribution free to be added.
    const auto* distribution = menuItemIn(sections, "CC:Distribution", KLHeartRateChartType);
    ASSERT_TRUE(distribution);
    EXPECT_TRUE(distribution->enabled);
    EXPECT_EQ(distribution->state, platform::MenuItemState::Off);
    EXPECT_TRUE(distribution->action);
    EXPECT_EQ(distribution->indentationLevel, 1);
}

TEST(ChartSeriesMenu, OffersWhatTheActivitiesHaveAndLeavesEmptySectionsOut)
{
    // The titles and their sort order depend on the locale, so it is fixed for the comparisons
    // below.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
    struct Case {
        const char* what;
        ChartViewManagementMode mode;
        // Whether the run is given heart rate. The history case passes false and still expects the
        // type to be offered.
        bool heartRate;
    };
    for (const Case& c : {Case{"activity chart, heart rate", ChartViewManagementModeActivity, true},
                          Case{"activity chart, no heart rate", ChartViewManagementModeActivity, false},
                          Case{"history chart", ChartViewManagementModeHistory, false}}) {
        SCOPED_TRACE(c.what);
        ManagedChart chart({lineItem(KLSpeedChartType)}, c.mode);
        if (c.mode == ChartViewManagementModeHistory) {
            // The history case needs a manager built on summary preferences, so the one made by
            // ManagedChart is replaced. The new manager has to be given the chart again before it
            // is set up.
            chart.manager = ChartViewManagementController::create(std::make_shared<KesaDocumentSummaryPreferences>(),
                                                                   chart.variable, nullptr, nullptr, nullptr, c.mode);
            chart.manager->setChart(chart.main, &chart.host);
        }
        chart.manager->setupChartForActivities({run(600, true, c.heartRate)});
        // Built after the setup, because an activity chart offers types according to the data of
        // the activities it was set up with.
        const platform::PopupMenuPtr menu = chart.manager->buildMenuForChart();
        ASSERT_TRUE(menu);
        const auto sections = menuSectionsOf(*menu);

        bool anyHeartRate = false;
        // The comparison binds tighter than the compound assignment, so the flag stays true after
        // the first match.
        for (const auto& s : sections)
            for (const auto* item : s.items) anyHeartRate |= item->representedValue.toInt() == KLHeartRateChartType;
        EXPECT_EQ(anyHeartRate, c.heartRate || c.mode == ChartViewManagementModeHistory);

        if (c.mode == ChartViewManagementModeHistory) {
            // Every listed type of every list, all six sections.
            const auto& prefs = *chart.manager->historyPreferences();
            size_t listed = prefs.primaryChartTypes().size() + prefs.distributionChartTypes().size() +
                            prefs.additionalPrimaryChartTypes().size() + prefs.bestsChartTypes().size() +
                            prefs.swimChartTypes().size() + prefs.athleteChartTypes().size();
            size_t offered = 0;
            // Counts the entries below the headers; headers and separators are not part of the
            // sum.
            for (const auto& s : sections) offered += s.items.size();
            EXPECT_EQ(offered, listed);
        } else {
            // A run has no swim lengths and an activity chart no athlete values.
            EXPECT_FALSE(menuSectionTitles(sections).contains(menuSectionTitle("CC:Swimming")));
            EXPECT_FALSE(menuSectionTitles(sections).contains(menuSectionTitle("CC:Athlete")));
        }
        // Sections in the fixed order; a separator before every header but the first, no other.
        const QStringList order = {menuSectionTitle("CC:General"),  menuSectionTitle("CC:Distribution"),
                                   menuSectionTitle("CC:Training Stress"), menuSectionTitle("CC:Bests"),
                                   menuSectionTitle("CC:Swimming"), menuSectionTitle("CC:Athlete")};
        // Starting at -1 lets index 0 pass. General then Bests gives 0 > -1 and 3 > 0. A repeated
        // section fails because the comparison is strict, and an unknown title fails because
        // indexOf returns -1.
        int last = -1;
        for (size_t i = 0; i < sections.size(); ++i) {
            const int at = int(order.indexOf(sections[i].title));
            EXPECT_GT(at, last) << sections[i].title.toStdString();
            last = at;
            EXPECT_EQ(sections[i].separatorBefore, i > 0);
            EXPECT_FALSE(sections[i].items.empty());
            // Starts at the second item, since each is compared with the one before it. Equal
            // titles are allowed.
            for (size_t k = 1; k < sections[i].items.size(); ++k)
                EXPECT_LE(platform::localizedCompare(sections[i].items[k - 1]->title, sections[i].items[k]->title), 0)
                    << sections[i].items[k]->title.toStdString();
        }
        size_t separators = 0;
        // Counts on the raw menu, because the cut sections would hide a doubled or a trailing
        // separator. Four sections, for instance, must have three separators.
        for (const auto& item : menu->items) separators += item.isSeparator;
        EXPECT_EQ(separators, sections.size() - 1);
    }
    // The current locale outlives this test, so it is put back for those that run afterwards.
    platform::Locale::resetCurrent();
}

TEST(ChartSeriesMenu, AVerboseNameIsJoinedToTheName)
{
    // Starts without any series, so neither speed nor heart rate is marked as used.
    ManagedChart chart(KesaDocumentChartConfiguration::Items{});
    chart.manager->setupChartForActivities({run()});
    // Starts out null: addItemsToMenu creates the menu through this variable when it has something
    // to put in.
    platform::PopupMenuPtr menu;
    const std::vector<std::shared_ptr<KesaPrefsPrimaryChartType>> types = {
        KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLSpeedChartType, "Speed", "fast"),
        KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLHeartRateChartType, "Heart Rate"),
        KesaPrefsPrimaryChartType::kesaPrefsPrimaryChartTypeWithType(KLPowerChartType, "Power")};
    // Power alone is passed first, as the run offers no such data. The still-null menu shows that
    // not even a header was made.
    chart.manager->addItemsToMenu(menu, KesaChartItemKindPlain, {types[2]}, "CC:General");
    EXPECT_FALSE(menu) << "a section without an available type makes no menu";
    chart.manager->addItemsToMenu(menu, KesaChartItemKindPlain, types, "CC:General");
    ASSERT_TRUE(menu);
    // One header and two types: heart rate and speed are available, power is skipped.
    ASSERT_EQ(menu->items.size(), 3u);
    // Speed was passed first but comes second, so the entries are sorted by title and not kept in
    // the order of the list.
    EXPECT_EQ(menu->items[1].title, "Heart Rate");
    EXPECT_EQ(menu->items[2].title, "Speed (fast)");
}

TEST(ChartSeriesMenu, AddingFromAnAreaBuildsSelectsAndLaysOutOneSeries)
{
    ManagedChart chart({lineItem(KLSpeedChartType)});
    chart.manager->setupChartForActivities({run()});
    const platform::PopupMenuPtr menu = chart.manager->addItemMenu();
    // Both counters are read before the action, so the checks below measure its effect alone and
    // not that of the setup.
    const int64_t updates = chart.manager->chartUpdateCount();
    const int64_t registrations = chart.manager->registrationCount();
    // The series exist after the setup, so the area can be looked up from here on.
    BRChartArea* area = chart.main->areaContainingSeries(chart.series(KLSpeedChartType).get());
    ASSERT_TRUE(area);

    // The menu's action runs while the tool button's menu is open over that area.
    chart.main->setMenuArea(area);
    // The temporary sections are gone after this statement, but the item belongs to the menu and
    // is still there.
    const auto* choice = menuItemIn(menuSectionsOf(*menu), "CC:General", KLHeartRateChartType);
    ASSERT_TRUE(choice && choice->action);
    // The action is copied before it runs, because it refreshes the same menu and may replace the
    // very item that holds it.
    const auto action = choice->action;
    action();
    chart.main->setMenuArea(nullptr);

    EXPECT_EQ(chart.manager->chartUpdateCount(), updates) << "no whole rebuild";
    ASSERT_EQ(chart.items().size(), 2u);
    EXPECT_EQ(chart.items()[1]->chartType(), KLHeartRateChartType);
    // The new item takes the default display type of its chart type.
    EXPECT_EQ(chart.items()[1]->displayType(), KLDefaultDisplayTypeFromChartType(KLHeartRateChartType, false));
    const auto added = chart.series(KLHeartRateChartType);
    ASSERT_TRUE(added);
    EXPECT_EQ(chart.main->data().size(), 2u);
    // Adding also selects the new series in whichever area it was laid out.
    EXPECT_EQ(chart.main->areaContainingSeries(added.get())->selectedSeries(), added);
    EXPECT_GT(chart.manager->registrationCount(), registrations) << "the new item is observed";
    // The same menu object now shows heart rate as used.
    EXPECT_EQ(chart.manager->addItemMenu(), menu);
    // The menu is cut anew, as item pointers taken before the refresh may no longer be valid.
    EXPECT_FALSE(menuItemIn(menuSectionsOf(*menu), "CC:General", KLHeartRateChartType)->enabled);

    // The new item is observed: a change of its annotations rebuilds its series.
    const int64_t builds = chart.manager->seriesBuildCount();
    chart.items()[1]->setShowAnnotations(true);
    EXPECT_GT(chart.manager->seriesBuildCount(), builds);
}

TEST(ChartSeriesMenu, AddingToAnEmptyChartRebuildsItAndTakesTheButtonAway)
{
    ManagedChart chart(KesaDocumentChartConfiguration::Items{});
    SeriesMenuHost host;
    // The recording host is attached before the setup, so the request to show the button reaches
    // it.
    chart.manager->setChart(chart.main, &host);
    chart.manager->setupChartForActivities({run()});
    ASSERT_TRUE(host.showing);
    // With no series there is no area to open a menu over, so the manager hands its menu to the
    // host.
    chart.manager->addNewSeriesToLayout();
    ASSERT_TRUE(host.popped);
    EXPECT_EQ(host.popped, chart.manager->addItemMenu());
    const int64_t updates = chart.manager->chartUpdateCount();
    const auto* choice = menuItemIn(menuSectionsOf(*host.popped), "CC:General", KLHeartRateChartType);
    ASSERT_TRUE(choice && choice->action);
    // Copied for the same reason as when adding from an area: running it changes the menu that
    // owns it.
    const auto action = choice->action;
    action();
    // Exactly one full update, in contrast to adding from an area, where this counter stays
    // unchanged.
    EXPECT_EQ(chart.manager->chartUpdateCount(), updates + 1);
    EXPECT_TRUE(chart.series(KLHeartRateChartType));
    EXPECT_FALSE(host.showing);
}

TEST(ChartSeriesMenu, RemovingStopsObservingAndRebuildsTheMenu)
{
    ManagedChart chart({lineItem(KLSpeedChartType), lineItem(KLHeartRateChartType)});
    chart.manager->setupChartForActivities({run()});
    const platform::PopupMenuPtr menu = chart.manager->addItemMenu();
    // Holding the item keeps it alive after its removal, so it can still be changed at the end of
    // the test.
    const auto item = chart.items()[1];
    const int64_t registrations = chart.manager->registrationCount();
    chart.manager->removeSeriesFromChart(chart.series(KLHeartRateChartType));

    // Fewer registrations mean the observers of the removed item were taken away along with its
    // series.
    EXPECT_LT(chart.manager->registrationCount(), registrations);
    ASSERT_EQ(chart.items().size(), 1u);
    EXPECT_FALSE(chart.series(KLHeartRateChartType));
    EXPECT_EQ(chart.main->data().size(), 1u);
    EXPECT_EQ(chart.manager->addItemMenu(), menu);
    // The same menu object was refreshed, and the removed type can be chosen again.
    EXPECT_TRUE(menuItemIn(menuSectionsOf(*menu), "CC:General", KLHeartRateChartType)->enabled);
    // The removed item is no longer heard.
    const int64_t builds = chart.manager->seriesBuildCount();
    const int64_t updates = chart.manager->chartUpdateCount();
    item->setShowAnnotations(true);
    // Neither counter may move: a leftover observer would show up as a rebuilt series or as a full
    // update.
    EXPECT_EQ(chart.manager->seriesBuildCount(), builds);
    EXPECT_EQ(chart.manager->chartUpdateCount(), updates);
}

TEST(ChartSeriesAccessory, TheAlternateGestureOpensTheZonesOfTheChartTypeWhereThereAreAny)
{
    struct BoatDocument final : testsupport::FakeDocument {
        std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
        {
            // The last argument is true for "boat" alone, which is what the nautical column below
            // depends on.
            return std::make_shared<KesaActivityType>(nullptr, typeId, typeId, QString(), std::nullopt, QString(),
                                                      KesaIntensityAssignmentNone, typeId == "boat");
        }
    } document;
    struct Case {
        const char* what;
        KesaDocumentChartConfigurationItemPtr item;
        bool alternate;
        const char* activityType;
        ChartSeriesAccessory::Content content;
        bool nautical;
        // Defaults to true, so just the row without zone sets has to spell it out.
        bool zoneSets = true;
    };
    // The first two rows differ in activity type and the third in kind. The fourth takes the zone
    // sets away and the last drops the gesture; both of these fall back to the item popover.
    const std::vector<Case> cases = {
        {"sequence, Alt, boat", lineItem(KLSpeedChartType), true, "boat", ChartSeriesAccessory::Content::Zones, true},
        {"sequence, Alt, run", lineItem(KLHeartRateChartType), true, "run", ChartSeriesAccessory::Content::Zones, false},
        {"distribution, Alt", kindItem(KLHeartRateChartType, KesaChartItemKindDistribution), true, "run",
         ChartSeriesAccessory::Content::Zones, false},
        {"sequence without zone set, Alt", lineItem(KLHeartRateChartType), true, "run",
         ChartSeriesAccessory::Content::Item, false, false},
        {"sequence, no Alt", lineItem(KLHeartRateChartType), false, "run", ChartSeriesAccessory::Content::Item, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagedChart chart({c.item});
        if (!c.zoneSets) {
            // The setup's zones hold no set at all.
            chart.variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
                KesaDocumentVariableConfigurationItem::configurationWithKey(
                    QString(), KesaDocumentChartConfiguration::configurationWithItems({c.item}),
                    std::make_shared<KesaDocumentZonesPreferences>(KesaDocumentZonesPreferences::ZoneSets{}),
                    std::make_shared<KesaDocumentTrackPreferences>()));
            // The manager receives the configuration when it is created, so replacing the
            // configuration calls for a new manager, attached to the same chart.
            chart.manager = ChartViewManagementController::create(chart.chartPreferences, chart.variable, nullptr,
                                                                   nullptr, nullptr, ChartViewManagementModeActivity);
            chart.manager->setChart(chart.main, &chart.host);
        }
        ActivityPtr activity = run();
        activity->setActivityTypeId(QString::fromLatin1(c.activityType));
        // The activity is given a plain pointer; the document is declared outside the loop and
        // outlives the activity of each round.
        activity->setKesaData(&document);
        chart.manager->setupChartForActivities({activity});
        ASSERT_FALSE(chart.main->data().empty());
        const auto accessory = chart.manager->accessoryForSeries(*chart.main->data().front(), c.alternate);
        EXPECT_EQ(accessory.content, c.content);
        // The item is returned even where zones are shown, and it is the same object that was put
        // into the chart.
        EXPECT_EQ(accessory.item, c.item);
        if (c.content == ChartSeriesAccessory::Content::Zones) {
            ASSERT_TRUE(accessory.zones);
            EXPECT_EQ(accessory.useNauticalUnits, c.nautical);
        }
    }
}

TEST(ChartSeriesAccessory, InterfaceRemoveButtonAndGearCheckBoxFollowKindModeAndData)
{
    struct Case {
        const char* what;
        KesaDocumentChartConfiguration::Items items;
        ChartViewManagementMode mode;
        bool gears;
        QString interfaceName;
        bool hideRemove;
        bool rename;
        bool gearCheckBox;
        bool zones;
    };
    // The remove button is hidden in the rows with a single series and shown in the one with two.
    // Gear data alone does not bring the check box: the distribution and history rows have it too
    // and expect none.
    const std::vector<Case> cases = {
        {"only series", {lineItem(KLHeartRateChartType)}, ChartViewManagementModeActivity, false,
         "ChartConfigurationDefaultItemView", true, true, false, true},
        {"two series, gear data", {lineItem(KLHeartRateChartType), lineItem(KLSpeedChartType)},
         ChartViewManagementModeActivity, true, "ChartConfigurationDefaultItemView", false, true, true, true},
        {"distribution, gear data", {kindItem(KLHeartRateChartType, KesaChartItemKindDistribution)},
         ChartViewManagementModeActivity, true, "ChartConfigurationDistributionItemView", true, false, false, true},
        {"history", {lineItem(KLHeartRateChartType)}, ChartViewManagementModeHistory, true,
         "ChartConfigurationHistoryItemView", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagedChart chart(c.items, c.mode);
        if (c.mode == ChartViewManagementModeHistory) {
            // As in the menu test, history mode needs a manager on summary preferences, attached
            // before the setup.
            chart.manager = ChartViewManagementController::create(std::make_shared<KesaDocumentSummaryPreferences>(),
                                                                   chart.variable, nullptr, nullptr, nullptr, c.mode);
            chart.manager->setChart(chart.main, &chart.host);
        }
        ActivityPtr activity = run();
        // Adds the gear flag to those the run already has, so its other data stays available.
        if (c.gears) activity->setTrackFlags(activity->trackFlags() | TrackFlagGear);
        chart.manager->setupChartForActivities({activity});
        ASSERT_FALSE(chart.main->data().empty());
        // No alternate gesture, so all rows open the item popover, including those that have
        // zones.
        const auto accessory = chart.manager->accessoryForSeries(*chart.main->data().front(), false);
        EXPECT_EQ(accessory.content, ChartSeriesAccessory::Content::Item);
        EXPECT_EQ(accessory.interfaceName, c.interfaceName);
        EXPECT_EQ(accessory.hideRemoveButton, c.hideRemove);
        EXPECT_EQ(accessory.renameLineAverage, c.rename);
        EXPECT_EQ(accessory.showGearChangeEventCheckBox, c.gearCheckBox);
        // Tests for presence alone; history is the row that gets no zones preferences.
        EXPECT_EQ(bool(accessory.zonesPreferences), c.zones);
        EXPECT_TRUE(accessory.chartPreferences);
    }
}
