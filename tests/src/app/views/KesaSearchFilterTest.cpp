/*
 * Drives the search field, its filter popover and the controller that joins them with simulated
 * keys and clicks, and checks texts, signals and predicates. The popover writes its terms into the
 * field as plain text, and the field's action carries the whole text. The controller turns that
 * text into a predicate and notes it as a recent search in the document preferences. The popover
 * reads these same preferences for its tokens, so both sides share one list.
 */
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/app/views/SearchQueryBuilderViewController.h"

#include "platform/appkit/TokenField.h"
#include "support/TestSupport.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/Units.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The cast comes before the complement so that it is taken in 64 bits; a 32-bit unsigned
// complement would widen with zeros and drop the high option bits.
constexpr int64_t kMiles = kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricDistance | kUnitOptionMetricSpeed);

// Holds the process-wide beep handler for its lifetime and then puts the former one back. The
// handler captures this, so the object has to stay where it was built.
struct BeepCounter {
    BeepCounter() { previous = platform::setSystemBeepHandler([this] { ++beeps; }); }
    ~BeepCounter() { platform::setSystemBeepHandler(previous); }
    platform::SystemBeepHandler previous;
    int beeps = 0;
};

// A popover's content over a field, with the field's actions counted.
struct Popover {
    // Members are built in declaration order, so preferences and field exist before content takes
    // them. They are destroyed in reverse, so content goes before the field it points to.
    explicit Popover(int64_t units = kUnitOptionsAllMetric)
        : content(preferences, &field, units)
        , actions(&field, &KesaSearchField::searchAction)
    {
    }
    SearchQueryBuilderViewController& builder() { return content.searchQueryBuilderViewController(); }
    // Looks the row up by key because the rows are sorted by description. An unknown key selects
    // nothing and leaves the former field chosen.
    void chooseField(const QString& key)
    {
        const auto& fields = builder().searchableFields();
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].key == key) builder().selectFieldAtIndex(int(i));
    }
    // The field is chosen first because that refills the operators and empties the value; an
    // operator or value set earlier could be lost.
    void addTerm(const QString& key, const QString& op, const QString& value)
    {
        chooseField(key);
        builder().operatorsPopup()->setCurrentText(op);
        builder().valueField()->setText(value);
        QTest::mouseClick(builder().addButton(), Qt::LeftButton);
    }

    std::shared_ptr<KesaDocumentPreferences> preferences = std::make_shared<KesaDocumentPreferences>();
    KesaSearchField field;
    KesaSearchFilterViewController content;
    QSignalSpy actions;
};

} // namespace

TEST(SearchQueryBuilder, FieldsOperatorsAndUnitsFollowTheChosenField)
{
    for (const auto& [units, distanceUnit] : {std::pair<int64_t, const char*>{kUnitOptionsAllMetric, "km"}, std::pair<int64_t, const char*>{kMiles, "mi"}}) {
        SearchQueryBuilderViewController builder(nullptr, units);
        builder.view();
        const auto& fields = builder.searchableFields();
        ASSERT_EQ(fields.size(), 20u);
        // Comparing neighbours is enough to prove the whole list sorted, and equal descriptions
        // are allowed.
        for (size_t i = 1; i < fields.size(); ++i)
            EXPECT_LE(QString::localeAwareCompare(fields[i - 1].description(), fields[i].description()), 0);
        EXPECT_EQ(builder.fieldsPopup()->count(), 20);

        auto indexOf = [&](const QString& key) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i].key == key) return int(i);
            return -1;
        };
        builder.selectFieldAtIndex(indexOf("d"));
        EXPECT_EQ(builder.unitLabel()->text(), distanceUnit);
        EXPECT_EQ(builder.operatorsPopup()->count(), 6);
        builder.operatorsPopup()->setCurrentIndex(4); // "<"
        builder.valueField()->setText(" 10 ");
        // The spaces around the value are dropped: " 10 " gives "d < 10".
        EXPECT_EQ(builder.searchTerm(), "d < 10");

        // A text field offers two operators: index 4 is gone, the first is chosen; the value empties.
        builder.selectFieldAtIndex(indexOf("cc"));
        EXPECT_EQ(builder.operatorsPopup()->count(), 2);
        EXPECT_EQ(builder.operatorsPopup()->currentText(), "=");
        EXPECT_TRUE(builder.unitLabel()->text().isEmpty());
        EXPECT_TRUE(builder.valueField()->text().isEmpty());
        // Without a value there is no term at all, not a half one such as "cc =".
        EXPECT_EQ(builder.searchTerm(), std::nullopt);
        // Index 1 stays chosen when the next field has it.
        builder.operatorsPopup()->setCurrentIndex(1);
        builder.selectFieldAtIndex(indexOf("hr"));
        EXPECT_EQ(builder.operatorsPopup()->currentText(), ">=");
        EXPECT_EQ(builder.unitLabel()->text(), "bpm");
    }
}

TEST(SearchPopover, BuilderTermsJoinTheSearchTextAndAMissingTermBeeps)
{
    BeepCounter beeps;
    Popover p;
    p.field.setText("run");
    // Drops whatever setText() sent, so that the count below belongs to the click alone.
    p.actions.clear();

    p.addTerm("d", ">", "10");
    EXPECT_EQ(p.field.text(), "run; d > 10");
    ASSERT_EQ(p.actions.count(), 1); // sent once, so the window filters at once
    EXPECT_EQ(p.actions.takeFirst().at(0).toString(), "run; d > 10");
    EXPECT_TRUE(p.builder().valueField()->text().isEmpty());
    // The whole text is left selected, so the next typed character would replace it.
    EXPECT_EQ(p.field.selectedText(), "run; d > 10");

    // The field holding exactly the term: unchanged.
    p.field.setText("d > 10");
    p.actions.clear();
    p.addTerm("d", ">", "10");
    // Joining without a comparison would give "d > 10; d > 10" here.
    EXPECT_EQ(p.field.text(), "d > 10");
    EXPECT_EQ(beeps.beeps, 0);

    // No value: a beep and nothing else.
    p.actions.clear();
    // Two spaces count as no value, since trimming leaves nothing.
    p.addTerm("d", ">", "  ");
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_EQ(p.field.text(), "d > 10");
    EXPECT_EQ(p.actions.count(), 0);
}

TEST(SearchPopover, RecentSearchesAreTokensThatBecomeTheSearchText)
{
    Popover p;
    p.preferences->addSearchFilter("run");
    p.preferences->addSearchFilter("cc=de");
    platform::TokenField& recents = *p.content.recentsField();
    EXPECT_EQ(recents.objects(), (QVariantList{"cc=de", "run"})); // observed, newest first
    EXPECT_FALSE(recents.isEditable());

    // The widget is in no layout, so it gets its size by hand; tokenRect() needs tokens laid out
    // at a real width.
    recents.resize(300, recents.heightForWidth(300));
    QTest::mouseDClick(&recents, Qt::LeftButton, {}, recents.tokenRect(1).center());
    EXPECT_EQ(p.field.text(), "run");
    ASSERT_EQ(p.actions.count(), 1);

    // Deleting a token forgets that search.
    recents.selectToken(0);
    QTest::keyClick(&recents, Qt::Key_Delete);
    // Token 0 was "cc=de", so "run" is left. No controller listens to this field, so the double
    // click above has not moved "run" to the front.
    EXPECT_EQ(p.preferences->recentSearchFilters(), QStringList{"run"});
    EXPECT_EQ(p.content.recentSearchFilters(), QStringList{"run"});
}

TEST(SearchPopover, MakeGroupFollowsTheTextAndClearEmptiesIt)
{
    Popover p;
    // The button sits in the popover, but the request is a signal of the field, where the text is.
    QSignalSpy makeGroup(&p.field, &KesaSearchField::makeGroupRequested);
    EXPECT_FALSE(p.content.makeGroupButton()->isEnabled());
    p.field.setText("bike");
    EXPECT_TRUE(p.content.makeGroupButton()->isEnabled());
    QTest::mouseClick(p.content.makeGroupButton(), Qt::LeftButton);
    EXPECT_EQ(makeGroup.count(), 1);

    p.actions.clear();
    QTest::mouseClick(p.content.clearSearchButton(), Qt::LeftButton);
    EXPECT_TRUE(p.field.text().isEmpty());
    // Clearing sends the action too, so that a listener learns that the filter is gone.
    EXPECT_EQ(p.actions.count(), 1);
    EXPECT_FALSE(p.content.makeGroupButton()->isEnabled());
}

TEST(SearchController, EachTextGivesTheWindowItsPredicateAndARecentSearch)
{
    // The controller reads this variable through the lambda below, so a later assignment reaches
    // it without building it again.
    int64_t units = kUnitOptionsAllMetric;
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    std::vector<platform::PredicatePtr> handed;
    KesaSearchController search(preferences, [&](platform::PredicatePtr p) { handed.push_back(std::move(p)); },
                                [&] { return units; });
    const ActivityPtr activity = Activity::activity();
    // 12000 m lies between 10 km (10000 m) and 10 miles (about 16093 m), so one query matches in
    // the first units and fails in the second.
    activity->setValueForKey(platform::Value(12000.0), QStringLiteral("distance"));
    const platform::Value twelveKm(std::static_pointer_cast<platform::Object>(activity));

    QTest::keyClicks(search.searchField(), "d>10");
    // The texts were "d", "d>", "d>1" and "d>10"; back() belongs to the last.
    ASSERT_EQ(handed.size(), 4u); // one per typed character
    QTest::keyClicks(search.searchField(), " ");
    EXPECT_EQ(handed.size(), 4u); // a trailing space changes nothing: not handed again
    ASSERT_TRUE(handed.back());
    EXPECT_TRUE(handed.back()->evaluateWithObject(twelveKm));
    EXPECT_EQ(preferences->recentSearchFilters(), QStringList{"d>10"}); // typing on replaces the shorter text
    search.searchField()->setText("d>10");

    // The unit choices in force at each action: 10 miles is longer than 12 km.
    units = kMiles;
    // The text is the same as before, but its meaning changed with the units; keeping the old
    // predicate would still compare with 10 km.
    search.searchField()->setSearchTextAndSendAction("d>10");
    EXPECT_FALSE(handed.back()->evaluateWithObject(twelveKm));

    search.searchField()->clear();
    // An empty text is handed on as a null predicate, which stands for no filter.
    EXPECT_EQ(handed.back(), nullptr);
    EXPECT_EQ(search.searchPredicate(), nullptr);
    EXPECT_EQ(preferences->recentSearchFilters(), QStringList{"d>10"});
    EXPECT_FALSE(search.showSearchPopover()); // a field in no window opens nothing
}

TEST(SearchController, ThePopoverOpensAtTheMagnifierOnceAndGoesWhenClosed)
{
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    // A null predicate handler is accepted; this test follows the popover alone.
    KesaSearchController search(preferences, nullptr, [] { return int64_t(kUnitOptionsAllMetric); });
    QWidget window;
    window.resize(700, 500);
    // The popover needs a window to open over, so the field is parented and placed before the
    // window is shown.
    search.searchField()->setParent(&window);
    search.searchField()->setGeometry(450, 8, 220, 26);
    window.show();
    QSignalSpy makeGroup(&search, &KesaSearchController::makeGroupRequested);

    search.searchField()->searchButton()->trigger();
    ASSERT_NE(search.searchPopover(), nullptr);
    EXPECT_FALSE(search.showSearchPopover()); // one at a time
    search.searchField()->setText("run");
    // The request travels from the popover to the controller's own signal and carries the field's
    // text along.
    search.searchPopover()->searchFilterViewController().makeGroup();
    ASSERT_EQ(makeGroup.count(), 1);
    EXPECT_EQ(makeGroup.takeFirst().at(0).toString(), "run");

    search.searchPopover()->closeWindowAndMakeParentKey(false);
    // The controller may let go of the popover after the call has returned, so the test waits for
    // the pointer to clear.
    ASSERT_TRUE(testsupport::runUntil([&] { return search.searchPopover() == nullptr; }));
    EXPECT_TRUE(search.showSearchPopover()); // a new one after the old closed
}
