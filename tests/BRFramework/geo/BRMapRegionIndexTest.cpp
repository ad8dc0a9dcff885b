#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/geo/RegionTestData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using regiontest::lookUp;
using regiontest::RegionAnswer;
using regiontest::writeDataSet;

class RegionIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testsupport::temporaryFolder();
        m_index = writeDataSet(m_folder);
        ASSERT_TRUE(m_index);
    }
    QString m_folder;
    BRMapCountryIndexPtr m_index;
};

TEST_F(RegionIndexTest, NamesCountryDivisionAndNearestCity)
{
    struct Case {
        const char* what;
        double latitude, longitude;
        const char* country;
        const char* division;
        const char* city;
    };
    const Case cases[] = {
        {"enclosed division wins over its container", 2, 2.5, "XA", "Small", "Alpha"},
        {"outer division, nearest of two cities", 7.5, 7.5, "XA", "Big", "Beta"},
        {"nearest city in the other corner", 9, 2, "XA", "Big", "Gamma"},
        {"in the hole of Big", 5, 5, "", "", ""},
        {"other country", 5, 14, "XB", "East", "Delta"},
        // Rectangles are inclusive, the even-odd rule decides: a point on the shared edge lies
        // strictly west of East's east edge only.
        {"shared border", 5, 10, "XB", "East", "Delta"},
        {"second polygon of a division without cities", 20.5, 5.5, "XA", "Islands", ""},
        {"between the islands", 20.5, 3, "", "", ""},
        {"nowhere", 40, 40, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RegionAnswer answer = lookUp(*m_index, c.latitude, c.longitude);
        EXPECT_EQ(answer.countryCode, QString::fromLatin1(c.country));
        EXPECT_EQ(answer.division, QString::fromLatin1(c.division));
        EXPECT_EQ(answer.city, QString::fromLatin1(c.city));
    }
}

TEST_F(RegionIndexTest, CandidatesComeFromPerPolygonRectanglesSmallestDivisionFirst)
{
    // (2, 2) lies in the rectangles of Small and Big; Small is listed first.
    auto candidates = m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(2, 2, 0));
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (BRMapPolygonInfo{"XA", "Small", 0}));
    EXPECT_EQ(candidates[1], (BRMapPolygonInfo{"XA", "Big", 0}));

    // Between the islands: inside the division's rectangle, outside both polygon rectangles.
    EXPECT_TRUE(m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(20.5, 3, 0)).empty());
    candidates = m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(21, 6, 0));
    ASSERT_EQ(candidates.size(), 1u) << "the north-east corner of a rectangle is inside";
    EXPECT_EQ(candidates[0], (BRMapPolygonInfo{"XA", "Islands", 1}));
    EXPECT_EQ(candidates[0].dictionary().value(kBRMapAdministrativeUnitsPolygonInfoPolygonIndexKey).toInt(), 1);

    // The shared border is a candidate of both countries; one country alone can be asked.
    EXPECT_EQ(m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(5, 10, 0)).size(), 2u);
    EXPECT_EQ(m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(5, 10, 0), "XB").size(),
              1u);
    EXPECT_TRUE(m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(BRMapCoordinate(5, 10, 0), "QQ").empty());
}

TEST_F(RegionIndexTest, MatchingListsEveryMatchOrStopsAtTheFirst)
{
    const BRMapCoordinate point(2, 2.5, 0);
    const auto candidates = m_index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(point);
    size_t infoIndex = 99;
    auto all = m_index->divisionsContainingCoordinate(point, candidates, &infoIndex, false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name(), "Small");
    EXPECT_EQ(all[1]->name(), "Big");
    EXPECT_EQ(infoIndex, 1u) << "the last match";

    // Candidates of one point test another without looking at rectangles again.
    infoIndex = 99;
    EXPECT_FALSE(m_index->divisionContainingCoordinate(BRMapCoordinate(5, 5, 0), candidates, &infoIndex));
    EXPECT_EQ(infoIndex, 99u) << "left alone without a match";
    EXPECT_EQ(m_index->divisionContainingCoordinate(BRMapCoordinate(8, 8, 0), candidates, &infoIndex)->name(), "Big");
    EXPECT_EQ(infoIndex, 1u);

    // A candidate naming a polygon the file does not have matches nothing.
    std::vector<BRMapPolygonInfo> wrong;
    BRMapCountryIndex::addPolygonInfoToArray(wrong, "XA", "Small", 3);
    BRMapCountryIndex::addPolygonInfoToArray(wrong, "XA", "Nowhere", 0);
    EXPECT_FALSE(m_index->divisionContainingCoordinate(point, wrong, &infoIndex));
}

TEST_F(RegionIndexTest, CountryFilesStayPackedAndLoadOnce)
{
    const auto country = m_index->countryWithCode("XA");
    ASSERT_TRUE(country);
    EXPECT_EQ(m_index->countryWithCode("XA"), country) << "cached";
    EXPECT_EQ(country->divisions().front()->name(), "Small") << "stored smallest first";
    EXPECT_EQ(country->localizedDivisionNames(), (QStringList{"Big", "Islands", "Small"}));

    const auto big = country->divisionWithName("Big");
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->polygons()) << "read divisions keep the packed form only";
    EXPECT_EQ(big->polygonsData().size(), 1);
    EXPECT_EQ(big->polygonsData()[0].size(), 10 * 16);
    EXPECT_FALSE(country->divisionWithName("big")) << "division names are case-sensitive";
    EXPECT_EQ(big->cityNamed("beta")->name(), "Beta") << "city names are not";
    EXPECT_EQ(big->localizedCityNames(), (QStringList{"Beta", "Gamma"}));
    EXPECT_FALSE(country->divisionWithName("Islands")->localizedCityNames());

    const auto extents = country->divisionWithName("Islands")->extentsOfPolygonAtIndex(1);
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->southWest()->longitude(), 5);
    EXPECT_EQ(extents->northEast()->latitude(), 21);
    EXPECT_FALSE(country->divisionWithName("Islands")->extentsOfPolygonAtIndex(2));

    // A city read from a file has no country record and no identifier.
    const auto city = country->divisionWithName("Small")->cities().front();
    EXPECT_FALSE(city->countryCode());
    EXPECT_EQ(city->geonameId(), 0);
    EXPECT_TRUE(city->coordinate()->isEqualToCoordinate(BRMapCoordinate(2, 2, 0), false));
}

TEST_F(RegionIndexTest, NearestCityLeavesTheDistanceAloneWithoutCities)
{
    const auto islands = m_index->divisionInCountryWithCode("XA", "Islands");
    double distance = -1;
    EXPECT_FALSE(islands->nearestCity(BRMapCoordinate(20.5, 0.5, 0), &distance));
    EXPECT_EQ(distance, -1);

    // At (0, 0) every distance measures 0: the first city wins.
    const auto big = m_index->divisionInCountryWithCode("XA", "Big");
    EXPECT_EQ(big->nearestCity(BRMapCoordinate(0, 0, 0), &distance)->name(), "Beta");
    EXPECT_EQ(distance, 0);
}

TEST_F(RegionIndexTest, CodesNameAFileOnlyWhenTheWorldIndexHoldsThem)
{
    // A stray file beside the real ones must never be reached through a code.
    QFile::copy(QDir(m_folder).filePath("XA.border"), QDir(m_folder).filePath("QQ.border"));
    QFile::copy(QDir(m_folder).filePath("XA.border"), QDir(m_folder).filePath("xa.border"));
    for (const char* code : {"QQ", "xa", "XAX", "X", "", "../XA", "XA/../XA", "X\xc3\x84"}) {
        SCOPED_TRACE(code);
        const QString text = QString::fromUtf8(code);
        EXPECT_FALSE(m_index->isKnownCountryCode(text));
        EXPECT_FALSE(m_index->countryWithCode(text));
        EXPECT_TRUE(m_index->countryFileURLWithCode(text).isEmpty());
    }
    EXPECT_TRUE(m_index->isKnownCountryCode("XB"));
    EXPECT_EQ(m_index->countryFileURLWithCode("XB"), QDir(m_folder).filePath("XB.border"));

    // A set folder has no fallback to the shipped files.
    m_index->setCountryFilesURL(testsupport::temporaryFolder());
    EXPECT_FALSE(m_index->countryWithCode("XB"));
}

TEST_F(RegionIndexTest, LookupsFromSeveralThreadsShareOneLoadedCountry)
{
    const int threads = 6;
    std::atomic<int> wrong{0};
    std::vector<BRMapCountryPtr> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (lookUp(*m_index, 2, 2.5).division != "Small" || lookUp(*m_index, 5, 14).division != "East")
                    ++wrong;
            }
            seen[size_t(t)] = m_index->countryWithCode("XA");
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const auto& country : seen) EXPECT_EQ(country, seen.front());
}

// Cuts the length of the first packed polygon of a country file from 48 to 40 bytes. The binary
// property list stays well formed (the last 8 bytes become unreferenced), so only the polygon
// check can refuse it.
QByteArray withShortenedPolygon(QByteArray bytes, const QByteArray& polygon)
{
    const QByteArray marker = QByteArray("\x4f\x10\x30", 3) + polygon.left(8);
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0) return {};
    bytes[at + 2] = char(40);
    return bytes;
}

TEST_F(RegionIndexTest, DamagedPolygonBlocksAreRefusedWithAnError)
{
    auto country = BRMapCountry::countryWithCountryCode("XA", {});
    const auto triangle = regiontest::ring({{1, 1}, {1, 3}, {3, 2}});
    country->addDivision("Triangle", {triangle});
    const QByteArray damaged = withShortenedPolygon(country->archivedData(), BRMapCountryDivision::dataFromPolygon(triangle));
    ASSERT_FALSE(damaged.isEmpty());

    platform::Error error;
    EXPECT_FALSE(BRMapCountry::countryWithData(damaged, &error));
    EXPECT_TRUE(error.text.contains("polygon data length")) << qPrintable(error.description());
    EXPECT_TRUE(BRMapCountry::countryWithData(country->archivedData()));

    // Installed as a country file, the damaged country is not found and not cached.
    QFile file(QDir(m_folder).filePath("XA.border"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    EXPECT_EQ(lookUp(*m_index, 2, 2.5).division, "");
    EXPECT_EQ(lookUp(*m_index, 5, 14).division, "East");

    // The lookup tests themselves refuse a block that is not whole vertices.
    QByteArray block = BRMapCountryDivision::dataFromPolygon(regiontest::square(0, 0, 10, 10));
    EXPECT_TRUE(BRMapPackedPolygonContainsPoint(block, 5, 5));
    block.append(8, '\0');
    EXPECT_FALSE(BRMapPackedPolygonContainsPoint(block, 5, 5));
    EXPECT_FALSE(BRMapCountryDivision::extentsWithPolygonData(block));
}

TEST(RegionIndexFiles, MissingOrDamagedWorldIndexGivesNoIndex)
{
    const QString folder = testsupport::temporaryFolder();
    platform::Error error;
    EXPECT_FALSE(BRMapCountryIndex::indexWithContentsOfURL(QDir(folder).filePath("world.index"), &error));
    EXPECT_TRUE(error.isSet());
    EXPECT_FALSE(BRMapCountryIndex::indexWithData("not an archive"));

    // An entry of the wrong shape (here a country that is not two capital letters) spoils the file.
    auto builder = std::make_shared<BRMapCountryIndex>();
    auto country = BRMapCountry::countryWithCountryCode("xa", {});
    country->addDivision("One", {regiontest::square(0, 0, 1, 1)});
    builder->addCountry(*country);
    EXPECT_FALSE(BRMapCountryIndex::indexWithData(builder->archivedData()));
}

TEST(RegionIndexPolygons, EvenOddRuleOnEdgesAndVertices)
{
    const QByteArray square = BRMapCountryDivision::dataFromPolygon(regiontest::square(0, 0, 10, 10));
    struct Case {
        double latitude, longitude;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, true},
        {5, 0, true},   // west edge: strictly west of the east edge only
        {5, 10, false}, // east edge
        {0, 5, true},   // south edge: its vertices count as lying south of the point
        {10, 5, false}, // north edge
        {0, 0, true},  {10, 10, false}, {-1, 5, false}, {5, -0.001, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BRMapPackedPolygonContainsPoint(square, c.latitude, c.longitude), c.inside)
            << c.latitude << "," << c.longitude;
        EXPECT_EQ(BRMapCountryDivision::polygonContainsCoordinate(regiontest::square(0, 0, 10, 10),
                                                                  BRMapCoordinate(c.latitude, c.longitude, 0)),
                  c.inside);
    }
    // Fewer than three vertices contain nothing; a closing copy of the first vertex changes nothing.
    EXPECT_FALSE(BRMapPackedPolygonContainsPoint(square.left(32), 0, 5));
    EXPECT_TRUE(BRMapPackedPolygonContainsPoint(square + square.left(16), 5, 5));
}

} // namespace
