#include "src/app/views/ActivityGroupsViewController.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/presentation/browsing/ActivityGroupsRules.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "platform/foundation/files/UserDefaults.h"
#include "tests/scenes/BrowseFixture.h"

#include <QMimeData>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <gtest/gtest.h>

using platform::Value;

namespace {

// A document of 30 activities (three types, each day a new one) with its group trees, shown in a
// sidebar of its own window.
struct Sidebar {
    explicit Sidebar(bool editable = false)
    {
        data->resetActivityGroups();
        groups().setUndoManager(&undo);
        window.resize(240, 600);
        sidebar->setChangeAction([this](QObject*) { ++reports; });
        sidebar->setupViewInContainer(&window, &window, sidebar->changeAction(), false);
        if (editable) sidebar->makeEditable();
        window.show();
        testsupport::SteppedClock::runQueuedWork();
    }
    ~Sidebar() { groups().setUndoManager(nullptr); }
    ActivityGroups& groups() const { return *data->activityGroups(); }
    ActivityGroupNodePtr root(ActivityGroupType type) const { return groups().groups()->findNodeOfType(type); }
    // Selects the nodes (in that order) as a user would.
    void select(const std::vector<ActivityGroupNodePtr>& nodes)
    {
        QItemSelection selection;
        for (const auto& node : nodes) {
            const QModelIndex index = sidebar->indexOfNode(node.get());
            EXPECT_TRUE(index.isValid()) << node->value().toStdString();
            selection.select(index, index);
        }
        sidebar->outline()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void rebuild()
    {
        data->resetActivityGroups();
        platform::NotificationCenter::defaultCenter().post(kKesaDataDidFinishUpdatingActivityGroupsNotificationName, data.get());
    }

    std::shared_ptr<KesaData> data = browsefixture::document(30, 10);
    std::shared_ptr<KesaDocumentPreferences> preferences = std::make_shared<KesaDocumentPreferences>();
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences settings{defaults};
    platform::UndoManager undo;
    std::unique_ptr<ActivityGroupsViewController> sidebar =
        std::make_unique<ActivityGroupsViewController>(data, preferences, true, true, &settings);
    QWidget window;
    int reports = 0;
};

} // namespace

TEST(ActivityGroupsSidebar, SelectionMakesTheFilterAndIsReportedOncePerNewValues)
{
    Sidebar s;
    // Set up: the first group (all activities) is selected (before anyone listens).
    ASSERT_EQ(s.sidebar->currentActivityGroups().size(), 1u);
    EXPECT_EQ(s.sidebar->currentActivityGroups()[0]->value(), ActivityGroupsRules::allNodeValue());
    EXPECT_EQ(s.sidebar->currentSelectedNodeValues(), QStringList{ActivityGroupsRules::allNodeValue()});

    // A type group and two rating groups: (type) AND (rating A OR rating B) filters the browser.
    const ActivityGroupNodePtr running = s.root(ActivityGroupTypeAll)->findNodeOfValue(KesaMakeValue(ActivityGroupTypeAll, "Running"));
    ASSERT_TRUE(running);
    const ActivityGroupNodePtr ratings = s.root(ActivityGroupTypeRating);
    ASSERT_TRUE(ratings && ratings->count() >= 2);
    s.select({ratings->nodes()[0], running, ratings->nodes()[1]});
    EXPECT_EQ(s.reports, 1);
    EXPECT_EQ(s.sidebar->currentSelectedNodeValues().size(), 3);
    const platform::PredicatePtr filter = s.sidebar->currentCompoundPredicate();
    ASSERT_TRUE(filter);
    int64_t passing = 0;
    for (const ActivityPtr& activity : s.data->activities()) {
        const bool inDates = ratings->nodes()[0]->predicate()->evaluateWithObject(Value(activity)) ||
                             ratings->nodes()[1]->predicate()->evaluateWithObject(Value(activity));
        const bool isRunning = activity->activityTypeId() == QLatin1String("Running");
        EXPECT_EQ(filter->evaluateWithObject(Value(activity)), inDates && isRunning);
        passing += filter->evaluateWithObject(Value(activity));
    }
    EXPECT_GT(passing, 0);

    // Roots cannot be selected; the same values selected again send no report.
    EXPECT_FALSE(s.sidebar->model()->flags(s.sidebar->indexOfNode(ratings.get())) & Qt::ItemIsSelectable);
    s.select({running, ratings->nodes()[1], ratings->nodes()[0]});
    EXPECT_EQ(s.reports, 1);
}

TEST(ActivityGroupsSidebar, ALostSelectionIsRestoredOnTheNextTurnAndNotAfterTheSidebarWent)
{
    Sidebar s;
    const ActivityGroupNodePtr cycling = s.root(ActivityGroupTypeAll)->findNodeOfValue(KesaMakeValue(ActivityGroupTypeAll, "Cycling"));
    ASSERT_TRUE(cycling);
    s.select({cycling});
    const int reports = s.reports;

    // The trees are rebuilt: new nodes, the selection is lost and comes back one turn later, on
    // the group of the same value; the same values are not reported again.
    s.rebuild();
    EXPECT_GE(s.sidebar->pendingRestores(), 1);
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(s.sidebar->pendingRestores(), 0);
    ASSERT_EQ(s.sidebar->currentActivityGroups().size(), 1u);
    EXPECT_NE(s.sidebar->currentActivityGroups()[0], cycling);
    EXPECT_EQ(s.sidebar->currentActivityGroups()[0]->value(), cycling->value());
    EXPECT_EQ(s.reports, reports);

    // A value that no longer exists: the first group.
    s.sidebar->outline()->selectionModel()->clearSelection();
    s.groups().setHiddenRootNodes(0);
    s.sidebar->restoreSelection();
    EXPECT_EQ(s.sidebar->currentActivityGroups()[0]->value(), cycling->value());
    s.select({s.root(ActivityGroupTypeDate)->nodes()[0]});
    s.groups().setHiddenRootNodes(ActivityGroupsHiddenDates);
    s.rebuild();
    testsupport::SteppedClock::runQueuedWork();
    ASSERT_EQ(s.sidebar->currentActivityGroups().size(), 1u);
    EXPECT_EQ(s.sidebar->currentActivityGroups()[0]->value(), ActivityGroupsRules::allNodeValue());

    // A restore posted for a sidebar that went does nothing.
    s.sidebar->outline()->selectionModel()->clearSelection();
    EXPECT_GE(s.sidebar->pendingRestores(), 1);
    s.sidebar.reset();
    testsupport::SteppedClock::runQueuedWork();
}

TEST(ActivityGroupsSidebar, RootsOpenUnlessCollapsedByTheUserAndTheAllRootStaysOpen)
{
    Sidebar s;
    BROutlineView& outline = *s.sidebar->outline();
    const QModelIndex dates = s.sidebar->indexOfNode(s.root(ActivityGroupTypeDate).get());
    const QModelIndex all = s.sidebar->indexOfNode(s.root(ActivityGroupTypeAll).get());
    EXPECT_TRUE(outline.isExpanded(dates));
    EXPECT_TRUE(outline.isExpanded(all));

    outline.collapse(dates);
    outline.collapse(all);
    EXPECT_TRUE(outline.isExpanded(all));
    ASSERT_EQ(s.preferences->collapsedActivityGroups().size(), 1u);
    EXPECT_EQ(s.preferences->collapsedActivityGroups()[0].toString(), s.root(ActivityGroupTypeDate)->value());

    // A rebuild keeps the collapsed root closed (a new sidebar on the same settings too), the
    // others open; expanding takes it out of the store.
    s.rebuild();
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_FALSE(outline.isExpanded(s.sidebar->indexOfNode(s.root(ActivityGroupTypeDate).get())));
    EXPECT_TRUE(outline.isExpanded(s.sidebar->indexOfNode(s.root(ActivityGroupTypeDistance).get())));
    ActivityGroupsViewController second(s.data, s.preferences, false, false, &s.settings);
    QWidget window;
    second.setupViewInContainer(&window, nullptr, {}, false);
    EXPECT_FALSE(second.outline()->isExpanded(second.indexOfNode(s.root(ActivityGroupTypeDate).get())));
    outline.expand(s.sidebar->indexOfNode(s.root(ActivityGroupTypeDate).get()));
    EXPECT_TRUE(s.preferences->collapsedActivityGroups().empty());
}

TEST(ActivityGroupsSidebar, TheMapsRegionRequestsSelectTheirGroups)
{
    Sidebar s;
    // Two countries with divisions and cities, set on the activities and made into groups.
    const char* places[][3] = {{"DE", "Bavaria", "Munich"}, {"DE", "Bavaria", "Passau"}, {"DE", "Saxony", "Leipzig"},
                               {"FR", "Alsace", "Colmar"}};
    for (size_t i = 0; i < s.data->activities().size(); ++i) {
        const auto& place = places[i % 4];
        s.data->activities()[i]->setRegionInfoCountryCode(QString::fromLatin1(place[0]));
        s.data->activities()[i]->setRegionInfoDivision(QString::fromLatin1(place[1]));
        s.data->activities()[i]->setRegionInfoCity(QString::fromLatin1(place[2]));
    }
    s.rebuild();
    testsupport::SteppedClock::runQueuedWork();
    const auto country = [](const char* c) { return KesaMakeValue(ActivityGroupTypeRegionCountry, QString::fromLatin1(c)); };
    const auto division = [](const char* d) { return KesaMakeValue(ActivityGroupTypeRegionDivision, QString::fromLatin1(d)); };
    const auto city = [](const char* c) { return KesaMakeValue(ActivityGroupTypeRegionCity, QString::fromLatin1(c)); };
    struct Case {
        QStringList countries, divisions, cities;
        size_t selected;
    };
    const Case cases[] = {
        {{country("DE"), country("FR")}, {}, {}, 2},
        {{country("DE")}, {division("Bavaria"), division("Saxony")}, {}, 2},
        {{country("DE")}, {division("Bavaria")}, {city("Munich"), city("Passau"), city("Nowhere")}, 2},
    };
    for (const Case& c : cases) {
        s.sidebar->selectRegionGroups(c.countries, c.divisions, c.cities, false);
        const auto selected = s.sidebar->currentActivityGroups();
        EXPECT_EQ(selected.size(), c.selected);
        for (const auto& node : selected) EXPECT_TRUE(ActivityGroupsRules::isRegionType(node->groupType()));
    }
    // Keeping the other selections: a type group stays, the region groups join it.
    const ActivityGroupNodePtr running = s.root(ActivityGroupTypeAll)->findNodeOfValue(KesaMakeValue(ActivityGroupTypeAll, "Running"));
    s.select({running});
    s.sidebar->selectRegionGroups({country("FR")}, {}, {}, true);
    const auto kept = s.sidebar->currentActivityGroups();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], running);
    // Nothing found: the selection stays.
    s.sidebar->selectRegionGroups({country("IT")}, {}, {}, false);
    EXPECT_EQ(s.sidebar->currentActivityGroups().size(), 2u);
}

TEST(ActivityGroupsSidebar, DimmedWhileATrackIsEditedAndProgressTurnsDuringImports)
{
    Sidebar s;
    QWidget* view = s.sidebar->view();
    s.preferences->setEditingTrackData(true);
    ASSERT_TRUE(s.sidebar->coverView());
    EXPECT_FALSE(s.sidebar->outline()->isEnabled());
    EXPECT_FALSE(s.sidebar->outline()->verticalScrollBar()->isEnabled());
    // The cover lies over every part of the sidebar, so it takes every click and scroll.
    for (QPoint at : {QPoint(10, 10), QPoint(view->width() / 2, view->height() - 5)})
        EXPECT_EQ(view->childAt(at), s.sidebar->coverView());
    s.preferences->setEditingTrackData(false);
    EXPECT_FALSE(s.sidebar->coverView());
    EXPECT_TRUE(s.sidebar->outline()->isEnabled());

    const ActivityGroupNodePtr all = s.root(ActivityGroupTypeAll)->findNodeOfValue(ActivityGroupsRules::allNodeValue());
    s.sidebar->setProgressHidden(true); // never shown: nothing
    EXPECT_FALSE(s.sidebar->isProgressAnimating());
    s.sidebar->setProgressHidden(false);
    EXPECT_TRUE(all->showsProgress());
    EXPECT_TRUE(s.sidebar->isProgressAnimating());
    s.sidebar->setProgressHidden(true);
    EXPECT_FALSE(all->showsProgress());
    EXPECT_FALSE(s.sidebar->isProgressAnimating());
}

TEST(ActivityGroupsSidebar, TheGroupOptionsFollowTheSettingsOfTheTreesShown)
{
    Sidebar s;
    ASSERT_TRUE(s.root(ActivityGroupTypeDistance));
    s.settings.setActivityGroupsHiddenRootNodesDistance(true);
    EXPECT_FALSE(s.root(ActivityGroupTypeDistance));
    EXPECT_EQ(s.groups().hiddenRootNodes(), s.settings.activityGroupsHiddenRootNodes());

    // A sidebar of equipment groups does not follow the activity groups' setting.
    Sidebar e;
    ActivityGroupsViewController equipment(e.data, e.preferences, true, false, &e.settings);
    equipment.setEquipmentMode(true);
    QWidget window;
    equipment.setupViewInContainer(&window, nullptr, {}, false);
    const int64_t before = e.groups().hiddenRootNodes();
    // Only the activity sidebar of e (managing options too) rebuilds; count its trees' roots.
    const ActivityGroupNodePtr dateRoot = e.root(ActivityGroupTypeDate);
    e.sidebar.reset();
    e.settings.setActivityGroupsHiddenRootNodesDate(true);
    EXPECT_EQ(e.groups().hiddenRootNodes(), before);
    EXPECT_EQ(e.root(ActivityGroupTypeDate), dateRoot);
}

TEST(ActivityGroupsSidebar, CustomGroupsMoveByDragWithinTheDocumentOnly)
{
    Sidebar s(true);
    ActivityGroupNodePtr a = s.groups().customGroupWithPredicate(s.groups().defaultCustomPredicate());
    s.groups().addCustomGroup(a);
    ActivityGroupNodePtr b = s.groups().customGroupWithPredicate(s.groups().defaultCustomPredicate());
    s.groups().addCustomGroup(b);
    ActivityGroupNodePtr child = s.groups().customGroupWithPredicate(s.groups().defaultCustomPredicate());
    s.groups().addCustomGroup(child);
    s.groups().moveNodes({child}, a, 0);
    ASSERT_EQ(a->count(), 1);
    platform::NotificationCenter::defaultCenter().post(kKesaDataDidFinishUpdatingActivityGroupsNotificationName, s.data.get());
    s.undo.removeAllActions(); // the set-up is not what is undone below

    const QByteArray payloadA = s.sidebar->draggedDataFromNodes({a});
    ASSERT_FALSE(payloadA.isEmpty());
    // Not draggable: roots and other kinds of group.
    EXPECT_TRUE(s.sidebar->draggedDataFromNodes({s.root(ActivityGroupTypeCustom)}).isEmpty());
    EXPECT_TRUE(s.sidebar->draggedDataFromNodes({s.root(ActivityGroupTypeDate)->nodes()[0]}).isEmpty());

    // Refused: onto itself, onto its descendant, onto a group of another kind, and payloads of
    // another document, another process or any other form.
    EXPECT_FALSE(s.sidebar->validateDrop(payloadA, a.get()));
    EXPECT_FALSE(s.sidebar->validateDrop(payloadA, a->nodes()[0].get()));
    EXPECT_FALSE(s.sidebar->validateDrop(payloadA, s.root(ActivityGroupTypeDate)->nodes()[0].get()));
    Sidebar other(true);
    EXPECT_FALSE(other.sidebar->validateDrop(payloadA, other.root(ActivityGroupTypeAll).get()));
    const QByteArray foreignDocument = ActivityGroupsRules::dragPayload(
        QCoreApplication::applicationPid(), QString::number(quintptr(other.data.get())), {ActivityGroupsRules::nodeIdentity(*a)});
    EXPECT_FALSE(s.sidebar->validateDrop(foreignDocument, b.get()));
    EXPECT_FALSE(s.sidebar->validateDrop(QByteArray("\x04\x0bstreamtyped"), b.get()));
    EXPECT_FALSE(s.sidebar->acceptDrop(payloadA, a.get(), -1));
    // Through the model: the drop of another document's payload is refused there too.
    auto* mime = new QMimeData;
    mime->setData(ActivityGroupsViewController::kDragPasteboardType, foreignDocument);
    EXPECT_FALSE(s.sidebar->model()->canDropMimeData(mime, Qt::CopyAction, -1, 0, s.sidebar->indexOfNode(b.get())));
    delete mime;

    // Accepted: a onto b moves it under b, one undo step puts it back.
    ASSERT_TRUE(s.sidebar->validateDrop(payloadA, b.get()));
    std::unique_ptr<QMimeData> dragged(s.sidebar->model()->mimeData({s.sidebar->indexOfNode(a.get())}));
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(s.sidebar->model()->dropMimeData(dragged.get(), Qt::CopyAction, -1, 0, s.sidebar->indexOfNode(b.get())));
    ASSERT_EQ(b->count(), 1);
    EXPECT_EQ(b->nodes()[0], a);
    EXPECT_EQ(s.root(ActivityGroupTypeCustom)->indexOfNode(a.get()), -1);
    s.undo.undo();
    EXPECT_EQ(b->count(), 0);
    EXPECT_GE(s.root(ActivityGroupTypeCustom)->indexOfNode(a.get()), 0);
    EXPECT_FALSE(s.undo.canUndo());
}

// The first custom group of a document makes its root; the new group is selected all the same, and so
// is one added later to the root left empty.
TEST(ActivityGroupsSidebar, ANewCustomGroupIsSelectedEvenUnderARootJustMade)
{
    Sidebar s(true);
    ASSERT_FALSE(s.root(ActivityGroupTypeCustom));
    for (const char* when : {"the root made", "the root left empty"}) {
        SCOPED_TRACE(when);
        ActivityGroupNodePtr group = s.groups().customGroupWithPredicate(s.groups().defaultCustomPredicate());
        s.groups().addCustomGroup(group);
        testsupport::SteppedClock::runQueuedWork();
        s.sidebar->selectCustomGroupNode(group.get());
        EXPECT_EQ(s.sidebar->currentFirstCustomActivityGroup(), group);
        s.groups().deleteCustomGroup(group);
        testsupport::SteppedClock::runQueuedWork();
    }
}
