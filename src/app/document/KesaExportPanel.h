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

private:
    void formatSelected(const QString& filter);

    QCheckBox* m_all = nullptr; // owned by the panel
    QStringList m_filters;
    std::function<void(int)> m_formatChanged;
};
