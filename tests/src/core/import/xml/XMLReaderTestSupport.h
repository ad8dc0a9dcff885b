#pragma once

// What the tests of the vendor XML readers share: a fresh collector, fixture files, parsed
// documents and dates.

#include "BRFramework/BRXMLDocument.h"
#include "platform/foundation/values/Date.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/model/Activity.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace xmltest {

inline std::shared_ptr<KesaDataImport> makeCollector()
{
    return std::make_shared<KesaDataImport>();
}

// A file of tests/fixtures/import/.
inline QByteArray fixture(const char* relativePath)
{
    QFile file(testsupport::fixturePath(QStringLiteral("import/") + QString::fromUtf8(relativePath)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline BRXMLDocument parse(const QByteArray& bytes)
{
    return BRXMLDocument::initWithData(bytes);
}

// The elements of a document that holds several top-level elements, the way the root dispatch
// reads them: wrapped in one artificial root.
inline BRXMLDocument parseWrapped(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("<?xml")) body = body.mid(body.indexOf("?>") + 2);
    return BRXMLDocument::initWithData("<fixroot>" + body + "</fixroot>");
}

inline platform::Date utc(const char* iso)
{
    return *platform::Date::fromISO8601(QString::fromLatin1(iso));
}

inline const TrackPoint& point(const Activity& activity, size_t index)
{
    return activity.trackPoints().at(index);
}

inline platform::ValueDictionary lap(const Activity& activity, size_t index)
{
    return activity.originalLapData().value_or(platform::ValueArray()).at(index).toDictionary();
}

inline size_t lapCount(const Activity& activity)
{
    return activity.originalLapData() ? activity.originalLapData()->size() : 0;
}

} // namespace xmltest
