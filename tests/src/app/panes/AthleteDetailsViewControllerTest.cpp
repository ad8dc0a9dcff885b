/*
 * Drives the athlete view through its own fields and picture commands, and checks what reaches the
 * athlete model and what the view shows back. The fixture holds the document, settings and picture
 * source, and a test opens controllers over them, so anything a controller should find at opening
 * is set up first. From there a typed value goes from the field into the model, and heading, chart
 * and top colour are read back from the view. Changes made directly in the model or the settings
 * are used to check the opposite way.
 */
#include "src/app/panes/AthleteDetailsViewController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/widgets/BRChartView.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/text/Calendar.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/Units.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// A fake account: the picture it gives (null: none).
class AthleteTestPictures : public AthleteUserPictureSource {
public:
    QImage picture;
    QImage userPicture() const override { return picture; }
};

// The athlete view over a fresh document and test settings.
struct AthleteDetailsTest : ::testing::Test {
    // Members are initialised in the order they are declared: the defaults file needs the folder,
    // and the preferences need the defaults.
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    // Shared with the controllers that open() makes, so a test can change the picture while a view
    // is already open.
    std::shared_ptr<AthleteTestPictures> pictures = std::make_shared<AthleteTestPictures>();
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    int beeps = 0;
    // The handler is process-wide and captures this fixture, so the destructor must put the
    // previous one back before the counter goes away.
    platform::SystemBeepHandler previousBeep = platform::setSystemBeepHandler([this] { ++beeps; });

    AthleteDetailsTest() { app.setUnitOptions(kUnitOptionsAllMetric); }
    ~AthleteDetailsTest() override { platform::setSystemBeepHandler(previousBeep); }
    // Looked up through data on each call, so after a test replaces data this gives the new
    // document's athlete.
    KesaAthlete& athlete() { return *data->athlete(); }
    // Entries a day apart up to now, weights rising from 70 kg.
    void logDays(int days)
    {
        const double now = testsupport::WallClock::now().timeIntervalSinceReferenceDate;
        // Runs from the oldest entry to the newest, the last one an hour before now so that none
        // lies in the future. The weight grows with the age of the entry: logDays(3) adds 70.02,
        // 70.01 and then 70.00 kg.
        for (int i = days - 1; i >= 0; --i)
            athlete().addItemToHistoryForDate(platform::Date(now - i * 86400.0 - 3600.0), 70.0 + i * 0.01, 48.0, 185.0, 52.0, false);
    }
    // The form name selects the full or the mini layout. The controller is built over whatever
    // data points to at this moment, so replace or fill the document before calling.
    std::unique_ptr<AthleteDetailsViewController> open(const char* form = AthleteDetailsViewController::kDetailsForm)
    {
        return std::make_unique<AthleteDetailsViewController>(QString::fromLatin1(form), data, &app, pictures);
    }
    static void type(QLineEdit* field, const QString& text)
    {
        // QLineEdit::setText clears the modified flag and does not signal the end of editing, so
        // the flag is set after the text and the signal is sent by hand, as if a user had typed
        // and left the field.
        field->setText(text);
        field->setModified(true);
        Q_EMIT field->editingFinished();
    }
};

TEST_F(AthleteDetailsTest, TheTwoFormsAndTheChartWindowOfTheLog)
{
    const auto mini = open(AthleteDetailsViewController::kMiniDetailsForm);
    // The mini form leaves these controls out, and their accessors then return null; callers that
    // may have either form must check.
    EXPECT_FALSE(mini->chart());
    EXPECT_FALSE(mini->headingLabel());
    EXPECT_FALSE(mini->doneButton());
    EXPECT_TRUE(mini->athleteNameField());

    // An empty log: no chart, a shorter view.
    const auto empty = open();
    // The height without a chart, kept as the baseline the views with a log must exceed.
    const int shortHeight = empty->view()->height();
    EXPECT_TRUE(empty->chart()->isHidden());
    EXPECT_TRUE(empty->chartDescriptionLabel()->isHidden());

    // One log on each side of the chart's limit of 366 entries: 200 are charted whole with the
    // limit label hidden, while 400 are cut and the label appears.
    const struct {
        int days;
        bool limited;
    } cases[] = {{200, false}, {400, true}};
    for (const auto& c : cases) {
        // A new document for each case, otherwise the second log would be added to the first. It
        // must be in place before logDays, which writes to the current document's athlete.
        data = std::make_shared<KesaData>();
        logDays(c.days);
        const auto details = open();
        EXPECT_GT(details->view()->height(), shortHeight) << c.days;
        EXPECT_FALSE(details->chart()->isHidden()) << c.days;
        EXPECT_EQ(details->chartLimitLabel()->isHidden(), !c.limited) << c.days;
        // The smaller of the log's length and 366: 200 entries stay 200, 400 become 366.
        EXPECT_EQ(details->chartManagementController().athleteHistory().size(), size_t(std::min(c.days, 366))) << c.days;
        EXPECT_FALSE(details->chartManagementController().seriesConfigurable());
        EXPECT_FALSE(details->chartManagementController().seriesSupportZoom());
        EXPECT_FALSE(details->chart()->preferences()->allowsSelection());
    }
}

TEST_F(AthleteDetailsTest, TheHeadingFollowsTheName)
{
    const auto details = open();
    EXPECT_EQ(details->headingLabel()->text(), QStringLiteral("About Me"));
    // Set on the model and not through the field, so the heading can only change because the view
    // observes the athlete.
    athlete().setName(QStringLiteral("Ana"));
    EXPECT_EQ(details->headingLabel()->text(), QStringLiteral("About Ana"));
    // The trailing space is typed on purpose: the stored name and the heading both come out
    // trimmed.
    type(details->athleteNameField(), QStringLiteral("Bea "));
    EXPECT_EQ(athlete().name(), QStringLiteral("Bea"));
    EXPECT_EQ(details->headingLabel()->text(), QStringLiteral("About Bea"));
}

// Present values go to today's entry: an equal value adds nothing, two values on one day leave
// one entry holding the last and today's other values; one chart redraw per stored value. The
// present is the last second of a day, whatever the machine's clock says.
TEST_F(AthleteDetailsTest, PresentValuesAreRecordedTodayWithOneRedrawEach)
{
    // Start of the day, plus one calendar day, minus one second gives 23:59:59. Adding a calendar
    // day instead of 86400 seconds keeps this right on a day when the clocks change.
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::Date present =
        calendar.dateByAddingUnit(platform::Calendar::Day, 1, calendar.startOfDay(platform::Date(800000000.0)))
            .dateByAddingTimeInterval(-1);
    athlete().setClock([present] { return present; });
    // 25 hours before 23:59:59 is 22:59:59 on the day before, so this entry belongs to yesterday.
    const double yesterday = present.timeIntervalSinceReferenceDate - 86400.0 - 3600.0;
    athlete().addItemToHistoryForDate(platform::Date(yesterday), 72.0, 48.0, 185.0, 52.0, false);
    const auto details = open();
    const int redraws = details->chartUpdates();
    // Yesterday's weight typed again: the log stays at one entry, yet the chart is still redrawn
    // once.
    type(details->weightField(), QStringLiteral("72"));
    EXPECT_EQ(athlete().weightHistory().size(), 1u);
    EXPECT_EQ(details->chartUpdates(), redraws + 1);

    // The first differing value opens today's entry and the next two go into it, 71 replacing
    // 71.5. That leaves two entries in the log, yesterday's and today's.
    type(details->weightField(), QStringLiteral("71.5"));
    type(details->restingHeartrateField(), QStringLiteral("46"));
    type(details->weightField(), QStringLiteral("71"));
    ASSERT_EQ(athlete().weightHistory().size(), 2u);
    const auto today = athlete().currentHistoryItem();
    EXPECT_EQ(today->value(KesaAthleteWeightHistoryItem::KeyWeight), 71.0);
    EXPECT_EQ(today->value(KesaAthleteWeightHistoryItem::KeyRestingHeartrate), 46.0);
    // Never typed here: maximum heart rate and VO2max were carried over from yesterday's entry
    // when today's was made.
    EXPECT_EQ(today->value(KesaAthleteWeightHistoryItem::KeyMaximumHeartrate), 185.0);
    EXPECT_EQ(today->value(KesaAthleteWeightHistoryItem::KeyVO2max), 52.0);
    // One redraw for the repeated 72 and one for each of the three values after it.
    EXPECT_EQ(details->chartUpdates(), redraws + 4);
    EXPECT_TRUE(details->weightField()->text().startsWith(QStringLiteral("71.0"))) << qPrintable(details->weightField()->text());
    EXPECT_TRUE(details->weightField()->text().endsWith(QStringLiteral("kg"))) << qPrintable(details->weightField()->text());
}

TEST_F(AthleteDetailsTest, AUnitSwitchRedrawsAndReformats)
{
    logDays(3);
    // Set before opening, so that the size field has a value whose text can change with the units.
    athlete().setSize(1.80);
    app.setUnitOptions(kUnitOptionsAllMetric);
    const auto details = open();
    // Copied now, because the switch below rewrites the same fields in place.
    const QString metricWeight = details->weightField()->text(), metricSize = details->sizeField()->text();
    const int redraws = details->chartUpdates();
    // No option set means feet, inches and pounds; the open view has to follow without being
    // reopened.
    app.setUnitOptions(0);
    EXPECT_EQ(details->chartUpdates(), redraws + 1);
    EXPECT_NE(details->weightField()->text(), metricWeight);
    EXPECT_NE(details->sizeField()->text(), metricSize);
    EXPECT_TRUE(details->weightField()->text().contains(QStringLiteral("lbs"))) << qPrintable(details->weightField()->text());
    EXPECT_EQ(details->weightTitleLabel()->text(), details->weightColumnTitle());
    EXPECT_NE(details->weightColumnTitle(), QStringLiteral("Weight (kg)"));
}

// The welcome panel's athlete page: every field titled with its unit, a size typed read in that
// unit, and values shown whole in their fields.
TEST_F(AthleteDetailsTest, TheMiniFormNamesEachUnitAndReadsSizesInIt)
{
    // The expected metres follow from the typed text: 166 cm is 1.66 m, and 5' 6" is 66 inches of
    // 0.0254 m, which is 1.6764 m.
    const struct {
        int64_t units;
        const char* size;
        double metres;
        const char* weight;
        QStringList titles;
    } cases[] = {
        {kUnitOptionsAllMetric,
         "166",
         1.66,
         "60",
         {"Size (cm)", "Weight (kg)", "Resting Heart Rate (bpm)", "Maximum Heart Rate (bpm)", "VO2max (ml/kg/min)"}},
        {0,
         "5' 6\"",
         1.6764,
         "132",
         {"Size (ft/in)", "Weight (lbs)", "Resting Heart Rate (bpm)", "Maximum Heart Rate (bpm)",
          "VO2max (ml/kg/min)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        app.setUnitOptions(c.units);
        const auto mini = open(AthleteDetailsViewController::kMiniDetailsForm);
        QWidget* page = mini->view();
        page->show();
        QStringList titles;
        // Title labels are found by name, the field's object name followed by "Title"; renaming a
        // field in the form without its label breaks this lookup.
        for (QLineEdit* field : {mini->sizeField(), mini->weightField(), mini->restingHeartrateField(),
                                 mini->maximumHeartrateField(), mini->vo2maxField()})
            titles << page->findChild<QLabel*>(field->objectName() + QStringLiteral("Title"))->text();
        EXPECT_EQ(titles, c.titles);
        for (const auto& [field, text] :
             {std::pair{mini->sizeField(), c.size}, std::pair{mini->weightField(), c.weight}}) {
            field->setFocus();
            // The athlete is shared by both cases, so in the second the field already shows the
            // first one's size. Selecting it makes the typed text replace it.
            field->selectAll();
            QTest::keyClicks(field, QString::fromUtf8(text));
            // Return ends the editing, which is what hands the typed text to the athlete.
            QTest::keyClick(field, Qt::Key_Return);
        }
        ASSERT_TRUE(athlete().size());
        EXPECT_NEAR(*athlete().size(), c.metres, 1e-3);
        for (QLineEdit* field : {mini->sizeField(), mini->weightField()}) {
            const int room = field->contentsRect().width() - 8; // the frame's and the text's margins
            // The text as reformatted with its unit must fit, not just the characters typed.
            EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), room) << qPrintable(field->text());
        }
        page->hide();
    }
}

// A size typed on the welcome panel's page is read in the unit its title names, unless the text
// names its own; what is shown back is in the title's unit. The page reads its window's settings,
// never the process-wide ones (here the other system).
TEST_F(AthleteDetailsTest, ASizeTypedIsReadInTheUnitItsTitleNames)
{
    // The shown text is rounded to the title's unit: 1.6764 m appears as 168 cm, and 1.66 m, about
    // 65.35 inches, as 5ʹ 5ʺ. The bare 66 under feet is 66 times 0.3048, or 20.1168 m.
    const struct {
        int64_t units;
        const char* typed;
        double metres;
        const char* shown;
    } cases[] = {
        {kUnitOptionsAllMetric, "166", 1.66, "166\u200Acm"},
        {kUnitOptionsAllMetric, "66", 0.66, "66\u200Acm"},
        {kUnitOptionsAllMetric, "5' 6\"", 1.6764, "168\u200Acm"},
        {0, "5' 6\"", 1.6764, "5ʹ 6ʺ"},
        {0, "66\"", 1.6764, "5ʹ 6ʺ"},
        {0, "166 cm", 1.66, "5ʹ 5ʺ"},
        // A bare number is feet, as "6" is six feet: shown back as such under the title's unit.
        {0, "66", 20.1168, "66ʹ 0ʺ"},
    };
    // Static, so that the lambda can read it without a capture and the loop can change it between
    // cases.
    static int64_t s_otherUnits = 0;
    const units::UnitOptionsSource previous = units::setCurrentUnitOptionsSource([] { return s_otherUnits; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        app.setUnitOptions(c.units);
        // The process-wide units are set to the opposite system, so a page that read them in place
        // of its own settings would give a wrong size or title.
        s_otherUnits = c.units ? 0 : kUnitOptionsAllMetric;
        // With no size stored beforehand, the check after typing proves that this case stored one.
        athlete().setSize(std::nullopt);
        const auto mini = open(AthleteDetailsViewController::kMiniDetailsForm);
        mini->view()->show();
        QLineEdit* size = mini->sizeField();
        size->setFocus();
        QTest::keyClicks(size, QString::fromUtf8(c.typed));
        QTest::keyClick(size, Qt::Key_Return);
        ASSERT_TRUE(athlete().size());
        EXPECT_NEAR(*athlete().size(), c.metres, 1e-3);
        EXPECT_EQ(size->text(), QString::fromUtf8(c.shown));
        const QString title = mini->view()->findChild<QLabel*>(QStringLiteral("sizeFieldTitle"))->text();
        EXPECT_EQ(title, c.units ? QStringLiteral("Size (cm)") : QStringLiteral("Size (ft/in)"));
        mini->view()->hide();
    }
    // The source is process-wide, so the earlier one goes back for the tests that follow.
    units::setCurrentUnitOptionsSource(previous);
}

TEST_F(AthleteDetailsTest, PictureCommandsAndTheTopColour)
{
    const auto details = open();
    // Without a picture the top is green (the placeholder is a mask without colour of its own).
    const platform::Color placeholderColour = details->topContainerViewColor();
    EXPECT_EQ(placeholderColour, BRColors::greenColor());
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);

    // No account picture: a beep, nothing changes.
    details->setAthletePictureToUserPicture();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(athlete().picturePng().isEmpty());

    // The open view asks the same source object again at the next command, so it need not be
    // reopened.
    pictures->picture = red;
    details->setAthletePictureToUserPicture();
    EXPECT_FALSE(athlete().picturePng().isEmpty());
    // The top now takes its colour from the picture. Bounds are used instead of equality, leaving
    // room for small shifts in the conversion.
    EXPECT_GT(details->topContainerViewColor().redComponent(), 0.9);
    EXPECT_LT(details->topContainerViewColor().greenComponent(), 0.1);

    // A drop that carries no image is refused with a beep, and the picture already set stays.
    details->BRBorderedImageViewDidReceiveDroppedImage(*details->athleteImageView(), QImage());
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(athlete().picturePng().isEmpty());

    details->clearPicture();
    EXPECT_TRUE(athlete().picturePng().isEmpty());
    EXPECT_EQ(details->topContainerViewColor().redComponent(), placeholderColour.redComponent());
}

TEST_F(AthleteDetailsTest, ClosingCommitsOrDropsTheFieldBeingEdited)
{
    athlete().setName(QStringLiteral("Ana"));
    const struct {
        bool cancel;
        QString name;
    } cases[] = {{false, QStringLiteral("Bea")}, {true, QStringLiteral("Ana")}};
    for (const auto& c : cases) {
        // The previous case ends with the name "Cid", so the starting name is set again before the
        // view opens.
        athlete().setName(QStringLiteral("Ana"));
        const auto details = open();
        // The edit is left pending: the field is marked modified but no end of editing is
        // signalled, so only the closing call decides what becomes of the text.
        details->athleteNameField()->setText(QStringLiteral("Bea"));
        details->athleteNameField()->setModified(true);
        // Both calls close the view and let go of the athlete. cancelEdits drops the pending
        // "Bea", while disconnectObject first stores it.
        if (c.cancel) details->cancelEdits();
        else details->disconnectObject();
        EXPECT_EQ(athlete().name(), c.name) << c.cancel;
        EXPECT_FALSE(details->athlete()) << c.cancel;
        // A change after closing must not reach the heading, which shows that the observation
        // ended in both cases.
        athlete().setName(QStringLiteral("Cid")); // no longer observed
        EXPECT_NE(details->headingLabel()->text(), QStringLiteral("About Cid"));
    }
}
