#pragma once

#include "platform/foundation/values/Value.h"

#include <QComboBox>

// An editable combo box for a field bound to several selected objects. With
// returnMultiValuesMarkerWithEmptyObjectValue set, an empty field gives the multiple-values marker
// (platform/foundation/text/BindingMarkers.h), so that leaving the field empty does not overwrite the value
// of every selected object; otherwise objectValue is the text, also when empty. Main thread only.
class BRFixedBindingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit BRFixedBindingComboBox(QWidget* parent = nullptr);

    bool returnMultiValuesMarkerWithEmptyObjectValue() const { return m_returnMarker; }
    void setReturnMultiValuesMarkerWithEmptyObjectValue(bool returnMarker) { m_returnMarker = returnMarker; }

    platform::Value objectValue() const;

private:
    bool m_returnMarker = false;
};
