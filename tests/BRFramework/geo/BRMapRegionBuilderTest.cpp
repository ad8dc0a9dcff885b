/*
 * Tests the way from outlines and place tables to the stored region data: countries with divisions
 * and polygons, their rectangle index, the city index, and the builder that joins them. Polygons
 * exist in an unpacked form for editing and a packed form for storage, and several tests depend on
 * when one is turned into the other. Tests that need files write them into a temporary folder and
 * read them back through new objects, so they check what was stored and not what is still in
 * memory.
 */
#include "BRFramework/geo/BRMapCityIndex.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/geo/BRMapRegionDataBuilder.h"
#include "BRFramework/geo/RegionTestData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using regiontest::square;

TEST(RegionBuilder, AddCountryOrdersDivisionsSmallestFirstWithOneRectanglePerPolygon)
{
    auto country = regiontest::makeCountryXA();
    auto indexPtr = std::make_shared<BRMapCountryIndex>();
    BRMapCountryIndex& index = *indexPtr;
    // Adding a country to the index also sorts the divisions of the country passed in, so the
    // caller's object changes.
    index.addCountry(*country);

    QStringList order;
    for (const auto& division : country->divisions()) order.append(division->name());
    EXPECT_EQ(order, (QStringList{"Small", "Islands", "Big"})) << "the country itself is reordered";

    const BRMapCountryIndexEntry* entry = index.countryIndexEntryForCode("XA");
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->divisions.size(), 3u);
    EXPECT_EQ(entry->divisions[0].name, "Small");
    // Division and polygon entries share their position with the source, so polygonExtents[1] is
    // the second island. The division's own rectangle is the union of its islands and runs from
    // longitude 0 to 6, although the second island starts at 5.
    const BRMapDivisionIndexEntry& islands = entry->divisions[1];
    ASSERT_EQ(islands.polygonExtents.size(), 2u);
    EXPECT_EQ(islands.polygonExtents[1]->southWest()->longitude(), 5);
    EXPECT_EQ(islands.extents->southWest()->longitude(), 0);
    EXPECT_EQ(islands.extents->northEast()->longitude(), 6);
    EXPECT_EQ(entry->extents->northEast()->latitude(), 21) << "the country covers every polygon";

    // The stored form keeps the division name as UTF-8 bytes and reads back the same entries.
    auto named = BRMapCountry::countryWithCountryCode("XB", {});
    // The non-ASCII name makes a wrong text encoding show up when the index is read back.
    named->addDivision(QString::fromUtf8("Baden-Württemberg"), {square(47, 7, 50, 10)});
    index.addCountry(*named);
    const auto back = BRMapCountryIndex::indexWithData(indexPtr->archivedData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->countryCodesInIndex(), (QList<QString>{"XA", "XB"}));
    EXPECT_EQ(back->countryIndexEntryForCode("XB")->divisions[0].name, QString::fromUtf8("Baden-Württemberg"));
    EXPECT_EQ(back->countryIndexEntryForCode("XA")->divisions[1].polygonExtents.size(), 2u);
}

TEST(RegionBuilder, AddingPolygonsUnderAnExistingNameExtendsThatDivision)
{
    auto country = BRMapCountry::countryWithCountryCode("XA", {});
    country->addDivision("One", {square(0, 0, 1, 1)});
    int notices = 0;
    // The two polygons added next arrive in one call and must cause one notice, not one per
    // polygon. With the polygon already there the division then holds three.
    auto observer = country->divisionWithName("One")->addObserver([&](const auto&...) { ++notices; }, "polygons");
    country->addDivision("One", {square(2, 2, 3, 3), square(4, 4, 5, 5)});
    ASSERT_EQ(country->divisions().size(), 1u);
    EXPECT_EQ(country->divisionWithName("One")->polygons()->size(), 3u);
    EXPECT_EQ(notices, 1);
}

TEST(RegionBuilder, PacksAndUnpacksPolygons)
{
    const auto triangle = regiontest::ring({{47.5, 8.25}, {47.75, 8.5}, {47.25, 190}});
    const QByteArray data = BRMapCountryDivision::dataFromPolygon(triangle);
    // A vertex takes two 8-byte doubles, latitude and longitude, so three vertices need 3 × 16 =
    // 48 bytes.
    ASSERT_EQ(data.size(), 48);

    platform::Error error;
    const auto back = BRMapCountryDivision::polygonFromData(data, &error);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE((*back)[i]->isEqualToCoordinate(*triangle[i], false)) << i;
    EXPECT_EQ((*back)[2]->longitude(), -170) << "normalised";

    // Empty data is a valid polygon without vertices, which differs from the missing result
    // returned for bad data.
    EXPECT_TRUE(BRMapCountryDivision::polygonFromData({})->empty());
    // 40 bytes are two and a half vertices. A length that is not a multiple of 16 gives no polygon
    // at all and fills in the error, so a cut-off tail is not silently dropped.
    EXPECT_FALSE(BRMapCountryDivision::polygonFromData(data.left(40), &error)) << "no assertion, an error";
    EXPECT_TRUE(error.text.contains("Incorrect polygon data length"));
}

TEST(RegionBuilder, RestoredPolygonsArePackedAgainOnlyByMakePolygonsData)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath("XA.border");
    auto country = BRMapCountry::countryWithCountryCode("XA", {});
    country->addDivision("One", {square(0, 0, 1, 1)});
    ASSERT_TRUE(country->writeToURL(path));

    const auto read = BRMapCountry::countryWithContentsOfURL(path);
    const auto division = read->divisionWithName("One");
    // A country read from a file has to unpack its polygons before they can be edited.
    ASSERT_TRUE(division->restorePolygons());
    division->addPolygons({square(2, 2, 3, 3)});
    ASSERT_TRUE(read->writeToURL(path));
    // The added polygon is in the unpacked list only. Writing uses the packed data that came from
    // the file, so the stored count stays at 1.
    EXPECT_EQ(BRMapCountry::countryWithContentsOfURL(path)->divisionWithName("One")->polygonsData().size(), 1);

    // Packing again is the explicit step that carries edits into the stored form; without it they
    // are lost on writing.
    division->makePolygonsData();
    ASSERT_TRUE(read->writeToURL(path));
    EXPECT_EQ(BRMapCountry::countryWithContentsOfURL(path)->divisionWithName("One")->polygonsData().size(), 2);

    // Drops the unpacked list, after which polygons() reports it as absent and not as empty.
    division->purgePolygons();
    EXPECT_FALSE(division->polygons());
}

TEST(RegionBuilder, ContainsDivisionTestsTheOtherDivisionsVertices)
{
    auto outer = BRMapCountryDivision::divisionWithName("Outer", {square(0, 0, 10, 10)});
    outer->makePolygonsData();
    auto inner = BRMapCountryDivision::divisionWithName("Inner", {square(2, 2, 3, 3)});
    inner->makePolygonsData();
    // This square has the vertex (8, 8) inside the outer one and (12, 12) outside it, so a test
    // that accepted a single inside vertex would wrongly report containment.
    auto across = BRMapCountryDivision::divisionWithName("Across", {square(8, 8, 12, 12)});
    across->makePolygonsData();

    EXPECT_TRUE(outer->containsDivision(*inner));
    EXPECT_FALSE(outer->containsDivision(*across));
    EXPECT_FALSE(inner->containsDivision(*outer));
    // The test unpacks polygons for its own use and must not leave them in memory afterwards.
    EXPECT_FALSE(inner->polygons()) << "released again";
}

TEST(RegionBuilder, SavingACountryReplacesOnlyExistingFiles)
{
    const QString folder = testsupport::temporaryFolder();
    auto index = regiontest::writeDataSet(folder);
    ASSERT_TRUE(index);
    // Saving does not load a country on demand; it fails until countryWithCode has brought the
    // country in.
    EXPECT_FALSE(index->saveCountryWithCode("XA")) << "not loaded";
    ASSERT_TRUE(index->countryWithCode("XA"));
    EXPECT_TRUE(index->saveCountryWithCode("XA"));

    QFile::remove(QDir(folder).filePath("XB.border"));
    // Writes the data set anew, so XB can be loaded from its file. The file is removed only after
    // that, which leaves a loaded country with nothing to replace: saving must fail and must not
    // create the file.
    auto other = regiontest::writeDataSet(folder);
    ASSERT_TRUE(other->countryWithCode("XB"));
    QFile::remove(QDir(folder).filePath("XB.border"));
    EXPECT_FALSE(other->saveCountryWithCode("XB"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("XB.border")));
}

TEST(RegionBuilder, PlaceTableCountsEveryCompleteLine)
{
    // Fields: id, name, ascii name, alternate names, latitude, longitude, class, code, country.
    const QString munich = "2867714\tMunich\tMunich\t\t48.13743\t11.57549\tP\tPPLA\tDE\t\t02";
    const QString denver = "5419384\tDenver\tDenver\t\t39.73915\t-104.9847\tP\tPPLA\tUS\t\tCO";
    struct Case {
        const char* what;
        QString text;
        int added;
    };
    // The return value counts added cities, not lines read. A last line without a line break still
    // counts, blank lines do not, and the short row fails because it has eight fields and lacks
    // the country code in the ninth.
    const Case cases[] = {
        {"one line without a line break", munich, 1},
        {"one line with a line break", munich + "\n", 1},
        {"two lines, the last without a break", munich + "\n" + denver, 2},
        {"blank lines and carriage returns", "\n" + munich + "\r\n\n" + denver + "\r\n", 2},
        {"too few fields", "1\tShort\tShort\t\t1\t2\tP\tPPL", 0},
        {"unknown country", "1\tNowhere\tNowhere\t\t1\t2\tP\tPPL\tQQ", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BRMapCityIndex index;
        EXPECT_EQ(index.loadGeonamesText(c.text), c.added);
    }

    const QString path = QDir(testsupport::temporaryFolder()).filePath("places.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((munich + "\n" + denver).toUtf8());
    file.close();
    BRMapCityIndex index;
    EXPECT_EQ(index.loadGeonamesTable(path), 2);
    // A missing file adds nothing and reports 0, just like an empty table.
    EXPECT_EQ(BRMapCityIndex().loadGeonamesTable(path + ".missing"), 0);
    // The table names countries by two letters, but cities are grouped under the three-letter
    // code.
    ASSERT_EQ(index.countryIndex().value("DEU").size(), 1u);
    const auto city = index.countryIndex().value("DEU").front();
    EXPECT_EQ(city->name(), "Munich");
    EXPECT_EQ(city->geonameId(), 2867714);
    EXPECT_EQ(city->countryCode()->ISOCode(), "DE");
    EXPECT_DOUBLE_EQ(city->coordinate()->longitude(), 11.57549);
}

TEST(RegionBuilder, StoredCityIndexLinksItsCitiesToTheirCountriesAgain)
{
    auto index = std::make_shared<BRMapCityIndex>();
    index->loadGeonamesText("2867714\tMunich\tMunich\t\t48.13743\t11.57549\tP\tPPLA\tDE\n"
                            "2950159\tBerlin\tBerlin\t\t52.52437\t13.41053\tP\tPPLC\tDE\n"
                            "5419384\tDenver\tDenver\t\t39.73915\t-104.9847\tP\tPPLA\tUS\n");
    const QString path = QDir(testsupport::temporaryFolder()).filePath("cities.index");
    ASSERT_TRUE(index->writeToURL(path));
    // Reading into a new object means the country links below have to be rebuilt from the stored
    // data.
    const auto back = BRMapCityIndex::indexWithContentsOfURL(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->countryIndex().keys(), (QList<QString>{"DEU", "USA"}));
    const auto& german = back->countryIndex().value("DEU");
    ASSERT_EQ(german.size(), 2u);
    // Cities keep their table order within a country, so Berlin stays second.
    EXPECT_EQ(german[1]->name(), "Berlin");
    // Compares with the record in the shared table, so the restored city must point to that very
    // object.
    EXPECT_EQ(german[1]->countryCode(), BRMapCountryIndex::countryISOIndex().value("DE"));
    EXPECT_EQ(german[1]->geonameId(), 0) << "identifiers are not stored";
}

} // namespace

namespace {

using regiontest::square;

TEST(RegionDataBuilder, WritesFilesAndPlacesCitiesInTheirOwnCountrysDivisions)
{
    // Two neighbours with real codes; Lindau lies in the lake, outside Bayern's outline but inside
    // its rectangle; Basel lies in Germany's rectangle but belongs to Switzerland, which has no
    // outline here; Vienna lies outside every rectangle of Austria's (missing) data.
    auto germany = BRMapCountry::countryWithCountryCode("DE", {});
    // The edge from (47.7, 9.5) to (47.3, 10.0) cuts off the south-west corner. At Lindau's
    // longitude 9.684 it lies at about latitude 47.553, just north of Lindau's 47.546, so the city
    // falls outside the outline but within the rectangle 47.3..50.5 by 9.5..13.8.
    germany->addDivision("Bayern", {regiontest::ring({{47.3, 10.0}, {47.3, 13.8}, {50.5, 13.8}, {50.5, 9.5}, {47.7, 9.5}})});
    germany->addDivision("Baden-Wuerttemberg", {square(47.5, 7.5, 49.8, 9.6)});
    BRMapCityIndex cities;
    ASSERT_EQ(cities.loadGeonamesText("2867714\tMunich\tMunich\t\t48.13743\t11.57549\tP\tPPLA\tDE\n"
                                      "2825297\tStuttgart\tStuttgart\t\t48.78232\t9.17702\tP\tPPLA\tDE\n"
                                      "2877088\tLindau\tLindau\t\t47.54612\t9.68431\tP\tPPL\tDE\n"
                                      "2661604\tBasel\tBasel\t\t47.55839\t7.57327\tP\tPPLA\tCH\n"
                                      "2761369\tVienna\tVienna\t\t48.20849\t16.37208\tP\tPPLC\tAT\n"),
              5);

    // The subfolder is only named here, so the build has to create it.
    const QString folder = QDir(testsupport::temporaryFolder()).filePath("regions");
    BRMapRegionDataSummary summary;
    platform::Error error;
    ASSERT_TRUE(BRMapBuildRegionData({germany}, cities, folder, &summary, &error)) << qPrintable(error.description());
    EXPECT_EQ(summary.countries, 1);
    EXPECT_EQ(summary.divisions, 2);
    // Five vertices of the first outline plus four of the square.
    EXPECT_EQ(summary.vertices, 9);
    // Munich and Stuttgart are placed by outline and Lindau by rectangle. The rectangle count is
    // part of the 3, and with the 2 left out it adds up to the 5 cities loaded.
    EXPECT_EQ(summary.citiesPlaced, 3);
    EXPECT_EQ(summary.citiesPlacedByRectangle, 1);
    EXPECT_EQ(summary.citiesLeftOut, 2);

    const auto index = BRMapCountryIndex::indexWithContentsOfURL(QDir(folder).filePath("world.index"));
    ASSERT_TRUE(index);
    // The index file holds rectangles, while the divisions with their cities are read from the
    // country files, so the folder is set before the first lookup.
    index->setCountryFilesURL(folder);
    const auto bayern = index->divisionInCountryWithCode("DE", "Bayern");
    ASSERT_TRUE(bayern);
    // Names come back sorted: Munich stands before Lindau in the place table.
    EXPECT_EQ(bayern->localizedCityNames(), (QStringList{"Lindau", "Munich"}));
    EXPECT_EQ(index->divisionInCountryWithCode("DE", "Baden-Wuerttemberg")->localizedCityNames(),
              QStringList{"Stuttgart"});
    EXPECT_EQ(index->countryWithCode("DE")->divisions().front()->name(), "Baden-Wuerttemberg") << "smallest first";
}

} // namespace
