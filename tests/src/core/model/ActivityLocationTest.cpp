/*
 * Checks how an activity joins and trims location and route, turns comma-separated text into tags,
 * and keeps its equipment ids. The equipment test runs first without a document and then with a
 * fake one, because toggling an id also adds or removes the parts the document reports for it.
 * Each test carries its activity's state from one step to the next, so the order of calls matters.
 */
#include "src/core/model/Activity.h"
#include "support/FakeDocument.h"

#include <gtest/gtest.h>

using testsupport::FakeDocument;

namespace {

TEST(ActivityLocation, TrimmedLocationAndRoute)
{
    struct Case {
        QString location, route, joined, trimmedJoined;
    };
    // The plain join counts three spaces as a location; the trimmed join drops a blank part
    // together with its comma.
    const Case cases[] = {
        {" Park ", "Loop", " Park , Loop", "Park, Loop"},
        {"   ", "Loop", "   , Loop", "Loop"},
        {QString(), " Loop", " Loop", "Loop"},
        {"", "", QString(), QString()},
    };
    for (const Case& c : cases) {
        auto activity = Activity::activity();
        activity->setLocation(c.location);
        activity->setRoute(c.route);
        EXPECT_EQ(activity->locationAndRoute(), c.joined) << qPrintable(c.location);
        EXPECT_EQ(activity->trimmedLocationAndRoute(), c.trimmedJoined) << qPrintable(c.location);
        EXPECT_EQ(activity->valueForKey("trimmedLocationAndRoute").toString(), c.trimmedJoined);
    }
    auto activity = Activity::activity();
    EXPECT_TRUE(activity->trimmedLocation().isNull());
    activity->setRoute("\n Loop \t");
    EXPECT_EQ(activity->trimmedRoute(), "Loop");
}

TEST(ActivityLocation, TagLists)
{
    auto activity = Activity::activity();
    EXPECT_TRUE(activity->tagList().isNull());
    int notices = 0;
    auto observer = activity->addObserver([&](const auto&...) { ++notices; }, "tagList");
    activity->setTagList(" run , ,hills ,");
    EXPECT_EQ(activity->tags(), (QStringList{"run", "hills"}));
    EXPECT_EQ(activity->tagList(), "run, hills");
    EXPECT_EQ(notices, 1);
    // Only blanks between the commas leave the tags absent, not an empty list.
    activity->setTagList(" , ");
    EXPECT_FALSE(activity->tags());
    activity->removeObserver(observer.get());
}

class PartsDocument : public FakeDocument {
public:
    QStringList findPartsOf(const QStringList& ids) const override
    {
        return ids == QStringList{"bike"} ? QStringList{"wheels", "chain"} : QStringList{};
    }
};

TEST(ActivityLocation, EquipmentThroughTheDocument)
{
    PartsDocument document;
    auto activity = Activity::activity();
    activity->toggleEquipmentId("bike");
    EXPECT_EQ(activity->equipmentIds(), QStringList{"bike"}) << "without a document no parts are known";
    EXPECT_TRUE(activity->equipment().isNull()) << "and no names";
    activity->removeEquipment("bike");
    EXPECT_FALSE(activity->equipmentIds());

    activity->setKesaData(&document);
    activity->toggleEquipmentId("bike");
    EXPECT_EQ(activity->equipmentIds(), (QStringList{"bike", "wheels", "chain"}));
    EXPECT_EQ(activity->equipment(), "bike, wheels, chain");
    activity->toggleEquipmentId("bike");
    EXPECT_FALSE(activity->equipmentIds());

    // An editor showed "bike" and "shoes": only those change.
    activity->setEquipmentIds(std::optional<QStringList>(QStringList{"bike", "wheels", "chain", "watch"}));
    // "bike" was shown but is not chosen, so it goes and takes its parts "wheels" and "chain"
    // along; "watch" was not shown and stays; "shoes" is appended.
    activity->setEquipmentIds(QStringList{"shoes"}, QSet<QString>{"bike", "shoes"});
    EXPECT_EQ(activity->equipmentIds(), (QStringList{"watch", "shoes"}));
}

} // namespace
