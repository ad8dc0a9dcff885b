/*
 * Drives the panels that edit activities, events and segments with key presses, clicks and direct
 * calls, then checks the model, the undo stack and the widgets. Tests that need a document build
 * an EditedDocument, whose undo stack starts empty, so the steps found afterwards are those the
 * editor registered. Typed text stays pending in a panel until commitEditing(), doneEdit() or a
 * button commits it, while changes to the model reach an open panel at once. Fades and the
 * category ring run on a stepped clock instead of real waiting.
 */
#include "src/app/views/ActivityDetailsViewController.h"
#include "src/app/views/ActivityDetailsWindowController.h"
#include "src/app/views/ActivityOptionsViewController.h"
#include "src/app/views/NewObjectSheetController.h"
#include "src/app/views/SegmentDetailsViewController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/widgets/BRFixedBindingComboBox.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/TokenField.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/browsing/MapContextInfo.h"
#include "support/SteppedClock.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "support/TestSupport.h"
#include "support/ClickAt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::Value;

// Members are destroyed in reverse order, so undo, declared first, outlives data, which was given
// its address. A copy would still share data and through it point at the undo manager of the
// original, so pass it by reference.
struct EditedDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;

    // Makes one activity per type id, each differing in date, place and distance, so that a
    // selection of several has mixed values. Two ids give "Place 0" with 5000 and "Place 1" with
    // 6000, one day (86400 s) apart. An empty list gives a document without activities.
    explicit EditedDocument(const QStringList& types)
    {
        // With grouping by event off, the step counts checked by the tests do not hinge on when a
        // turn of the event loop ends.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        for (int i = 0; i < types.size(); ++i) {
            auto activity = Activity::activity();
            activity->setActivityTypeId(types[i]);
            activity->setDate(platform::Date(7.4e8 + 86400.0 * i));
            activity->setTimeZoneName(QStringLiteral("Europe/Berlin"));
            activity->setLocation(QStringLiteral("Place %1").arg(i));
            activity->setDistance(5000.0 + 1000.0 * i);
            activity->setEditable(true);
            activities.push_back(activity);
        }
        data->addActivitiesNotUndoable(activities);
        // Drops whatever the set-up registered, so canUndo() stays false until an editor changes
        // something.
        undo.removeAllActions();
    }
    // Undoes until the stack is empty and returns how many steps that took. A result of 1 shows
    // that an edit across several activities was grouped. It also brings the old values back,
    // which the stop detection test checks afterwards.
    int undoAll()
    {
        int steps = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++steps;
        }
        return steps;
    }
};

// Types into the line edit inside the token field, and Return turns the text into a token. The
// ASSERT leaves only this helper when there is no line edit; the calling test runs on, so callers
// check the outcome themselves.
void typeToken(platform::TokenField* field, const QString& text)
{
    auto* editor = field->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Differing places show as an empty text with a placeholder, so the text alone cannot tell
// "untouched" from "cleared". Both cases run on a fresh document and must end differently.
TEST(ActivityDetailsEditor, TwoLocationsLeftUntouchedStayAndDeleteThenDoneClearsBoth)
{
    for (const bool pressDelete : {false, true}) {
        EditedDocument doc({"Running", "Running"});
        ActivityDetailsViewContainerController container(*doc.data, doc.activities);
        ActivityDetailsViewController& details = container.detailsController();
        BRFixedBindingComboBox* location = details.locationCombo();
        EXPECT_EQ(location->currentText(), QString());
        EXPECT_EQ(location->lineEdit()->placeholderText(), platform::localized("UI:Placeholder:Multiple Values"));
        // The field is empty already, so the key changes no text; the press itself has to count as
        // the wish to clear.
        if (pressDelete) QTest::keyClick(location->lineEdit(), Qt::Key_Delete);
        container.doneEdit();
        if (pressDelete) {
            EXPECT_TRUE(doc.activities[0]->location().isEmpty());
            EXPECT_TRUE(doc.activities[1]->location().isEmpty());
            EXPECT_EQ(doc.undoAll(), 1);
        } else {
            EXPECT_EQ(doc.activities[0]->location(), QStringLiteral("Place 0"));
            EXPECT_EQ(doc.activities[1]->location(), QStringLiteral("Place 1"));
            // Done without an edit must not leave even an empty undo step behind.
            EXPECT_FALSE(doc.undo.canUndo());
        }
    }
}

TEST(ActivityDetailsEditor, SwitchingToSwimmingMovesDistanceAndPaceToSwimUnitsAtOnce)
{
    EditedDocument doc({"Running"});
    ActivityDetailsViewController details(*doc.data, doc.activities);
    const AppPreferences& preferences = AppPreferences::sharedPreferences();
    EXPECT_EQ(details.distanceUnitLabel()->text(), preferences.distanceUnitName());
    // Taken before the type changes. The stored distance stays 5000, so a different text
    // afterwards comes from the unit alone.
    const QString kilometres = details.distanceField()->text();

    // Set on the model, not through the panel, and nothing is committed: the panel has to follow
    // the activity's change by itself.
    doc.activities[0]->setActivityTypeId(QStringLiteral("Swimming"));
    EXPECT_EQ(details.distanceUnitLabel()->text(), preferences.swimDistanceUnitName());
    EXPECT_EQ(details.paceUnitLabel()->text(), preferences.swimPaceUnitName());
    EXPECT_NE(details.distanceField()->text(), kilometres) << "the same 5 km in swim units";
}

TEST(ActivityDetailsEditor, TheDatePickerShowsTheSecondZoneWhenTheFirstHasNoneAndAZoneChangeKeepsTheMoment)
{
    EditedDocument doc({"Running", "Running"});
    // An empty name stands for no zone, which makes the picker fall back to the next activity that
    // has one.
    doc.activities[0]->setTimeZoneName(QString());
    doc.activities[1]->setTimeZoneName(QStringLiteral("Asia/Tokyo"));
    doc.activities[0]->setDate(*platform::Date::fromISO8601(u"2026-03-01T00:00:00Z"));
    ActivityDetailsViewController details(*doc.data, doc.activities);
    // The first date is the placeholder, shown in Tokyo time (UTC+9).
    EXPECT_EQ(details.datePicker()->dateTime().time(), QTime(9, 0));

    const platform::Date before = *doc.activities[0]->date();
    doc.activities[0]->setTimeZoneName(QStringLiteral("America/New_York"));
    // New York is at UTC-5 on this date, so midnight UTC shows as 19:00 of the evening before.
    // Only the display moves; the next check compares the stored date.
    EXPECT_EQ(details.datePicker()->dateTime().time(), QTime(19, 0)) << "New York is first now";
    EXPECT_EQ(*doc.activities[0]->date(), before);

    // The picker's clock fields are read in the zone shown, not as the UTC they are tagged with:
    // 07:00 in New York plus 5 hours is the 12:00Z expected below.
    details.datePicker()->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(7, 0), Qt::UTC));
    details.commitEditing();
    EXPECT_EQ(*doc.activities[0]->date(), *platform::Date::fromISO8601(u"2026-03-02T12:00:00Z"));
    EXPECT_EQ(doc.activities[1]->date(), doc.activities[0]->date()) << "a new date applies to all";
}

// The time-zone, type and country menus show every choice whole, however narrow the closed box.
TEST(ActivityDetailsEditor, PopUpMenusShowTheirChoicesWhole)
{
    EditedDocument doc({"Running"});
    ActivityDetailsViewController details(*doc.data, doc.activities);
    // The box must be visible and laid out before it can be clicked and its width compared.
    details.view()->show();
    QComboBox* zones = details.timeZonePopUp();
    ASSERT_GT(zones->count(), 100);
    ASSERT_TRUE(testsupport::clickAt(zones));
    QAbstractItemView* menu = zones->view();
    ASSERT_TRUE(menu->isVisible());
    // Measured with the menu's own font, since that is the font its rows need room for.
    int widest = 0;
    for (int i = 0; i < zones->count(); ++i)
        widest = std::max(widest, menu->fontMetrics().horizontalAdvance(zones->itemText(i)));
    // Keeps the next check meaningful: if the box were as wide as its longest choice, a menu that
    // merely copied the box's width would pass too.
    EXPECT_GT(widest, zones->width()) << "the closed box is narrower than its longest choice";
    EXPECT_GE(menu->viewport()->width(), widest);
    EXPECT_EQ(zones->toolTip(), zones->currentText());
    zones->hidePopup();
}

TEST(ActivityDetailsEditor, AnUnknownEquipmentTokenIsCreatedOnDoneAndItsMessageFades)
{
    testsupport::SteppedClock clock;
    EditedDocument doc({"Biking", "Running"});
    ActivityDetailsViewController details(*doc.data, doc.activities);
    typeToken(details.equipmentField(), QStringLiteral("Gravel bike"));
    EXPECT_EQ(details.equipmentField()->count(), 1);
    // The token exists only in the field so far; the document gains the equipment on commit.
    EXPECT_FALSE(doc.data->equipment()->findEquipmentNamed(QStringLiteral("Gravel bike")));

    details.commitEditing();
    const auto item = doc.data->equipment()->findEquipmentNamed(QStringLiteral("Gravel bike"));
    ASSERT_TRUE(item);
    // The new item takes its type from the first activity, Biking, although the second one is
    // Running; it is still assigned to both.
    EXPECT_EQ(item->activityTypeId(), QStringLiteral("Biking"));
    EXPECT_EQ(doc.activities[1]->equipmentIds(), QStringList{item->uniqueId()});
    EXPECT_TRUE(details.equipmentAddedMessage()->text().contains(QStringLiteral("Gravel bike")));
    // The advances add up from the commit: 0.6 s, then 4.6 s, then 5.6 s.
    clock.advance(0.6);
    EXPECT_DOUBLE_EQ(details.equipmentAddedMessageOpacity(), 1.0);
    clock.advance(4.0);
    EXPECT_DOUBLE_EQ(details.equipmentAddedMessageOpacity(), 1.0) << "still shown 4.6 s after";
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(details.equipmentAddedMessageOpacity(), 0.0) << "faded 5.5 s after";
    // Creating the item and assigning it to two activities must together be a single undo step.
    EXPECT_EQ(doc.undoAll(), 1);
}

TEST(ActivityDetailsEditor, EscapeCreatesNoEquipment)
{
    EditedDocument doc({"Running"});
    ActivityDetailsViewContainerController container(*doc.data, doc.activities);
    typeToken(container.detailsController().equipmentField(), QStringLiteral("Typo shoes"));
    container.cancelEdits();
    // Runs before the checks, so a commit made while letting go of the activities would show up as
    // well.
    container.disconnectObject();
    EXPECT_FALSE(doc.data->equipment()->findEquipmentNamed(QStringLiteral("Typo shoes")));
    EXPECT_EQ(container.detailsController().equipmentField()->count(), 0);
    EXPECT_FALSE(doc.undo.canUndo());
}

// Both documents hold the same kind of activity and the same info is posted twice; only the
// sender, a document's preferences object, differs. The foreign one goes first, because afterwards
// the code would be set already and prove nothing.
TEST(ActivityDetailsEditor, OnlyTheOwnDocumentsMapSetsTheRegion)
{
    EditedDocument doc({"Running"});
    EditedDocument other({"Running"});
    ActivityDetailsViewController details(*doc.data, doc.activities);
    platform::ValueDictionary info;
    info.insert(kTrackViewControllerRegionCountryCodeContextInfoKey, Value(QStringLiteral("CHE")));
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kTrackViewControllerContextInfoNotificationName, other.data->preferences().get(), info);
    EXPECT_TRUE(doc.activities[0]->regionInfoCountryCode().isEmpty());
    center.post(kTrackViewControllerContextInfoNotificationName, doc.data->preferences().get(), info);
    EXPECT_EQ(doc.activities[0]->regionInfoCountryCode(), QStringLiteral("CHE"));
}

// Three sheets in a row on one document: the first is added, the second cancelled, and the third
// shows which of the two was remembered. Each reads its starting values when constructed, so the
// order matters.
TEST(NewActivitySheet, StartsFromWhatWasAddedLastAndCancelRemembersNothing)
{
    EditedDocument doc({});
    platform::Window window;
    window.resize(900, 700);
    window.show();

    NewActivitySheetController first(nullptr, *doc.data);
    ASSERT_TRUE(first.displaySheetForWindow(window));
    EXPECT_EQ(first.activity()->activityTypeId(), QStringLiteral("Biking"));
    EXPECT_TRUE(first.activity()->location().isNull());
    first.activity()->setActivityTypeId(QStringLiteral("Running"));
    // Add commits the field being typed in.
    BRFixedBindingComboBox* location = first.detailsController()->locationCombo();
    location->lineEdit()->setFocus();
    // The text is left in the line edit without Return or a change of focus, so only the Add
    // button can bring it into the activity.
    QTest::keyClicks(location->lineEdit(), QStringLiteral("Harbour"));
    first.addButton()->window()->show();
    testsupport::clickAt(first.addButton());
    // The activity need not be there as soon as the click returns, so this waits for the count.
    ASSERT_TRUE(testsupport::runUntil([&] { return doc.data->countOfActivities() == 1; }));
    EXPECT_EQ(doc.data->activities().front()->location(), QStringLiteral("Harbour"));

    NewActivitySheetController second(nullptr, *doc.data);
    EXPECT_EQ(second.activity()->activityTypeId(), QStringLiteral("Running"));
    EXPECT_EQ(second.activity()->location(), QStringLiteral("Harbour"));
    ASSERT_TRUE(second.displaySheetForWindow(window));
    second.activity()->setLocation(QStringLiteral("Elsewhere"));
    second.cancelButton()->window()->show();
    testsupport::clickAt(second.cancelButton());
    // Lets queued work finish first, so that an activity added late would still be counted.
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(doc.data->countOfActivities(), 1);
    NewActivitySheetController third(nullptr, *doc.data);
    EXPECT_EQ(third.activity()->location(), QStringLiteral("Harbour")) << "Cancel remembers nothing";
}

// Samples the middle column in the first and last of 200 rows. The row numbers hold for a device
// pixel ratio of 1; at 2 the picture has 400 rows and row 199 would lie halfway down.
TEST(NewActivitySheet, ItsGroundIsTheBackgroundGradientTopToBottom)
{
    NewActivityWindowBackgroundView ground;
    ground.resize(40, 200);
    const QImage picture = ground.grab().toImage();
    const QColor top = picture.pixelColor(20, 0), bottom = picture.pixelColor(20, 199);
    const QColor start = BRColors::backgroundGradientStartColor().toQColor(), end = BRColors::backgroundGradientEndColor().toQColor();
    EXPECT_LE(std::abs(top.lightness() - start.lightness()), 2);
    EXPECT_LE(std::abs(bottom.lightness() - end.lightness()), 2);
    // Rules out a flat fill, which could pass both tolerances above if the two colours were nearly
    // alike.
    EXPECT_GT(top.lightness(), bottom.lightness() + 10) << "darker towards the bottom";
}

TEST(DuplicateActivitySheet, ProposesTheActivitysDateOrNow)
{
    const auto dated = Activity::activity();
    dated->setDate(platform::Date(7.4e8));
    EXPECT_EQ(DuplicateActivitySheetController(nullptr, *dated).date(), platform::Date(7.4e8));
    // Read before the sheet is made, so a proposal of the current time cannot be earlier.
    const platform::Date before = testsupport::WallClock::now();
    const auto undated = Activity::activity();
    undated->setDate(std::nullopt);
    EXPECT_GE(DuplicateActivitySheetController(nullptr, *undated).date(), before);
}

TEST(ActivityOptionsPopover, EstimatedPowerAndOneUndoForDifferingStopDetection)
{
    EditedDocument doc({"Biking", "Biking"});
    {
        ActivityOptionsViewController options(doc.activities, *doc.data);
        EXPECT_TRUE(options.checkBoxForKey(QStringLiteral("usesEstimatedPowerInformation"))->isEnabled());
    }
    EditedDocument mixed({"Biking", "Running"});
    // One activity that is not Biking is enough to turn the option off for the whole selection.
    EXPECT_FALSE(ActivityOptionsViewController(mixed.activities, *mixed.data).estimatedPowerEnabled());

    // The differing value is set-up, so it is kept off the undo stack; otherwise undoAll() would
    // count it and also revert it.
    doc.undo.disableUndoRegistration();
    doc.activities[1]->setUsesStopDetection(false);
    doc.undo.enableUndoRegistration();
    ActivityOptionsViewController options(doc.activities, *doc.data);
    QCheckBox* stops = options.checkBoxForKey(QStringLiteral("usesStopDetection"));
    EXPECT_EQ(stops->checkState(), Qt::PartiallyChecked);
    // A click on the mixed state turns the option on for all activities rather than off.
    stops->click();
    EXPECT_TRUE(doc.activities[0]->usesStopDetection());
    EXPECT_TRUE(doc.activities[1]->usesStopDetection());
    EXPECT_EQ(doc.undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Change Stop Detection")));
    EXPECT_EQ(doc.undoAll(), 1);
    // Undo restores each activity's own former value, not one common value.
    EXPECT_FALSE(doc.activities[1]->usesStopDetection());
}

// The last argument tells a new event from an existing one. The three panels share one event but
// keep their own answer in wantsEventAdded(), which turns true only when Save is clicked on a new
// event, not on Escape and not on Done.
TEST(EventPopover, OnlyTheSaveButtonOfANewEventAsksToAddIt)
{
    EditedDocument doc({});
    auto event = std::make_shared<KesaEvent>(platform::Date(7.4e8));
    EventDetailsViewController confirmed(*doc.data, event, true);
    EXPECT_EQ(confirmed.saveButton()->text(), platform::localized(QStringLiteral("UI-EVENTS:Add Event")));
    EXPECT_FALSE(confirmed.wantsEventAdded());
    confirmed.saveButton()->window()->show();
    testsupport::clickAt(confirmed.saveButton());
    EXPECT_TRUE(confirmed.wantsEventAdded());

    EventDetailsViewController escaped(*doc.data, event, true);
    escaped.cancelEdits();
    EXPECT_FALSE(escaped.wantsEventAdded());
    EventDetailsViewController existing(*doc.data, event, false);
    EXPECT_EQ(existing.saveButton()->text(), platform::localized(QStringLiteral("UI-EVENTS:Done")));
    existing.saveButton()->window()->show();
    testsupport::clickAt(existing.saveButton());
    EXPECT_FALSE(existing.wantsEventAdded());

    EventDetailsWindowController window(*doc.data, event, true, nullptr, QRectF());
    EXPECT_FALSE(window.closesWhenLoosingKey());
}

// Counts the callbacks. The panels are given its address, so it is declared before them and
// outlives them.
struct SegmentDelegate final : SegmentDetailsViewControllerDelegate {
    int finished = 0, cancelled = 0;
    void segmentDetailsViewControllerDidFinishEditingSegment(SegmentDetailsViewController&, KesaSegment&) override { ++finished; }
    void segmentDetailsViewControllerDidCancelEditingSegment(SegmentDetailsViewController&, KesaSegment&) override { ++cancelled; }
};

// The argument is the average gradient, not the category, which the segment derives itself. A
// positive gradient gets a distance of 10000, any other 100, so that 8.0 yields a category below 5
// and 0.0 yields exactly 5.
std::shared_ptr<KesaSegment> segmentOfCategory(double gradient)
{
    std::vector<GeoCoordinatePtr> line{GeoCoordinate::geoCoordinateWithLatitude(47.37, 8.54, 400),
                                       GeoCoordinate::geoCoordinateWithLatitude(47.40, 8.56, 900)};
    auto segment = KesaSegment::initWithName(QStringLiteral("Climb"), line.front(), line.back(),
                                             GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
    segment->setDistance(gradient > 0 ? 10000.0 : 100.0);
    segment->setGradientAverage(gradient);
    return segment;
}

TEST(SegmentDetailsPopover, CategoryRingHeadingAndButtons)
{
    testsupport::SteppedClock clock;
    EditedDocument doc({"Biking"});
    SegmentDelegate delegate;
    const auto steep = segmentOfCategory(8.0);
    const auto flat = segmentOfCategory(0.0);
    // Category 5 means an empty ring, so the ring checks need one segment at 5 and one below it.
    EXPECT_EQ(flat->category(), 5);
    ASSERT_LT(steep->category(), 5);

    SegmentDetailsViewController existing(*doc.data, doc.activities[0], flat, QString(), false, &delegate);
    EXPECT_TRUE(existing.cancelButton()->isHidden()) << "no Cancel for an existing segment";
    EXPECT_TRUE(existing.headingField()->isHidden()) << "no heading without a location";
    clock.advance(1.0);
    // The wait is over by now, but (5 - 5) / 5 leaves the ring of the flat segment empty.
    EXPECT_DOUBLE_EQ(existing.categoryView()->progress(), 0.0);

    SegmentDetailsViewController fresh(*doc.data, doc.activities[0], steep, QString(), true, &delegate);
    EXPECT_FALSE(fresh.cancelButton()->isHidden());
    EXPECT_DOUBLE_EQ(fresh.categoryView()->progress(), 0.0);
    clock.advance(0.4);
    EXPECT_DOUBLE_EQ(fresh.categoryView()->progress(), 0.0) << "the ring waits 0.5 s";
    // Now 0.9 s after the panel was made: the wait has passed and the ring has reached its final
    // share. A category of 2, for example, would fill (5 - 2) / 5 = 0.6.
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(fresh.categoryView()->progress(), (5.0 - double(steep->category())) / 5.0);

    const QString oneLine = QStringLiteral("New segment in Zürich");
    const QString threeLines = QStringLiteral("New segment in a very long place name that goes on and on over several "
                                              "lines of the heading, on and on and on");
    // Both panels show the same segment, so only the heading can make their heights differ.
    SegmentDetailsViewController shortHeading(*doc.data, doc.activities[0], steep, oneLine, true, &delegate);
    SegmentDetailsViewController longHeading(*doc.data, doc.activities[0], steep, threeLines, true, &delegate);
    EXPECT_GT(longHeading.view()->height(), shortHeading.view()->height()) << "a long heading grows the popover";
    EXPECT_GT(shortHeading.view()->height(), existing.view()->height()) << "without heading the space goes";
    existing.doneEdit();
    // Four panels share the delegate, but only the one that was finished may report.
    EXPECT_EQ(delegate.finished, 1);
}

} // namespace
