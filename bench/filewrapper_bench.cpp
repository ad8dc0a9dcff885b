// Saving a document package of 5,000 small files: an incremental save where one file changed,
// against writing every file; the files all in one folder or spread over three levels of folders
// (the layout of the store's per-activity files, about 4,000 folders); with and without flushing
// to the disk before the swap. Also reading the tree. The package lives under $TMPDIR.
#include "platform/foundation/files/FileWrapper.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using platform::FileWrapper;
using platform::FileWrapperPtr;

namespace {

constexpr int kFiles = 5000;

// Unique ids whose first characters spread evenly, like the store's UUIDs.
QString idFor(int i)
{
    return QStringLiteral("%1-%2").arg(quint32(quint32(i) * 2654435761u), 8, 16, QLatin1Char('0')).arg(i).toUpper();
}

FileWrapperPtr folderAt(const FileWrapperPtr& root, const QString& id, bool nested)
{
    FileWrapperPtr folder = root;
    const QStringList path = nested ? QStringList{QStringLiteral("tracks"), id.mid(0, 1), id.mid(1, 1), id.mid(2, 1)}
                                    : QStringList{QStringLiteral("tracks")};
    for (const QString& part : path) {
        auto next = folder->fileWrapperNamed(part);
        if (!next) {
            next = FileWrapper::directoryWithFileWrappers();
            folder->setFileWrapper(part, next);
        }
        folder = next;
    }
    return folder;
}

FileWrapperPtr makePackage(bool nested)
{
    auto root = FileWrapper::directoryWithFileWrappers();
    root->addRegularFile(QByteArray(2000, 'c'), QStringLiteral("core"));
    for (int i = 0; i < kFiles; ++i) {
        const QString id = idFor(i);
        folderAt(root, id, nested)->addRegularFile(QByteArray(600, char('a' + i % 26)), id);
    }
    return root;
}

struct Fixture {
    QTemporaryDir dir;
    QString package;
    explicit Fixture(bool nested) : package(dir.path() + QStringLiteral("/doc.pkg"))
    {
        FileWrapper::WriteOptions options;
        options.sync = false;
        makePackage(nested)->write(package, options);
    }
};

Fixture& fixture(bool nested)
{
    static Fixture flat(false), deep(true);
    return nested ? deep : flat;
}

QString label(const char* kind, const benchmark::State& state)
{
    return QStringLiteral("%1, %2%3")
        .arg(QLatin1String(kind), state.range(0) ? QStringLiteral("nested") : QStringLiteral("flat"),
             state.range(1) ? QStringLiteral(", flushed") : QString());
}

void BM_SaveOneChanged(benchmark::State& state)
{
    const bool nested = state.range(0) != 0;
    const QString package = fixture(nested).package;
    auto root = FileWrapper::fromPath(package);
    FileWrapper::WriteOptions options;
    options.sync = state.range(1) != 0;
    int n = 0;
    for (auto _ : state) {
        const QString id = idFor(n++ % kFiles);
        folderAt(root, id, nested)->setFileWrapper(id, FileWrapper::regularFileWithContents(QByteArray(600, 'z')));
        if (!root->write(package, options)) state.SkipWithError("write failed");
    }
    state.SetLabel(label("incremental", state).toStdString());
}
BENCHMARK(BM_SaveOneChanged)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveEverything(benchmark::State& state)
{
    const bool nested = state.range(0) != 0;
    auto root = makePackage(nested);
    FileWrapper::WriteOptions options;
    options.sync = state.range(1) != 0;
    options.updateBacking = false; // stays an in-memory tree: every save writes every file
    for (auto _ : state) {
        if (!root->write(fixture(nested).package, options)) state.SkipWithError("write failed");
    }
    state.SetLabel(label("full", state).toStdString());
}
BENCHMARK(BM_SaveEverything)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTree(benchmark::State& state)
{
    for (auto _ : state) {
        auto root = FileWrapper::fromPath(fixture(state.range(0) != 0).package);
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_ReadTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
