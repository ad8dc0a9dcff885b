// The document package reader: one file of a small saved document (its parts in sorted order:
// the summary, "activityIds", "athlete", "core", "equipment", "events", "preferences", "segments",
// the track file, "zdindex"; or, after them, the list of a save that was stopped) is replaced by
// the input without its first byte, which chooses the file. The package is then read; when it opens, every track is loaded and the document's save
// puts its changes into the package tree (which archives every part again) and is reported failed
// (which gives every taken mark back).
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/files/FileWrapper.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

namespace {

// Relative path -> contents of a document with one activity (with a track), saved once.
const std::map<QString, QByteArray>& basePackage()
{
    static const std::map<QString, QByteArray> files = [] {
        std::map<QString, QByteArray> result;
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Fuzz.kesa");
        {
            KesaData data;
            TrackPointVector track;
            for (int i = 0; i < 5; ++i)
                track.push_back(TrackPoint::initWithGPSTime(platform::Date(700000000.0 + i), i, 47.0 + i * 1e-4, 8.0, 400,
                                                            i * 5.0, 5.0, 20.0, 120, 80, 200));
            data.addActivitiesNotUndoable({Activity::activityWithTrack(track)});
            data.package().writeToPackage(path);
        }
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) result[QDir(path).relativeFilePath(file.fileName())] = file.readAll();
        }
        return result;
    }();
    return files;
}

platform::FileWrapperPtr treeOf(const std::map<QString, QByteArray>& files)
{
    auto root = platform::FileWrapper::directoryWithFileWrappers();
    for (const auto& [relative, bytes] : files) {
        platform::FileWrapperPtr folder = root;
        const QStringList parts = relative.split(QLatin1Char('/'));
        for (int i = 0; i + 1 < parts.size(); ++i) {
            platform::FileWrapperPtr next = folder->fileWrapperNamed(parts[i]);
            if (!next) {
                next = platform::FileWrapper::directoryWithFileWrappers();
                folder->setFileWrapper(parts[i], next);
            }
            folder = next;
        }
        auto file = platform::FileWrapper::regularFileWithContents(bytes);
        folder->setFileWrapper(parts.last(), file);
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::map<QString, QByteArray> files = basePackage();
    if (files.empty()) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // One past the package's files: the input is the list of a save stopped after writing it.
    const size_t choice = data[0] % (files.size() + 1);
    if (choice == files.size()) {
        files[KesaDataPackageJournal::kFileName] = input;
    } else {
        auto chosen = files.begin();
        std::advance(chosen, choice);
        chosen->second = input;
    }
    const auto document = KesaDataPackage::kesaDataWithFileWrapper(treeOf(files), QString(), false);
    if (!document) return 0;
    for (const ActivityPtr& activity : document->activities())
        if (activity->numberOfTrackPoints() > 0) (void)activity->trackOrLoadedTrackData();
    (void)document->package().documentFileWrapper(false);
    document->package().didCompleteSaveOperationSuccessfully(false);
    return 0;
}
