// The document package reader: one file of a small saved document (its parts in sorted order:
// the summary, "activityIds", "athlete", "core", "equipment", "events", "preferences", "segments",
// the track file, "zdindex"; or, after them, the list of a save that was stopped) is replaced by
// the input without its first byte, which chooses the file. The package is then read; when it opens, every track is loaded and the document's save
// puts its changes into the package tree (which archives every part again) and is reported failed
// (which gives every taken mark back). A refused package names what it misses or cannot use; an
// opened one holds activities of valid, distinct ids, and the package its save would write opens
// with the same activities in the same order.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/files/FileWrapper.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataActivityProblems.h"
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
    platform::Error error;
    const auto document = KesaDataPackage::kesaDataWithFileWrapper(treeOf(files), QString(), false, &error);
    if (!document) {
        fuzzsupport::require(error.code == 259 && (error.text.startsWith(QLatin1String("Missing package parts: ")) ||
                                                   error.text.startsWith(QLatin1String("Damaged package parts: "))),
                             "a refused package names the parts it misses or cannot use");
        return 0;
    }
    QSet<QString> ids;
    for (const ActivityPtr& activity : document->activities()) {
        fuzzsupport::require(KesaDataActivityProblems::isAcceptableActivityId(activity->uniqueId()) && !ids.contains(activity->uniqueId()),
                             "an opened document holds activities of valid, distinct ids");
        ids.insert(activity->uniqueId());
        if (activity->numberOfTrackPoints() > 0) (void)activity->trackOrLoadedTrackData();
    }
    const platform::FileWrapperPtr tree = document->package().documentFileWrapper(false, &error);
    fuzzsupport::require(tree || error.isSet(), "a save that cannot be made says why");
    if (tree) {
        // What the save would write opens again with the same activities.
        const auto again = KesaDataPackage::kesaDataWithFileWrapper(tree, QString(), false, &error);
        fuzzsupport::require(again != nullptr, "the package a save writes opens");
        QStringList before, after;
        for (const ActivityPtr& activity : document->activities()) before << activity->uniqueId();
        for (const ActivityPtr& activity : again->activities()) after << activity->uniqueId();
        fuzzsupport::require(before == after, "the package a save writes holds the activities saved, in order");
    }
    document->package().didCompleteSaveOperationSuccessfully(false);
    return 0;
}
