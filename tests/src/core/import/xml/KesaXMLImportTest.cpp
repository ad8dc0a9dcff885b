/*
 * Checks the steps that take raw XML bytes to a reader: finding where the header ends, wrapping
 * what follows in a single root, picking the starting element and choosing the reader by the
 * root's name. The first tests call these steps one by one on small byte arrays; the later ones
 * run a whole import into a fresh collector and look at its answer and its activities. The header
 * rule depends on byte offsets and on a minimum size, so short inputs are filled up with blanks
 * first where the size must not decide the result.
 */
#include "src/core/import/xml/KesaXMLImport.h"

#include "src/core/import/KesaDataImport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The text padded with blanks inside the root element to at least 81 bytes, so that the header
// rule looks at it.
QByteArray padded(QByteArray text)
{
    // The blanks go in just before the last closing tag, so offsets up to the first element stay
    // as written in the test. The text must contain a closing tag.
    const qsizetype close = text.lastIndexOf("</");
    while (text.size() < 81) text.insert(close, ' ');
    return text;
}

} // namespace

// The edges checked are a size of 81 bytes, a declaration at offset 67 at the latest and an
// element at offset 73 at the latest.
TEST(KesaXMLImport, HeaderRange)
{
    const QByteArray declaration = "<?xml version=\"1.0\"?>"; // 21 bytes
    struct Case {
        const char* name;
        QByteArray data;
        // Offset of the first element's opening bracket, or nullopt when the rule finds no header.
        std::optional<qsizetype> range;
    };
    // Offsets are sums of the parts: 21 for the declaration plus a newline gives 22, plus the
    // 10-byte comment 31, plus the 14-byte document type 35. In the offset 73 case 67 blanks and
    // the 6 bytes of "<?xml " precede the element; one more blank moves the declaration to 68 and
    // gives nothing. In the last case 21 + 48 + 10 puts the element at 79, too late although the
    // declaration is at 0.
    const Case cases[] = {
        {"declaration then element", padded(declaration + "\n<gpx></gpx>"), 22},
        {"comment passed over", padded(declaration + "<!-- c --><gpx></gpx>"), 31},
        {"document type passed over", padded(declaration + "<!DOCTYPE gpx><gpx></gpx>"), 35},
        {"no declaration", padded("<gpx></gpx>"), std::nullopt},
        {"declaration needs the blank", padded("<?xml?><gpx></gpx>"), std::nullopt},
        {"shorter than 81 bytes", declaration + "<gpx></gpx>", std::nullopt},
        {"element at offset 73", QByteArray(67, ' ') + "<?xml " + "<gpx>" + QByteArray(20, ' ') + "</gpx>", 73},
        {"declaration after offset 67", QByteArray(68, ' ') + "<?xml " + "<gpx>" + QByteArray(20, ' ') + "</gpx>",
         std::nullopt},
        {"element after offset 73",
         declaration + "<!-- a long comment before the first element -->" + QByteArray(10, ' ') + "<gpx></gpx>",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KesaXMLImport::rangeOfXMLHeaderInData(c.data), c.range);
    }
}

TEST(KesaXMLImport, RerootingWrapsEverythingAfterTheHeader)
{
    // Two top-level elements, which is not well-formed XML until they are wrapped. The header
    // takes 21 + 10 = 31 bytes, hence the cut at 31 below.
    const QByteArray data = padded("<?xml version=\"1.0\"?><!-- c --><header/><Samples></Samples>");
    const QByteArray rerooted = KesaXMLImport::rerootXMLData(data);
    EXPECT_EQ(rerooted, "<?xml version=\"1.0\"?><!-- c --><fixroot>" + data.mid(31) + "</fixroot>");
    // Padding rules out the size as the cause: without a declaration there is no header range, and
    // the result is a null array.
    EXPECT_TRUE(KesaXMLImport::rerootXMLData(padded("<header></header>")).isNull());

    // Both top-level elements are reachable below "fixroot"; the dispatch looks at the first.
    const BRXMLDocument document = BRXMLDocument::initWithData(rerooted);
    EXPECT_TRUE(document.rootElement().isElementNodeWithName("fixroot"));
    // With true the element below the wrapper is returned, with false the document's root as it
    // is.
    EXPECT_TRUE(KesaXMLImport::rootElementInDocument(document, true).isElementNodeWithName("header"));
    EXPECT_TRUE(KesaXMLImport::rootElementInDocument(document, true).nextSibling().isElementNodeWithName("Samples"));
    EXPECT_TRUE(KesaXMLImport::rootElementInDocument(document, false).isElementNodeWithName("fixroot"));
    // A document without content gives an element that tests false, even when the wrapper is to be
    // skipped.
    EXPECT_FALSE(KesaXMLImport::rootElementInDocument(BRXMLDocument(), true));
}

// The root element picks the reader; a known root whose starting element is missing answers false,
// as do roots of formats this build does not read and bytes that are not XML.
TEST(KesaXMLImport, RootDispatch)
{
    const QByteArray point = "<trkpt lat=\"47\" lon=\"8\"><time>2020-05-01T10:00:00Z</time></trkpt>"
                             "<trkpt lat=\"47.001\" lon=\"8\"><time>2020-05-01T10:00:10Z</time></trkpt>";
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Case {
        const char* name;
        QByteArray data;
        // Recognised is separate from the number of activities: a track without points or an
        // activity without laps is accepted and still yields none.
        bool recognised;
        size_t activities;
    };
    const Case cases[] = {
        // Shorter than 81 bytes: read without re-rooting, still dispatched by its root.
        {"short GPX", "<?xml version=\"1.0\"?><gpx><trk><trkseg/></trk></gpx>", true, 0},
        {"GPX track", declaration + "<gpx><trk><trkseg>" + point + "</trkseg></trk></gpx>", true, 1},
        {"GPX after a comment", declaration + "<!-- made by hand -->\n<gpx><trk><trkseg>" + point + "</trkseg></trk></gpx>",
         true, 1},
        {"GPX routes", "<gpx><rte>" + QByteArray(point).replace("trkpt", "rtept") + "</rte></gpx>", true, 1},
        {"GPX without track or route", declaration + "<gpx><wpt lat=\"1\" lon=\"2\"/><metadata/></gpx>", false, 0},
        {"prefixed GPX with a route only", "<gpx:gpx><gpx:rte><gpx:rtept lat=\"47\" lon=\"8\"/></gpx:rte></gpx:gpx>",
         false, 0},
        {"prefixed GPX track",
         "<gpx:gpx><gpx:trk><gpx:trkseg>"
             + QByteArray(point).replace("<trkpt", "<gpx:trkpt").replace("</trkpt", "</gpx:trkpt").replace("time>", "gpx:time>")
             + "</gpx:trkseg></gpx:trk></gpx:gpx>",
         true, 1},
        {"TCX of courses only",
         declaration + "<TrainingCenterDatabase><Courses><Course><Name>x</Name></Course></Courses></TrainingCenterDatabase>",
         false, 0},
        {"TCX activity without laps", declaration + "<TrainingCenterDatabase><Activities><Activity/></Activities></TrainingCenterDatabase>",
         true, 0},
        {"root names compare with case", declaration + "<GPX><trk><trkseg>" + point + "</trkseg></trk></GPX>", false, 0},
        {"unknown root", declaration + "<kml><Document/></kml>", false, 0},
        {"not XML", "{\"activities\": []}", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector for each case, since activities from an earlier case would add to the
        // count.
        KesaDataImport collector;
        EXPECT_EQ(KesaXMLImport::importXMLData(collector, c.data), c.recognised);
        EXPECT_EQ(collector.activities().size(), c.activities);
    }
}

// Every root of a format the importer knows has a row; rows of readers not built answer false.
TEST(KesaXMLImport, EveryKnownRootHasARow)
{
    // A list rather than a set, so a root name entered twice would also fail the comparison.
    QStringList names;
    for (const KesaXMLImport::RootEntry& entry : KesaXMLImport::rootReaders())
        names.append(QString::fromUtf8(entry.rootName.data(), qsizetype(entry.rootName.size())));
    // Both lists are sorted, which leaves the order of the rows free.
    names.sort();
    QStringList expected = {"TrainingCenterDatabase", "gpx", "gpx:gpx", "FitnessWorkbook", "sportsData", "plusService",
                            "Logbook", "pwx", "MovesCount", "polar-exercise-data", "sml", "header", "samples", "Laps",
                            "Samples"};
    expected.sort();
    EXPECT_EQ(names, expected);
}

// The parser never loads what a document type declares: an external entity stays a reference
// (its file is not read) and nested entities are not expanded.
TEST(KesaXMLImport, DocumentTypesAndExternalEntitiesAreNeverLoaded)
{
    // Entity b refers to a ten times, so expanding it would give 100 letters; the other entity
    // names a local file. Both are used in the track's name, where any expansion would show.
    const QByteArray data = "<?xml version=\"1.0\"?>\n"
                            "<!DOCTYPE gpx [<!ENTITY secret SYSTEM \"file:///etc/hostname\">"
                            "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                            "<gpx><trk><name>&secret;&b;</name><trkseg>"
                            "<trkpt lat=\"47\" lon=\"8\"><time>2020-05-01T10:00:00Z</time></trkpt>"
                            "<trkpt lat=\"47.001\" lon=\"8\"><time>2020-05-01T10:00:10Z</time></trkpt>"
                            "</trkseg></trk></gpx>";
    KesaDataImport collector;
    ASSERT_TRUE(KesaXMLImport::importXMLData(collector, data));
    ASSERT_EQ(collector.activities().size(), 1u);
    // The track's name ends up in the notes, with both references still as literal text.
    EXPECT_EQ(collector.activities()[0]->plainNotes(), "&secret;&b;");
}
