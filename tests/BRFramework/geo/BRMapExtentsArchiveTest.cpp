/*
 * Checks what map extents keep when they are archived and what they become when read back. One
 * test writes extents first as bare top-level keys and then as an object, and the other reads a
 * stored fixture. Both rely on the archive holding just the two corners' latitudes and longitudes,
 * so altitude and the centre map point fall back to their defaults.
 */
#include "BRFramework/geo/BRMapExtents.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(BRMapExtentsArchive, WritesTheFourCornerNumbersOnly)
{
    const auto extents = BRMapExtents::mapExtentsWithSouthWest(BRMapCoordinate::mapCoordinateWithLatitude(47.1, 8.2, 400),
                                                               BRMapCoordinate::mapCoordinateWithLatitude(47.3, 8.6, 900));
    // Set to a non-default value so that the last check of this test can show it is lost in the
    // archive.
    extents->setCenterMapPoint(platform::Point{5, 5});

    // Written at the top level, the keys can be read back directly.
    platform::KeyedArchiver archiver;
    extents->encodeWithCoder(archiver);
    platform::KeyedUnarchiver reader(archiver.encodedData());
    EXPECT_EQ(reader.allKeys(), (QStringList{"sw_lat", "sw_lon", "ne_lat", "ne_lon"}));
    EXPECT_EQ(reader.decodeDoubleForKey(u"sw_lat"), 47.1);
    EXPECT_EQ(reader.decodeDoubleForKey(u"ne_lon"), 8.6);

    // As an object: corners come back at altitude 0.
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(extents));
    platform::Error error;
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"BRMapExtents"}, bytes, u"root", &error);
    ASSERT_TRUE(value) << qPrintable(error.description());
    const auto back = value->toObject<BRMapExtents>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->southWest()->isEqualToCoordinate(BRMapCoordinate(47.1, 8.2, 0), false));
    EXPECT_TRUE(back->northEast()->isEqualToCoordinate(BRMapCoordinate(47.3, 8.6, 0), false));
    EXPECT_EQ(back->centerMapPoint(), platform::Point());
}

TEST(BRMapExtentsArchive, ReadsStoredExtentsNormalisedAndAbsentKeysAsZero)
{
    platform::KeyedUnarchiver reader(testsupport::readFixture(QStringLiteral("geo/map-extents.archive")));
    ASSERT_TRUE(reader.isValid()) << qPrintable(reader.error().description());

    // Reading builds normalised corners, so the stored longitude 190 becomes 190 - 360 = -170.
    const auto extents = reader.decodeObjectOfClass<BRMapExtents>("BRMapExtents", u"extents");
    ASSERT_TRUE(extents);
    EXPECT_TRUE(extents->southWest()->isEqualToCoordinate(BRMapCoordinate(47.1, 8.2, 0), false));
    EXPECT_EQ(extents->northEast()->latitude(), 47.3);
    EXPECT_EQ(extents->northEast()->longitude(), -170); // stored as 190

    // Missing keys decode as 0, which still gives two real corner objects at (0, 0) and not null
    // ones.
    const auto empty = reader.decodeObjectOfClass<BRMapExtents>("BRMapExtents", u"empty");
    ASSERT_TRUE(empty);
    for (const auto& corner : {empty->southWest(), empty->northEast()}) {
        ASSERT_TRUE(corner);
        EXPECT_TRUE(corner->isEqualToCoordinate(BRMapCoordinate(0, 0, 0), false));
    }
    // Absent keys must not put the reader into its failed state, or later reads from the same
    // archive would be affected.
    EXPECT_FALSE(reader.hasFailed());
}

} // namespace
