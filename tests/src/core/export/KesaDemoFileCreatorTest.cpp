#include "src/core/export/KesaDemoFileCreator.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::Date;

namespace {

QString contents(const QUrl& url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The dates are UTC calendar dates of the moments one and two days before now: shortly after
// midnight in a zone ahead of UTC, "demo1" carries the date two days before the local date.
TEST(KesaDemoFileCreator, DemoFilesCarryRecentDatesInAPrivateFolder)
{
    const Date now = *Date::fromISO8601(QStringLiteral("2026-03-10T23:30:00Z")); // 00:30 on the 11th in Berlin
    const QList<QUrl> urls = KesaDemoFileCreator::demoFileURLs(now);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), "demo1.tcx");
    EXPECT_EQ(QFileInfo(urls[1].toLocalFile()).fileName(), "demo2.tcx");
    for (const auto& [url, date] : {std::pair{urls[0], "2026-03-09T"}, std::pair{urls[1], "2026-03-08T"}}) {
        const QString text = contents(url);
        EXPECT_TRUE(text.contains(QLatin1String(date))) << date;
        EXPECT_FALSE(text.contains(QLatin1String("($DATE$)")));
    }

    // Not a fixed name in the shared folder: a folder of its own that only the user can enter.
    const QFileInfo folder(QFileInfo(urls[0].toLocalFile()).path());
    EXPECT_NE(QDir(folder.filePath()), QDir::temp());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    // A second demo writes the same two files anew.
    const QList<QUrl> again = KesaDemoFileCreator::demoFileURLs(Date(now.timeIntervalSinceReferenceDate + 86400));
    EXPECT_EQ(again, urls);
    EXPECT_TRUE(contents(again[0]).contains(QLatin1String("2026-03-10T")));
}

TEST(KesaDemoFileCreator, MissingTemplatesMakeNothing)
{
    EXPECT_TRUE(
        KesaDemoFileCreator::createDemoActivityFromTCXSource(QStringLiteral("missing"), testsupport::WallClock::now())
            .isEmpty());
    EXPECT_FALSE(KesaDemoFileCreator::makeDemoFile(QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("x.tcx"))),
                                                   QUrl::fromLocalFile(QStringLiteral("/nonexistent/demo.tcx")),
                                                   testsupport::WallClock::now()));
}
