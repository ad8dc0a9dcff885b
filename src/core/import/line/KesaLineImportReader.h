#pragma once

#include "src/core/import/KesaImportReader.h"
#include "src/core/import/line/KesaLineFormatReader.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The last family format detection tries: text read line by line. The bytes are decoded as UTF-8
// (a leading byte-order mark dropped; bytes that are not UTF-8 are no text and nothing is tried),
// split at every line-break character (a CR LF pair leaves an empty line between its two breaks),
// the leading blank lines dropped, and the lines offered to the CSV, NMEA, SDF and HRM readers in
// that order; the first that reads something ends the search.
class KesaLineImportReader : public KesaImportReader {
public:
    KesaLineImportReader();
    ~KesaLineImportReader() override;

    QString formatName() const override { return QStringLiteral("line"); }
    bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) override;

    bool importLineOrientedData(KesaImportSink& sink, const QByteArray& data, const QString& localPath);

    // The text's lines, or nothing when the bytes are not UTF-8 text.
    static std::optional<QStringList> linesFromData(const QByteArray& data);
    // The lines without their leading run of blank lines (empty after trimming white space and
    // line breaks); lines that are all blank are returned unchanged.
    static QStringList cleanLinesData(const QStringList& lines);

private:
    std::vector<std::unique_ptr<KesaLineFormatReader>> m_readers; // in the order they are tried
};
