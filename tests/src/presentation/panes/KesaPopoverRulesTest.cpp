/*
 * Checks the rules that decide where a popover points, which shape mode and edge it takes and when
 * it closes, and the rules that fill the search menu. The first tests obtain an anchor frame from
 * the activities, the toolbar views or the middle of the browser. The later ones put such frames
 * into a Request and compare the mode, edge, stickiness and tip that setupFor derives from it. The
 * menu test stands apart: it expands a template with a list of recent searches. The tests work on
 * plain values and share no state.
 */
#include "src/presentation/panes/KesaPopoverRules.h"
#include "src/presentation/panes/KesaSearchMenu.h"

#include <gtest/gtest.h>

using namespace KesaPopoverRules;
using platform::Rect;

namespace {

// Serves the failure messages only. The words tell on which side of the anchor the edge lies, with
// MinY as the lower side.
const char* edgeName(BRRectEdge edge)
{
    switch (edge) {
    case BRRectEdge::MinX: return "left";
    case BRRectEdge::MinY: return "below";
    case BRRectEdge::MaxX: return "right";
    case BRRectEdge::MaxY: return "above";
    }
    // The switch has no default, so a value outside its four cases ends here instead of running
    // off the end of a non-void function, which would be undefined behaviour.
    return "?";
}

// Leaves the image and its offset at their defaults; a test that needs them sets them on the
// result. An empty frame passed here makes an answer that anchorForActivities refuses.
ActivityAnchor anchorAt(Rect frame, bool primaryMissing = false)
{
    ActivityAnchor anchor;
    anchor.frame = frame;
    anchor.primaryAnchorNotAvailable = primaryMissing;
    return anchor;
}

} // namespace

// Each axis is judged alone: a width above 100 or a height above 20 shrinks to zero and the origin
// moves by half the excess. For 600 by 400 that is (600 - 100) / 2 = 250 and (400 - 20) / 2 = 190.
// For 601 by 401 at (200, 30) the halves 250.5 and 190.5 lose their fraction, which gives 450 and
// 220.
TEST(KesaPopoverRulesTest, TheBrowsersMiddleStandsInWhenNoActivityCanBePointedAt)
{
    struct Case {
        Rect bounds;
        Rect middle;
    } cases[] = {
        {{0, 0, 600, 400}, {250, 190, 0, 0}},      // the fallback of a browser at the window origin
        {{200, 30, 601, 401}, {450, 220, 0, 0}},   // odd sizes truncate the half
        {{10, 10, 100, 20}, {10, 10, 100, 20}},    // 100 wide and 20 high stay as they are
        {{10, 10, 80, 300}, {10, 150, 80, 0}},     // only the height is too large
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserMiddle(c.bounds), c.middle) << c.bounds.width() << "x" << c.bounds.height();
        // A count of zero leaves no activity to ask, so the frame must come from the bounds by the
        // same rule as browserMiddle.
        const ActivityAnchor none = anchorForActivities(0, [](size_t) { return ActivityAnchor(); }, c.bounds);
        EXPECT_EQ(none.frame, c.middle) << "an empty list takes the middle";
    }
}

TEST(KesaPopoverRulesTest, TheFirstActivityAViewPointsAtGivesTheAnchorWithItsImageAndFlag)
{
    // Keeps the indexes in the order they are asked for, which shows both the order and where the
    // asking ends.
    std::vector<size_t> asked;
    QImage image(4, 4, QImage::Format_ARGB32);
    const ActivityAnchor found = anchorForActivities(
        3,
        [&](size_t i) {
            asked.push_back(i);
            // Index 0 answers with a default frame but with its flag and image set, so the frame
            // alone decides whether an answer is taken.
            if (i == 0) {
                // An answer that is not taken leaves nothing behind.
                ActivityAnchor zero;
                zero.primaryAnchorNotAvailable = true;
                zero.image = image;
                return zero;
            }
            ActivityAnchor a = anchorAt({40, 60, 20, 10}, true);
            a.image = image;
            a.imageOffset = {2, 3};
            return a;
        },
        {0, 0, 600, 400});
    // Index 2 was on offer too, the count being 3, so its absence proves the early stop.
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1})) << "asking stops at the first answer";
    EXPECT_EQ(found.frame, Rect(40, 60, 20, 10));
    EXPECT_TRUE(found.primaryAnchorNotAvailable);
    EXPECT_FALSE(found.image.isNull());
    EXPECT_EQ(found.imageOffset, platform::Size(2, 3));

    // Both answers have an empty frame and a raised flag. A flag carried over from a refused
    // answer would later push setupFor into tip mode, so the fallback must start with it lowered.
    const ActivityAnchor fallback =
        anchorForActivities(2, [](size_t) { return anchorAt({}, true); }, {0, 0, 600, 400});
    EXPECT_EQ(fallback.frame, Rect(250, 190, 0, 0));
    EXPECT_FALSE(fallback.primaryAnchorNotAvailable) << "the middle has no primary anchor problem";
}

// The frame grows by 15 above and 15 below while x and width stay: y 8 becomes -7 and height 24
// becomes 54.
TEST(KesaPopoverRulesTest, ToolbarAnchorsFallBackAlongTheItemsAndGrowAboveAndBelow)
{
    const ToolbarView athlete{{500, 8, 120, 24}, 0};
    const ToolbarView features{{300, 6, 160, 28}, 0};
    const ToolbarView action{{200, 6, 40, 28}, 0};
    EXPECT_EQ(toolbarAnchor(athlete, features, action), Rect(500, -7, 120, 54));
    EXPECT_EQ(toolbarAnchor(std::nullopt, features, action), Rect(300, -9, 160, 58));
    EXPECT_EQ(toolbarAnchor(std::nullopt, std::nullopt, action), Rect(200, -9, 40, 58));
    EXPECT_EQ(toolbarAnchor(std::nullopt, std::nullopt, std::nullopt), Rect()) << "no view: the zero anchor";
    // A view shown in another window (a fake: the toolbar lives in the main window) is moved by the
    // difference of the two windows' origins.
    const ToolbarView elsewhere{{10, 5, 50, 20}, -40};
    // The window difference and the growth both act on y: 5 - 40 - 15 = -50. The height is 20 + 30
    // = 50.
    EXPECT_EQ(toolbarAnchor(elsewhere, std::nullopt, std::nullopt), Rect(10, -50, 50, 50));
}

// With activities, the edge depends on the kind only in tab mode; each cause of tip mode turns it
// to MaxX, so laps move from MinY in tiles to MaxX in the list. Without activities the mode is
// tip, and the athlete and search rows still open at MinY.
TEST(KesaPopoverRulesTest, ModeEdgeAndStickinessFollowTheDisplayTheAnchorAndTheKind)
{
    const Rect tile(40, 60, 20, 10);
    struct Case {
        const char* name;
        Kind kind;
        QString command;
        bool withActivities;
        bool primaryMissing;
        bool list;
        BRShapeAnchorMode mode;
        BRRectEdge edge;
        // Follows the kind, not the mode: the laps rows are sticky both in tiles and in the list.
        bool sticky;
    } cases[] = {
        // Tab mode at a tile: the edge by kind.
        {"details in tiles", Kind::ActivityDetails, "showCurrentActivityLaps", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MaxX, true},
        {"options", Kind::ActivityOptions, "showCurrentActivityOptions", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MaxX, false},
        {"types", Kind::ActivityTypes, "editCurrentActivityType", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MaxX, false},
        {"weather", Kind::WeatherDetails, "showCurrentActivityWeather", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MaxY, false},
        {"segment", Kind::SegmentDetails, "someCommand", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MaxY, false},
        {"laps", Kind::ActivityLaps, "showCurrentActivityLaps", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MinY, true},
        {"lap details", Kind::ActivityLapDetails, "showCurrentActivityLaps", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MinY, true},
        {"equipment", Kind::ActivityEquipment, "showCurrentActivityEquipment", true, false, false, BRShapeAnchorMode::Tab, BRRectEdge::MinY, false},
        // Tip mode: the list and segments displays, a missing primary anchor, the editor command.
        {"weather in the list", Kind::WeatherDetails, "showCurrentActivityWeather", true, false, true, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, false},
        {"laps in the list", Kind::ActivityLaps, "showCurrentActivityLaps", true, false, true, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, true},
        {"primary missing", Kind::ActivityEquipment, "showCurrentActivityEquipment", true, true, false, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, false},
        {"the activity editor", Kind::ActivityDetails, "editCurrentActivity", true, false, false, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, true},
        // No activities: tip mode.
        {"marker", Kind::TrackPointMarker, "", false, false, false, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, false},
        {"athlete", Kind::AthleteDetails, "showAthleteDetails", false, false, true, BRShapeAnchorMode::Tip, BRRectEdge::MinY, true},
        {"search", Kind::SearchFilter, "searchFieldSearchButtonClicked", false, false, false, BRShapeAnchorMode::Tip, BRRectEdge::MinY, false},
        {"map weather", Kind::WeatherDetails, "showCurrentCoordinateWeather", false, false, false, BRShapeAnchorMode::Tip, BRRectEdge::MaxX, false},
    };
    for (const Case& c : cases) {
        Request request;
        request.kind = c.kind;
        request.command = c.command;
        // Without activities the member stays as Request builds it, and that absence is what the
        // last group of rows tests.
        if (c.withActivities) request.activities = anchorAt(tile, c.primaryMissing);
        request.listOrSegmentsDisplay = c.list;
        const PopoverSetup setup = setupFor(request);
        EXPECT_EQ(setup.anchorMode, c.mode) << c.name;
        EXPECT_EQ(setup.preferredEdge, c.edge) << c.name << ": " << edgeName(setup.preferredEdge);
        EXPECT_EQ(setup.sticky, c.sticky) << c.name;
        // Stickiness and closing on lost key status are two sides of one decision, so a row can
        // have neither both nor none.
        EXPECT_EQ(setup.closesWhenLosingKey, !c.sticky) << c.name;
        // The tip is centred only when there is a command and no activity. The marker row has an
        // empty command and therefore expects an uncentred tip.
        EXPECT_EQ(setup.centerTip, !c.withActivities && QString(c.command) != "") << c.name;
        if (c.withActivities) {
            EXPECT_EQ(setup.anchorFrame, tile) << c.name;
        }
    }
}

// The requests carry more frames than they may use, each with different numbers, so a wrong choice
// shows up as another rectangle.
TEST(KesaPopoverRulesTest, ToolbarAndMapPopoversTakeTheirAnchorsWithACentredTip)
{
    Request athlete;
    athlete.kind = Kind::AthleteDetails;
    athlete.command = Commands::showAthleteDetails;
    athlete.toolbarAnchor = Rect(500, -7, 120, 54);
    athlete.mapContextFrame = Rect(1, 2, 3, 4);
    const PopoverSetup a = setupFor(athlete);
    EXPECT_TRUE(a.toolbarAnchored);
    EXPECT_TRUE(a.centerTip);
    EXPECT_EQ(a.anchorFrame, Rect(500, -7, 120, 54)) << "the map's place is not the toolbar's";

    Request weather;
    weather.kind = Kind::WeatherDetails;
    weather.command = Commands::showCurrentCoordinateWeather;
    weather.toolbarAnchor = Rect(500, -7, 120, 54);
    // The toolbar frame set above must not leak in: this command reads the context frame alone.
    EXPECT_EQ(setupFor(weather).anchorFrame, Rect()) << "no context frame: zero";
    weather.mapContextFrame = Rect(300, 200, 1, 1);
    const PopoverSetup w = setupFor(weather);
    EXPECT_EQ(w.anchorFrame, Rect(300, 200, 1, 1));
    EXPECT_FALSE(w.toolbarAnchored);
    EXPECT_TRUE(w.centerTip);

    // Any other command without activities keeps the place its popover was made for (the marker's
    // point on the map), not the last clicked place; none gives the zero anchor.
    Request marker;
    // The command stays unset, which sends the request to ownAnchor. The context frame is filled
    // in only to show that it is ignored.
    marker.kind = Kind::TrackPointMarker;
    marker.mapContextFrame = Rect(300, 200, 1, 1);
    EXPECT_EQ(setupFor(marker).anchorFrame, Rect());
    marker.ownAnchor = Rect(120, 80, 8, 8);
    const PopoverSetup m = setupFor(marker);
    EXPECT_EQ(m.anchorFrame, Rect(120, 80, 8, 8));
    EXPECT_EQ(m.anchorMode, BRShapeAnchorMode::Tip);
    EXPECT_FALSE(m.centerTip);
}

// The result is the exclusive or of the two flags: equal flags give false, different ones true.
TEST(KesaPopoverRulesTest, AltOpensTheOtherLapFormThanTheSetting)
{
    EXPECT_FALSE(opensLapDetails(false, false));
    EXPECT_TRUE(opensLapDetails(false, true));
    EXPECT_TRUE(opensLapDetails(true, false));
    EXPECT_FALSE(opensLapDetails(true, true));
}

TEST(KesaSearchMenuTest, TheTemplateShowsRecentSearchesBetweenHeadingAndSeparator)
{
    using namespace KesaSearchMenu;
    const std::vector<Item> tmpl = menuTemplate();
    // An assertion rather than an expectation, because the indexing below would read past the end
    // of a shorter template.
    ASSERT_EQ(tmpl.size(), 5u);
    EXPECT_EQ(tmpl[0].tag, kRecentsTitleTag);
    EXPECT_TRUE(tmpl[0].command.isEmpty());
    EXPECT_EQ(tmpl[1].tag, kRecentsPlaceholderTag);
    EXPECT_EQ(tmpl[2].role, Role::Separator);
    // The separator bears the heading's tag, so one condition governs both: they appear only when
    // there are recent searches.
    EXPECT_EQ(tmpl[2].tag, kRecentsTitleTag);
    EXPECT_EQ(tmpl[3].command, QStringLiteral("clearSearchFilters"));
    EXPECT_EQ(tmpl[4].command, QStringLiteral("makeGroupFromSearchFilter"));

    // Writes each item as one token, so that order, role and content can be compared in a single
    // string.
    const auto roles = [](const std::vector<Item>& items) {
        QStringList out;
        for (const Item& item : items)
            out << (item.role == Role::RecentSearch ? item.title
                    : item.role == Role::Heading    ? QStringLiteral("#")
                    : item.role == Role::Separator  ? QStringLiteral("-")
                                                    : item.command);
        return out.join(QLatin1Char(' '));
    };
    // The placeholder gives way to one item for each search in the given order, so five template
    // items become 1 + 3 + 1 + 2 = 7.
    EXPECT_EQ(roles(menuItems(tmpl, {"hr>150", "d>10", "run"})), "# hr>150 d>10 run - clearSearchFilters makeGroupFromSearchFilter");
    EXPECT_EQ(roles(menuItems(tmpl, {})), "clearSearchFilters makeGroupFromSearchFilter") << "no heading or separator alone";
}
