/*
 * Checks the published page as text and as a parsed tree, along with the XML writer beneath it.
 * Activity and settings first become a Content, which xhtml turns into bytes and whose map part
 * mapScript turns into the script. Tests mostly parse the bytes again with pugixml, so a text that
 * comes back unchanged shows that it was escaped correctly on the way out. Chart names are mere
 * strings here; no picture is written.
 */
#include "platform/foundation/text/Format.h"
#include "src/presentation/publishing/KesaPublishingPage.h"
#include "src/presentation/publishing/PublishingXMLWriter.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// Parses a page as XML and offers lookups into it. Tests should check result first: after a failed
// parse the lookups give null nodes and empty values instead of an error.
struct ParsedPage {
    explicit ParsedPage(const QByteArray& bytes) : text(bytes)
    {
        // parse_default leaves the doctype out of the tree, so the flag is added to keep it.
        // load_buffer works on its own copy, leaving text as it was.
        result = document.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_doctype);
    }
    // pugixml returns a null node for a missing child, and further lookups on that are harmless,
    // so chains in the tests end in an empty string rather than a crash.
    pugi::xml_node html() const { return document.child("html"); }
    pugi::xml_node body() const { return html().child("body"); }
    pugi::xml_node divOfClass(const char* name) const
    {
        // Takes the first match in document order and compares the whole class value, so "lap"
        // does not find "laps" and a div with two classes is not found.
        return document.find_node([name](pugi::xml_node node) {
            return std::string(node.name()) == "div" && std::string(node.attribute("class").value()) == name;
        });
    }
    // The argument is pasted behind "//" into an XPath query, so it may be more than an element
    // name: "div[@class='lap']" or "body//script" work too.
    size_t count(const char* element) const { return document.select_nodes((std::string("//") + element).c_str()).size(); }

    QByteArray text;
    pugi::xml_document document;
    pugi::xml_parse_result result;
};

// Fixes the units to metric and supplies a chart name. An empty chart name stands for a chart that
// wasn't written and leaves the image out.
KesaPublishingPage::Content contentOf(Activity& activity, const KesaDocumentPublishingPreferences& settings,
                                      const QString& chart = QStringLiteral("20260509-061320_chart.png"))
{
    return KesaPublishingPage::contentForActivity(activity, settings, chart, kUnitOptionsAllMetric);
}

} // namespace

TEST(PublishingXMLWriter, EscapesEveryTextAndAttributeValue)
{
    EXPECT_EQ(PublishingXMLWriter::escaped(QStringLiteral("a & b <c> \"d\" 'e'")),
              QStringLiteral("a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39;"));
    // XML 1.0 doesn't allow the bell character, so it is replaced. Tab and line feed are fine in
    // text, but a parser would turn a raw carriage return into a line feed, hence the character
    // reference.
    EXPECT_EQ(PublishingXMLWriter::escaped(QStringLiteral("bell\x07 tab\t line\n return\r")),
              QStringLiteral("bell\uFFFD tab\t line\n return&#13;"));
    EXPECT_EQ(PublishingXMLWriter::escaped(QString(QChar(0xD800))), QString(QChar(0xFFFD))) << "a lone surrogate";
    PublishingXMLWriter writer;
    // In an attribute, line feed and tab need references as well, because XML normalizes them to
    // spaces there. The quotes become &quot;, so the value can't end early and start a new
    // attribute.
    writer.element("p", QStringLiteral("</p><script>"), {{"title", QStringLiteral("\" onload=\"x\n\t")}});
    EXPECT_EQ(writer.text(), QStringLiteral("<p title=\"&quot; onload=&quot;x&#10;&#9;\">&lt;/p&gt;&lt;script&gt;</p>"));
    // Any '<' or '&' makes script() return false, even in valid code. Changes to the map script
    // must therefore avoid comparisons with '<' and the && operator.
    EXPECT_FALSE(writer.script("if (a < b) {}")) << "a script is fixed code and numbers only";
    EXPECT_FALSE(writer.script("a && b"));
    EXPECT_TRUE(writer.script("var x = 1.5;"));
}

// Compares the page with a stored fixture, then checks its main parts one by one, so that a
// rewritten fixture can't quietly lose them.
TEST(PublishingPage, GoldenPageOfARunWithLaps)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 24);
    KesaDocumentPublishingPreferences settings;
    const QByteArray page = KesaPublishingPage::xhtml(contentOf(*run, settings));
    ParsedPage parsed(page);
    // Comes before the fixture is touched, so a page that doesn't parse is not stored as the
    // expected one.
    ASSERT_TRUE(parsed.result) << parsed.result.description() << " at " << parsed.result.offset;
    // Once the fixture has been rewritten the test ends, since comparing would just read back the
    // same bytes.
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QStringLiteral("publishing/run-with-laps.html"), page)) return;
    EXPECT_EQ(QString::fromUtf8(page), QString::fromUtf8(testsupport::readFixture(QStringLiteral("publishing/run-with-laps.html"))));

    EXPECT_EQ(std::string(parsed.html().child("head").child_value("title")), "Lakeside loop");
    EXPECT_EQ(std::string(parsed.body().attribute("onload").value()), "initialize();");
    EXPECT_EQ(parsed.count("div[@class='lap']"), 2u);
    EXPECT_EQ(std::string(parsed.divOfClass("chart").child("img").attribute("src").value()), "20260509-061320_chart.png");
    // The canvas is the first div inside the map's div. Its size and tile address come from
    // untouched settings, so these lines also pin the defaults.
    const auto canvas = parsed.divOfClass("googlemap").child("div");
    EXPECT_EQ(std::string(canvas.attribute("id").value()), "map_canvas");
    EXPECT_EQ(std::string(canvas.attribute("style").value()), "width: 500px; height: 350px;");
    EXPECT_EQ(std::string(canvas.attribute("data-tiles").value()), KesaPublishingPage::kDefaultTileTemplate);
}

// Feeds markup, quotes and ampersands through the location, tile address, attribution and chart
// name. Each must come back from the parser character for character, and none may add an element.
TEST(PublishingPage, DocumentTextsComeOutAsText)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const QString hostile = QStringLiteral("<script>alert('x')</script> & \"Co\"");
    const ActivityPtr run = publishingtest::fixtureRun(document, 24, hostile);
    KesaDocumentPublishingPreferences settings;
    settings.setMapTileURLTemplate(QStringLiteral("https://tiles.example/{z}/{x}/{y}.png?a=1&b=\"'><x"));
    settings.setMapTileAttribution(QStringLiteral("Tiles <b>&</b> Co"));
    ParsedPage parsed(KesaPublishingPage::xhtml(contentOf(*run, settings, QStringLiteral("a&b\"<c>_chart.png"))));
    ASSERT_TRUE(parsed.result) << parsed.result.description();
    EXPECT_EQ(QString::fromUtf8(parsed.html().child("head").child_value("title")), hostile);
    EXPECT_EQ(QString::fromUtf8(parsed.divOfClass("heading").child_value("h1")), hostile);
    // The location holds a script element and the attribution a b element, so one unescaped text
    // would raise one of these counts.
    EXPECT_EQ(parsed.count("body//script"), 0u) << "no script element in the body";
    EXPECT_EQ(parsed.count("body//b"), 0u);
    EXPECT_EQ(parsed.count("head/script"), 2u) << "the map library and the fixed script";
    EXPECT_EQ(QString::fromUtf8(parsed.divOfClass("chart").child("img").attribute("src").value()),
              QStringLiteral("a&b\"<c>_chart.png"));
    EXPECT_EQ(QString::fromUtf8(parsed.divOfClass("googlemap").child("div").attribute("data-tiles").value()),
              settings.mapTileURLTemplate());
    EXPECT_EQ(QString::fromUtf8(parsed.divOfClass("googlemap").child_value("p")), QStringLiteral("Tiles <b>&</b> Co"));
    // Takes the script element after the first one of this type in the head, so it relies on the
    // map library being referenced before the fixed script.
    const QString script = QString::fromUtf8(parsed.html().child("head").find_child_by_attribute("script", "type", "text/javascript").next_sibling("script").child_value());
    EXPECT_FALSE(script.contains(QStringLiteral("example"))) << "the script reads the address, it does not hold it";
    EXPECT_FALSE(script.contains(QStringLiteral("alert")));
}

// Two ways to have no map, a track without positions and the track option switched off, must give
// the same plain page without scripts. Neither activity has a location, so the title stays empty
// too.
TEST(PublishingPage, WithoutMapOrLocation)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    std::vector<testsupport::Sample> noPositions = publishingtest::loopSamples(20);
    // Removing the east value takes away a sample's position but keeps the sample itself.
    for (auto& s : noPositions) s.east.reset();
    const ActivityPtr trackless = mappane::activityOf(document, noPositions);
    const ActivityPtr run = publishingtest::fixtureRun(document, 20, QString());
    KesaDocumentPublishingPreferences noTrack;
    noTrack.setAddTrack(false);
    const struct {
        const char* name;
        const ActivityPtr& activity;
        const KesaDocumentPublishingPreferences settings;
    } cases[] = {
        {"a track without coordinates", trackless, KesaDocumentPublishingPreferences()},
        {"addTrack off", run, noTrack},
    };
    for (const auto& c : cases) {
        ParsedPage parsed(KesaPublishingPage::xhtml(contentOf(*c.activity, c.settings)));
        ASSERT_TRUE(parsed.result) << c.name;
        EXPECT_EQ(parsed.count("script"), 0u) << c.name;
        // With a map the body has an onload attribute calling initialize(); without one that
        // function isn't in the page, so the attribute must go as well.
        EXPECT_TRUE(parsed.body().attributes().begin() == parsed.body().attributes().end()) << c.name << ": a plain body";
        EXPECT_FALSE(parsed.divOfClass("googlemap")) << c.name;
        EXPECT_FALSE(parsed.divOfClass("heading")) << c.name << ": no location, no heading";
        EXPECT_STREQ(parsed.html().child("head").child_value("title"), "") << c.name;
    }
    // The map stays on here; the missing chart name alone removes the image, and the laps are
    // still listed.
    ParsedPage noChart(KesaPublishingPage::xhtml(contentOf(*run, KesaDocumentPublishingPreferences(), QString())));
    EXPECT_EQ(noChart.count("img"), 0u) << "no chart written: no image";
    EXPECT_FALSE(noChart.divOfClass("laps").empty());
}

// Ten samples, one without a position and one marked as ignored, leave eight points in both the
// content and the script.
TEST(PublishingPage, TrackPointsAtZeroOrIgnoredAreLeftOut)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    auto samples = publishingtest::loopSamples(10);
    samples[2].east.reset(); // latitude and longitude 0
    const ActivityPtr run = mappane::activityOf(document, samples);
    (*run->mutableTrack())[5].setCoordinateIgnored(true);
    const auto content = contentOf(*run, KesaDocumentPublishingPreferences());
    // An assertion rather than an expectation, because the next lines dereference the optional
    // map.
    ASSERT_TRUE(content.map);
    EXPECT_EQ(content.map->trackPoints.size(), 8u);
    const std::string utf8 = KesaPublishingPage::mapScript(*content.map);
    const QString script = QString::fromStdString(utf8);
    // The twelve leading spaces belong to the pattern, so a change in the script's indentation
    // changes this count.
    EXPECT_EQ(script.count(QStringLiteral("            L.latLng(")), 8);
    EXPECT_FALSE(script.contains(QStringLiteral("L.latLng(0,0)")));
    const auto& p = run->trackPoints()[0];
    // Coordinates are written with up to 16 significant digits; a shorter format would move points
    // and fail here.
    EXPECT_TRUE(script.contains(platform::formatC(QStringLiteral("L.latLng(%.16g,%.16g)"), p.latitude(), p.longitude())));
    EXPECT_TRUE(script.contains(QStringLiteral("color: '#78a120', weight: 6.000000")));
    EXPECT_TRUE(script.contains(QStringLiteral("color: '#beff33', weight: 4.000000")));
    // Leaflet draws later paths over earlier ones. The border must be added first, so that its
    // width of 6 shows one pixel on each side of the track's 4.
    EXPECT_LT(script.indexOf(QStringLiteral("border.addTo")), script.indexOf(QStringLiteral("track.addTo")));
    EXPECT_TRUE(script.trimmed().endsWith(QStringLiteral("map.fitBounds(mapBounds);\n    }")));
}
