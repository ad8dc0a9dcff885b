#pragma once

// Shared steps of the JSON reader tests: importing a fixture of tests/fixtures/import/json through
// the JSON dispatch, and finding what it made.
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/json/KesaJSONImportReader.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace jsonimporttest {

inline QByteArray fixture(const QString& name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("import/json/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

inline bool importFixture(KesaDataImport& collector, const QString& name)
{
    KesaJSONImportReader reader;
    return reader.importData(collector, fixture(name), QString());
}

inline platform::Date utc(const char* text)
{
    return *platform::Date::fromISO8601(QString::fromLatin1(text));
}

// The collected activity whose date is `date` (ISO 8601), or null.
inline ActivityPtr activityAt(const KesaDataImport& collector, const char* date)
{
    for (const ActivityPtr& activity : collector.activities())
        if (activity->date() == utc(date)) return activity;
    return nullptr;
}

// The unique id of the built-in type with that name, as the collector resolves it.
inline QString typeId(KesaDataImport& collector, const char* name)
{
    const auto type = collector.activityTypes()->activityTypeForIdOrName(QString::fromLatin1(name), false);
    return type ? type->uniqueId() : QString();
}

inline const platform::ValueDictionary& lap(const Activity& activity, size_t index)
{
    return activity.originalLapData()->at(index).toDictionary();
}

} // namespace jsonimporttest
