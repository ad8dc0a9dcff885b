/*
 * Keeps import readers in the order they were added, ignores null ones, and finds the first with a
 * given format name.
 */
#include "src/core/import/KesaImportReaderRegistry.h"

void KesaImportReaderRegistry::addReader(std::unique_ptr<KesaImportReader> reader)
{
    if (reader) m_readers.push_back(std::move(reader));
}

KesaImportReader* KesaImportReaderRegistry::readerNamed(const QString& formatName) const
{
    for (const auto& reader : m_readers)
        if (reader->formatName() == formatName) return reader.get();
    return nullptr;
}
