#pragma once

#include "src/core/import/KesaImportReader.h"

#include <memory>
#include <vector>

// The readers format detection tries, in the order it tries them (FIT, XML, JSON, the line
// formats: registerBuiltInImportReaders in src/core/import/readers fills it so). Owns its readers.
//
// One registry serves one collector: readers keep working state between calls, so a registry is
// used from one import thread at a time, like the collector it belongs to.
class KesaImportReaderRegistry {
public:
    KesaImportReaderRegistry() = default;
    KesaImportReaderRegistry(const KesaImportReaderRegistry&) = delete;
    KesaImportReaderRegistry& operator=(const KesaImportReaderRegistry&) = delete;

    // Appends the reader: it is tried after every reader added before it.
    void addReader(std::unique_ptr<KesaImportReader> reader);
    const std::vector<std::unique_ptr<KesaImportReader>>& readers() const { return m_readers; }
    bool isEmpty() const { return m_readers.empty(); }
    // The reader with that format name, or nullptr.
    KesaImportReader* readerNamed(const QString& formatName) const;

private:
    std::vector<std::unique_ptr<KesaImportReader>> m_readers;
};

using KesaImportReaderRegistryPtr = std::shared_ptr<KesaImportReaderRegistry>;
