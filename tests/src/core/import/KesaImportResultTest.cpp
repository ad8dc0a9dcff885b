/*
 * Checks how the outcome of an import is counted, added up and put into words. A result gathers
 * counters, flags and lists of paths with their reasons; `prepareImportResultMessage()` then
 * derives title, details and the warning mark from them. Expected texts go through the same lookup
 * as the messages, so the tests pin which text is chosen and in what order the parts follow, not
 * the wording. The last test covers joining two results and clearing one.
 */
#include "src/core/import/KesaImportResult.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <gtest/gtest.h>

namespace {

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }
// For texts with a placeholder for the number. The singular texts have none and are fetched with
// `text()` alone.
QString countText(const char* key, int64_t n) { return platform::format(text(key), n); }

// Updated activities are a part of the existing ones, so `updated` should not exceed `existing`:
// with 3 and 1, the message speaks of 2 skipped.
KesaImportResult resultWith(int64_t imported, int64_t existing, int64_t updated, int64_t logEntries)
{
    KesaImportResult result;
    result.increaseNumberOfImportedActivitiesBy(imported);
    result.increaseNumberOfExistingActivitiesBy(existing);
    result.increaseNumberOfUpdatedActivitiesBy(updated);
    result.increaseNumberOfImportedAthleteLogEntriesBy(logEntries);
    return result;
}

// The other tests look up their expected texts by key as well. A text that came back empty would
// be empty on both sides there and go unnoticed, so it is caught here.
TEST(KesaImportResult, TheTextsExistInTheTable)
{
    for (const char* key : {"UI:OSX:IMPORT:FEEDBACK:1-SKIPPED", "UI:OSX:IMPORT:FEEDBACK:N-UPDATED",
                            "UI:OSX:IMPORT:FEEDBACK:NOGPS", "UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED:DETAILS",
                            "UI:OSX:IMPORT:FEEDBACK:READ-IN-PART", "UI:OSX:IMPORT:FEEDBACK:MENDED",
                            "%ld athlete log entries have been imported."}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(text(key).isEmpty());
    }
}

TEST(KesaImportResult, SkippedUpdatedAndLogPartsAreSeparatedByEmptyLines)
{
    // Three existing of which one was updated, and two log entries: skipped 2, updated 1, log 2.
    KesaImportResult result = resultWith(0, 3, 1, 2);
    result.prepareImportResultMessage(true, true);
    // Updates and log entries do not count as imported activities, so the title still says that
    // nothing was imported.
    EXPECT_EQ(result.messageTitle(), text("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"));
    EXPECT_EQ(result.messageDetails(), countText("UI:OSX:IMPORT:FEEDBACK:N-SKIPPED", 2) + "\n\n" +
                                           text("UI:OSX:IMPORT:FEEDBACK:1-UPDATED") + "\n\n" +
                                           countText("%ld athlete log entries have been imported.", 2));
    EXPECT_FALSE(result.messageIsWarning());
}

// Each case fills a result, prepares the message and compares all three outputs. In this table
// only the two device outcomes are warnings; files that could not be read or recognised are named
// in the details without one.
TEST(KesaImportResult, MessagesByOutcome)
{
    struct Case {
        const char* name;
        KesaImportResult result;
        bool reportSuccess;
        QString title;
        QString details;
        bool warning;
    };
    KesaImportResult noDevice;
    noDevice.setGPSDeviceNotAvailable(true);
    // Both flags are set on purpose: with no device there is no data either, and the message must
    // name the cause.
    noDevice.setNoDataToImport(true);
    KesaImportResult noData;
    noData.setNoDataToImport(true);
    KesaImportResult unknown;
    // Added without a reason, so the details show the bare path, one to a line. With a reason the
    // line reads "path: reason".
    unknown.addUnknownFormatURL(QStringLiteral("/a/one.bin"));
    unknown.addUnknownFormatURL(QStringLiteral("/a/two.bin"));
    unknown.setDataInUnknownFormat(true);
    KesaImportResult unreadable;
    unreadable.addOpenErrorURL(QStringLiteral("/a/locked.fit"), QStringLiteral("Permission denied"));
    // The flag is set separately from the list, here and for unknown formats.
    unreadable.setFileOpenErrors(true);
    KesaImportResult readInPart = resultWith(1, 0, 0, 0);
    readInPart.addReadInPartURL(QStringLiteral("/a/ride.fit"), QStringLiteral("The file is cut short."));
    // A copy, so the unknown file added next does not reach the case that uses `readInPart`
    // itself.
    KesaImportResult readInPartAndUnknown = readInPart;
    readInPartAndUnknown.addUnknownFormatURL(QStringLiteral("/a/one.bin"));
    readInPartAndUnknown.setDataInUnknownFormat(true);
    const QString readInPartText =
        platform::format(text("UI:OSX:IMPORT:FEEDBACK:READ-IN-PART"), QStringLiteral("/a/ride.fit: The file is cut short."));
    KesaImportResult mended = resultWith(1, 0, 0, 0);
    mended.addMendedURL(QStringLiteral("/a/log.nmea"), QStringLiteral("Dates jump."));
    KesaImportResult mendedAndReadInPart = readInPart;
    mendedAndReadInPart.addMendedURL(QStringLiteral("/a/log.nmea"), QStringLiteral("Dates jump."));
    const QString mendedText = platform::format(text("UI:OSX:IMPORT:FEEDBACK:MENDED"), QStringLiteral("/a/log.nmea: Dates jump."));
    // The order of the details is fixed: unknown files, then files read in part, then mended ones,
    // with an empty line between. An unknown file also changes the title to the one with others
    // skipped, although no existing activity was counted. With success not reported, a plain
    // import of one activity gives no message at all, but a file read in part or mended brings the
    // title back.
    const Case cases[] = {
        {"device flag wins over no-data", noDevice, true, text("UI:OSX:IMPORT:FEEDBACK:NOGPS"),
         text("UI:OSX:IMPORT:FEEDBACK:NOGPS:DETAILS"), true},
        {"no data on device", noData, true, text("UI:OSX:IMPORT:FEEDBACK:NO-DATA-ON-DEVICE"),
         text("UI:OSX:IMPORT:FEEDBACK:NO-DATA-ON-DEVICE:DETAILS"), true},
        {"only unknown files", unknown, true, text("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"),
         platform::format(text("UI:OSX:IMPORT:FEEDBACK:UNKNOWN-FORMAT"), QStringLiteral("/a/one.bin\n/a/two.bin")), false},
        {"unreadable file with its reason", unreadable, true, text("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"),
         platform::format(text("UI:OSX:IMPORT:FEEDBACK:ERROR-OPENING-FILES"),
                          QStringLiteral("/a/locked.fit: Permission denied")),
         false},
        {"nothing at all, default details", KesaImportResult(), true, text("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"),
         text("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED:DETAILS"), false},
        {"one imported, one existing", resultWith(1, 1, 0, 0), true,
         text("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED-OTHERS-SKIPPED"), text("UI:OSX:IMPORT:FEEDBACK:1-SKIPPED"), false},
        {"three imported, success reported", resultWith(3, 0, 0, 0), true,
         countText("UI:OSX:IMPORT:FEEDBACK:N-IMPORTED", 3), QString(), false},
        {"one imported, success not reported", resultWith(1, 0, 0, 0), false, QString(), QString(), false},
        {"only one log entry", resultWith(0, 0, 0, 1), true, text("1 athlete log entry has been imported."), QString(),
         false},
        // A file read in part is named even when success is not reported, after the other details.
        {"one imported, read in part", readInPart, false, text("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED"), readInPartText, false},
        {"read in part beside an unknown file", readInPartAndUnknown, true,
         text("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED-OTHERS-SKIPPED"),
         platform::format(text("UI:OSX:IMPORT:FEEDBACK:UNKNOWN-FORMAT"), QStringLiteral("/a/one.bin")) + "\n\n" +
             readInPartText,
         false},
        // So is a file mended on the way, after the files read in part.
        {"one imported, mended", mended, false, text("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED"), mendedText, false},
        {"read in part and mended", mendedAndReadInPart, false, text("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED"),
         readInPartText + "\n\n" + mendedText, false},
    };
    // Taken by value because preparing the message changes the result, and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.result.prepareImportResultMessage(c.reportSuccess, true);
        EXPECT_EQ(c.result.messageTitle(), c.title);
        EXPECT_EQ(c.result.messageDetails(), c.details);
        EXPECT_EQ(c.result.messageIsWarning(), c.warning);
    }
}

// With no activities to speak of, the sentence about the log entries moves up into the title. Read
// the counter before preparing the message if it is needed later, since it is 0 afterwards.
TEST(KesaImportResult, ALogOnlyMessageSetsTheLogCounterBack)
{
    KesaImportResult result = resultWith(0, 0, 0, 4);
    result.prepareImportResultMessage(true, false);
    EXPECT_EQ(result.messageTitle(), countText("%ld athlete log entries have been imported.", 4));
    EXPECT_EQ(result.numberOfImportedAthleteLogEntries(), 0);
}

TEST(KesaImportResult, EmptinessSumsAndReset)
{
    KesaImportResult unknown;
    unknown.addUnknownFormatURL(QStringLiteral("/x"), QStringLiteral("damaged"));
    unknown.setDataInUnknownFormat(true);
    EXPECT_FALSE(unknown.isEmpty());
    // The two tests of emptiness differ in what they count: a result with nothing but an unknown
    // file is not empty, yet it is once errors are disregarded.
    EXPECT_TRUE(unknown.isEmptyRegardlessOfErrors());

    KesaImportResult total = resultWith(1, 2, 1, 0);
    total.setMessageTitle(QStringLiteral("kept"));
    KesaImportResult other = resultWith(2, 0, 0, 3);
    other.addOpenErrorURL(QStringLiteral("/y"));
    other.setFileOpenErrors(true);
    other.addReadInPartURL(QStringLiteral("/z"), QStringLiteral("cut short"));
    other.addMendedURL(QStringLiteral("/n"), QStringLiteral("dates jump"));
    // Counters are added up, 1 + 2 imported and 0 + 3 log entries. A flag is set in the sum if
    // either side has it, and the lists with their reasons are taken over.
    total.addResult(other);
    total.addResult(unknown);
    EXPECT_EQ(total.numberOfImportedActivities(), 3);
    EXPECT_EQ(total.numberOfExistingActivities(), 2);
    EXPECT_EQ(total.numberOfUpdatedActivities(), 1);
    EXPECT_EQ(total.numberOfImportedAthleteLogEntries(), 3);
    EXPECT_TRUE(total.fileOpenErrors());
    EXPECT_TRUE(total.dataInUnknownFormat());
    // Set in none of the three results, so adding must not raise it.
    EXPECT_FALSE(total.GPSDeviceNotAvailable());
    EXPECT_EQ(total.urlsWithUnknownFormat(), QStringList{QStringLiteral("/x")});
    EXPECT_EQ(total.filesWithUnknownFormatDescription(), QStringLiteral("/x: damaged"));
    EXPECT_EQ(total.urlsWithOpenErrors(), QStringList{QStringLiteral("/y")});
    EXPECT_EQ(total.filesReadInPartDescription(), QStringLiteral("/z: cut short"));
    EXPECT_EQ(total.filesMendedDescription(), QStringLiteral("/n: dates jump"));

    // Clears counters, lists, reasons and flags, but leaves the message title as it was; a caller
    // that reuses the result has to replace the title itself.
    total.reset();
    EXPECT_TRUE(total.isEmpty());
    EXPECT_TRUE(total.unknownFormatReasons().isEmpty());
    EXPECT_TRUE(total.urlsReadInPart().isEmpty() && total.readInPartReasons().isEmpty());
    EXPECT_TRUE(total.urlsMended().isEmpty() && total.mendedRemarks().isEmpty());
    EXPECT_FALSE(total.fileOpenErrors());
    EXPECT_EQ(total.messageTitle(), QStringLiteral("kept"));
    // Asks for a null string, which is stricter than an empty one: an empty `QString` need not be
    // null.
    EXPECT_TRUE(KesaImportResult::filesListFromArray({}).isNull());
}

} // namespace
