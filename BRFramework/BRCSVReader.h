#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// A general reader of character-separated text: it finds the header of a list of lines, splits
// every following line into fields and hands each field that has a column description to a
// delegate, with a call before and after every record. The activity importer reads its CSV files
// with its own tables but takes the header rules from here (importCSVHeader, columnsForCSVHeader).

class BRCSVReader;

// One column description: the key under which the delegate stores the value and how to read it.
class BRCSVReaderColumnMapping {
public:
    BRCSVReaderColumnMapping(QString key, bool isInt, bool isDouble, bool isDate, double valueFactor)
        : m_key(std::move(key)), m_isInt(isInt), m_isDouble(isDouble), m_isDate(isDate), m_valueFactor(valueFactor)
    {
    }
    static std::shared_ptr<BRCSVReaderColumnMapping> columnMappingWithKey(QString key, bool isInt, bool isDouble,
                                                                         bool isDate, double valueFactor)
    {
        return std::make_shared<BRCSVReaderColumnMapping>(std::move(key), isInt, isDouble, isDate, valueFactor);
    }

    const QString& key() const { return m_key; }
    void setKey(QString key) { m_key = std::move(key); }
    bool isInt() const { return m_isInt; }
    void setIsInt(bool isInt) { m_isInt = isInt; }
    bool isDouble() const { return m_isDouble; }
    void setIsDouble(bool isDouble) { m_isDouble = isDouble; }
    bool isDate() const { return m_isDate; }
    void setIsDate(bool isDate) { m_isDate = isDate; }
    double valueFactor() const { return m_valueFactor; }
    void setValueFactor(double valueFactor) { m_valueFactor = valueFactor; }

private:
    QString m_key;
    bool m_isInt = false;
    bool m_isDouble = false;
    bool m_isDate = false;
    double m_valueFactor = 0;
};
using BRCSVReaderColumnMappingPtr = std::shared_ptr<BRCSVReaderColumnMapping>;
// Lower-case header name -> its column description.
using BRCSVReaderMappings = QHash<QString, BRCSVReaderColumnMappingPtr>;

// What the reader hands its delegate. Every call is optional: the defaults use nothing, so a
// delegate that overrides none of them makes every import answer false.
class BRCSVReaderDelegate {
public:
    virtual ~BRCSVReaderDelegate() = default;
    // True when the delegate used the field.
    virtual bool readerImportedCSVField(BRCSVReader& reader, const QString& field,
                                        const BRCSVReaderColumnMapping& mapping)
    {
        return false;
    }
    virtual void readerWillImportRecord(BRCSVReader& reader, int64_t recordNumber) {}
    virtual void readerDidImportRecord(BRCSVReader& reader, int64_t recordNumber) {}
};

// Header rules: line 0 is the header; its separator is ",", replaced by ";" when splitting by ";"
// gives more parts, and by a tab when that gives more still; the names are lower-cased and not
// trimmed. A header of one column, or fewer than two lines, is not CSV.
//
// Records: every later line is trimmed of white space and line breaks; an empty line is skipped
// and takes no record number; the others are split at every separator (quotes are not
// interpreted) and numbered from 0. Field i pairs with header name i while both exist; a pair
// with an empty name, an empty field or no mapping for the name is skipped.
//
// The reader keeps the mappings and the delegate of the running import only for that call (the
// caller keeps both alive). One reader serves one thread at a time.
class BRCSVReader {
public:
    virtual ~BRCSVReader() = default;

    // True when the delegate accepted at least one field of some record.
    bool importCSVLines(const QStringList& lines, const BRCSVReaderMappings& mappings, BRCSVReaderDelegate* delegate);
    // True when the first line splits into more than one header column.
    static bool isCSVData(const QStringList& lines);

    // The lower-cased header names of the line; *separator gets the separator chosen.
    static QStringList importCSVHeader(const QString& line, QChar* separator);
    // The split of the line by trySeparator when it gives strictly more parts than currentColumns
    // (and *separator becomes trySeparator), else currentColumns.
    static QStringList columnsForCSVHeader(const QString& line, const QStringList& currentColumns, QChar trySeparator,
                                           QChar* separator);

    // True when the delegate accepted at least one field of the record.
    bool importCSVRecord(const QStringList& fields, const QStringList& columnHeaders,
                         const BRCSVReaderMappings& columnDefinitions);
    // The delegate's answer; false without a delegate.
    bool importCSVField(const QString& field, const BRCSVReaderColumnMapping& mapping);
    void willImportRecord(int64_t recordNumber);
    void didImportRecord(int64_t recordNumber);

    // Mappings a subclass supplies for itself; the base has none.
    virtual const BRCSVReaderMappings* CSVColumnMapping() const { return nullptr; }

    BRCSVReaderDelegate* delegate() const { return m_delegate; }
    const BRCSVReaderMappings* mappings() const { return m_mappings; }

private:
    BRCSVReaderDelegate* m_delegate = nullptr;       // not owned; set for one import
    const BRCSVReaderMappings* m_mappings = nullptr; // not owned; set for one import
};
