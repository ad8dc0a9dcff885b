#include "bench/BenchLargeDocument.h"
#include "src/core/model/GeoMapExtents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The sample documents behind the benchmarks and the program's pictures look like a user's: their
// activities keep the track's extents and start place through a save, as an imported one does (a
// tile draws its track inside the extents).
TEST(SampleDocument, ActivitiesKeepTheirTrackExtentsThroughASave)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Sample.kesalog4");
    ASSERT_TRUE(benchdocument::writeLargeDocument(path, 3));
    const auto read = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countOfActivities(), 3);
    for (const ActivityPtr& activity : read->activities()) {
        const GeoMapExtentsPtr& extents = activity->extents();
        ASSERT_TRUE(extents && extents->southWest() && extents->northEast());
        EXPECT_NEAR(extents->southWest()->latitude(), 47.0, 1e-9);
        EXPECT_NEAR(extents->northEast()->longitude(), 8.0059, 1e-9);
        EXPECT_TRUE(activity->storedStartLocation());
    }
}
