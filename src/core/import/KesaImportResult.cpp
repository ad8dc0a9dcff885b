/*
 * Keeps the tally of an import, adds up the tallies of several runs and turns them into a title
 * and details for the user. Each add call stores a path and its reason in two parallel lists,
 * which pathsWithReasons later pairs by index. prepareImportResultMessage belongs at the end, once
 * the counters, flags and lists are filled: it picks the title, while
 * errorDescriptionForImportResult picks most of the details. It also writes to the object, since
 * it can set the log-entry counter back to 0.
 */
#include "src/core/import/KesaImportResult.h"

#include "BRFramework/BRStrings.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

using platform::localized;

namespace {

// Two line breaks, so that one empty line stands between paragraphs.
const QString kParagraphSeparator = QStringLiteral("\n\n");

} // namespace

namespace {

// Pairs the lists by index. Paths "a.fit" and "b.gpx" with reasons "damaged" and "" give the lines
// "a.fit: damaged" and "b.gpx".
QString pathsWithReasons(const QStringList& paths, const QStringList& reasons)
{
    QStringList lines;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A reasons list shorter than the paths counts as empty reasons instead of being read past
        // its end.
        const QString reason = i < reasons.size() ? reasons[i] : QString();
        lines.append(reason.isEmpty() ? paths[i] : paths[i] + QStringLiteral(": ") + reason);
    }
    return KesaImportResult::filesListFromArray(lines);
}

} // namespace

// The reason is appended even when empty, because entry i of both lists must describe the same
// file. The flag dataInUnknownFormat is not touched here; errorDescriptionForImportResult looks at
// that flag, not at the list, so the caller sets both.
void KesaImportResult::addUnknownFormatURL(const QString& path, const QString& reason)
{
    m_urlsWithUnknownFormat.append(path);
    m_unknownFormatReasons.append(reason);
}

// Works like addUnknownFormatURL; the flag that goes with this list is fileOpenErrors, and it is
// set separately too.
void KesaImportResult::addOpenErrorURL(const QString& path, const QString& reason)
{
    m_urlsWithOpenErrors.append(path);
    m_openErrorReasons.append(reason);
}

// No flag goes with this list: an entry in it is enough for prepareImportResultMessage to name the
// file.
void KesaImportResult::addReadInPartURL(const QString& path, const QString& reason)
{
    m_urlsReadInPart.append(path);
    m_readInPartReasons.append(reason);
}

// As with files read in part, the list itself decides whether the message mentions them.
void KesaImportResult::addMendedURL(const QString& path, const QString& remark)
{
    m_urlsMended.append(path);
    m_mendedRemarks.append(remark);
}

void KesaImportResult::reset()
{
    m_numberOfImportedActivities = 0;
    m_numberOfExistingActivities = 0;
    m_numberOfUpdatedActivities = 0;
    m_numberOfImportedAthleteLogEntries = 0;
    m_GPSDeviceNotAvailable = false;
    m_dataInUnknownFormat = false;
    m_fileOpenErrors = false;
    m_noDataToImport = false;
    // A path list and its reason list are cleared together; clearing just one would shift later
    // reasons to the wrong paths.
    m_urlsWithUnknownFormat.clear();
    m_unknownFormatReasons.clear();
    m_urlsWithOpenErrors.clear();
    m_openErrorReasons.clear();
    m_urlsReadInPart.clear();
    m_readInPartReasons.clear();
    m_urlsMended.clear();
    m_mendedRemarks.clear();
}

// Files that failed and flags that were raised make no difference here, only the counters do.
bool KesaImportResult::isEmptyRegardlessOfErrors() const
{
    return m_numberOfImportedActivities == 0 && m_numberOfExistingActivities == 0 && m_numberOfUpdatedActivities == 0 &&
           m_numberOfImportedAthleteLogEntries == 0;
}

// The flags are not looked at, so a result with nothing but GPSDeviceNotAvailable set still counts
// as empty.
bool KesaImportResult::isEmpty() const
{
    return isEmptyRegardlessOfErrors() && m_urlsWithUnknownFormat.isEmpty() && m_urlsWithOpenErrors.isEmpty() &&
           m_urlsReadInPart.isEmpty() && m_urlsMended.isEmpty();
}

// The message fields are not merged. To get a message for the sum, call prepareImportResultMessage
// after the last addResult.
void KesaImportResult::addResult(const KesaImportResult& other)
{
    m_numberOfImportedActivities += other.m_numberOfImportedActivities;
    m_numberOfExistingActivities += other.m_numberOfExistingActivities;
    m_numberOfUpdatedActivities += other.m_numberOfUpdatedActivities;
    m_numberOfImportedAthleteLogEntries += other.m_numberOfImportedAthleteLogEntries;
    // A flag raised in one run stays raised in the sum, whatever the other runs report.
    m_GPSDeviceNotAvailable = m_GPSDeviceNotAvailable || other.m_GPSDeviceNotAvailable;
    m_dataInUnknownFormat = m_dataInUnknownFormat || other.m_dataInUnknownFormat;
    m_fileOpenErrors = m_fileOpenErrors || other.m_fileOpenErrors;
    m_noDataToImport = m_noDataToImport || other.m_noDataToImport;
    // Both lists of a pair grow by the other's matching pair, so indexes still agree: with two
    // files here and one there, the added path and its reason both land at index 2. A file met in
    // both runs is listed twice.
    m_urlsWithUnknownFormat.append(other.m_urlsWithUnknownFormat);
    m_unknownFormatReasons.append(other.m_unknownFormatReasons);
    m_urlsWithOpenErrors.append(other.m_urlsWithOpenErrors);
    m_openErrorReasons.append(other.m_openErrorReasons);
    m_urlsReadInPart.append(other.m_urlsReadInPart);
    m_readInPartReasons.append(other.m_readInPartReasons);
    m_urlsMended.append(other.m_urlsMended);
    m_mendedRemarks.append(other.m_mendedRemarks);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString KesaImportResult::filesListFromArray(const QStringList& paths)
{
    if (paths.isEmpty()) return QString();
    return paths.join(QLatin1Char('\n'));
}

QString KesaImportResult::filesWithUnknownFormatDescription() const
{
    return pathsWithReasons(m_urlsWithUnknownFormat, m_unknownFormatReasons);
}

QString KesaImportResult::filesWithOpenErrorsDescription() const
{
    return pathsWithReasons(m_urlsWithOpenErrors, m_openErrorReasons);
}

QString KesaImportResult::filesReadInPartDescription() const
{
    return pathsWithReasons(m_urlsReadInPart, m_readInPartReasons);
}

QString KesaImportResult::filesMendedDescription() const
{
    return pathsWithReasons(m_urlsMended, m_mendedRemarks);
}

QString KesaImportResult::messageTextWithSingularString(const QString& singular, const QString& pluralFormat,
                                                        int64_t count)
{
    // Only exactly 1 takes the singular; a count of 0 goes through the plural format.
    if (count == 1) return singular;
    return platform::format(pluralFormat, count);
}

QString KesaImportResult::ignoredAndUpdatedMessageForImportResult(const KesaImportResult& result)
{
    QString skipped, updated, logEntries;
    const int64_t existing = result.numberOfExistingActivities();
    const int64_t updatedCount = result.numberOfUpdatedActivities();
    // Updated activities are taken off the existing ones, and the rest is reported as skipped: 5
    // existing and 2 updated give 3 skipped. With 2 and 2 the sentence is left out, and the
    // condition also keeps a negative count out of the text.
    if (updatedCount < existing)
        skipped = messageTextWithSingularString(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:1-SKIPPED")),
                                                localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:N-SKIPPED")),
                                                existing - updatedCount);
    if (updatedCount >= 1)
        updated = messageTextWithSingularString(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:1-UPDATED")),
                                                localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:N-UPDATED")),
                                                updatedCount);
    if (result.numberOfImportedAthleteLogEntries() >= 1)
        logEntries = messageTextWithSingularString(
            localized(QStringLiteral("1 athlete log entry has been imported.")),
            localized(QStringLiteral("%ld athlete log entries have been imported.")),
            result.numberOfImportedAthleteLogEntries());
    // The order is fixed: skipped, then updated, then log entries. The inner call joins the first
    // two before the third is added.
    return stringByConcatenatingString(stringByConcatenatingString(skipped, updated, kParagraphSeparator), logEntries,
                                       kParagraphSeparator);
}

// Only one cause is described, the first that applies. With unknown files and unreadable files in
// the same result, the details name just the unknown ones.
QString KesaImportResult::errorDescriptionForImportResult(const KesaImportResult& result, const QString& defaultText)
{
    if (result.dataInUnknownFormat())
        return platform::format(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:UNKNOWN-FORMAT")),
                                result.filesWithUnknownFormatDescription());
    if (result.fileOpenErrors())
        return platform::format(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:ERROR-OPENING-FILES")),
                                result.filesWithOpenErrorsDescription());
    if (result.numberOfExistingActivities() > 0 || result.numberOfImportedAthleteLogEntries() > 0)
        return ignoredAndUpdatedMessageForImportResult(result);
    return defaultText;
}

void KesaImportResult::prepareImportResultMessage(bool reportSuccess, bool noActivitiesInDataDetails)
{
    QString title, details;
    bool warning = false;
    const int64_t imported = m_numberOfImportedActivities;
    // The branches run from the most specific outcome to the plainest, and the first match sets
    // the title. The two device outcomes come first, whatever the counters say, and are the only
    // ones marked as a warning.
    if (m_GPSDeviceNotAvailable) {
        title = localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NOGPS"));
        details = localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NOGPS:DETAILS"));
        warning = true;
    } else if (m_noDataToImport) {
        title = localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NO-DATA-ON-DEVICE"));
        details = localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NO-DATA-ON-DEVICE:DETAILS"));
        warning = true;
    } else if (m_numberOfImportedAthleteLogEntries >= 1 && imported == 0 && m_numberOfExistingActivities == 0 &&
               m_numberOfUpdatedActivities == 0) {
        // Reached when log entries are the only thing counted, so the title can carry their
        // number.
        title = messageTextWithSingularString(localized(QStringLiteral("1 athlete log entry has been imported.")),
                                              localized(QStringLiteral("%ld athlete log entries have been imported.")),
                                              m_numberOfImportedAthleteLogEntries);
        // Cleared before the details are composed, otherwise errorDescriptionForImportResult would
        // repeat the sentence already in the title. With the counter gone, a second call on the
        // same result ends in the nothing-imported branch below.
        m_numberOfImportedAthleteLogEntries = 0;
        details = errorDescriptionForImportResult(*this, QString());
    } else if (imported == 0) {
        title = localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"));
        // The general explanation is only the fallback: unknown files, unreadable files or skipped
        // activities take its place when there are some.
        details = errorDescriptionForImportResult(
            *this, noActivitiesInDataDetails ? localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED:DETAILS"))
                                             : QString());
    } else if (m_dataInUnknownFormat || m_numberOfExistingActivities > 0) {
        // Partial success: 3 imported and 2 existing give the plural title with 3, and the details
        // tell what became of the other 2.
        title = messageTextWithSingularString(
            localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED-OTHERS-SKIPPED")),
            localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:N-IMPORTED-OTHERS-SKIPPED")), imported);
        details = errorDescriptionForImportResult(*this, QString());
    } else if (reportSuccess || !m_urlsReadInPart.isEmpty() || !m_urlsMended.isEmpty()) {
        // A plain success is silent unless the caller asks for a report. Files read in part or
        // mended force a title, since the paragraphs added below would otherwise stand without
        // one.
        title = messageTextWithSingularString(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:1-IMPORTED")),
                                              localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:N-IMPORTED")), imported);
    }
    // Outside the branches above, so these files are named after every outcome, behind whatever
    // details were already chosen.
    if (!m_urlsReadInPart.isEmpty())
        details = stringByConcatenatingString(
            details,
            platform::format(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:READ-IN-PART")), filesReadInPartDescription()),
            kParagraphSeparator);
    if (!m_urlsMended.isEmpty())
        details = stringByConcatenatingString(
            details, platform::format(localized(QStringLiteral("UI:OSX:IMPORT:FEEDBACK:MENDED")), filesMendedDescription()),
            kParagraphSeparator);
    // All three fields are overwritten, even with empty texts, so nothing of an earlier message is
    // left when this run has none.
    m_messageTitle = title;
    m_messageDetails = details;
    m_messageIsWarning = warning;
}
