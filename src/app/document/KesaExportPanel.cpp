/*
 * Extends Qt's save dialog with a message and a check box, and settles which file an export
 * writes. A filter's position in m_filters doubles as its format index, which ties the filter
 * menu, the default suffix and the format callback together. On confirmation, accept derives the
 * format and final path from the typed name, asks before replacing a file, and stores the result
 * for chosenPath. The dialog deletes itself once closed, so its choices have to be read before
 * then.
 */
#include "src/app/document/KesaExportPanel.h"

#include "platform/appkit/FilePanels.h"
#include "platform/foundation/text/TextTable.h"
#include "src/presentation/commands/KesaExportFormatMenu.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <tuple>

namespace {

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

} // namespace

KesaExportPanel::KesaExportPanel(QWidget* window, int64_t storedFormatIndex) : QFileDialog(window, text("Export Activity"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The grid rearranged below belongs to Qt's own dialog widgets, so this must be set before
    // layout() is used.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite); // asked in accept, about the file written
    platform::fitFileDialog(*this);
    setLabelText(QFileDialog::Accept, text("Export"));
    setLabelText(QFileDialog::FileType, text("Format:"));
    const QStringList& keys = KesaExportFormatMenu::titleKeys();
    for (int i = 0; i < keys.size(); ++i)
        m_filters << platform::localized(keys[i]) + QStringLiteral(" (*.") + KesaExportFormatMenu::extensionForIndex(i) + QLatin1Char(')');
    // The filters must be in place before setFormatIndex, which selects one of them by its text.
    setNameFilters(m_filters);
    setFormatIndex(KesaExportFormatMenu::menuIndexForStoredIndex(storedFormatIndex));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) { formatSelected(filter); });

    m_all = new QCheckBox(text("Export all in active filter"), this);
    m_all->setObjectName(QStringLiteral("exportAllInActiveFilter"));
    m_all->setChecked(false);
    auto* message = new QLabel(text("Select a filename to export the current activity to."), this);
    message->setObjectName(QStringLiteral("exportPanelMessage"));
    message->setWordWrap(true);
    // The non-native panel lays itself out on a grid: the message goes in a row of its own on top,
    // the check box in one below the format menu.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) return;
    // QGridLayout can't insert a row, so every item is taken out with its position and put back
    // one row lower.
    QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
    while (grid->count()) {
        int row, column, rows, columns;
        // The position is read before takeAt removes the item; the next item then moves to index
        // 0.
        grid->getItemPosition(0, &row, &column, &rows, &columns);
        items.append({grid->takeAt(0), row, column, rows, columns});
    }
    grid->addWidget(message, 0, 0, 1, -1);
    int last = 0;
    for (const auto& [item, row, column, rows, columns] : items) {
        grid->addItem(item, row + 1, column, rows, columns);
        // This is the last row used after the shift: an item from old row 2 spanning 2 rows now
        // fills rows 3 and 4, and 2 + 2 gives 4, so the check box goes in row 5.
        last = std::max(last, row + rows);
    }
    grid->addWidget(m_all, last + 1, 1, 1, -1);
}

// A filter text that isn't in the list gives -1, which is raised to 0, the first format.
int KesaExportPanel::formatIndex() const { return std::max(0, int(m_filters.indexOf(selectedNameFilter()))); }

void KesaExportPanel::setFormatIndex(int index)
{
    index = KesaExportFormatMenu::menuIndexForStoredIndex(index);
    selectNameFilter(m_filters[index]);
    setDefaultSuffix(KesaExportFormatMenu::extensionForIndex(index));
}

void KesaExportPanel::formatSelected(const QString& filter)
{
    const int index = int(m_filters.indexOf(filter));
    if (index < 0) return;
    setDefaultSuffix(KesaExportFormatMenu::extensionForIndex(index));
    if (m_formatChanged) m_formatChanged(index);
}

void KesaExportPanel::accept()
{
    // Drops the path of an earlier attempt, so declining a replacement can't leave an old target
    // behind.
    m_target.clear();
    const QStringList files = selectedFiles();
    const QString typed = files.isEmpty() ? QString() : files.first();
    // Nothing named, or a folder (the panel opens it): the panel's own handling.
    if (typed.isEmpty() || QFileInfo(typed).isDir()) {
        QFileDialog::accept();
        return;
    }
    const int index = KesaExportFormatMenu::indexForTypedPath(typed, formatIndex());
    // Selecting a filter from code doesn't emit filterSelected, so the callback is told here. If
    // format 0 is chosen and the typed name resolves to 2, the menu and suffix move to 2 and the
    // callback receives 2.
    if (index != formatIndex()) {
        setFormatIndex(index);
        if (m_formatChanged) m_formatChanged(index);
    }
    // Asked here rather than by the panel, which would ask about the name as typed, not about the
    // file written when the format's extension is added.
    const QString target = KesaExportFormatMenu::pathWithExtension(typed, index);
    // Returning without the base accept keeps the panel open for another name.
    if (QFileInfo::exists(target) && !agreesToReplace(target)) return;
    // Stored before the base accept, whose signals may lead a listener to call chosenPath.
    m_target = target;
    QFileDialog::accept();
}

bool KesaExportPanel::agreesToReplace(const QString& path)
{
    // The panel's own question, in its words.
    const QString question = tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
    // No is the default button, so pressing Enter at once doesn't replace the file.
    return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString KesaExportPanel::chosenPath() const
{
    // Until a target is confirmed, the path is worked out from the current selection and format.
    if (!m_target.isEmpty()) return m_target;
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return {};
    return KesaExportFormatMenu::pathWithExtension(files.first(), formatIndex());
}
