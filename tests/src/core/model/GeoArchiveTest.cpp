/*
 * Checks how GeoCoordinate and GeoMapExtents are written to keyed archives and read back, in a
 * normal and a legacy form. A flag set on the archiver before encoding picks the form; decoding is
 * given no such flag and must cope with whichever form the keys hold. The round trips encode in
 * memory, while one test reads a stored fixture, so a change made to writer and reader alike still
 * shows. The last test covers the flags themselves, which are kept per coder.
 */
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaCoderSyncFlags.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Encodes the coordinate's keys at the top level of an archive so they can be read back directly.
QByteArray encodeAtTop(const GeoCoordinate& coordinate, bool legacy)
{
    platform::KeyedArchiver archiver;
    // The flag has to be set before encodeWithCoder, which chooses the form while it writes.
    setEncodeForLegacySyncing(archiver, legacy);
    coordinate.encodeWithCoder(archiver);
    return archiver.encodedData();
}

TEST(GeoCoordinateArchive, NormalFormWritesTheFlagAndNonZeroDoublesOnly)
{
    struct Case {
        GeoCoordinate coordinate;
        bool ignored;
        QStringList keys;
    };
    // A number equal to 0 leaves no key, so the third case stores just the GD flag and
    // altitudeRaw, and isIgnored appears when it is true. The lists are compared in order, so the
    // order in which allKeys returns the keys counts too.
    const Case cases[] = {
        {GeoCoordinate(47.5, 8.25, 0, 0), false, {"GD", "latitude", "longitude"}},
        {GeoCoordinate(47.5, 8.25, 0, 0), true, {"GD", "latitude", "longitude", "isIgnored"}},
        {GeoCoordinate(0, 0, 12.5, 0), false, {"GD", "altitudeRaw"}},
        {GeoCoordinate(-1, 2, 3, 4), false, {"GD", "latitude", "longitude", "altitudeRaw", "altitude"}},
    };
    // Taken by value because setIsIgnored changes the coordinate and the table is const.
    for (Case c : cases) {
        c.coordinate.setIsIgnored(c.ignored);
        platform::KeyedUnarchiver reader(encodeAtTop(c.coordinate, false));
        EXPECT_EQ(reader.allKeys(), c.keys) << qPrintable(c.keys.join(u','));

        // Starts with 9 in all four numbers, so a key absent from the archive must reset its field
        // to 0; a decoder that skipped absent keys would leave the 9.
        GeoCoordinate back(9, 9, 9, 9);
        ASSERT_TRUE(back.initWithCoder(reader));
        EXPECT_EQ(back.latitude(), c.coordinate.latitude());
        EXPECT_EQ(back.longitude(), c.coordinate.longitude());
        EXPECT_EQ(back.altitudeRaw(), c.coordinate.altitudeRaw());
        EXPECT_EQ(back.altitude(), c.coordinate.altitude());
        EXPECT_EQ(back.isIgnored(), c.ignored);
    }
}

TEST(GeoCoordinateArchive, LegacyFormWritesEveryNumberAsAnEightByteLittleEndianBlock)
{
    GeoCoordinate coordinate(47.5, 0, -3.25, 0);
    platform::KeyedUnarchiver reader(encodeAtTop(coordinate, true));
    // Unlike in the normal form, zeros are written too and the GD key is absent.
    EXPECT_EQ(reader.allKeys(), (QStringList{"latitude", "longitude", "altitudeRaw", "altitude"}));
    const QByteArray latitude = reader.decodeBytesForKey(u"latitude");
    ASSERT_EQ(latitude.size(), 8);
    EXPECT_EQ(latitude.toHex(), QByteArray("0000000000c04740")); // 47.5, little-endian
    EXPECT_EQ(qFromLittleEndian<double>(reader.decodeBytesForKey(u"altitudeRaw").constData()), -3.25);

    GeoCoordinate back;
    ASSERT_TRUE(back.initWithCoder(reader));
    EXPECT_EQ(back.latitude(), 47.5);
    EXPECT_EQ(back.altitudeRaw(), -3.25);
}

TEST(GeoCoordinateArchive, ReadsStoredFormsWrittenElsewhere)
{
    platform::KeyedUnarchiver reader(testsupport::readFixture(QStringLiteral("geo/coordinates.archive")));
    ASSERT_TRUE(reader.isValid()) << qPrintable(reader.error().description());

    struct Expected {
        const char* key;
        double latitude, longitude, altitudeRaw, altitude;
        bool ignored;
    };
    const Expected expected[] = {
        {"normal", 47.5, 8.25, 0, 0, false},
        {"legacy", -33.8568, 151.2153, 12.5, 0, true},
        {"shortBlock", 0, 8.25, 0, 420, false}, // a 4-byte latitude block reads as 0
    };
    for (const Expected& e : expected) {
        const auto c = reader.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", QAnyStringView(e.key));
        ASSERT_TRUE(c) << e.key;
        EXPECT_EQ(c->latitude(), e.latitude) << e.key;
        EXPECT_EQ(c->longitude(), e.longitude) << e.key;
        EXPECT_EQ(c->altitudeRaw(), e.altitudeRaw) << e.key;
        EXPECT_EQ(c->altitude(), e.altitude) << e.key;
        EXPECT_EQ(c->isIgnored(), e.ignored) << e.key;
    }

    const auto extents = reader.decodeObjectOfClass<GeoMapExtents>("GeoMapExtents", u"extents");
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->southWest()->latitude(), 47.1);
    EXPECT_EQ(extents->southWest()->altitude(), 400);
    EXPECT_EQ(extents->northEast()->longitude(), 8.6);
    // Checked last because it covers all the decodes above, the short latitude block included:
    // that block yields 0 without marking the reader as failed.
    EXPECT_FALSE(reader.hasFailed());
}

TEST(GeoCoordinateArchive, ExtentsRoundTripInBothForms)
{
    for (bool legacy : {false, true}) {
        auto extents = GeoMapExtents::geoMapExtentsWithSouthWest(std::make_shared<GeoCoordinate>(47.1, 8.2, 1, 400),
                                                                 std::make_shared<GeoCoordinate>(47.3, 8.6, 2, 500));
        // Works on the corner object that the extents hold, so the mark is part of what gets
        // encoded.
        extents->northEast()->setIsIgnored(true);
        platform::KeyedArchiver archiver;
        setEncodeForLegacySyncing(archiver, legacy);
        archiver.encodeObject(platform::Value(extents), u"root");
        platform::KeyedUnarchiver reader(archiver.encodedData());
        const auto back = reader.decodeObjectOfClass<GeoMapExtents>("GeoMapExtents", u"root");
        ASSERT_TRUE(back) << legacy;
        EXPECT_EQ(back->southWest()->compare(*extents->southWest()), 0);
        // compare leaves the corrected altitude out, so it needs a check of its own.
        EXPECT_EQ(back->southWest()->altitude(), 400);
        EXPECT_EQ(back->northEast()->altitudeRaw(), 2);
        EXPECT_TRUE(back->northEast()->isIgnored());
    }
}

// Sets all three flags on one archiver and expects a second one to stay at false, which a flag
// kept in shared state would break. Clearing the legacy flag must then leave the network flag set.
TEST(KesaSyncArchiver, FlagsBelongToOneCoder)
{
    platform::KeyedArchiver first;
    platform::KeyedArchiver second;
    EXPECT_FALSE(encodeForLegacySyncing(first));
    EXPECT_FALSE(encodeForNetworkSyncing(first));
    EXPECT_FALSE(encodeShouldGenerateThumbnails(first));

    setEncodeForLegacySyncing(first, true);
    setEncodeForNetworkSyncing(first, true);
    setEncodeShouldGenerateThumbnails(first, true);
    EXPECT_TRUE(encodeForLegacySyncing(first));
    EXPECT_TRUE(encodeForNetworkSyncing(first));
    EXPECT_TRUE(encodeShouldGenerateThumbnails(first));
    EXPECT_FALSE(encodeForLegacySyncing(second));
    EXPECT_FALSE(encodeForNetworkSyncing(second));
    EXPECT_FALSE(encodeShouldGenerateThumbnails(second));

    setEncodeForLegacySyncing(first, false);
    EXPECT_FALSE(encodeForLegacySyncing(first));
    EXPECT_TRUE(encodeForNetworkSyncing(first));

    platform::KeyedUnarchiver reader(first.encodedData());
    EXPECT_FALSE(encodeForLegacySyncing(reader));
}

} // namespace
