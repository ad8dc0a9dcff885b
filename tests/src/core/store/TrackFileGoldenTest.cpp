// The bytes of a stored track file must not change when the way it is made changes (other programs
// and older versions read these files, and a file saved again must not differ for nothing). The
// golden files were written by the code before the archive writer's working tables and buffers were
// reworked; BR_WRITE_GOLDEN set writes them again instead (then review and commit them).

#include "src/core/model/Activity.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A long track with every kind of value a point stores: sensors that come and go, repeated and
// distinct numbers, stops and split points, time offsets, ignored coordinates, gear changes, balance
// and running dynamics, and points carrying a backup (an edited point's original). Long enough that
// the archive's references and offsets take four bytes and its scalars are streamed in many pieces.
TrackPointVector variedTrack(int count)
{
    TrackPointVector track;
    track.reserve(size_t(count));
    double distance = 0;
    for (int i = 0; i < count; ++i) {
        TrackPoint p;
        p.setTimeStamp(platform::Date(790000000.0 + i + (i % 97 == 5 ? 0.25 : 0.0)));
        if (i % 211 == 17) p.setTimeStampOffset(3.5);
        const double speed = 3.0 + 0.8 * std::sin(i / 40.0);
        distance += speed;
        if (i % 13 != 4) {
            p.setLatitude(46.5 + i * 1.1e-5);
            p.setLongitude(7.25 - i * 0.7e-5);
            p.setAltitudeRaw(520.0 + std::round(30.0 * std::sin(i / 300.0) * 10.0) / 10.0);
            p.setAltitude(i % 5 == 0 ? p.altitudeRaw() : p.altitudeRaw() + 0.4);
        }
        if (i % 401 == 7) p.setCoordinateIgnored(true);
        p.setDistance(distance);
        if (i % 9 != 0) p.setSpeed(std::round(speed * 100.0) / 100.0);
        if (i % 60 < 50) p.setTemperature(17.0 + (i / 600) % 4);
        if (i % 31 != 30) p.setHeartrate(110 + i % 70);
        if (i % 17 < 12) p.setCadence(80 + i % 15);
        if (i % 3 != 1) p.setPower(180 + (i * 7) % 140);
        if (i % 700 == 350) p.setVerticalOscillation(8.5 + i % 3);
        if (i % 700 == 351) p.setStanceTime(240.0 + i % 11);
        if (i % 500 < 20) p.setLeftRightBalance(48.0 + i % 5);
        if (i % 250 == 99) p.setGearInfo(0x34110b02 + (i / 250) % 3);
        if (i % 1000 == 10) p.setIsStop(true);
        if (i % 1500 == 11) p.setIsForcedStop(true);
        if (i % 2000 == 12) p.setIsSplitPoint(true);
        if (i % 333 == 21) {
            TrackPoint original = p;
            original.setHeartrate(250);
            original.setAltitude(p.altitude() + 12.0);
            p.setBackup(std::make_shared<const TrackPoint>(original));
        }
        track.push_back(p);
    }
    return track;
}

void expectAsGolden(const QByteArray& written, const char* golden)
{
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QString::fromLatin1(golden), written)) return;
    const QByteArray expected = testsupport::readFixture(QString::fromLatin1(golden));
    ASSERT_FALSE(expected.isEmpty()) << golden;
    EXPECT_EQ(written.size(), expected.size()) << golden;
    EXPECT_TRUE(written == expected) << golden << ": the stored bytes changed";
}

// The track file as a save writes it (the compressed archive in its own small archive), in the
// current form and in the form written for older peers, for a track long enough to need the
// archive's widest references, and for a short one.
TEST(TrackFileGolden, StoredTrackFilesKeepTheirBytes)
{
    const TrackPointVector track = variedTrack(6000);
    expectAsGolden(KesaDataPackageSave::trackFileContents(Activity::compressedTrackData(track, false)),
                   "store/track-6000.golden.trackfile");
    const TrackPointVector shortTrack(track.begin(), track.begin() + 700);
    expectAsGolden(KesaDataPackageSave::trackFileContents(Activity::compressedTrackData(shortTrack, true)),
                   "store/track-700-legacy.golden.trackfile");
    expectAsGolden(KesaDataPackageSave::trackFileContents(Activity::compressedTrackData(TrackPointVector(), false)),
                   "store/track-empty.golden.trackfile");
}

// A golden track file read as a document loads it, point by point against the track it was made of:
// every field of every point (operator== compares them all, the backup with them).
void expectGoldenReadsAs(const char* golden, const TrackPointVector& expected)
{
    KesaDataTrackCoordinator::LoadInfo info;
    info.wrapper =
        platform::FileWrapper::regularFileWithContents(testsupport::readFixture(QString::fromLatin1(golden)));
    info.storedPointCount = int64_t(expected.size());
    const std::optional<TrackPointVector> read = KesaDataTrackCoordinator::loadTrackDataUndelayedWithInfo(info);
    ASSERT_TRUE(read) << golden;
    ASSERT_EQ(read->size(), expected.size()) << golden;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE((*read)[i] == expected[i]) << golden << " point " << i << ":\n"
                                               << (*read)[i].debugDescription().toStdString() << "\nwhere\n"
                                               << expected[i].debugDescription().toStdString();
}

TEST(TrackFileGolden, StoredTrackFilesReadBackEveryField)
{
    const TrackPointVector track = variedTrack(6000);
    expectGoldenReadsAs("store/track-6000.golden.trackfile", track);
    expectGoldenReadsAs("store/track-700-legacy.golden.trackfile",
                        TrackPointVector(track.begin(), track.begin() + 700));
}

} // namespace
