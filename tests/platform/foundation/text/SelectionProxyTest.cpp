/*
 * Checks a proxy that lets a whole selection be read, written and watched as if it were one
 * object. Reads fold the selected objects' values into one value or a marker; writes go out to
 * each selected object's setter, where the undo steps are registered. The fixture ties an array
 * controller, an undo manager and the model objects together, and tests reach the same objects
 * either through the proxy or directly. The last test puts the single-object source through the
 * same reads, writes and notices.
 */
#include "platform/foundation/text/SelectionProxy.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/values/Observable.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A model object whose setter registers its own undo, as the store does for activities.
class Place : public Observable {
public:
    // The undo manager is not owned and may be null, in which case changes are simply not
    // recorded.
    Place(QString location, UndoManager* undo) : m_location(std::move(location)), m_undo(undo) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Extends the inherited table; the getter and setter pair is what makes the key writable
        // by name.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("location", &Place::location, &Place::setLocation);
        return table;
    }
    QString location() const { return m_location; }
    void setLocation(const QString& location)
    {
        // Copied before the change, since the undo step must carry the value being replaced.
        const QString old = m_location;
        // Undoing goes through this same setter, so observers hear it like any other change. The
        // step holds a bare this, so the object must still exist when it runs.
        if (m_undo) m_undo->registerUndo(this, [this, old] { setLocation(old); });
        changeValue(QStringLiteral("location"), m_location, location);
    }

private:
    QString m_location;
    UndoManager* m_undo;
};

// The places and the controller's content refer to the same objects, so a test can change one
// behind the proxy's back and read results without it.
struct Fixture {
    UndoManager undo;
    std::shared_ptr<ArrayController> controller = std::make_shared<ArrayController>();
    std::vector<std::shared_ptr<Place>> places;

    explicit Fixture(const QStringList& locations)
    {
        // With grouping by event off, several setter registrations that come back as one undo step
        // cannot owe that to an event's group.
        undo.setGroupsByEvent(false);
        ValueArray content;
        for (const QString& location : locations) {
            places.push_back(std::make_shared<Place>(location, &undo));
            content.push_back(Value(ObjectPtr(places.back())));
        }
        controller->setContent(content);
        selectAll();
    }
    void selectAll()
    {
        IndexSet all;
        // Both ends are included: three places give 0 to 2. With no places the last index would be
        // -1, hence the check.
        if (!places.empty()) all.insertRange(0, int(places.size()) - 1);
        controller->setSelectionIndexes(all);
    }
    QStringList locations() const
    {
        QStringList list;
        for (const auto& place : places) list << place->location();
        return list;
    }
};

const QString kLocation = QStringLiteral("location");

TEST(SelectionProxyTest, ReadsTheCommonValueOrAMarker)
{
    struct Case {
        QStringList locations;
        // Clears the selection that the fixture makes on its own.
        bool selectNone;
        const char* expected; // "<multiple>", "<none>" or the value
    };
    const Case cases[] = {
        {{"Park", "Park", "Park"}, false, "Park"},
        {{"Park", "Lake"}, false, "<multiple>"},
        {{"Park", "Park", "Lake"}, false, "<multiple>"},
        {{"Park"}, false, "Park"},
        {{"Park", "Lake"}, true, "<none>"},
    };
    for (const Case& c : cases) {
        Fixture f(c.locations);
        if (c.selectNone) f.controller->setSelectionIndexes({});
        SelectionProxy proxy(f.controller, &f.undo);
        const Value value = proxy.valueForKeyPath(kLocation);
        // The markers are asked about first, because they arrive as ordinary values and must not
        // be taken for a location text.
        const QString shown = isMultipleValuesMarker(value) ? "<multiple>"
                              : isNoSelectionMarker(value)  ? "<none>"
                                                            : value.toString();
        EXPECT_EQ(shown, QString(c.expected)) << c.locations.join(',').toStdString();
    }
}

TEST(SelectionProxyTest, AWriteReachesEverySelectedObjectAsOneNamedUndoStep)
{
    QStringList ten;
    // Ten different names, so that the undo has to restore each object's own value and not one
    // shared text.
    for (int i = 0; i < 10; ++i) ten << QStringLiteral("Place %1").arg(i);
    Fixture f(ten);
    QStringList namedKeys;
    // Records each request for an action name; one entry after ten setter calls shows that the
    // name is asked for once per write.
    SelectionProxy proxy(f.controller, &f.undo, [&](const QString& key) {
        namedKeys << key;
        return QStringLiteral("Change %1").arg(key);
    });

    proxy.setValueForKeyPath(Value(QStringLiteral("Track")), kLocation);
    EXPECT_EQ(f.locations(), QStringList(10, QStringLiteral("Track")));
    EXPECT_EQ(namedKeys, QStringList{kLocation});
    EXPECT_EQ(f.undo.undoActionName(), QStringLiteral("Change location"));

    f.undo.undo();
    EXPECT_EQ(f.locations(), ten);
    // After a single undo nothing is left, so the ten registrations formed one step.
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(SelectionProxyTest, MarkersAndAnEmptySelectionWriteNothing)
{
    Fixture f({"Park", "Lake"});
    SelectionProxy proxy(f.controller, &f.undo);
    // A marker stands for a state of the selection, not for data. Writing one back, as an unedited
    // field could do, must leave the locations alone.
    proxy.setValueForKeyPath(multipleValuesMarker(), kLocation);
    proxy.setValueForKeyPath(noSelectionMarker(), kLocation);
    EXPECT_EQ(f.locations(), (QStringList{"Park", "Lake"}));

    f.controller->setSelectionIndexes({});
    proxy.setValueForKeyPath(Value(QStringLiteral("Track")), kLocation);
    EXPECT_EQ(f.locations(), (QStringList{"Park", "Lake"}));
    // Neither the markers nor the write without a selection may leave an empty undo step behind.
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(SelectionProxyTest, OnlySelectedObjectsAreWritten)
{
    Fixture f({"Park", "Lake", "Hill"});
    // Leaves a gap at index 1, so writing the range from first to last selected would be noticed.
    f.controller->setSelectionIndexes(IndexSet{0, 2});
    SelectionProxy proxy(f.controller, &f.undo);
    proxy.setValueForKeyPath(Value(QStringLiteral("Track")), kLocation);
    EXPECT_EQ(f.locations(), (QStringList{"Track", "Lake", "Track"}));
}

TEST(SelectionProxyTest, ObserversHearWritesOnceAndOutsideChangesAndSelectionChanges)
{
    Fixture f({"Park", "Lake", "Hill"});
    SelectionProxy proxy(f.controller, &f.undo);
    int notices = 0;
    // The returned handle keeps the observation alive; dropping it ends the notices.
    auto observation = proxy.observeKeyPath(kLocation, [&] { ++notices; });

    proxy.setValueForKeyPath(Value(QStringLiteral("Track")), kLocation);
    EXPECT_EQ(notices, 1) << "one write over three objects is one notice";

    // Changes one object without the proxy. The selection now holds Track, Lake, Track, so the
    // common value turns into the marker.
    f.places[1]->setLocation(QStringLiteral("Lake"));
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(isMultipleValuesMarker(proxy.valueForKeyPath(kLocation)));

    // Changing the selection counts as a notice by itself, since the value seen through the proxy
    // may differ afterwards.
    f.controller->setSelectionIndexes(IndexSet{0});
    EXPECT_EQ(notices, 3);
    f.places[1]->setLocation(QStringLiteral("Sea")); // no longer selected
    EXPECT_EQ(notices, 3);

    observation.reset();
    f.places[0]->setLocation(QStringLiteral("Sea"));
    EXPECT_EQ(notices, 3);
}

TEST(SelectionProxyTest, AnObservationMayOutliveTheProxy)
{
    Fixture f({"Park"});
    KeyValueSource::Observation observation;
    {
        SelectionProxy proxy(f.controller, &f.undo);
        // The handle is declared outside the block, so it is still held when the proxy is
        // destroyed.
        observation = proxy.observeKeyPath(kLocation, [] {});
    }
    // Both the change and the release of the handle happen after the proxy is gone; reaching this
    // test's end without a crash is the result.
    f.places[0]->setLocation(QStringLiteral("Sea"));
    observation.reset();
    SUCCEED();
}

TEST(ObservableKeyValueSourceTest, ReadsWritesAndWatchesOneObject)
{
    // Created without an undo manager, as only values and notices matter here.
    auto place = std::make_shared<Place>(QStringLiteral("Park"), nullptr);
    ObservableKeyValueSource source(place);
    int notices = 0;
    auto observation = source.observeKeyPath(kLocation, [&] { ++notices; });
    EXPECT_EQ(source.valueForKeyPath(kLocation).toString(), QStringLiteral("Park"));
    source.setValueForKeyPath(multipleValuesMarker(), kLocation);
    EXPECT_EQ(place->location(), QStringLiteral("Park"));
    source.setValueForKeyPath(Value(QStringLiteral("Lake")), kLocation);
    EXPECT_EQ(place->location(), QStringLiteral("Lake"));
    // Counts the Lake write alone, so the ignored marker caused no notice either.
    EXPECT_EQ(notices, 1);
    observation.reset();
    place->setLocation(QStringLiteral("Sea"));
    EXPECT_EQ(notices, 1);
}

} // namespace
