/*
 * Fits a Qt file dialog, shows it on a folder holding one file with a long name, and measures the
 * detail view's columns against the text they must show. The rows arrive asynchronously, so the
 * widths are read only after the model has its row and pending events have run.
 */
#include "platform/appkit/FilePanels.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QDir>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(FilePanels, TheDetailViewShowsALongNameAndEveryColumnTitleWhole)
{
    const QDir folder(testsupport::temporaryFolder());
    const QString longName = QStringLiteral("2026-12-17 Morning run along the river and back.fit");
    QFile file(folder.filePath(longName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Open"));
    // The columns are looked up as child widgets, which only Qt's own dialog has.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    platform::fitFileDialog(dialog);
    dialog.setDirectory(folder.path());
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details);
    // The file system model fills in on its own thread; the columns follow once the row is there.
    ASSERT_TRUE(testsupport::runUntil([&] { return details->model()->rowCount(details->rootIndex()) == 1; }));
    QCoreApplication::processEvents();

    EXPECT_GE(dialog.width(), 880);
    const QHeaderView* header = details->header();
    // Widths are measured with the fonts in use, so the check holds whatever font the machine has.
    const QFontMetrics metrics(details->font());
    // The name beside its icon is not cut.
    EXPECT_GE(header->sectionSize(0), metrics.horizontalAdvance(longName) + details->iconSize().width() + 8);
    // Starts at 1 because column 0, the name, was checked above.
    for (int column = 1; column < header->count(); ++column) {
        const QString title = details->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), QFontMetrics(header->font()).horizontalAdvance(title))
            << title.toStdString();
    }
}
