#pragma once

#include <QString>
#include <QStringList>

class KesaDataImport;

// One line-oriented format (CSV, NMEA, SDF, HRM) behind the line dispatch (KesaLineImportReader).
// The dispatch offers each the same lines: the text's lines without its leading blank lines, each
// without its line break. Readers are made once and used from one import thread at a time.
class KesaLineFormatReader {
public:
    virtual ~KesaLineFormatReader() = default;
    // True when the lines were of this format and something was read into the collector; the
    // dispatch then stops. `localPath` is the file's path, empty for downloaded data.
    virtual bool importLines(KesaDataImport& collector, const QStringList& lines, const QString& localPath) = 0;
};
