#include "src/core/import/readers/KesaImportReaders.h"

#include "src/core/import/fit/KesaFitImportReader.h"
#include "src/core/import/json/KesaJSONImportReader.h"
#include "src/core/import/line/KesaLineImportReader.h"
#include "src/core/import/xml/KesaXMLImportReader.h"

void registerBuiltInImportReaders(KesaImportReaderRegistry& registry)
{
    // One line per family, in this order (detection stops at the first reader that recognises the
    // content, and the text formats must not see FIT bytes first):
    // 1. FIT (src/core/import/fit)
    // 2. XML dispatch (src/core/import/xml)
    // 3. JSON dispatch (src/core/import/json)
    // 4. Line-oriented dispatch (src/core/import/line)
    registry.addReader(std::make_unique<KesaFitImportReader>());
    registry.addReader(std::make_unique<KesaXMLImportReader>());
    registry.addReader(std::make_unique<KesaJSONImportReader>());
    registry.addReader(std::make_unique<KesaLineImportReader>());
}

KesaImportReaderRegistryPtr makeBuiltInImportReaderRegistry()
{
    auto registry = std::make_shared<KesaImportReaderRegistry>();
    registerBuiltInImportReaders(*registry);
    return registry;
}
