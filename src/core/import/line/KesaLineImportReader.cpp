/*
 * Turns raw bytes into lines and offers them to the line formats in turn until one reports
 * success. Decoding and splitting happen once, and the readers tried share the same cleaned lines
 * and the same import context.
 */
#include "src/core/import/line/KesaLineImportReader.h"

#include "src/core/import/line/KesaCSVLineReader.h"
#include "src/core/import/line/KesaHRMLineReader.h"
#include "src/core/import/line/KesaNMEALineReader.h"
#include "src/core/import/line/KesaSDFLineReader.h"

#include <QStringDecoder>

KesaLineImportReader::KesaLineImportReader()
{
    // The order decides which format wins when several could read a text.
    m_readers.push_back(std::make_unique<KesaCSVLineReader>());
    m_readers.push_back(std::make_unique<KesaNMEALineReader>());
    m_readers.push_back(std::make_unique<KesaSDFLineReader>());
    m_readers.push_back(std::make_unique<KesaHRMLineReader>());
}

KesaLineImportReader::~KesaLineImportReader() = default;

bool KesaLineImportReader::importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath)
{
    return importLineOrientedData(sink, data, localPath);
}

bool KesaLineImportReader::importLineOrientedData(KesaImportSink& sink, const QByteArray& data,
                                                  const QString& localPath)
{
    const auto lines = linesFromData(data);
    if (!lines || lines->isEmpty())
        return false;
    const QStringList cleaned = cleanLinesData(*lines);
    KesaLineImport context(sink);
    for (const auto& reader : m_readers) {
        if (reader->importLines(context, cleaned, localPath))
            return true;
    }
    return false;
}

std::optional<QStringList> KesaLineImportReader::linesFromData(const QByteArray& data)
{
    // 7-bit ASCII is a part of UTF-8, so one strict decoder serves both.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when converted to QString, so hasError() has to be asked after this
    // line. Being stateless, the decoder takes a character cut off at the end of the data as an
    // error.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
        case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x85: case 0x2028: case 0x2029:
            lines.append(text.mid(start, i - start));
            start = i + 1;
            break;
        default:
            break;
        }
    }
    // The rest after the last break is a line too, even when empty: "a\n" gives "a" and "", and
    // empty data gives one empty line.
    lines.append(text.mid(start));
    return lines;
}

// Blank lines after the first text stay, among them those left by CR LF pairs.
QStringList KesaLineImportReader::cleanLinesData(const QStringList& lines)
{
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    if (first == lines.size())
        return lines;
    return lines.mid(first);
}
