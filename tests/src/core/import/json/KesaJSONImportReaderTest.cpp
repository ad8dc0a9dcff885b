/*
 * Checks how KesaJSONImportReader chooses a format by the root key of a document, and what it
 * refuses. The documents are mostly built in place and handed to importData; the last test parses
 * fixtures first and passes the objects to importDictionary. What was taken is read from the
 * collector, as activities or as entries in the athlete's weight history.
 */
#include "src/core/import/json/KesaJSONImportReader.h"

#include "tests/src/core/import/json/JsonImportTestSupport.h"

#include "platform/foundation/values/JsonValue.h"

using namespace jsonimporttest;

TEST(KesaJSONImportReader, OnlyObjectsWithAKnownRootAreOurs)
{
    // A known root key does not help when its value is an array, here nested 100 deep.
    const QByteArray deep = "{\"RunKeeper\": " + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    // The length is given because the text holds zero bytes; without it the array would end at the
    // first one. The bytes are a UTF-16 byte order mark followed by {}.
    const QByteArray utf16 = QByteArray("\xff\xfe{\0}\0", 6);
    for (const QByteArray& text : {QByteArray(), QByteArray("[]"), QByteArray("[{\"RunKeeper\": {}}]"), QByteArray("3"),
                                   QByteArray("\"text\""), QByteArray("{}"), QByteArray("{\"unknown\": {}}"),
                                   QByteArray("{\"activity\": {\"startTimeUtc\": \"\xff\", \"duration\": 1}}"),
                                   QByteArray("Date,Distance\n2014-05-01,5\n"), deep, utf16}) {
        KesaDataImport collector;
        KesaJSONImportReader reader;
        // Shown as hex, since some of the inputs are not printable text.
        EXPECT_FALSE(reader.importData(collector, text, QString())) << text.toHex().constData();
        EXPECT_TRUE(collector.activities().empty());
    }
}

// The root keys are tried in their order; a key whose value is not an object, or whose form takes
// nothing, lets the next one be tried.
TEST(KesaJSONImportReader, RootKeysInOrder)
{
    // This fragment can add only a weight and the next one only an activity, so the two counts
    // tell which form was taken.
    const char* runKeeper = R"("RunKeeper": {"weight": [{"timestamp": "Mon, 5 May 2014 07:15:00", "weight": 70}]})";
    const char* activity = R"("activity": {"startTimeUtc": "2014-05-03T07:00:00Z", "duration": 60000})";
    struct Case {
        const char* name;
        QByteArray json;
        // In the last case "activity" stands first in the text, yet the weight is what arrives:
        // the order is the reader's own, not that of the document.
        size_t activities, weights;
    } cases[] = {
        {"a failing first form, then the next",
         QByteArray("{\"kBRGarminConnectRootJSONObjectName\": {\"kBRGarminConnectActivitySummaryJSONObjectName\": {}}, ") +
             runKeeper + "}",
         0, 1},
        {"a watch-service object without moves", QByteArray("{\"SuuntoMovescount\": {\"userProfile\": {}}, ") + activity + "}",
         1, 0},
        {"a root value of the wrong kind", QByteArray("{\"RunKeeper\": [1], ") + activity + "}", 1, 0},
        {"the first that takes something ends the search", QByteArray("{") + activity + ", " + runKeeper + "}", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        KesaJSONImportReader reader;
        EXPECT_TRUE(reader.importData(collector, c.json, QString()));
        EXPECT_EQ(collector.activities().size(), c.activities);
        EXPECT_EQ(collector.athlete()->weightHistory().size(), c.weights);
    }
}

TEST(KesaJSONImportReader, ByteOrderMarkIsRead)
{
    KesaDataImport collector;
    KesaJSONImportReader reader;
    // Unlike the UTF-16 mark refused above, a UTF-8 mark before the opening brace is accepted.
    EXPECT_TRUE(reader.importData(collector, "\xef\xbb\xbf" + fixture(QStringLiteral("waypoints_activity.json")), QString()));
}

// Objects a web-service client built arrive one after another in one collector: each activity is
// read on its own, nothing of the one before (a pool swim's lengths, its laps) carries over.
TEST(KesaJSONImportReader, DictionariesOfOneRunStayApart)
{
    KesaDataImport collector;
    // Reader and collector are shared on purpose, and the swim comes first, so that anything it
    // left behind would show up in the run.
    KesaJSONImportReader reader;
    for (const char* name : {"pool_swim_lengths.json", "trail_run_laps_details.json"}) {
        const auto object = platform::valueFromJson(fixture(QString::fromLatin1(name)));
        ASSERT_TRUE(object);
        EXPECT_TRUE(reader.importDictionary(collector, object->toDictionary())) << name;
    }
    ASSERT_EQ(collector.activities().size(), 2u);
    // Found by its start time, so the check does not rely on the order of the collected
    // activities.
    const ActivityPtr run = activityAt(collector, "2014-05-01T08:00:00Z");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->trackPoints().size(), 2u);
    // The run alone has 3 laps; with the swim's 4 lengths carried over there would be more.
    EXPECT_EQ(run->originalLapData()->size(), 3u);
    EXPECT_EQ(run->activityTypeId(), typeId(collector, "Trail Running"));
}
