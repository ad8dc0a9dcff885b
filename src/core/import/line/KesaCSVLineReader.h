#pragma once

#include "src/core/import/line/CSVImportColumnMapping.h"
#include "src/core/import/line/KesaLineFormatReader.h"
#include "platform/foundation/values/Date.h"

#include <QChar>
#include <QStringList>
#include <optional>
#include <vector>

class Activity;

// Comma-, semicolon- or tab-separated lists, recognised by a header line among the first 20 lines
// and read by the best-matching of seven column tables (CSVImportColumnMapping.h): the rows
// become the track points of one activity (the program's own track export, two ergometer layouts,
// bike computer and sports-watch exports), one activity each (activity lists) or one athlete-log
// entry each. Quotes are not interpreted: a row is cut at every separator, and quote characters
// around a field are dropped.
//
// Numbers are read in the C locale (the ergometer tables with a decimal comma); a field that is
// not a number is missing. Activity lists are in the user's display units and local time.
// Country codes of either ISO form are stored in the two-letter form the region index uses.
class KesaCSVLineReader : public KesaLineFormatReader {
public:
    bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) override
    {
        return importCSVLines(context, lines, localPath);
    }

    static bool importCSVLines(KesaLineImport& context, const QStringList& lines, const QString& localPath);

    // The header line chosen among the first 20 lines: the first whose best table count is
    // strictly above every earlier line's.
    struct CSVHeader {
        CSVTableKind table = CSVTableKind::ActivityTrack;
        QStringList columnHeaders; // lower-cased, quotes trimmed
        qsizetype headerLineIndex = 0;
        QChar separator = u',';
        int matchingFields = 0;
    };
    static std::optional<CSVHeader> bestMatchingCSVMappingForLines(const QStringList& lines, bool metricUnitsForWeight);
    // The header names of a line: the framework reader's split, lower-cased, with double and
    // single quotes trimmed from both ends (white space is kept).
    static QStringList importCSVHeader(const QString& line, QChar* separator);
    static int numberOfMatchingFieldsForColumns(const QStringList& columnHeaders, const CSVColumnTable& table);

    // The time relative times count from: the creation time of the file (links resolved), else
    // its modification time, else now.
    static platform::Date importActivityTrackStartDateFromFileURL(const QString& localPath);
};
