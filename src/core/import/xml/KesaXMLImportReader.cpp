#include "src/core/import/xml/KesaXMLImportReader.h"

#include "src/core/import/xml/KesaXMLImport.h"

bool KesaXMLImportReader::importData(KesaDataImport& collector, const QByteArray& data, const QString& localPath)
{
    return KesaXMLImport::importXMLData(collector, data);
}
