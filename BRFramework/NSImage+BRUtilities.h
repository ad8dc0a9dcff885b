#pragma once

#include "platform/graphics/Color.h"

#include <QImage>
#include <QSize>
#include <optional>

// Image helpers of the framework.

// A new image of targetSize (the template's own size when targetSize is empty) with the template
// drawn scaled over the whole area; with a colour, every pixel then takes the colour and keeps the
// template's alpha. An empty area gives an empty image.
QImage tintedImageFromTemplate(const QImage& templateImage, const std::optional<platform::Color>& color,
                               QSize targetSize);
