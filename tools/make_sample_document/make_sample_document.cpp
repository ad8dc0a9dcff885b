// Writes a training-log package of N activities (each with a 60-point track, a day apart) for trying
// the program by hand and for its pictures (run by hand):
//   build/tools/make_sample_document /tmp/Large.kesalog4 10000 [DISPLAY_MODE]
// DISPLAY_MODE (0 tiles, 1 list, 2 calendar, 3 segments) is stored as the document's display mode.
// A package named .kesalog3 opens as an older document (in the upgrade window).
#include "bench/BenchLargeDocument.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tools/ToolUsage.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUT.kesalog4 COUNT [DISPLAY_MODE]  (a document of COUNT activities)");
    platform::useHeapForLargeBlocks();
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_sample_document PATH COUNT [DISPLAY_MODE]\n");
        return 2;
    }
    core_store::registerArchiveClasses();
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const int displayMode = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : -1;
    if (count < 0 || displayMode > 3 || !benchdocument::writeLargeDocument(QString::fromLocal8Bit(argv[1]), count, displayMode)) {
        std::fprintf(stderr, "make_sample_document: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
