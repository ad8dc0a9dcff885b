#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace platform {

struct Error;

// A table of user-visible texts by key, read from a UTF-8 file of lines "key<TAB>value".
// Lines that are empty or start with '#' are skipped. Keys are taken literally; in values the
// escapes \n, \t, \\ and \Uxxxx / \uxxxx (four hex digits) become the characters they name, so a
// key "METR-%@\U200Akm" may map to a value with a real hair space. A later line for the same key
// replaces an earlier one.
class TextTable {
public:
    // Reads a table file; nullptr with *error filled when the file cannot be read.
    static std::shared_ptr<const TextTable> fromFile(const QString& path, Error* error = nullptr);
    static std::shared_ptr<const TextTable> fromText(const QByteArray& utf8);

    // The table of that name from the resources folder (resources/text/en/<name>.tsv), loaded on
    // first use and kept for the run; a missing file gives an empty table. Thread-safe.
    static std::shared_ptr<const TextTable> named(const QString& name);
    // Forgets every loaded table (after the resources folder changed).
    static void resetCache();

    // The text for key, or the empty text when the table has no entry.
    QString value(const QString& key) const { return m_entries.value(key); }
    bool contains(const QString& key) const { return m_entries.contains(key); }
    int size() const { return int(m_entries.size()); }

private:
    QHash<QString, QString> m_entries;
};

inline constexpr const char* kDefaultTextTable = "Localizable";

// The localized text of key in the application's text table, or the empty text.
QString localized(const QString& key, const QString& table = QString::fromLatin1(kDefaultTextTable));

} // namespace platform
