/*
 * Forwards the file's bytes to KesaXMLImport and returns its answer unchanged.
 */
#include "src/core/import/xml/KesaXMLImportReader.h"

#include "src/core/import/xml/KesaXMLImport.h"

bool KesaXMLImportReader::importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath)
{
    // This overload cuts chunks at the default kChunkBytes.
    return KesaXMLImport::importXMLData(sink, data);
}
