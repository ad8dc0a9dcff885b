#pragma once

#include <QFileDialog>
#include <QSet>

class QLabel;

// The window-modal open panel of the import and integrate commands: a message above the file
// list, the commands' button title, and only files (or document packages, which are folders)
// whose extension is one of the given ones, in any letter case. Open with a package chosen picks
// the package instead of entering it. Main thread only; owned by its parent window.
class KesaImportPanel : public QFileDialog {
public:
    KesaImportPanel(QWidget* window, const QString& title, const QString& message, const QString& button,
                    const QSet<QString>& extensions, bool allowsMultiSelect);

    const QSet<QString>& extensions() const { return m_extensions; }
    QString message() const;
    // The chosen paths once accepted (packages included).
    QStringList chosenPaths() const { return m_chosen; }

    // A folder whose extension is one of the panel's: a document package to choose, not enter.
    bool isPackage(const QString& path) const;

    // Open: a chosen package is taken, a folder entered, files taken.
    void accept() override;

private:
    QSet<QString> m_extensions;
    QStringList m_chosen;
    QLabel* m_message = nullptr; // owned by the panel
};
