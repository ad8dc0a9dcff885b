#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Font.h"

#include <QComboBox>
#include <QString>

namespace platform {
class GraphicsContext;
}

// The title of a pop-up button in two parts, "main<separator>secondary" (the separator is the
// text of "UI-CCONFIG-DTVT-SEP: - " in the text table): the main part bold and truncated at its
// tail, the secondary part in grey after a gap as wide as the separator, both centred vertically;
// the separator itself is not drawn, and the secondary part only when room is left after the main
// part. Main thread only.
class BRPopupButtonCell {
public:
    struct Drawn {
        platform::Rect main;
        platform::Rect secondary; // empty when not drawn
    };

    explicit BRPopupButtonCell(platform::ControlSize controlSize = platform::ControlSize::Regular)
        : m_controlSize(controlSize)
    {
    }

    static QString separator();
    // Draws the title into the title rectangle (y up); answers where each part went.
    Drawn drawTitle(platform::GraphicsContext& context, const QString& title, const platform::Rect& titleRect) const;

private:
    platform::ControlSize m_controlSize;
};

// A pop-up button (combo box) drawing its current item's title with BRPopupButtonCell.
class BRPopupButton : public QComboBox {
    Q_OBJECT
public:
    explicit BRPopupButton(QWidget* parent = nullptr) : QComboBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BRPopupButtonCell m_cell;
};
