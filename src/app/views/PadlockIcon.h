#pragma once

#include <QColor>
#include <QIcon>

// The lock buttons' padlock, closed or open, drawn in the colour at 16 points for the scale
// (sharp at any scale).
QIcon padlockIcon(bool locked, const QColor& color, qreal scale);
