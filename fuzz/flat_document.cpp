// The flat document form of older versions as the document class reads it: the root under
// "data20", "data" or "kesaData" and the settings under "documentPreferences". Either the document
// opens with its data and settings and is marked for the upgrade, or it is refused with the
// unreadable-document error and holds nothing.
#include "fuzz/support/FuzzSupport.h"

#include "src/app/document/KesaDocument.h"
#include "src/core/store/KesaData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto document = std::make_shared<KesaDocument>();
    platform::Error error;
    const bool read = document->readFromData(fuzzsupport::bytes(data, size), KesaDocumentTypes::flat, &error);
    if (read) {
        fuzzsupport::require(document->kesaData() && document->documentPreferences(), "an opened document has data and settings");
        fuzzsupport::require(document->documentNeedsUpgrade() && document->currentDocumentDataVersion() == 2,
                             "an opened flat document is upgraded from version 2");
    } else {
        fuzzsupport::require(error.code == -4, "a refused document reports the unreadable-document error");
        fuzzsupport::require(!document->kesaData(), "a refused document holds no data");
    }
    return 0;
}
