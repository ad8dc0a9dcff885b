/*
 * Checks that a debug picture is written beneath the home folder only where a matching folder
 * already exists. HOME points to a temporary folder while the test runs, and the test itself
 * creates the folders step by step between the calls. The return values tell whether a write was
 * accepted, and listings of the home folder show that refused calls left nothing behind.
 */
#include "src/presentation/publishing/KesaDeveloperCopy.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A home folder of the test's own while it lives.
class HomeScope {
public:
    // The old value is saved by the initialisers before the body replaces it, and the temporary
    // folder exists by then. The destructor puts the old value back for the tests that follow.
    HomeScope() : m_previous(qgetenv("HOME")) { qputenv("HOME", path.toUtf8()); }
    ~HomeScope() { qputenv("HOME", m_previous); }
    // Every file and folder below the home, relative to it, sorted.
    QStringList entries() const
    {
        QStringList found;
        // Hidden entries and subfolders are included, so a stray file left anywhere below the home
        // would be noticed.
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(path).relativeFilePath(it.next());
        // The iterator promises no order, so the list is sorted to be comparable.
        found.sort();
        return found;
    }
    const QString path = testsupport::temporaryFolder();

private:
    QByteArray m_previous;
};

} // namespace

TEST(DeveloperCopy, WritesOnlyIntoAFolderThatExistsAndCreatesNothing)
{
    HomeScope home;
    // The length is given because the first byte is no text character: one byte and 17 characters
    // make 18.
    const QByteArray png("\x89PNG whole picture", 18);
    EXPECT_FALSE(debugDumpToFilename(png, QStringLiteral("social_chart_rendering.png")));
    EXPECT_FALSE(debugDumpToFilename(png, QStringLiteral("a.png"), QStringLiteral("Print")));
    EXPECT_TRUE(home.entries().isEmpty()) << "no folder: nothing written and nothing created";

    QDir(home.path).mkpath(QStringLiteral("Kesalog-Debug"));
    EXPECT_TRUE(debugDumpToFilename(png, QStringLiteral("social_chart_rendering.png")));
    EXPECT_TRUE(debugDumpToFilename(png, QStringLiteral("b.png"), QStringLiteral(""))) << "an empty sub-folder is none";
    EXPECT_FALSE(debugDumpToFilename(png, QStringLiteral("c.png"), QStringLiteral("Print"))) << "a missing sub-folder is not made";
    QFile file(home.path + QStringLiteral("/Kesalog-Debug/social_chart_rendering.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png) << "written whole";

    QDir(home.path).mkpath(QStringLiteral("Kesalog-Debug/Print"));
    // The same call failed above, and only the new folder makes it succeed.
    EXPECT_TRUE(debugDumpToFilename(png, QStringLiteral("c.png"), QStringLiteral("Print")));
    QFile regular(home.path + QStringLiteral("/Kesalog-Debug/Plain"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    EXPECT_FALSE(debugDumpToFilename(png, QStringLiteral("d.png"), QStringLiteral("Plain"))) << "a file is not a folder";

    // Names that would leave their folder write nothing anywhere.
    const std::pair<const char*, const char*> unsafe[] = {
        {"a/b", "x.png"}, {"..", "x.png"}, {".", "x.png"}, {nullptr, "../x.png"}, {nullptr, ".."}, {"Print", "sub/x.png"}, {nullptr, ""},
    };
    // A null sub stands for no sub-folder. Print exists by now, so "sub/x.png" is refused for its
    // name and not for a missing folder.
    for (const auto& [sub, name] : unsafe) {
        SCOPED_TRACE(std::string(sub ? sub : "(none)") + " / " + name);
        const auto subDir = sub ? std::optional<QString>(QString::fromLatin1(sub)) : std::nullopt;
        EXPECT_FALSE(debugDumpToFilename(png, QString::fromLatin1(name), subDir));
    }
    // The three accepted pictures, the two folders and the plain file are all there is, so no
    // refused call wrote anything.
    EXPECT_EQ(home.entries(), (QStringList{"Kesalog-Debug", "Kesalog-Debug/Plain", "Kesalog-Debug/Print", "Kesalog-Debug/Print/c.png",
                                          "Kesalog-Debug/b.png", "Kesalog-Debug/social_chart_rendering.png"}));
}
