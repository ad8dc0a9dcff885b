#pragma once

#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

// What the download controllers share: the success log of the items a service already delivered,
// the debug copies of raw answers, and JSON text of values.

// The ids of the items already downloaded from a service (numbers or texts, as the service names
// them), as the document keeps them in the service's download state: a set under one key. A value:
// copies are independent. Not locked: one download's worker owns it.
class BRSuccessLog {
public:
    BRSuccessLog() = default;
    // The ids stored under key (a set or an array); empty when there are none.
    static BRSuccessLog fromState(const std::optional<platform::ValueDictionary>& state, const QString& key);

    bool contains(const platform::Value& id) const { return m_keys.contains(keyOf(id)); }
    // Adds an id once (a number and a text of the same digits are different ids).
    void add(const platform::Value& id);
    int size() const { return int(m_ids.size()); }
    // The ids as the state stores them: a set.
    platform::Value toValue() const { return platform::Value::setOfDistinct(m_ids); }

private:
    static QString keyOf(const platform::Value& id);
    platform::ValueArray m_ids;
    QSet<QString> m_keys;
};

// Logs the filter line every service writes: "Items available: %ld; already downloaded: %ld; will
// download: %ld".
void BRLogDownloadFilter(qsizetype available, qsizetype alreadyDownloaded, qsizetype willDownload);

// Debug copies of what a service answered, for diagnosing its readers: only when the user made the
// folder "<home>/Kesalog-Debug/<service>/", nothing is ever created otherwise.
namespace BRDownloadDebugCopy {
// The folder with a trailing "/" when it exists as a folder; a null text otherwise.
QString folder(const QString& serviceFolder);
// Writes the bytes atomically to the folder's file (a plain name without separators; another name
// writes nothing) and logs "<logName> Download: File saved at path: <path>". False when nothing
// was written.
bool write(const QString& folder, const QString& fileName, const QByteArray& bytes, const char* logName);
// True for an id fit to name a file: one or more ASCII digits and nothing else (a service-supplied
// "../x" would leave the folder).
bool isDigitsOnly(const QString& id);
} // namespace BRDownloadDebugCopy

// JSON text of a value as read from a service (dictionaries in their order, arrays, sets as arrays,
// texts, numbers, booleans, null; dates as seconds since 1970, data as Base64), compact or indented
// with four spaces.
QByteArray BRJSONText(const platform::Value& value, bool humanReadable);
