#pragma once

#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportSink.h"

#include <QString>
#include <QStringList>

// What the line formats work with while the dispatch reads one text: where it goes and the
// activity being read. One per text; every format tried on the text shares it.
struct KesaLineImport {
    explicit KesaLineImport(KesaImportSink& sink) : sink(sink) {}
    KesaImportSink& sink;
    ImportedActivity activity;
};

// One line-oriented format (CSV, NMEA, SDF, HRM) behind the line dispatch (KesaLineImportReader).
// The dispatch offers each the same lines: the text's lines without its leading blank lines, each
// without its line break. Readers are made once and used from one import thread at a time.
class KesaLineFormatReader {
public:
    virtual ~KesaLineFormatReader() = default;
    // True when the lines were of this format and something was handed to the context's sink; the
    // dispatch then stops. `localPath` is the file's path, empty for downloaded data.
    virtual bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) = 0;
};
