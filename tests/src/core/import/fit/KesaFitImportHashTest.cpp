// The import hash and the stored track of an imported FIT file stay those of the first code that
// wrote them: a saved document finds its duplicates by the hash, and the track's bytes are what a
// save writes. The file is long enough for the hash to be digested while the records are read
// (with the texts written on helpers), and its values reach the sign, rounding and missing-field
// cases of the point texts.

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/fit/KesaFitImportReader.h"
#include "src/core/model/Activity.h"
#include "support/FitFileWriter.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

QByteArray hashFixtureFile()
{
    using namespace fitwriter;
    using namespace fitwriter::activity;
    namespace F = KesaFitField;
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    constexpr int kRecords = 9000;
    int64_t distance = 0;
    for (int i = 0; i < kRecords; ++i) {
        Values v{{F::timestamp, at(i)}};
        // A route across the equator and the prime meridian, every 13th record without a position.
        if (i % 13 != 5) {
            v[F::Record::positionLat] = int64_t(-4000 + i) * 1193 + i % 7;
            v[F::Record::positionLong] = int64_t(3000 - i) * 977 - i % 5;
        }
        // Altitudes from 100 m below sea level upwards in fifths of a metre.
        if (i % 17 != 3) v[F::Record::altitude] = int64_t(2000 + (i * 7) % 4000);
        if (i % 11 != 2) v[F::Record::heartRate] = int64_t(60 + (i * 3) % 140);
        if (i % 19 != 4) v[F::Record::cadence] = int64_t((i * 5) % 120);
        distance += 250 + (i * 31) % 400;
        if (i % 23 != 6) v[F::Record::distance] = distance;
        if (i % 29 != 7) v[F::Record::speed] = int64_t((i * 37) % 9000);
        if (i % 31 != 8) v[F::Record::power] = int64_t((i * 41) % 700);
        if (i % 37 != 9) v[F::Record::temperature] = int64_t(i % 50) - 20;
        w.data(kRecord, v);
    }
    w.data(kSession, {{F::timestamp, at(kRecords)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(1)}});
    w.data(kActivity, {{F::timestamp, at(kRecords)}});
    return w.bytes();
}

TEST(KesaFitImportHashTest, ImportHashAndStoredTrackOfAFitFileStayTheSame)
{
    KesaDataImport collector;
    KesaFitImportReader reader;
    ASSERT_TRUE(reader.importData(collector, hashFixtureFile(), {}));
    ASSERT_EQ(collector.activities().size(), 1u);
    const Activity& activity = *collector.activities()[0];
    ASSERT_EQ(activity.trackPoints().size(), 9000u);
    EXPECT_EQ(activity.importHash(),
              QStringLiteral("b29d869ce9cc786b5d6efae37d3b354997ce0f9b37291c0e346334824880af91"));
    const QByteArray stored = activity.compressedTrackData(false);
    EXPECT_EQ(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex(),
              QByteArray("f0ee0a068aa5cbcc226fc47ca25ea787b75d6ea9d93a4ffd229221ebf1987b18"));
    // The hash of the points made afresh on one thread is the same.
    const ActivityPtr copy = Activity::activityWithTrack(activity.trackPoints());
    copy->makeImportHash();
    EXPECT_EQ(copy->importHash(), activity.importHash());
}

} // namespace
