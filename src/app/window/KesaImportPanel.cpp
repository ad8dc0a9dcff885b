/*
 * Lets the user pick files or document packages in Qt's own file dialog, with a message row added
 * on top. The constructor builds the name filter and rearranges the dialog's grid; accept() then
 * chooses between taking a package, entering a folder and taking files, and keeps the result in
 * m_chosen.
 */
#include "src/app/window/KesaImportPanel.h"

#include "platform/appkit/FilePanels.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

KesaImportPanel::KesaImportPanel(QWidget* window, const QString& title, const QString& message, const QString& button,
                                 const QSet<QString>& extensions, bool allowsMultiSelect)
    : QFileDialog(window, title), m_extensions(extensions)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The grid rebuilt below and the accept() override depend on Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowModality(Qt::WindowModal);
    setFileMode(allowsMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    platform::fitFileDialog(*this);
    setLabelText(QFileDialog::Accept, button);
    QStringList patterns;
    // A set has no fixed order, so sorting keeps the filter text stable: gpx and fit under the
    // title Import give "Import (*.fit *.FIT *.gpx *.GPX)".
    QStringList sorted(extensions.begin(), extensions.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString& extension : sorted)
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    setNameFilter(title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("importPanelMessage"));
    m_message->setWordWrap(true);
    // The non-native panel lays itself out on a grid: the message goes in a row of its own on top.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
        while (grid->count()) {
            int row, column, rows, columns;
            // Read before takeAt, which removes the item and moves the next one to index 0.
            grid->getItemPosition(0, &row, &column, &rows, &columns);
            items.append({grid->takeAt(0), row, column, rows, columns});
        }
        grid->addWidget(m_message, 0, 0, 1, -1);
        for (const auto& [item, row, column, rows, columns] : items) grid->addItem(item, row + 1, column, rows, columns);
    }
}

QString KesaImportPanel::message() const
{
    return m_message->text();
}

bool KesaImportPanel::isPackage(const QString& path) const
{
    const QFileInfo info(path);
    // The suffix is lowered before the lookup, so only extensions given in lower case can match.
    return info.isDir() && m_extensions.contains(info.suffix().toLower());
}

void KesaImportPanel::accept()
{
    const QStringList selected = selectedFiles();
    // Packages come first because they are folders too, and the next loop would enter them.
    for (const QString& path : selected)
        if (isPackage(path)) {
            m_chosen = {QFileInfo(path).absoluteFilePath()};
            // Bypasses QFileDialog::accept, which would enter the folder instead of closing.
            QDialog::accept();
            return;
        }
    for (const QString& path : selected)
        if (QFileInfo(path).isDir()) {
            QFileDialog::accept(); // enters the folder
            return;
        }
    m_chosen = selected;
    QFileDialog::accept();
}
