/*
 * Turns tab-separated text into read-only tables and shares one table per name across the process.
 * A lookup through localized goes to named, which on a cache miss has fromFile read the bytes and
 * fromText split them into lines, passing each value through unescapeValue. The cache hands out
 * shared pointers, so a table still in use outlives resetCache.
 */
#include "platform/foundation/text/TextTable.h"

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/Resources.h"

#include <QFile>
#include <mutex>

namespace platform {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString unescapeValue(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[i + 1];
        if (next == u'n') {
            out += u'\n';
            ++i;
        } else if (next == u't') {
            out += u'\t';
            ++i;
        } else if (next == u'\\') {
            out += u'\\';
            // Skipping the second backslash keeps it from starting an escape of its own: two
            // backslashes followed by n give one backslash and an n, not a line break.
            ++i;
        } else if ((next == u'U' || next == u'u') && i + 5 < raw.size()) {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int d = hexDigit(raw[i + k]);
                ok = d >= 0;
                // For \U200A the digits build 0x2, 0x20, 0x200, 0x200A. A bad digit adds -1 here,
                // but ok is then false and code is dropped.
                code = code * 16 + d;
            }
            if (ok) {
                out += QChar(char16_t(code));
                i += 5;
            } else {
                out += c; // not an escape: kept as written
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::mutex g_cacheMutex;
QHash<QString, std::shared_ptr<const TextTable>> g_cache; // guarded by g_cacheMutex

} // namespace

std::shared_ptr<const TextTable> TextTable::fromText(const QByteArray& utf8)
{
    auto table = std::make_shared<TextTable>();
    const QString text = QString::fromUtf8(utf8);
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        // indexOf gives -1 for a line without a tab and 0 for one that starts with it; both are
        // skipped.
        if (tab <= 0) continue; // no key: not an entry
        table->m_entries.insert(line.left(tab).toString(), unescapeValue(line.mid(tab + 1)));
    }
    return table;
}

std::shared_ptr<const TextTable> TextTable::fromFile(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QString::fromLatin1(kCocoaErrorDomain), kFileReadUnknownError,
                 QStringLiteral("The text table \"%1\" could not be read.").arg(path));
        return nullptr;
    }
    return fromText(file.readAll());
}

std::shared_ptr<const TextTable> TextTable::named(const QString& name)
{
    // The lock is held while the file loads, so threads that ask for the same new name together
    // read it once. Nothing called from here may call named again, as the mutex is not recursive.
    std::lock_guard lock(g_cacheMutex);
    auto found = g_cache.constFind(name);
    if (found != g_cache.constEnd()) return found.value();
    const QString path = resourcePath(QStringLiteral("text/en/%1.tsv").arg(name));
    std::shared_ptr<const TextTable> table = fromFile(path);
    if (!table) {
        logText(QStringLiteral("text table missing: %1").arg(path));
        table = std::make_shared<const TextTable>();
    }
    // The empty table for a missing file is kept as well, so the file is tried and logged once
    // until resetCache.
    g_cache.insert(name, table);
    return table;
}

void TextTable::resetCache()
{
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

QString localized(const QString& key, const QString& table)
{
    return TextTable::named(table)->value(key);
}

} // namespace platform
