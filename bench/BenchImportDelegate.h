#pragma once

// The import controller's delegate of the benchmarks that run the program's import: it names the
// document imported into and ends the waiting event loop when the import is done.

#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/import/KesaImportController.h"

#include <QEventLoop>

namespace benchimport {

struct Delegate : KesaImportControllerDelegate {
    KesaData* document = nullptr;
    QEventLoop* loop = nullptr;
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document; }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        platform::MainQueue::post([loop = loop] { loop->quit(); });
    }
};

} // namespace benchimport
