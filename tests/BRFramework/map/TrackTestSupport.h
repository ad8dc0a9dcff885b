#pragma once

#include "BRFramework/map/tracks/BRMapTrack.h"
#include "platform/graphics/GraphicsContext.h"

#include <QColor>
#include <QImage>
#include <cmath>
#include <functional>
#include <vector>

namespace maptest {

// A track of coordinates placed directly at the given view points (visible, no colours).
inline BRMapTrackPtr trackAtPoints(const std::vector<platform::Point>& points)
{
    auto track = std::make_shared<BRMapTrack>();
    for (platform::Point p : points) {
        auto c = BRMapCoordinate::mapCoordinateWithLatitude(47, 8, 0);
        c->setMapPoint(p);
        track->push_back(c);
    }
    return track;
}

// Draws into a transparent image of the size (points, y up) and answers it.
inline QImage render(platform::Size size, const std::function<void(platform::GraphicsContext&)>& draw,
                     double scale = 1.0)
{
    platform::BitmapContext bitmap(size, scale);
    draw(bitmap.context());
    return bitmap.takeImage();
}

// The pixel under a point of the image's y-up user space.
inline QColor pixelAt(const QImage& image, platform::Point p, double scale = 1.0)
{
    const int x = int(std::floor(p.x * scale));
    const int y = int(std::floor(image.height() - p.y * scale));
    return image.pixelColor(x, y);
}

inline int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

} // namespace maptest
