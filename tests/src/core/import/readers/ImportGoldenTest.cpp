// What the readers hand over must not move when the hand-off between readers and the collector is
// reshaped: every import fixture and every import seed of the fuzz corpus is read by format
// detection with the built-in readers, and each collected activity (its stored summary, its track,
// the values the merge reads that are not stored) and athlete-log entry is compared with a golden
// file the earlier code wrote. BR_WRITE_GOLDEN=1 writes the golden file instead (review, commit).
#include "src/core/import/readers/KesaImportReaders.h"

#include "platform/foundation/KeyedArchiver.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/line/KesaCSVLineReader.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <cmath>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

const char* const kGolden = "import/golden/imported.golden";

// The inputs: every file below the import fixtures and the import seeds of the fuzz corpus, named
// relative to the source tree.
QStringList inputFiles(QDir& root)
{
    root = QDir(QDir::cleanPath(testsupport::fixturePath(QStringLiteral("../.."))));
    QStringList folders{QStringLiteral("tests/fixtures/import")};
    for (const char* corpus : {"fit_decoder", "fit_import", "gpx_reader", "import_detection", "json_import", "line_import",
                               "tcx_reader", "xml_vendor_readers"})
        folders.append(QStringLiteral("fuzz/corpus/") + QLatin1String(corpus));
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (!path.startsWith(QStringLiteral("tests/fixtures/import/golden/"))) files.append(path);
        }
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
        QByteArray summary = Activity::archivedSummary(activity, false, false, false);
        summary.replace(activity->uniqueId().toUtf8(), QByteArray(activity->uniqueId().toUtf8().size(), '0'));
        lines.append(line(input, name + QStringLiteral("summary"), summary));
        lines.append(line(input, name + QStringLiteral("track"), activity->compressedTrackData(false)));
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

TEST(ImportGolden, EveryFixtureAndSeedImportsAsBefore)
{
    QDir root;
    const QStringList inputs = inputFiles(root);
    ASSERT_GT(inputs.size(), 40);
    const double madeAfter = double(QDateTime::currentSecsSinceEpoch()) - 978307200.0 - 3600.0;
    QStringList lines;
    for (const QString& input : inputs) lines += dumpOf(input, root.filePath(input), madeAfter);

    QFile file(testsupport::fixturePath(QString::fromLatin1(kGolden)));
    if (qEnvironmentVariableIntValue("BR_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(u'\n').toUtf8() + '\n');
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kGolden;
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

} // namespace
