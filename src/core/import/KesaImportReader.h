#pragma once

#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QString>

class KesaImportSink;

// One family of formats. Readers are made once and used from one import thread at a time; what a
// reader keeps while it reads one input lives in objects of that call, so that nothing of one
// input reaches the next.
class KesaImportReader {
public:
    virtual ~KesaImportReader() = default;
    // Short name for logs and benchmarks: "fit", "xml", "json", "line".
    virtual QString formatName() const = 0;
    // Reads `data` and hands what it found to `sink`. True when the reader recognised the content (took an
    // activity or log entry, or knows the file kind to hold nothing for us) — detection stops.
    // `localPath` is the file's path, empty for downloaded data (never open a path from data).
    virtual bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) = 0;
    // A JSON object a web-service client built (importFromObject with a dictionary). Only the
    // JSON dispatch reader answers; the others keep this default.
    virtual bool importDictionary(KesaImportSink& sink, const platform::ValueDictionary& object)
    {
        return false;
    }
};
