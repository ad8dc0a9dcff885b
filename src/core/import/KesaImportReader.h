#pragma once

#include "platform/foundation/Value.h"

#include <QByteArray>
#include <QString>

class KesaDataImport;

// One family of formats. Readers are made once and used from one import thread at a time.
class KesaImportReader {
public:
    virtual ~KesaImportReader() = default;
    // Short name for logs and benchmarks: "fit", "xml", "json", "line".
    virtual QString formatName() const = 0;
    // Reads `data` into `collector`. True when the reader recognised the content (took an
    // activity or log entry, or knows the file kind to hold nothing for us) — detection stops.
    // `localPath` is the file's path, empty for downloaded data (never open a path from data).
    virtual bool importData(KesaDataImport& collector, const QByteArray& data, const QString& localPath) = 0;
    // A JSON object a web-service client built (importFromObject with a dictionary). Only the
    // JSON dispatch reader answers; the others keep this default.
    virtual bool importDictionary(KesaDataImport& collector, const platform::ValueDictionary& object)
    {
        return false;
    }
};
