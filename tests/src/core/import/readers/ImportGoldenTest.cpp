// What the readers hand over must not move when the hand-off between readers and the collector is
// reshaped: every import fixture and every import seed of the fuzz corpus is read by format
// detection with the built-in readers, and each collected activity (its stored summary, its track's archive,
// the values the merge reads that are not stored) and athlete-log entry is compared with a golden
// file the earlier code wrote, one golden file per input folder (the fixtures, each corpus folder)
// and one test per folder. BR_WRITE_GOLDEN set writes the golden files instead and fails the run (review, commit).
#include "src/core/import/readers/KesaImportReaders.h"

#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/line/KesaCSVLineReader.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <cmath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <ostream>
#include <gtest/gtest.h>

namespace {

// An input folder, relative to the source tree, and the name of its test and golden file.
struct InputFolder {
    const char* path;
    const char* name;
};

void PrintTo(const InputFolder& folder, std::ostream* out) { *out << folder.path; }

constexpr InputFolder kInputFolders[] = {
    {"tests/fixtures/import", "fixtures"},
    {"fuzz/corpus/fit_decoder", "fit_decoder"},
    {"fuzz/corpus/fit_import", "fit_import"},
    {"fuzz/corpus/gpx_reader", "gpx_reader"},
    {"fuzz/corpus/import_detection", "import_detection"},
    {"fuzz/corpus/json_import", "json_import"},
    {"fuzz/corpus/line_import", "line_import"},
    {"fuzz/corpus/tcx_reader", "tcx_reader"},
    {"fuzz/corpus/xml_vendor_readers", "xml_vendor_readers"},
};

QDir sourceRoot() { return QDir(QDir::cleanPath(testsupport::fixturePath(QStringLiteral("../..")))); }

// The files below a folder (the golden files excepted), named relative to the source tree.
QStringList inputFiles(const QDir& root, const QString& folder)
{
    QStringList files;
    QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (!path.startsWith(QStringLiteral("tests/fixtures/import/golden/"))) files.append(path);
    }
    files.sort();
    return files;
}

QString line(const QString& input, const QString& what, const QByteArray& bytes)
{
    return input + u'\t' + what + u'\t' + QString::fromLatin1(bytes.toBase64());
}

// Track lists that state times relative to the start are timed from the file's own time (when the
// checkout made it): such an activity is moved to start at the reference date.
void moveOffFileTime(Activity& activity, const QString& path)
{
    const double fileTime = KesaCSVLineReader::importActivityTrackStartDateFromFileURL(path).timeIntervalSinceReferenceDate;
    if (!activity.date() || std::fabs(activity.date()->timeIntervalSinceReferenceDate - fileTime) > 86400) return;
    activity.setDate(platform::Date(activity.date()->timeIntervalSinceReferenceDate - fileTime));
    if (TrackPointVector* track = activity.mutableTrack())
        for (TrackPoint& point : *track)
            if (const auto stamp = point.timeStamp())
                point.setTimeStamp(platform::Date(stamp->timeIntervalSinceReferenceDate - fileTime));
}

// The lines one input gives. An activity made fresh carries a random unique id and, until a reader
// dates it, the time it was made: both are set to fixed values so that the bytes repeat.
QStringList dumpOf(const QString& input, const QString& path, double madeAfter)
{
    KesaDataImport collector;
    collector.setReaderRegistry(makeBuiltInImportReaderRegistry());
    const bool recognised = collector.importFromURL(path);
    QStringList lines{line(input, QStringLiteral("recognised"), recognised ? "1" : "0")};
    int index = 0;
    for (const ActivityPtr& activity : collector.activities()) {
        const QString name = QStringLiteral("activity %1 ").arg(index++);
        activity->makeTrackAvailableImmediately();
        moveOffFileTime(*activity, path);
        if (activity->date() && activity->date()->timeIntervalSinceReferenceDate >= madeAfter)
            activity->setDate(platform::Date(0));
        QByteArray summary = Activity::archivedSummary(activity, false, false);
        summary.replace(activity->uniqueId().toUtf8(), QByteArray(activity->uniqueId().toUtf8().size(), '0'));
        lines.append(line(input, name + QStringLiteral("summary"), summary));
        // The track's archive, as inflated: what a track holds, whatever compressor stored it.
        const QByteArray compressed = activity->compressedTrackData(false);
        lines.append(line(input, name + QStringLiteral("track"),
                          compressed.isEmpty() ? QByteArray() : platform::zlibInflate(compressed).value_or("not inflated")));
        QByteArray merged = QByteArray::number(qulonglong(activity->importFlags()));
        if (activity->importEquipmentIds()) merged += '|' + activity->importEquipmentIds()->join(u'|').toUtf8();
        lines.append(line(input, name + QStringLiteral("merged"), merged));
    }
    index = 0;
    for (const auto& item : collector.athlete()->weightHistory())
        lines.append(line(input, QStringLiteral("log %1").arg(index++),
                          platform::KeyedArchiver::archivedData(platform::Value(platform::ObjectPtr(item)), u"root")));
    return lines;
}

QMap<QString, QStringList> byInput(const QStringList& lines)
{
    QMap<QString, QStringList> map;
    for (const QString& l : lines) map[l.section(u'\t', 0, 0)].append(l);
    return map;
}

class ImportGolden : public testing::TestWithParam<InputFolder> {};

TEST_P(ImportGolden, EveryFileOfTheFolderImportsAsBefore)
{
    const QDir root = sourceRoot();
    const QStringList inputs = inputFiles(root, QString::fromLatin1(GetParam().path));
    ASSERT_FALSE(inputs.isEmpty()) << GetParam().path;
    const double madeAfter = testsupport::WallClock::now().timeIntervalSinceReferenceDate - 3600.0;
    QStringList lines;
    for (const QString& input : inputs) lines += dumpOf(input, root.filePath(input), madeAfter);

    const QString golden = QStringLiteral("import/golden/%1.golden").arg(QLatin1String(GetParam().name));
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", golden, lines.join(u'\n').toUtf8() + '\n')) return;
    QFile file(testsupport::fixturePath(golden));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(golden);
    const QMap<QString, QStringList> expected = byInput(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts));
    const QMap<QString, QStringList> actual = byInput(lines);
    EXPECT_EQ(expected.keys(), actual.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList got = actual.value(it.key());
        EXPECT_EQ(got.size(), it.value().size()) << qPrintable(it.key());
        for (qsizetype i = 0; i < std::min(got.size(), it.value().size()); ++i)
            EXPECT_TRUE(got[i] == it.value()[i]) << qPrintable(it.value()[i].section(u'\t', 0, 1)) << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ImportGolden, testing::ValuesIn(kInputFolders),
                         [](const testing::TestParamInfo<InputFolder>& info) { return std::string(info.param.name); });

} // namespace
