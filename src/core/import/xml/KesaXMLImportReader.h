#pragma once

#include "src/core/import/KesaImportReader.h"

// The XML family of format detection: parses the bytes and dispatches them by their root element
// (KesaXMLImport). Keeps no state between files.
class KesaXMLImportReader : public KesaImportReader {
public:
    QString formatName() const override { return QStringLiteral("xml"); }
    bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) override;
};
