/*
 * Reads separated text by taking the column names and separator from the first line, then
 * splitting each later line and offering its fields to a delegate. The result travels back up: the
 * delegate's answer for a field makes its record, and then the whole import, count as imported.
 * The delegate and mappings are held as plain pointers for the length of one import.
 */
#include "BRFramework/BRCSVReader.h"

bool BRCSVReader::importCSVLines(const QStringList& lines, const BRCSVReaderMappings& mappings,
                                 BRCSVReaderDelegate* delegate)
{
    m_delegate = delegate;
    m_mappings = &mappings;
    bool imported = false;
    QChar separator;
    const QStringList headers = lines.isEmpty() ? QStringList() : importCSVHeader(lines.first(), &separator);
    if (lines.size() >= 2 && headers.size() > 1) {
        int64_t recordNumber = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.isEmpty())
                continue;
            // The two notifications enclose every non-blank line, even one from which no field is
            // used, and the number advances for it as well.
            willImportRecord(recordNumber);
            if (importCSVRecord(line.split(separator), headers, mappings))
                imported = true;
            didImportRecord(recordNumber);
            ++recordNumber;
        }
    }
    // Both belong to the caller and are only known to live during this call.
    m_delegate = nullptr;
    m_mappings = nullptr;
    return imported;
}

bool BRCSVReader::isCSVData(const QStringList& lines)
{
    QChar separator;
    return !lines.isEmpty() && importCSVHeader(lines.first(), &separator).size() > 1;
}

QStringList BRCSVReader::importCSVHeader(const QString& line, QChar* separator)
{
    *separator = u',';
    QStringList columns = line.split(u',');
    // Each try is compared with the best split so far, and a tie keeps the earlier separator.
    // "a;b;c,d" gives two parts by comma and three by semicolon, so the semicolon wins and the
    // tab, with one part, changes nothing.
    columns = columnsForCSVHeader(line, columns, u';', separator);
    columns = columnsForCSVHeader(line, columns, u'\t', separator);
    // Lower-casing makes the names match the lower-case mapping keys, since the hash lookup is
    // exact.
    for (QString& name : columns)
        name = name.toLower();
    return columns;
}

QStringList BRCSVReader::columnsForCSVHeader(const QString& line, const QStringList& currentColumns,
                                             QChar trySeparator, QChar* separator)
{
    QStringList columns = line.split(trySeparator);
    if (columns.size() <= currentColumns.size())
        return currentColumns;
    *separator = trySeparator;
    return columns;
}

bool BRCSVReader::importCSVRecord(const QStringList& fields, const QStringList& columnHeaders,
                                  const BRCSVReaderMappings& columnDefinitions)
{
    bool imported = false;
    // Records may be shorter or longer than the header: with five names and three fields only
    // three pairs are read, and surplus fields are ignored.
    const qsizetype count = std::min(fields.size(), columnHeaders.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = columnHeaders[i];
        const QString& field = fields[i];
        if (name.isEmpty() || field.isEmpty())
            continue;
        const auto mapping = columnDefinitions.constFind(name);
        // The table may hold a null pointer for a name, so this is tested before the mapping is
        // dereferenced below.
        if (mapping == columnDefinitions.constEnd() || !*mapping)
            continue;
        if (importCSVField(field, **mapping))
            imported = true;
    }
    return imported;
}

bool BRCSVReader::importCSVField(const QString& field, const BRCSVReaderColumnMapping& mapping)
{
    // Outside importCSVLines the delegate is null, so importing a single record directly gives
    // false.
    return m_delegate && m_delegate->readerImportedCSVField(*this, field, mapping);
}

void BRCSVReader::willImportRecord(int64_t recordNumber)
{
    if (m_delegate)
        m_delegate->readerWillImportRecord(*this, recordNumber);
}

void BRCSVReader::didImportRecord(int64_t recordNumber)
{
    if (m_delegate)
        m_delegate->readerDidImportRecord(*this, recordNumber);
}
