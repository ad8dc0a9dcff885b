// Files read in chunks (KesaXMLChunks through KesaXMLImport) give exactly what the whole file gives,
// and files of any unusual shape are read whole.
#include "src/core/import/xml/KesaXMLImport.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/model/Activity.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace chunkstest {

constexpr std::string_view kGPXHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<gpx version=\"1.1\" xmlns:gpxtpx=\"http://example.com/tpx\">\n"
                                      " <trk><name>Ride ---- Cycling</name>\n  <trkseg>\n";

QByteArray gpxTime(int seconds)
{
    return "2020-05-01T10:" + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':'
           + QByteArray::number(seconds % 60).rightJustified(2, '0') + 'Z';
}

// Points of every kind the reader tells apart: with and without extensions, one without
// coordinates, one dated back, empty ones.
QByteArray gpxPoints(int first, int count)
{
    QByteArray points;
    for (int i = first; i < first + count; ++i) {
        const QByteArray at = "lat=\"" + QByteArray::number(47 + i * 1e-4, 'f', 6) + "\" lon=\"8." + QByteArray::number(i) + '"';
        switch (i % 6) {
        case 0: points += "   <trkpt " + at + "><ele>" + QByteArray::number(400 + i) + "</ele><time>" + gpxTime(i) + "</time></trkpt>\n"; break;
        case 1:
            points += "   <trkpt " + at + ">\n    <time>" + gpxTime(i) + "</time>\n    <extensions><gpxtpx:TrackPointExtension>"
                      "<gpxtpx:hr>" + QByteArray::number(120 + i % 40) + "</gpxtpx:hr><gpxtpx:cad>80</gpxtpx:cad>"
                      "</gpxtpx:TrackPointExtension></extensions>\n   </trkpt>\n";
            break;
        case 2: points += "   <trkpt lat=\"47\"><time>" + gpxTime(i) + "</time></trkpt>\n"; break;
        case 3: points += "   <trkpt " + at + "><time>" + gpxTime(i > 5 ? i - 5 : i) + "</time></trkpt>\n"; break;
        case 4: points += "   <trkpt " + at + "/>\n"; break;
        default: points += "   <trkpt\n " + at + " ><time><![CDATA[" + gpxTime(i) + "]]></time><!-- c --></trkpt>\n"; break;
        }
    }
    return points;
}

QByteArray gpxFile(const QByteArray& segment)
{
    return QByteArray(kGPXHead.data(), qsizetype(kGPXHead.size())) + segment + "  </trkseg>\n </trk>\n</gpx>\n";
}

QByteArray tcxLap(int start, int points, bool withDistance)
{
    QByteArray lap = "<Lap StartTime=\"" + gpxTime(start) + "\"><TotalTimeSeconds>60</TotalTimeSeconds>";
    if (withDistance) lap += "<DistanceMeters>100</DistanceMeters>";
    lap += "<Calories>5</Calories><Track>";
    for (int i = start; i < start + points; ++i) {
        // Every fifth and sixth point carry a time only: a stop marker pair across chunks too.
        if (i % 7 == 5 || i % 7 == 6) {
            lap += "<Trackpoint><Time>" + gpxTime(i) + "</Time></Trackpoint>";
            continue;
        }
        lap += "<Trackpoint" + QByteArray(i % 11 == 0 ? " split=\"\"" : "") + "><Time>" + gpxTime(i)
               + "</Time><Position><LatitudeDegrees>" + QByteArray::number(47 + i * 1e-4, 'f', 6)
               + "</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position><DistanceMeters>"
               + QByteArray::number(i * 3) + "</DistanceMeters><HeartRateBpm><Value>" + QByteArray::number(120 + i % 30)
               + "</Value></HeartRateBpm><Extensions><TPX xmlns=\"http://example.com/ax\"><Watts>200</Watts></TPX>"
                 "</Extensions></Trackpoint>";
    }
    return lap + "</Track></Lap>\n";
}

QByteArray tcxFile(const QByteArray& activities)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase><Activities>" + activities
           + "</Activities></TrainingCenterDatabase>\n";
}

QByteArray tcxActivity(const QByteArray& laps)
{
    return "<Activity Sport=\"Running\"><Id>" + gpxTime(0) + "</Id>" + laps + "</Activity>";
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Everything an import gives, as lines: recognised, and each activity's stored summary (its random
// unique id blanked), track and import hash.
QStringList imported(const QByteArray& data, qsizetype chunkBytes, bool* inChunks)
{
    KesaDataImport collector;
    const bool recognised = KesaXMLImport::importXMLData(collector, data, chunkBytes, inChunks);
    QStringList lines{recognised ? QStringLiteral("recognised") : QStringLiteral("not recognised")};
    for (const ActivityPtr& activity : collector.activities()) {
        activity->makeTrackAvailableImmediately();
        QByteArray summary = Activity::archivedSummary(activity, false, false);
        summary.replace(activity->uniqueId().toUtf8(), QByteArray(activity->uniqueId().toUtf8().size(), '0'));
        lines << base64(summary) << base64(activity->compressedTrackData(false)) << activity->importHash();
    }
    return lines;
}

void expectSameAsWhole(const QByteArray& data, qsizetype chunkBytes, bool expectInChunks)
{
    bool inChunks = false;
    const QStringList whole = imported(data, 0, &inChunks);
    EXPECT_FALSE(inChunks);
    const QStringList split = imported(data, chunkBytes, &inChunks);
    EXPECT_EQ(inChunks, expectInChunks) << "chunks of " << chunkBytes;
    EXPECT_EQ(split.size(), whole.size());
    for (qsizetype i = 0; i < std::min(split.size(), whole.size()); ++i)
        EXPECT_TRUE(split[i] == whole[i]) << "line " << i << " differs with chunks of " << chunkBytes;
}

} // namespace chunkstest

using namespace chunkstest;

// Files cut at many places (a chunk of one point or lap, chunks that end in white space, in the
// middle of a segment or of an activity's laps) import exactly as the whole file does.
TEST(KesaXMLChunks, FilesReadInChunksImportAsWhole)
{
    const QByteArray longGPX = gpxFile(gpxPoints(0, 240));
    const QByteArray trackless = tcxFile(tcxActivity(
        "<Lap StartTime=\"" + gpxTime(3) + "\"><TotalTimeSeconds>30</TotalTimeSeconds><Track><Trackpoint><Time>"
        + gpxTime(4) + "</Time></Trackpoint></Track></Lap><Lap StartTime=\"" + gpxTime(40)
        + "\"><TotalTimeSeconds>20</TotalTimeSeconds></Lap>"));
    QByteArray laps;
    for (int lap = 0; lap < 12; ++lap) laps += tcxLap(lap * 20, 20, lap % 3 != 0);
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"GPX of one segment", longGPX},
        {"GPX with points before and after the segment's extensions",
         gpxFile(gpxPoints(0, 30) + "<extensions><note>x</note></extensions>" + gpxPoints(30, 30))},
        {"GPX whose points are in a second segment, with a track after",
         QByteArray(longGPX).replace("<trkseg>", "<trkseg></trkseg><trkseg>")
             .replace("</trk>\n</gpx>", "</trk><trk><name>Second</name><trkseg/></trk></gpx>")},
        {"GPX whose points declare namespaces",
         QByteArray(longGPX).replace("<extensions>", "<extensions xmlns:gpxtpx=\"http://example.com/other\">")},
        {"GPX of prefixed elements",
         "<?xml version=\"1.0\"?>\n<gpx:gpx xmlns:gpx=\"http://www.topografix.com/GPX/1/1\"><gpx:trk><gpx:trkseg>"
             + QByteArray(gpxPoints(0, 60)).replace("trkpt", "gpx:trkpt").replace("<time>", "<gpx:time>")
                   .replace("</time>", "</gpx:time>")
             + "</gpx:trkseg></gpx:trk></gpx:gpx>"},
        {"TCX of laps with notes and a second activity without laps",
         tcxFile(tcxActivity(laps + "<Notes>Windy</Notes>") + tcxActivity(""))},
        {"TCX whose laps give no point", trackless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype chunkBytes : {1, 2, 90, 1000, 7777})
            if (c.data.size() >= 4 * chunkBytes) expectSameAsWhole(c.data, chunkBytes, true);
    }

    // The seeds of the readers' fuzz targets, cut before every point and lap they have.
    const QDir corpus(testsupport::fixturePath(QStringLiteral("../../fuzz/corpus")));
    for (const char* folder : {"gpx_reader", "tcx_reader"}) {
        const QDir dir(corpus.filePath(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray data = file.readAll();
            for (const qsizetype chunkBytes : {1, 50}) {
                bool inChunks = false;
                (void)imported(data, chunkBytes, &inChunks);
                expectSameAsWhole(data, chunkBytes, inChunks);
            }
        }
    }
}

// Shapes the chunks cannot stand for are read whole, with the whole file's result (a failure
// included): cuts inside other markup, chunks that are not whole sibling elements, bytes the
// parser reads otherwise alone, a join where the reader does not read chunks.
TEST(KesaXMLChunks, UnusualShapesAreReadWhole)
{
    const QByteArray before = gpxPoints(0, 20), after = gpxPoints(20, 20);
    const QByteArray point = "<trkpt lat=\"1\" lon=\"2\"><time>" + gpxTime(1) + "</time></trkpt>";
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"a point in a comment", gpxFile(before + "<!-- " + point + " -->" + after)},
        {"a point in a CDATA section", gpxFile(before + "<desc><![CDATA[" + point + "]]></desc>" + after)},
        {"a point in a processing instruction", gpxFile(before + "<?note " + point + " ?>" + after)},
        {"a point in an attribute value", gpxFile(before + "<x a=\"" + QByteArray(point).replace('"', '\'') + "\"/>" + after)},
        {"two segments", gpxFile(before + "</trkseg><trkseg>" + after)},
        {"text between points", gpxFile(before + "text" + after)},
        {"a CDATA section between points", gpxFile(before + "<![CDATA[x]]>" + after)},
        {"a document type among the points", gpxFile(before + "<!DOCTYPE x>" + after)},
        {"a NUL byte among the points", gpxFile(before + QByteArray(1, '\0') + after)},
        {"an unclosed point", gpxFile(before + "<trkpt lat=\"1\" lon=\"2\">" + after)},
        {"a closing tag too many", gpxFile(before + "</trkpt>" + after)},
        {"Latin-1 bytes", QByteArray(gpxFile(before + after)).replace("UTF-8", "ISO-8859-1").replace("Ride", "R\xe9")},
        {"points of a waypoint list only",
         QByteArray(gpxFile(before)).replace("<trk><name>", "<wpt><name>").replace("</trk>", "</wpt>")},
        {"points under a later track",
         QByteArray(gpxFile(before + after)).replace("<trk>", "<trk></trk><trk>")},
        {"laps of a multisport session",
         tcxFile("").replace("<Activities></Activities>",
                         "<Activities><MultiSportSession><FirstSport>" + tcxActivity(tcxLap(0, 9, true) + tcxLap(9, 9, true))
                             + "</FirstSport></MultiSportSession></Activities>")},
        {"laps of two activities",
         tcxFile(tcxActivity(tcxLap(0, 9, true)) + tcxActivity(tcxLap(9, 9, true)))},
        {"laps of a second activity", tcxFile("<Activity/>" + tcxActivity(tcxLap(0, 9, true) + tcxLap(9, 9, true)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsWhole(c.data, 1, false); // a cut before every point and lap
    }
}

// Long tracks get their import hash digested while their points are added (a point dated back
// takes the time before it and folds into the last point): whole or in chunks, the hash is the
// one the model makes of the points handed over.
TEST(KesaXMLChunks, LongTracksAreHandedWithTheirPointsOwnImportHash)
{
    QByteArray laps;
    for (int lap = 0; lap < 16; ++lap) laps += tcxLap(lap * 300, 300, lap % 3 != 0);
    const QByteArray files[] = {gpxFile(gpxPoints(0, 4000)), tcxFile(tcxActivity(laps))};
    for (const QByteArray& data : files) {
        for (const qsizetype chunkBytes : {qsizetype(0), qsizetype(7777)}) {
            SCOPED_TRACE(data.left(120).toStdString() + " in chunks of " + std::to_string(chunkBytes));
            KesaDataImport collector;
            bool inChunks = false;
            ASSERT_TRUE(KesaXMLImport::importXMLData(collector, data, chunkBytes, &inChunks));
            EXPECT_EQ(inChunks, chunkBytes > 0);
            ASSERT_EQ(collector.activities().size(), 1u);
            const Activity& activity = *collector.activities().front();
            ASSERT_GT(activity.trackPoints().size(), ImportedActivity::kStreamedHashPoints);
            const ActivityPtr copy = Activity::activityWithTrack(activity.trackPoints());
            copy->makeImportHash();
            EXPECT_FALSE(activity.importHash().isNull());
            EXPECT_EQ(activity.importHash(), copy->importHash());
        }
    }
}
