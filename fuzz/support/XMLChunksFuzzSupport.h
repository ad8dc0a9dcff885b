#pragma once

// The targets of files read in chunks (GPX, TCX): the input's first byte picks a chunk size of
// 1 to 64 bytes, the rest is imported whole and in chunks of that size, and both imports must give
// the same: recognised or not, and each activity's stored summary, track and import hash. The
// targets differ in their seeds and dictionaries, which lead the fuzzer into one reader's elements.

#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/xml/KesaXMLImport.h"
#include "src/core/model/Activity.h"

#include <QDateTime>
#include <QList>

namespace fuzzsupport {

// What an import gives, comparable between two imports of the same bytes: an activity without a
// date of its own is dated when it is made, and its unique id is random, so both are left out.
inline QList<QByteArray> importedInChunks(const QByteArray& data, qsizetype chunkBytes)
{
    KesaDataImport& collector = reusedCollector();
    QList<QByteArray> lines{KesaXMLImport::importXMLData(collector, data, chunkBytes) ? "1" : "0"};
    const double madeAfter = double(QDateTime::currentSecsSinceEpoch()) - 978307200.0 - 3600.0;
    for (const ActivityPtr& activity : collector.activities()) {
        activity->makeTrackAvailableImmediately();
        if (activity->date() && activity->date()->timeIntervalSinceReferenceDate >= madeAfter)
            activity->setDate(platform::Date(0));
        QByteArray summary = Activity::archivedSummary(activity, false, false);
        summary.replace(activity->uniqueId().toUtf8(), QByteArray(activity->uniqueId().toUtf8().size(), '0'));
        lines << summary << activity->compressedTrackData(false) << activity->importHash().toUtf8();
    }
    return lines;
}

inline int compareImportInChunks(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const qsizetype chunkBytes = 1 + data[0] % 64;
    const QByteArray file = bytes(data + 1, size - 1);
    require(importedInChunks(file, 0) == importedInChunks(file, chunkBytes), "a file read in chunks imports as whole");
    return 0;
}

} // namespace fuzzsupport
