#pragma once

#include <QFileDialog>
#include <functional>

class QCheckBox;

// The window-modal save panel of the export command (non-native, so that it can carry its own
// controls): its name filters are the four export formats, the one of the stored setting chosen
// when it opens (the first one for a stored index outside the menu); choosing another filter
// calls formatChanged with its index and makes the name's extension follow it. Below the file list
// stands the check box "Export all in active filter", off when the panel opens.
//
// When the user confirms, a name typed with the extension of a format chooses that format (as if
// chosen in the menu, formatChanged told); a name without one gets the chosen format's extension.
// The file so named is the one written: when it exists the panel asks before replacing it, and
// stays open when the user declines.
//
// Main thread only; owned by its parent window (it deletes itself when it ends).
class KesaExportPanel : public QFileDialog {
public:
    KesaExportPanel(QWidget* window, int64_t storedFormatIndex);

    // The chosen format's index in the menu (0 to 3).
    int formatIndex() const;
    void setFormatIndex(int index);
    QCheckBox* allCheckbox() const { return m_all; }
    // Told each time the user chooses another format.
    void setFormatChanged(std::function<void(int index)> changed) { m_formatChanged = std::move(changed); }
    // The chosen path once accepted, with the chosen format's extension.
    QString chosenPath() const;

    void accept() override;

private:
    void formatSelected(const QString& filter);
    // The question before an existing file is replaced (modal on the panel); true for Yes.
    bool agreesToReplace(const QString& path);

    QCheckBox* m_all = nullptr; // owned by the panel
    QStringList m_filters;
    std::function<void(int)> m_formatChanged;
    QString m_target; // the file to write, once confirmed
};
