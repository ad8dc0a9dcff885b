/*
 * Exercises widget bindings from both ends: a test puts model objects behind a source, binds a Qt
 * widget to one of their keys, then acts as the user or changes the model and compares the two
 * sides. Most tests get their objects, full selection, proxy and undo manager from one fixture,
 * whose parts share that undo manager. Since the model's setters register undo, counting the steps
 * shows how a write over several objects was grouped. Text and date edits stay pending until a
 * commit or Return, while a click writes at once. The number tests also change the process-wide
 * default locale and must put it back.
 */
#include "platform/appkit/Binding.h"
#include "platform/appkit/TokenField.h"
#include "platform/appkit/TypedNumber.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/values/Observable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// An activity-like model object; every setter registers its undo, as the store does.
class Entry : public Observable {
public:
    explicit Entry(UndoManager* undo) : m_undo(undo) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built on the first call and shared by all entries, starting from a copy of the base
        // class's table. The names here must match the keys the setters pass to set(), because an
        // undo writes the old value back by that key.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("location", &Entry::location, &Entry::setLocation)
                                               .property("distance", &Entry::distance, &Entry::setDistance)
                                               .property("locked", &Entry::locked, &Entry::setLocked)
                                               .property("date", &Entry::date, &Entry::setDate)
                                               .property("tags", &Entry::tags, &Entry::setTags);
        return table;
    }
    std::optional<QString> location() const { return m_location; }
    void setLocation(std::optional<QString> v) { set(QStringLiteral("location"), m_location, std::move(v)); }
    std::optional<double> distance() const { return m_distance; }
    void setDistance(std::optional<double> v) { set(QStringLiteral("distance"), m_distance, v); }
    bool locked() const { return m_locked; }
    void setLocked(bool v) { set(QStringLiteral("locked"), m_locked, v); }
    std::optional<QStringList> tags() const { return m_tags; }
    void setTags(std::optional<QStringList> v) { set(QStringLiteral("tags"), m_tags, std::move(v)); }
    Date date() const { return m_date; }
    void setDate(Date v) { set(QStringLiteral("date"), m_date, v); }

private:
    // Common path of the setters: register the way back, then change the field with notification.
    // Old and new value are not compared, so setting an equal value registers an undo too.
    template <class T> void set(const QString& key, T& field, T value)
    {
        if (m_undo) {
            // Copied before changeValue, which gets the field by reference and overwrites it; the
            // closure keeps this copy until the undo runs.
            T old = field;
            m_undo->registerUndo(this, [this, key, old] { setValueForKey(ValueConvert<T>::to(old), key); });
        }
        changeValue(key, field, std::move(value));
    }

    std::optional<QString> m_location;
    std::optional<double> m_distance;
    std::optional<QStringList> m_tags;
    bool m_locked = false;
    Date m_date;
    // Not owned, so it must outlive the entry. Null is allowed and makes the setters register no
    // undo.
    UndoManager* m_undo;
};

// Metres shown as kilometres.
class KilometreTransformer : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    // 12345 becomes 12.345. Null stays null instead of becoming 0, so an entry without a distance
    // can still show as empty.
    Value transformedValue(const Value& v) const override { return v.isNull() ? v : Value(v.toDouble() / 1000.0); }
    Value reverseTransformedValue(const Value& v) const override
    {
        // 7.5 becomes 7500. Null passes through, which lets an emptied field clear the distance,
        // but a non-null value that yields no number becomes 0 here, so this method does not
        // itself report an unreadable text.
        return v.isNull() ? v : Value(ValueTransformer::doubleValue(v).value_or(0) * 1000.0);
    }
};

// Member order matters: the undo manager is declared first and so destroyed last, after the
// entries and the proxy that were given its address. Tests declare their widgets after the
// fixture, so the widgets go before any of this.
struct Fixture {
    UndoManager undo;
    std::shared_ptr<ArrayController> controller = std::make_shared<ArrayController>();
    std::vector<std::shared_ptr<Entry>> entries;
    std::shared_ptr<SelectionProxy> proxy;

    explicit Fixture(int count)
    {
        // Grouping must not depend on the event loop: the check box test clicks twice without
        // returning to it and expects two steps.
        undo.setGroupsByEvent(false);
        ValueArray content;
        for (int i = 0; i < count; ++i) {
            entries.push_back(std::make_shared<Entry>(&undo));
            // The controller gets the same objects that entries holds, so a test can change an
            // entry directly and expect the bound widget to follow.
            content.push_back(Value(ObjectPtr(entries.back())));
        }
        controller->setContent(content);
        IndexSet all;
        // Both ends belong to the range: 10 entries give 0 to 9. With no entries the end would be
        // -1, so the set is left empty.
        if (count > 0) all.insertRange(0, count - 1);
        controller->setSelectionIndexes(all);
        proxy = std::make_shared<SelectionProxy>(controller, &undo);
        undo.removeAllActions();
    }
    // Values set before editing starts register no undo.
    template <class F> void prepare(F f)
    {
        // For values that are set after construction. Without this the entries' setters would
        // register actions that undoSteps() later counts along with the edit under test.
        undo.disableUndoRegistration();
        f();
        undo.enableUndoRegistration();
    }
    // Counts by undoing, so afterwards the model is back where it was when the stack was last
    // emptied, and a second call gives 0. Checks of edited values belong before the call, checks
    // of restored values after it.
    int undoSteps()
    {
        int steps = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++steps;
        }
        return steps;
    }
};

// Three different texts, so a test can tell from the placeholder which state the binding found:
// differing values, nothing selected, or a null value.
BindingOptions placeholders()
{
    BindingOptions options;
    options.multipleValuesPlaceholder = QStringLiteral("Multiple Values");
    options.noSelectionPlaceholder = QStringLiteral("No Selection");
    options.nullPlaceholder = QStringLiteral("None");
    return options;
}

// Selecting all first makes the first key replace the old text instead of adding to it. Real key
// events are needed because QLineEdit reports them as user edits, which it does not do for
// setText().
void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST(BindingTest, LineEditShowsValuesAndPlaceholders)
{
    // The number of locations also sets the number of entries. With selectNone the entries exist
    // but none is selected, which is the one case expected to make the field read-only; differing
    // or null values stay editable.
    struct Case {
        std::vector<std::optional<QString>> locations;
        bool selectNone;
        QString text;
        QString placeholder;
        bool readOnly;
    };
    const Case cases[] = {
        {{QString("Park"), QString("Park")}, false, "Park", "", false},
        {{QString("Park"), QString("Lake")}, false, "", "Multiple Values", false},
        {{std::nullopt}, false, "", "None", false},
        {{QString("Park")}, true, "", "No Selection", true},
    };
    for (const Case& c : cases) {
        Fixture f(int(c.locations.size()));
        for (size_t i = 0; i < c.locations.size(); ++i) f.entries[i]->setLocation(c.locations[i]);
        if (c.selectNone) f.controller->setSelectionIndexes({});
        QLineEdit field;
        Binding::bind(&field, f.proxy, "location", placeholders());
        EXPECT_EQ(field.text(), c.text) << c.placeholder.toStdString();
        EXPECT_EQ(field.placeholderText(), c.placeholder);
        EXPECT_EQ(field.isReadOnly(), c.readOnly);
    }
}

TEST(BindingTest, AnEditOverTenObjectsIsOneUndoStepAndAnUntouchedFieldWritesNothing)
{
    Fixture f(10);
    for (int i = 0; i < 10; ++i) f.entries[size_t(i)]->setLocation(QStringLiteral("Place %1").arg(i));
    // The ten setters above each registered an undo. Dropping them leaves the typed edit as the
    // only thing counted at the end.
    f.undo.removeAllActions();
    QLineEdit field;
    Binding* binding = Binding::bind(&field, f.proxy, "location", placeholders());

    // The field is empty here because the ten places differ. Writing that empty text would wipe
    // them all, so a commit without typing has to report false and change nothing.
    EXPECT_FALSE(binding->commitEditing()) << "nothing typed";
    EXPECT_EQ(f.entries[3]->location(), QStringLiteral("Place 3"));

    type(&field, "Harbour");
    EXPECT_TRUE(binding->hasPendingEdit());
    EXPECT_TRUE(binding->commitEditing());
    for (const auto& entry : f.entries) EXPECT_EQ(entry->location(), QStringLiteral("Harbour"));
    EXPECT_EQ(field.text(), QStringLiteral("Harbour"));
    EXPECT_EQ(f.undoSteps(), 1);
    // Holds because undoSteps() has just undone the edit; one step must bring back ten different
    // values.
    EXPECT_EQ(f.entries[3]->location(), QStringLiteral("Place 3"));
}

TEST(BindingTest, CommitAndDiscardOfTheFieldBeingTyped)
{
    Fixture f(1);
    f.entries[0]->setLocation(QStringLiteral("Park"));
    QLineEdit field;
    QLineEdit other;
    BindingSet set;
    // The set commits or discards its bindings together, so the second, untouched field shows that
    // a shared commit writes just what was typed.
    set.add(Binding::bind(&field, f.proxy, "location"));
    set.add(Binding::bind(&other, f.proxy, "distance"));

    type(&field, "Lake");
    set.discardEditing();
    EXPECT_EQ(field.text(), QStringLiteral("Park"));
    EXPECT_EQ(f.entries[0]->location(), QStringLiteral("Park"));

    type(&field, "Lake");
    EXPECT_TRUE(set.commitEditing());
    EXPECT_EQ(f.entries[0]->location(), QStringLiteral("Lake"));
    EXPECT_FALSE(f.entries[0]->distance().has_value()) << "the untouched field wrote nothing";

    // Return commits as well.
    type(&field, "Sea");
    // No commitEditing() call follows: the key press alone has to write the value.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(f.entries[0]->location(), QStringLiteral("Sea"));
}

TEST(BindingTest, AChangeFromElsewhereShowsUnlessTheUserIsTyping)
{
    Fixture f(1);
    QLineEdit field;
    Binding::bind(&field, f.proxy, "location");
    // Nothing has been typed yet, so the model's change shows at once. After "La" is typed, the
    // later change to "Hill" must not replace the user's text.
    f.entries[0]->setLocation(QStringLiteral("Park"));
    EXPECT_EQ(field.text(), QStringLiteral("Park"));
    type(&field, "La");
    f.entries[0]->setLocation(QStringLiteral("Hill"));
    EXPECT_EQ(field.text(), QStringLiteral("La"));
}

TEST(BindingTest, TransformerShowsAndReadsBackNumbers)
{
    Fixture f(2);
    f.entries[0]->setDistance(12345.0);
    f.entries[1]->setDistance(12345.0);
    QLineEdit field;
    BindingOptions options;
    options.transformer = std::make_shared<KilometreTransformer>();
    Binding* binding = Binding::bind(&field, f.proxy, "distance", options);
    // 12345 metres are 12.345 kilometres, shown with two decimals. The expected text is built with
    // the default locale, so the test does not depend on the machine's decimal sign.
    EXPECT_EQ(field.text(), QLocale().toString(12.35, 'f', 2));

    type(&field, QLocale().toString(7.5, 'f', 1));
    binding->commitEditing();
    EXPECT_DOUBLE_EQ(*f.entries[0]->distance(), 7500.0);
    EXPECT_DOUBLE_EQ(*f.entries[1]->distance(), 7500.0);

    field.selectAll();
    // Backspace over the selection leaves an empty text, which must be committed as null and not
    // as 0.
    QTest::keyClick(&field, Qt::Key_Backspace);
    binding->commitEditing();
    EXPECT_FALSE(f.entries[0]->distance().has_value()) << "an emptied field clears the value";
}

// What a user types is read as the locale writes numbers: its thousands separators accepted, a
// unit after the number left, and a text the locale would not write refused rather than cut short.
TEST(TypedNumberTest, ReadsTheLocalesNumbersAndRefusesWhatItWouldNotWrite)
{
    // A separator counts only where the locale would put it. In en_US "1,5" has one digit after
    // the comma and "1234,567" four before it, so neither is read as 1, 15 or 1234567; in de_DE
    // the same "1,5" is 1.5 and "1.5" is refused. A unit may follow after a space or a thin one,
    // but "km" alone has no number. French takes a plain space as well as U+202F between
    // thousands.
    const struct {
        const char* locale;
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"en_US", "16,396.44", 16396.44},
        {"en_US", "16,396.44 mi", 16396.44},
        {"en_US", "1,234,567", 1234567},
        {"en_US", "-3.5", -3.5},
        {"en_US", ".5", 0.5},
        {"en_US", "12\u200Akm", 12},
        {"en_US", "1,5", std::nullopt},
        {"en_US", "1234,567", std::nullopt},
        {"en_US", "1.2.3", std::nullopt},
        {"en_US", "12 345", std::nullopt},
        {"en_US", "km", std::nullopt},
        {"de_DE", "16.396,44", 16396.44},
        {"de_DE", "1,5", 1.5},
        {"de_DE", "1.5", std::nullopt},
        {"fr_FR", "16 396,44", 16396.44},
        {"fr_FR", "16\u202F396,44", 16396.44},
        {"en_US_POSIX", "30,349", 30349},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        EXPECT_EQ(typedNumber(QString::fromUtf8(c.text), Locale(QString::fromLatin1(c.locale))), c.number);
    }
    // A number shown with its thousands parted reads back whole.
    const QLocale before;
    // The calls below name no locale, so the default is switched for each round. The apostrophe in
    // the format asks for thousands separators, and the first text also carries a unit that
    // reading must leave aside.
    for (const char* name : {"en_US", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(typedNumber(format("%'.2f\u200A%@", 16396.44, "mi")), 16396.44);
        EXPECT_EQ(typedNumber(format("%'ld", 118010)), 118010);
    }
    // The default locale belongs to the whole process, so later tests would inherit the last one.
    // EXPECT failures do not leave the function, so this line is still reached after one.
    QLocale::setDefault(before);
}

// Every kind of edited number field (a plain number, one shown through a transformer) shows the
// stored value with the locale's thousands and reads that text back unchanged; a text the locale
// would not write leaves the stored value as it was.
TEST(BindingTest, NumbersWithThousandsReadBackWholeAndAnUnreadableTextKeepsTheValue)
{
    const QLocale before;
    for (const char* name : {"en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const bool transformed : {false, true}) {
            Fixture f(1);
            f.prepare([&] { f.entries[0]->setDistance(16396440.0); });
            QLineEdit field;
            BindingOptions options;
            if (transformed) options.transformer = std::make_shared<KilometreTransformer>();
            Binding* binding = Binding::bind(&field, f.proxy, "distance", options);
            const QString shown = field.text();
            // The same stored value gives 16,396,440 without the transformer and 16,396.44 with
            // it, in en_US.
            EXPECT_EQ(shown,
                      transformed ? QLocale().toString(16396.44, 'f', 2) : QLocale().toString(16396440.0, 'f', 0));
            // Makes sure the text really has separators; without them the round trip below would
            // prove nothing.
            EXPECT_TRUE(shown.contains(QLocale().groupSeparator()));
            type(&field, shown);
            binding->commitEditing();
            EXPECT_DOUBLE_EQ(*f.entries[0]->distance(), 16396440.0);

            // Gives "1,2" in en_US and "1.2" in de_DE: a separator followed by a single digit,
            // which neither locale would write.
            type(&field, QStringLiteral("1") + QLocale().groupSeparator() + QStringLiteral("2"));
            binding->commitEditing();
            EXPECT_DOUBLE_EQ(*f.entries[0]->distance(), 16396440.0) << "refused, not stored as 1";
            EXPECT_EQ(field.text(), shown);
        }
    }
    QLocale::setDefault(before);
}

TEST(BindingTest, ComboRuleEmptyMeansUntouchedUntilDeleteOrBackspace)
{
    // An empty field over differing values is ambiguous: left alone or cleared on purpose. Delete
    // or Backspace settles it, although neither changes the already empty text, so the binding has
    // to notice the key itself.
    struct Case {
        const char* name;
        std::vector<int> keys; // pressed in the field before committing
        QString typed;
        std::optional<QString> expected0, expected1;
    };
    const Case cases[] = {
        {"untouched", {}, "", QString("Park"), QString("Lake")},
        {"delete", {Qt::Key_Delete}, "", std::nullopt, std::nullopt},
        {"backspace", {Qt::Key_Backspace}, "", std::nullopt, std::nullopt},
        {"typed", {}, "Sea", QString("Sea"), QString("Sea")},
    };
    for (const Case& c : cases) {
        Fixture f(2);
        f.entries[0]->setLocation(QStringLiteral("Park"));
        f.entries[1]->setLocation(QStringLiteral("Lake"));
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({"Park", "Lake"});
        Binding* binding = Binding::bindComboBox(&combo, f.proxy, "location", placeholders());
        // Qt makes the first item current when items are added to an empty combo box, so "Park"
        // would show here if the binding did not clear it.
        EXPECT_EQ(combo.currentText(), QString()) << c.name;
        EXPECT_EQ(combo.lineEdit()->placeholderText(), QStringLiteral("Multiple Values"));
        for (int key : c.keys) QTest::keyClick(combo.lineEdit(), Qt::Key(key));
        if (!c.typed.isEmpty()) QTest::keyClicks(combo.lineEdit(), c.typed);
        binding->commitEditing();
        EXPECT_EQ(f.entries[0]->location(), c.expected0) << c.name;
        EXPECT_EQ(f.entries[1]->location(), c.expected1) << c.name;
    }
}

TEST(BindingTest, CheckBoxShowsMixedAndAClickSetsAllInOneStep)
{
    Fixture f(3);
    // One locked entry out of three gives the mixed state. A click on it must lock all three, and
    // the next click must unlock them.
    f.prepare([&] { f.entries[1]->setLocked(true); });
    QCheckBox box;
    Binding::bind(&box, f.proxy, "locked");
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    box.click();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    for (const auto& entry : f.entries) EXPECT_TRUE(entry->locked());
    box.click();
    for (const auto& entry : f.entries) EXPECT_FALSE(entry->locked());
    // One step per click, not one per entry. The first undo locks all again, the second returns to
    // the mixed start checked below.
    EXPECT_EQ(f.undoSteps(), 2);
    EXPECT_TRUE(f.entries[1]->locked());
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
}

TEST(BindingTest, PopUpSelectsTheMatchingChoiceAndWritesItsValue)
{
    Fixture f(2);
    f.entries[0]->setLocation(QStringLiteral("Europe/Berlin"));
    f.entries[1]->setLocation(QStringLiteral("Asia/Tokyo"));
    QComboBox popUp;
    std::vector<std::pair<QString, Value>> choices = {{"Berlin time", Value(QStringLiteral("Europe/Berlin"))},
                                                      {"Tokyo time", Value(QStringLiteral("Asia/Tokyo"))}};
    Binding::bindPopUp(&popUp, f.proxy, "location", choices, placeholders());
    EXPECT_EQ(popUp.currentIndex(), -1);
    EXPECT_EQ(popUp.placeholderText(), QStringLiteral("Multiple Values"));
    // Setting the index in code does not emit activated(), which Qt keeps for a choice by the
    // user, so the signal is emitted by hand to play that part.
    popUp.setCurrentIndex(1);
    emit popUp.activated(1);
    EXPECT_EQ(f.entries[0]->location(), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(popUp.currentIndex(), 1);
    EXPECT_EQ(popUp.currentText(), QStringLiteral("Tokyo time"));
}

TEST(BindingTest, DateTimeEditShowsWallClockOfItsZoneAndAZoneChangeKeepsTheMoment)
{
    Fixture f(1);
    const Date moment = *Date::fromISO8601(u"2026-07-01T10:00:00Z");
    f.entries[0]->setDate(moment);
    QDateTimeEdit edit;
    Binding* binding = Binding::bind(&edit, f.proxy, "date");
    // In July Berlin is two hours ahead of UTC and New York four behind, so 10:00 UTC shows as
    // 12:00 and then as 06:00.
    binding->setTimeZone(TimeZone::fromName("Europe/Berlin"));
    EXPECT_EQ(edit.dateTime().time(), QTime(12, 0));
    binding->setTimeZone(TimeZone::fromName("America/New_York"));
    EXPECT_EQ(edit.dateTime().time(), QTime(6, 0));
    EXPECT_EQ(f.entries[0]->date(), moment) << "the zone only changes what is shown";

    // 08:30 entered as New York time is 12:30 UTC.
    edit.setDateTime(QDateTime(QDate(2026, 7, 1), QTime(8, 30), Qt::UTC));
    binding->commitEditing();
    EXPECT_EQ(f.entries[0]->date(), *Date::fromISO8601(u"2026-07-01T12:30:00Z"));
}

TEST(BindingTest, DateTimeEditOverSeveralShowsThePlaceholderDateAndWritesAll)
{
    Fixture f(2);
    f.entries[0]->setDate(*Date::fromISO8601(u"2026-03-01T09:00:00Z"));
    f.entries[1]->setDate(*Date::fromISO8601(u"2026-03-02T09:00:00Z"));
    QDateTimeEdit edit;
    BindingOptions options;
    // A date editor has no empty state to show, so a real date stands in for differing values. It
    // equals the first entry's date, and a commit that took it for an edit would copy it to the
    // second.
    options.multipleValuesPlaceholderValue = Value(f.entries[0]->date());
    Binding* binding = Binding::bind(&edit, f.proxy, "date", options);
    // With UTC the digits in the editor equal those in the ISO texts.
    binding->setTimeZone(TimeZone::utc());
    EXPECT_EQ(edit.dateTime(), QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    EXPECT_FALSE(binding->commitEditing()) << "showing the placeholder is no edit";
    EXPECT_NE(f.entries[0]->date(), f.entries[1]->date());

    edit.setDateTime(QDateTime(QDate(2026, 3, 5), QTime(7, 0), Qt::UTC));
    binding->commitEditing();
    EXPECT_EQ(f.entries[0]->date(), *Date::fromISO8601(u"2026-03-05T07:00:00Z"));
    EXPECT_EQ(f.entries[1]->date(), f.entries[0]->date());
}

TEST(BindingTest, TokenFieldWritesTheTokensToEveryObjectAtOnce)
{
    Fixture f(2);
    f.prepare([&] {
        f.entries[0]->setTags(QStringList{"hills"});
        f.entries[1]->setTags(QStringList{"flat"});
    });
    platform::TokenField field;
    Binding::bind(&field, f.proxy, "tags", placeholders());
    EXPECT_EQ(field.count(), 0) << "differing tags show no tokens";
    EXPECT_EQ(field.toolTip(), QStringLiteral("Multiple Values"));

    auto* editor = field.findChild<QLineEdit*>();
    // Fatal, unlike the other checks, because the key clicks below need the editor.
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("race"));
    // Return turns the typed text into a token, and that change is written to both entries without
    // a commit.
    QTest::keyClick(editor, Qt::Key_Return);
    for (const auto& entry : f.entries) EXPECT_EQ(entry->tags(), QStringList{"race"});
    EXPECT_EQ(f.undoSteps(), 1);
    EXPECT_EQ(f.entries[0]->tags(), QStringList{"hills"});
}

TEST(BindingTest, PlainTextIsCommittedWhenTheEditEndsOrOnCommit)
{
    Fixture f(1);
    QPlainTextEdit notes;
    Binding* binding = Binding::bind(&notes, f.proxy, "location");
    // Replacing the text from code counts as a pending edit here, so no key events are needed.
    // Discarding goes back to the stored null, shown as empty text.
    notes.setPlainText(QStringLiteral("Two\nlines"));
    EXPECT_TRUE(binding->hasPendingEdit());
    binding->discardEditing();
    EXPECT_EQ(notes.toPlainText(), QString());
    notes.setPlainText(QStringLiteral("Windy"));
    binding->commitEditing();
    EXPECT_EQ(f.entries[0]->location(), QStringLiteral("Windy"));
}

TEST(BindingTest, LabelShowsTheValueOrItsPlaceholder)
{
    Fixture f(2);
    QLabel label;
    Binding::bind(&label, f.proxy, "location", placeholders());
    // Both locations are null, which is one common value and so gives the null placeholder.
    // Setting just one of them makes null and "Park" differ.
    EXPECT_EQ(label.text(), QStringLiteral("None"));
    f.entries[0]->setLocation(QStringLiteral("Park"));
    EXPECT_EQ(label.text(), QStringLiteral("Multiple Values"));
    f.entries[1]->setLocation(QStringLiteral("Park"));
    EXPECT_EQ(label.text(), QStringLiteral("Park"));
}

TEST(BindingTest, ABindingOfOneObjectAndRebinding)
{
    UndoManager undo;
    auto entry = std::make_shared<Entry>(nullptr);
    // Binds straight to one object, without a controller or selection.
    auto source = std::make_shared<ObservableKeyValueSource>(entry);
    auto field = std::make_unique<QLineEdit>();
    Binding* first = Binding::bind(field.get(), source, "location");
    // Binding the same widget again replaces the earlier binding; one child is left, so the first
    // pointer must not be used from here on.
    Binding* second = Binding::bind(field.get(), source, "location");
    EXPECT_EQ(Binding::bindingOf(field.get()), second);
    EXPECT_EQ(field->findChildren<Binding*>().size(), 1u);
    (void)first;
    entry->setLocation(QStringLiteral("Park"));
    EXPECT_EQ(field->text(), QStringLiteral("Park"));
    field.reset(); // the binding goes with its widget and stops observing
    // The entry outlives the widget, so this change would reach a binding that was still
    // observing.
    entry->setLocation(QStringLiteral("Lake"));
    Binding::unbind(nullptr);
}

} // namespace
