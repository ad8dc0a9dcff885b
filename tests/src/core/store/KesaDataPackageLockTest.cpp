#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageLock.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

using Result = KesaDataPackageLock::Result;

QString savedPackage(const QString& name)
{
    const QString path = testsupport::temporaryFolder() + QLatin1Char('/') + name;
    KesaData data;
    data.addActivitiesUndoable({makeActivity(3)});
    EXPECT_TRUE(data.package().writeToPackage(path, true));
    return path;
}

// One holder at a time; the lock goes with its holder, and nothing else of the package changes.
TEST(KesaDataPackageLock, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    const QString path = savedPackage(QStringLiteral("Locked.kesa"));
    EXPECT_FALSE(KesaDataPackageLock::isHeldElsewhere(path));
    Result result = Result::Failed;
    auto first = KesaDataPackageLock::take(path, &result);
    ASSERT_EQ(result, Result::Taken);
    ASSERT_TRUE(first);
    EXPECT_TRUE(KesaDataPackageLock::isHeldElsewhere(path));
    auto second = KesaDataPackageLock::take(path, &result);
    EXPECT_EQ(result, Result::HeldElsewhere);
    EXPECT_FALSE(second);
    // The lock file is no part the reader knows: the package opens as it did.
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->activityProblems().empty());
    first.reset();
    EXPECT_FALSE(KesaDataPackageLock::isHeldElsewhere(path));
    second = KesaDataPackageLock::take(path, &result);
    EXPECT_EQ(result, Result::Taken);

    // Given up by a document that did not open: the lock file goes only when that take made it.
    second.reset();
    const QString other = savedPackage(QStringLiteral("Refused.kesa"));
    const QString lockFile = other + QLatin1Char('/') + KesaDataPackageLock::kFileName;
    KesaDataPackageLock::discard(KesaDataPackageLock::take(other, &result));
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    KesaDataPackageLock::take(other, &result).reset();
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    KesaDataPackageLock::discard(KesaDataPackageLock::take(other, &result));
    EXPECT_TRUE(QFileInfo::exists(lockFile));

    platform::Error error;
    EXPECT_FALSE(KesaDataPackageLock::take(path + QStringLiteral("/missing"), &result, &error));
    EXPECT_EQ(result, Result::Failed);
    EXPECT_TRUE(error.isSet());
}

// A save that writes the package anew swaps in a new folder, without the lock: the holder takes it
// again there.
TEST(KesaDataPackageLock, TheHolderTakesTheLockAgainInAPackageWrittenAnew)
{
    const QString path = savedPackage(QStringLiteral("Anew.kesa"));
    Result result = Result::Failed;
    auto lock = KesaDataPackageLock::take(path, &result);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->reacquire()); // nothing changed: still held
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->package().writeToPackage(path, true));
    EXPECT_FALSE(KesaDataPackageLock::isHeldElsewhere(path));
    EXPECT_TRUE(lock->reacquire());
    EXPECT_TRUE(KesaDataPackageLock::isHeldElsewhere(path));
}

} // namespace
