/*
 * Shares one non-modal Qt colour dialog among targets, one at a time: takeOver stores a target and
 * its function, each change of the dialog's colour then goes through colorChanged to that
 * function, and giveBack clears both and hides the dialog.
 */
#include "platform/appkit/ColorPanel.h"

#include <QColorDialog>

namespace platform {

ColorPanel& ColorPanel::shared()
{
    static ColorPanel* panel = new ColorPanel(); // kept for the run: QApplication outlives no static
    return *panel;
}

ColorPanel::ColorPanel() : m_dialog(std::make_unique<QColorDialog>())
{
    m_dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons);
    m_dialog->setModal(false);
    QObject::connect(m_dialog.get(), &QColorDialog::currentColorChanged,
                     [this](const QColor& color) { colorChanged(Color::fromQColor(color)); });
}

void ColorPanel::takeOver(const void* target, const Color& color, ChangeFunction onChange)
{
    m_target = target;
    m_onChange = nullptr; // showing the target's own colour reports nothing back
    m_dialog->setCurrentColor(color.toQColor());
    m_onChange = std::move(onChange);
    m_dialog->show();
    m_dialog->raise();
}

void ColorPanel::giveBack(const void* target)
{
    // The pointer serves only as an identity and is never dereferenced. A late call from a
    // replaced target must not close the panel under its successor.
    if (target != m_target) return;
    m_target = nullptr;
    m_onChange = nullptr;
    m_dialog->hide();
}

bool ColorPanel::isVisible() const { return m_dialog->isVisible(); }

Color ColorPanel::color() const { return Color::fromQColor(m_dialog->currentColor()); }

QColorDialog& ColorPanel::dialog() { return *m_dialog; }

void ColorPanel::colorChanged(const Color& color)
{
    if (m_onChange) {
        const ChangeFunction onChange = m_onChange; // the function may give the panel back
        onChange(color);
    }
}

} // namespace platform
