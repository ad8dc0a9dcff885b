// Metric bubbles: lines from the delegate, groups merged by their master, sizes with margin and
// border, and the tinted text styles.
#include "BRFramework/controls/BRMultiLineMetricMarker.h"
#include "BRFramework/controls/BRStarPointMarker.h"

#include "MarkerTestSupport.h"

#include <gtest/gtest.h>
#include <map>

using namespace platform;
using namespace markertest;

namespace {

// Lines by represented object: each object's lines are texts named after it.
class Lines : public BRMultilineMetricMarkerDelegate {
public:
    ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker&, const Value& object) override
    {
        ++asked;
        // An object with no entry gets an empty array, not an error. That is how "nobody" and
        // "none" stand for markers without lines in the tests below.
        const auto it = lines.find(object.toString());
        return it == lines.end() ? ValueArray() : it->second;
    }
    static Value line(const QString& text) { return ValueDictionary{{BRMarkerMetricTextInfoKey, text}}; }

    std::map<QString, ValueArray> lines;
    int asked = 0;
};

// The texts of merged lines, "--" for a separator.
QStringList texts(const ValueArray& lines)
{
    QStringList out;
    for (const Value& line : lines) {
        const ValueDictionary& d = line.toDictionary();
        // The separator key is looked for first, so a line that has it reads as "--" whatever else
        // it holds.
        out << (d.contains(BRMarkerMetricSeparatorKey) ? QStringLiteral("--") : d.value(BRMarkerMetricTextInfoKey).toString());
    }
    return out;
}

class MetricMarkerTest : public ::testing::Test {
protected:
    void TearDown() override { settle(); }
    std::shared_ptr<BRMultiLineMetricMarker> make(const QString& object)
    {
        auto marker = std::make_shared<BRMultiLineMetricMarker>(prefs, root.get(), 1.0);
        marker->setDelegate(&delegate);
        marker->setRepresentedObject(object);
        return marker;
    }

    std::shared_ptr<TestPreferences> prefs = preferences();
    LayerPtr root = Layer::layer();
    Lines delegate;
};

} // namespace

TEST_F(MetricMarkerTest, WithoutLinesItMeasuresZeroAndNeverMoves)
{
    auto silent = make(QStringLiteral("nobody"));
    auto unattached = make(QStringLiteral("a"));
    unattached->setDelegate(nullptr);
    delegate.lines[QStringLiteral("a")] = {Lines::line(QStringLiteral("12.4 km"))};
    // The two markers come to no lines by different ways: silent has a delegate that knows nothing
    // of its object, unattached has a line waiting under "a" but no delegate to ask. Either way
    // the size must be a true zero, without the margin and border that would otherwise make it 30
    // by 30 and give it a frame.
    for (auto& marker : {silent, unattached}) {
        marker->setAnchorOrigin({30, 30});
        marker->moveIntoPlaceWithAnimation(false);
        EXPECT_EQ(marker->contentSize(), Size());
        EXPECT_FALSE(marker->hasFrame());
        EXPECT_EQ(marker->layer()->bounds(), Rect());
        EXPECT_FALSE(marker->layer()->needsDisplay());
    }
    EXPECT_TRUE(unattached->metrics().empty());

    // With lines: the drawer's size rounded up, plus margin and border on every side.
    unattached->setDelegate(&delegate);
    unattached->setNeedsUpdate();
    unattached->moveIntoPlaceWithAnimation(false);
    const Size t = textSize(QStringLiteral("12.4 km"));
    // The text is rounded up before the 30 for both sides is added: a width of 47.2 would give 48
    // + 30 = 78.
    EXPECT_EQ(unattached->layerFrame(), Rect(0, 0, std::ceil(t.width) + 30, std::ceil(t.height) + 30));
    EXPECT_TRUE(unattached->layer()->needsDisplay());
}

TEST_F(MetricMarkerTest, MasterMergesItsGroup)
{
    for (const char* name : {"master", "a", "b", "c", "d"}) {
        delegate.lines[QString::fromLatin1(name)] = {Lines::line(QString::fromLatin1(name))};
    }
    auto master = make(QStringLiteral("master"));
    auto a = make(QStringLiteral("a")), b = make(QStringLiteral("b")), c = make(QStringLiteral("c"));
    auto d = make(QStringLiteral("d")), empty = make(QStringLiteral("none"));
    auto star = std::make_shared<BRStarPointMarker>(prefs, root.get(), 1.0);

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<BRMarker>> group;
        QStringList expected;
    };
    // Up to three members, each one with lines adds a separator and then its lines, and one
    // without adds neither. With four, the members between are left out: {a, b, c, d} gives two
    // separators in a row and then d alone. If the last member has no lines, the nearest one
    // before it that has some takes its place, here c.
    const Case cases[] = {
        {"no group", {}, {"master"}},
        {"three members, one without lines", {a, empty, c}, {"master", "--", "a", "--", "c"}},
        {"the master and a star add nothing", {master, a, star}, {"master", "--", "a"}},
        {"four members: the last with lines", {a, b, c, d}, {"master", "--", "--", "d"}},
        {"four members, the last without lines", {a, b, c, empty}, {"master", "--", "--", "c"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        master->setGroup(k.group);
        EXPECT_EQ(texts(master->metricsResolvingGroups()), k.expected);
    }

    // The merged lines are what the master measures and draws.
    master->setGroup({a, b});
    master->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(texts(master->drawer().metrics()), (QStringList{"master", "--", "a", "--", "b"}));
    const Size line = textSize(QStringLiteral("master"));
    // Three text lines and two separators, where 8 is all the height beyond the text. The sum is
    // rounded once, not line by line: with lines of 13.3 it is 47.9, so 48 + 30 = 78, while
    // rounding each line first would give 80.
    EXPECT_EQ(master->layerFrame().height(),
              std::ceil(line.height + 2 * textSize(QStringLiteral("a")).height + 8) + 30);
}

TEST_F(MetricMarkerTest, DarkTintSwapsTextAndRelief)
{
    auto marker = make(QStringLiteral("a"));
    EXPECT_EQ(marker->drawer().textAttributes(), prefs->markerBubbleNormalTextAttributes());
    EXPECT_EQ(marker->drawer().reliefTextAttributes(), prefs->markerBubbleNormalTextShadowAttributes());
    EXPECT_EQ(marker->drawer().reliefOffset(), -1.0);

    // No move or update comes between the tint and the checks, so the drawer's styles must be
    // right as soon as the tint is set.
    marker->setTintColor(Color::calibratedRGB(0.1, 0.2, 0.5));
    EXPECT_EQ(marker->drawer().textAttributes(), prefs->markerBubbleNormalTextShadowAttributes());
    EXPECT_EQ(marker->drawer().reliefTextAttributes(), prefs->markerBubbleNormalTextAttributes());
    EXPECT_EQ(marker->drawer().reliefOffset(), -1.0); // kept from creation

    // A light tint after a dark one has to undo the swap, so the styles are chosen anew for the
    // latest tint.
    marker->setTintColor(Color::calibratedRGB(0.8, 0.9, 1.0));
    EXPECT_EQ(marker->drawer().textAttributes(), prefs->markerBubbleNormalTextAttributes());
}
