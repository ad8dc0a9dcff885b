/*
 * Turns GoogleTest's events into one result file per suite. The program's start prepares the
 * folder and clears old files; each suite's end gathers its failed and skipped tests and writes
 * outcome and details together.
 */
#include "tests/support/SuiteResults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testsupport {
namespace {

// Removal and writing both name files here, so they agree. A slash left in the name would point
// into a subfolder that nobody creates.
QString resultFileName(const QString& folder, const char* suite)
{
    return folder + QLatin1Char('/') + QString::fromUtf8(suite).replace(QLatin1Char('/'), QLatin1Char('_')) +
           QStringLiteral(".result");
}

class SuiteResultWriter : public ::testing::EmptyTestEventListener {
public:
    explicit SuiteResultWriter(QString folder) : m_folder(std::move(folder)) {}

    void OnTestProgramStart(const ::testing::UnitTest& unit) override
    {
        QDir().mkpath(m_folder);
        // Suites filtered out of this run keep their files, which another process may have
        // written.
        for (int i = 0; i < unit.total_test_suite_count(); ++i)
            if (unit.GetTestSuite(i)->should_run())
                QFile::remove(resultFileName(m_folder, unit.GetTestSuite(i)->name()));
    }

    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        QByteArray details;
        bool failed = false, skipped = false;
        for (int i = 0; i < suite.total_test_count(); ++i) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(i);
            const ::testing::TestResult& result = *test.result();
            // Passed tests add no lines, so a fully passed suite's file holds just its outcome.
            if (!test.should_run() || !(result.Failed() || result.Skipped())) continue;
            failed |= result.Failed();
            skipped |= result.Skipped();
            details += QByteArray(result.Failed() ? "FAILED  " : "SKIPPED ") + suite.name() + '.' + test.name() + '\n';
            for (int part = 0; part < result.total_part_count(); ++part) {
                const ::testing::TestPartResult& message = result.GetTestPartResult(part);
                // A message without a file name gets an empty one, as QByteArray concatenation
                // needs a real string.
                details += QByteArray("  ") + (message.file_name() ? message.file_name() : "") + ':' +
                           QByteArray::number(message.line_number()) + ": " + message.message() + '\n';
            }
        }
        QFile file(resultFileName(m_folder, suite.name()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return; // the suite's test then reports no result
        // Failure outranks a skip: one skipped and one failed test give "failed".
        file.write(failed ? "failed\n" : skipped ? "skipped\n" : "passed\n");
        file.write(details);
    }

private:
    QString m_folder;
};

} // namespace

bool writeSuiteResultsTo(const QString& folder)
{
    // Without a folder no listener is added. Otherwise GoogleTest's listener list takes ownership
    // of the writer and deletes it.
    if (folder.isEmpty()) return false;
    ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteResultWriter(folder));
    return true;
}

} // namespace testsupport
