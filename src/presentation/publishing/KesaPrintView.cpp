/*
 * Lays out a printable page, has its pictures made and paints them. KesaPrintLayout::forPage turns
 * the page rectangle into frames in points and picture sizes in pixels; printViewWithKesaData asks
 * a picture source for an image per frame and keeps those that are not null; draw() maps the
 * frames onto the painter's target. The pictures are finished before the view is returned, so
 * drawing needs neither the source nor the document.
 */
#include "src/presentation/publishing/KesaPrintView.h"

#include "src/core/store/KesaData.h"
#include "src/presentation/publishing/KesaUtilities.h"

#include <QPainter>
#include <QRectF>
#include <cmath>

namespace {

bool hasPixels(platform::Size size) { return size.width > 0 && size.height > 0; }

// Pictures are laid out in the page's points and drawn at 300 pixels per inch: the picture of
// pixels × pixels is pixels ÷ f points at f pixels a point.
constexpr double kPictureScale = KesaPrintLayout::kPixelsPerInch / KesaPrintLayout::kPointsPerInch;
// The inverse of pixelsForPoints: 1200 pixels are 288 points.
platform::Size pointsOf(platform::Size pixels) { return {pixels.width / kPictureScale, pixels.height / kPictureScale}; }

// The upper part of a height split as the page is: a fortieth as the gap, two thirds of the rest
// for the map, each truncated; the chart keeps what is left (not truncated).
struct Split {
    double gap, map, chart;
};
// For a page 792 points high the gap is trunc(19.8) = 19, the map trunc(773 / 1.5) = 515 and the
// chart 258. As the chart takes the remainder, the three add up to the height and any fraction of
// a point ends up in the chart.
Split splitHeight(double height)
{
    const double gap = std::trunc(height / 40.0);
    const double map = std::trunc((height - gap) / 1.5);
    return {gap, map, height - gap - map};
}

} // namespace

KesaPrintLayout KesaPrintLayout::forPage(const platform::Rect& page, bool withActivity)
{
    KesaPrintLayout layout;
    layout.page = page;
    const double width = page.size.width, height = page.size.height;
    const platform::Size pagePixels{pixelsForPoints(width), pixelsForPoints(height)};
    auto picture = [](platform::Rect frame, platform::Size pixels) -> std::optional<Picture> {
        // Judged by the pixels, not the frame. A page 1 point high is about 4.17 pixels: its map
        // is 2 pixels high and is kept, although its frame truncates to 0 points.
        if (!hasPixels(pixels)) return std::nullopt;
        return Picture{frame, pixels};
    };
    if (!withActivity) {
        // Frames start at 0, 0 whatever the origin of the page rectangle is; draw() relies on
        // this, as it uses just the page's size.
        layout.map = picture({0, 0, width, height}, pagePixels);
        return layout;
    }
    const Split points = splitHeight(height);
    // Split anew from the pixel height: 792 points are 3300 pixels, giving a gap of 82, a map of
    // 2145 and a chart of 1073. Scaling the 19 points of the gap would give about 79 pixels
    // instead.
    const Split pixels = splitHeight(pagePixels.height);
    layout.gap = points.gap;
    layout.pixelGap = pixels.gap;
    // With y up, the map sits above chart and gap: for 792 points it starts at 258 + 19 = 277 and
    // ends at the page's top edge.
    layout.map = picture({0, points.chart + points.gap, width, points.map}, {pagePixels.width, pixels.map});
    layout.chart = picture({0, 0, width, points.chart}, {pagePixels.width, pixels.chart});
    return layout;
}

// ---- The document's pictures ----

KesaUtilitiesPrintPictures::KesaUtilitiesPrintPictures(const KesaData& data, const BRMapPreferences* mapSettings, double deadline)
    : m_data(data), m_mapSettings(mapSettings), m_deadline(deadline)
{
}

QImage KesaUtilitiesPrintPictures::chartImageForActivity(const ActivityPtr& activity, platform::Size pixels)
{
    // Without preferences there is nothing to draw by; the null image makes the view leave the
    // picture out.
    if (!m_data.preferences()) return QImage();
    // The size in points and the scale go together: their product is the pixel size asked for, so
    // changing one without the other changes the picture's resolution.
    return KesaUtilities::chartImageForActivity(activity, m_data.athlete(), *m_data.preferences(), pointsOf(pixels),
                                                m_data.segments(), kPictureScale);
}

QImage KesaUtilitiesPrintPictures::mapImageForActivity(const ActivityPtr& activity, platform::Size pixels)
{
    if (!m_data.preferences()) return QImage();
    return KesaUtilities::mapImageForActivity(activity, m_data.athlete(), *m_data.preferences(), pointsOf(pixels),
                                              KesaUtilities::offscreenMapPreferences(m_mapSettings, m_deadline),
                                              m_data.segments(), m_data.activityTypes(), kPictureScale);
}

QImage KesaUtilitiesPrintPictures::mapImageForActivities(const std::vector<ActivityPtr>& activities, platform::Size pixels)
{
    if (!m_data.preferences()) return QImage();
    return KesaUtilities::mapImageForActivities(activities, m_data.activityTypes(), *m_data.preferences(), pointsOf(pixels),
                                                KesaUtilities::offscreenMapPreferences(m_mapSettings, m_deadline), kPictureScale);
}

// ---- The view ----

KesaPrintView KesaPrintView::printViewWithKesaData(const ActivityPtr& activity, const std::vector<ActivityPtr>& collection,
                                                   const platform::Rect& pageRect, KesaPrintPictureSource& source)
{
    KesaPrintView view;
    view.m_layout = KesaPrintLayout::forPage(pageRect, bool(activity));
    const KesaPrintLayout& layout = view.m_layout;
    auto add = [&view](Picture::Kind kind, const platform::Rect& frame, QImage image) {
        if (!image.isNull()) view.m_pictures.push_back({kind, frame, std::move(image)});
    };
    // Made in the order they are shown, the map first.
    if (layout.map)
        add(Picture::Kind::Map, layout.map->frame,
            activity ? source.mapImageForActivity(activity, layout.map->pixels)
                     : source.mapImageForActivities(collection, layout.map->pixels));
    // The layout has a chart only when it was made with an activity, so activity is not null here.
    if (layout.chart) add(Picture::Kind::Chart, layout.chart->frame, source.chartImageForActivity(activity, layout.chart->pixels));
    return view;
}

KesaPrintView KesaPrintView::printViewWithKesaData(const KesaData& data, const ActivityPtr& activity,
                                                   const std::vector<ActivityPtr>& collection, const platform::Rect& pageRect,
                                                   const BRMapPreferences* mapSettings, double tileDeadline)
{
    // A local source is enough, because the view returned holds finished images and no reference
    // to it.
    KesaUtilitiesPrintPictures source(data, mapSettings, tileDeadline);
    return printViewWithKesaData(activity, collection, pageRect, source);
}

void KesaPrintView::draw(QPainter& painter, const QRectF& target) const
{
    const double width = m_layout.page.size.width, height = m_layout.page.size.height;
    // Guards the divisions below; written as a negation so that a NaN size is refused too.
    if (!(width > 0 && height > 0)) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.topLeft());
    // The two directions scale independently, so a target of other proportions than the page
    // stretches the pictures. A page 612 points wide on a target 2550 wide is scaled by about
    // 4.17.
    painter.scale(target.width() / width, target.height() / height);
    for (const Picture& picture : m_pictures) {
        // Frames are y up from the page's lower edge; the painter's y runs down from its top.
        const platform::Rect& f = picture.frame;
        // The top edge in painter terms is the page height less the frame's upper edge. At 792
        // points the map's is 792 − 792 = 0 and the chart's 792 − 258 = 534.
        painter.drawImage(QRectF(f.origin.x, height - f.maxY(), f.size.width, f.size.height), picture.image);
    }
    painter.restore();
}
