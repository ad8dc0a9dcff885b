#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// What one import did: counters of activities and athlete-log entries, the outcome flags, and the
// files it could not use. Every import collector owns one that the readers, format detection and
// post-processing fill; at the end of a run the import controller adds it into the result its
// caller handed over, which adds up every run of one sync (addResult).
//
// The outcome message (prepareImportResultMessage) is composed from the application's text table;
// files are named by their local paths, one a line.
//
// Not thread-safe: a collector's result is written by its run's thread only, and the caller's
// result is written by one run at a time and read once the run ended.
class KesaImportResult {
public:
    // --- Counters (read-only from outside; grown through the increase calls) ---
    int64_t numberOfImportedActivities() const { return m_numberOfImportedActivities; }
    int64_t numberOfExistingActivities() const { return m_numberOfExistingActivities; }
    int64_t numberOfUpdatedActivities() const { return m_numberOfUpdatedActivities; }
    int64_t numberOfImportedAthleteLogEntries() const { return m_numberOfImportedAthleteLogEntries; }
    void increaseNumberOfImportedActivitiesBy(int64_t n) { m_numberOfImportedActivities += n; }
    void increaseNumberOfExistingActivitiesBy(int64_t n) { m_numberOfExistingActivities += n; }
    void increaseNumberOfUpdatedActivitiesBy(int64_t n) { m_numberOfUpdatedActivities += n; }
    void increaseNumberOfImportedAthleteLogEntriesBy(int64_t n) { m_numberOfImportedAthleteLogEntries += n; }
    void resetNumberOfImportedAthleteLogEntries() { m_numberOfImportedAthleteLogEntries = 0; }

    // --- Outcome flags ---
    // The external converter could not read a device.
    bool GPSDeviceNotAvailable() const { return m_GPSDeviceNotAvailable; }
    void setGPSDeviceNotAvailable(bool v) { m_GPSDeviceNotAvailable = v; }
    // Some file or data object was recognised by no reader.
    bool dataInUnknownFormat() const { return m_dataInUnknownFormat; }
    void setDataInUnknownFormat(bool v) { m_dataInUnknownFormat = v; }
    // Some file could not be read.
    bool fileOpenErrors() const { return m_fileOpenErrors; }
    void setFileOpenErrors(bool v) { m_fileOpenErrors = v; }
    // A device sync found no file to read.
    bool noDataToImport() const { return m_noDataToImport; }
    void setNoDataToImport(bool v) { m_noDataToImport = v; }

    // --- Files it could not use, in the order met (local paths) ---
    const QStringList& urlsWithUnknownFormat() const { return m_urlsWithUnknownFormat; }
    const QStringList& urlsWithOpenErrors() const { return m_urlsWithOpenErrors; }
    // `reason` (why a reader that knew the file's kind refused it, e.g. a damaged file) goes into
    // the details next to the path; an empty reason lists the path alone.
    void addUnknownFormatURL(const QString& path, const QString& reason = QString());
    // The reason recorded with each entry of urlsWithUnknownFormat (same order; empty when none).
    const QStringList& unknownFormatReasons() const { return m_unknownFormatReasons; }
    // `reason` (why the file could not be read) goes into the details next to the path; an empty
    // reason lists the path alone.
    void addOpenErrorURL(const QString& path, const QString& reason = QString());
    // The reason recorded with each entry of urlsWithOpenErrors (same order; empty when none).
    const QStringList& openErrorReasons() const { return m_openErrorReasons; }
    // Files a reader took only up to a damage (a file that breaks off), each with the damage.
    const QStringList& urlsReadInPart() const { return m_urlsReadInPart; }
    void addReadInPartURL(const QString& path, const QString& reason);
    // The reason recorded with each entry of urlsReadInPart (same order).
    const QStringList& readInPartReasons() const { return m_readInPartReasons; }
    // Files a reader read whole but mended on the way (dates that jump), each with what was mended.
    const QStringList& urlsMended() const { return m_urlsMended; }
    void addMendedURL(const QString& path, const QString& remark);
    // The remark recorded with each entry of urlsMended (same order).
    const QStringList& mendedRemarks() const { return m_mendedRemarks; }

    // Counters 0, flags off, the lists emptied; the message fields stay.
    void reset();
    // All four counters 0 and the lists empty.
    bool isEmpty() const;
    // All four counters 0.
    bool isEmptyRegardlessOfErrors() const;
    // Adds the other's counters, ORs its flags and appends its lists.
    void addResult(const KesaImportResult& other);

    // --- Texts ---
    // The paths joined by line breaks; a null text for an empty list.
    static QString filesListFromArray(const QStringList& paths);
    // Each path, followed by ": " and its reason when one was recorded (both lists).
    QString filesWithUnknownFormatDescription() const;
    // Each path, followed by ": " and its reason when one was recorded.
    QString filesWithOpenErrorsDescription() const;
    // Each path read in part, followed by ": " and its damage.
    QString filesReadInPartDescription() const;
    // Each path mended, followed by ": " and what was mended.
    QString filesMendedDescription() const;
    // The singular text when count is 1, else the format filled with the count (localized).
    static QString messageTextWithSingularString(const QString& singular, const QString& pluralFormat, int64_t count);
    // The skipped, updated and log-entry sentences of `result` that apply, separated by empty
    // lines; a null text when none applies.
    static QString ignoredAndUpdatedMessageForImportResult(const KesaImportResult& result);
    // The details: unknown files, else unreadable files, else the skipped/updated/log part when
    // something was skipped or logged, else `defaultText`.
    static QString errorDescriptionForImportResult(const KesaImportResult& result, const QString& defaultText);
    // Composes messageTitle, messageDetails and messageIsWarning from the counters and flags.
    // A result that only imported athlete-log entries names them in the title and sets their
    // counter back to 0 (so that a sum over several runs does not name them twice). Files read in
    // part, then files mended, are named in a paragraph of their own each after the details, and an
    // import that would otherwise end without a message gets its title.
    void prepareImportResultMessage(bool reportSuccess, bool noActivitiesInDataDetails);
    const QString& messageTitle() const { return m_messageTitle; }
    void setMessageTitle(const QString& v) { m_messageTitle = v; }
    const QString& messageDetails() const { return m_messageDetails; }
    void setMessageDetails(const QString& v) { m_messageDetails = v; }
    bool messageIsWarning() const { return m_messageIsWarning; }
    void setMessageIsWarning(bool v) { m_messageIsWarning = v; }

private:
    int64_t m_numberOfImportedActivities = 0;
    int64_t m_numberOfExistingActivities = 0;
    int64_t m_numberOfUpdatedActivities = 0;
    int64_t m_numberOfImportedAthleteLogEntries = 0;
    bool m_GPSDeviceNotAvailable = false;
    bool m_dataInUnknownFormat = false;
    bool m_fileOpenErrors = false;
    bool m_noDataToImport = false;
    QStringList m_urlsWithUnknownFormat;
    QStringList m_unknownFormatReasons;
    QStringList m_urlsWithOpenErrors;
    QStringList m_openErrorReasons;
    QStringList m_urlsReadInPart;
    QStringList m_readInPartReasons;
    QStringList m_urlsMended;
    QStringList m_mendedRemarks;
    QString m_messageTitle;
    QString m_messageDetails;
    bool m_messageIsWarning = false;
};
