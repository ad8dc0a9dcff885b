/*
 * Turns the box's current text into a value at each call, so typed text counts even when it
 * matches no list entry.
 */
#include "BRFramework/widgets/BRFixedBindingComboBox.h"

#include "platform/foundation/text/BindingMarkers.h"

BRFixedBindingComboBox::BRFixedBindingComboBox(QWidget* parent) : QComboBox(parent) { setEditable(true); }

platform::Value BRFixedBindingComboBox::objectValue() const
{
    const QString text = currentText();
    if (m_returnMarker && text.isEmpty()) return platform::multipleValuesMarker();
    return platform::Value(text);
}
