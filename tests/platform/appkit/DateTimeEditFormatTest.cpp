/*
 * Checks the translation of ICU date patterns into QDateTimeEdit display formats, first as plain
 * strings, then through a real editor for two locales.
 */
#include "platform/appkit/DateTimeEditFormat.h"

#include <QDateTimeEdit>
#include <gtest/gtest.h>

using namespace platform;

TEST(DateTimeEditFormat, IcuPatternsBecomeTheEditorsFields)
{
    // A lone y becomes yyyy while yy stays, a becomes AP, and EEE becomes ddd. The zone field zzzz
    // is dropped together with the space before it; quoted text passes unchanged.
    const struct {
        const char* pattern;
        const char* format;
    } cases[] = {
        {"MMM d, y, h:mm a", "MMM d, yyyy, h:mm AP"},  {"dd.MM.y, HH:mm", "dd.MM.yyyy, HH:mm"},
        {"d MMM y 'à' HH:mm", "d MMM yyyy 'à' HH:mm"}, {"EEE, MMM d, yy, h:mm a zzzz", "ddd, MMM d, yy, h:mm AP"},
        {"y年M月d日 H:mm", "yyyy年M月d日 H:mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateTimeEditFormatForPattern(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.format)) << c.pattern;
}

// The editor writes a moment as the lists do: the locale's medium date and its own clock.
TEST(DateTimeEditFormat, TheLocalesMediumDateAndClock)
{
    const QDateTime moment(QDate(2026, 5, 10), QTime(18, 13));
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {
        {"en_US", "May 10, 2026, 6:13\u202FPM"},
        {"de_DE", "10.05.2026, 18:13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QDateTimeEdit edit;
        // The editor's locale supplies month names and the PM text, so it must match the format's
        // locale.
        edit.setLocale(QLocale(QString::fromLatin1(c.locale)));
        edit.setDisplayFormat(dateTimeEditFormat(Locale(QString::fromLatin1(c.locale))));
        edit.setDateTime(moment);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
    }
}
