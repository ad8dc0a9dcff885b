/*
 * Helpers for the download controllers: a log of delivered ids, the filter line, optional copies
 * of raw answers on disk, and conversion of values to JSON text. A controller loads the log from
 * the download state, tests and adds ids during the run and stores it back as a set. The copies
 * depend on folder(), whose null text turns write() into a no-op.
 */
#include "BRFramework/web/BRServiceDownloadSupport.h"

#include "platform/foundation/files/AtomicFile.h"
#include "platform/foundation/values/Log.h"

#include <QDir>
#include <QFileInfo>
#include <nlohmann/json.hpp>

BRSuccessLog BRSuccessLog::fromState(const std::optional<platform::ValueDictionary>& state, const QString& key)
{
    BRSuccessLog log;
    if (!state) return log;
    const platform::Value& stored = state->value(key);
    // Other kinds of value are ignored and leave the log empty. Repeated ids in an array collapse
    // in add().
    if (stored.isSet() || stored.isArray())
        for (const platform::Value& id : stored.toArray()) log.add(id);
    return log;
}

void BRSuccessLog::add(const platform::Value& id)
{
    const QString key = keyOf(id);
    if (m_keys.contains(key)) return;
    m_keys.insert(key);
    m_ids.push_back(id);
}

// The prefix separates numbers from texts: 12 becomes "#12" and the text "12" becomes "$12". A
// whole double takes the integer form, so 12.0 also matches 12, however the number was read.
QString BRSuccessLog::keyOf(const platform::Value& id)
{
    if (id.isInt()) return QLatin1Char('#') + QString::number(id.toInt());
    if (id.isNumber()) {
        const double number = id.toDouble();
        if (number == double(int64_t(number))) return QLatin1Char('#') + QString::number(int64_t(number));
        // Seventeen significant digits keep two different doubles from sharing a key.
        return QLatin1Char('#') + QString::number(number, 'g', 17);
    }
    return QLatin1Char('$') + id.toString();
}

void BRLogDownloadFilter(qsizetype available, qsizetype alreadyDownloaded, qsizetype willDownload)
{
    BR_LOG("Items available: %ld; already downloaded: %ld; will download: %ld", long(available), long(alreadyDownloaded),
           long(willDownload));
}

namespace BRDownloadDebugCopy {

QString folder(const QString& serviceFolder)
{
    const QString path = QDir::homePath() + QStringLiteral("/Kesalog-Debug/") + serviceFolder + QLatin1Char('/');
    return QFileInfo(path).isDir() ? path : QString();
}

bool write(const QString& folder, const QString& fileName, const QByteArray& bytes, const char* logName)
{
    // Refusing a leading dot rules out ".." as well as hidden files.
    if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return false;
    const QString path = folder + fileName;
    if (!platform::writeFileAtomically(path, bytes)) return false;
    BR_LOG("%s Download: File saved at path: %s", logName, qPrintable(path));
    return true;
}

bool isDigitsOnly(const QString& id)
{
    if (id.isEmpty()) return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace BRDownloadDebugCopy

namespace {

using Json = nlohmann::ordered_json;

Json jsonOf(const platform::Value& value)
{
    using Type = platform::Value::Type;
    switch (value.type()) {
    case Type::Null: return nullptr;
    case Type::Bool: return value.toBool();
    case Type::Int: return value.toInt();
    case Type::Double: return value.toDouble();
    case Type::String: return value.toString().toStdString();
    case Type::Date: return value.toDate().timeIntervalSince1970();
    case Type::Data: return value.toData().toBase64().toStdString();
    case Type::Array:
    case Type::Set: {
        Json array = Json::array();
        for (const platform::Value& member : value.toArray()) array.push_back(jsonOf(member));
        return array;
    }
    case Type::Dictionary: {
        Json object = Json::object();
        // The ordered JSON type keeps the members in insertion order.
        for (const auto& [key, member] : value.toDictionary()) object[key.toStdString()] = jsonOf(member);
        return object;
    }
    // These kinds have no JSON form and become null.
    case Type::Uid:
    case Type::Object: break;
    }
    return nullptr;
}

} // namespace

QByteArray BRJSONText(const platform::Value& value, bool humanReadable)
{
    // An indent of -1 gives compact text. The replace handler substitutes invalid UTF-8, where the
    // default handler would throw.
    const std::string text = jsonOf(value).dump(humanReadable ? 4 : -1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}
