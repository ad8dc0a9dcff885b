#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class BRMapPreferences;
class KesaData;
class QPainter;
class QRectF;

// Where the pictures of a printed page go. Points, y up, the origin at the page's lower left
// corner; pixels at 300 per inch.
//
// With an activity: a gap of a fortieth of the height H between the map above (two thirds of the
// rest) and the chart below, each truncated to whole points: g = trunc(H / 40),
// M = trunc((H − g) / 1.5), C = H − g − M; the pixel heights are made the same way from the page's
// height in pixels (PH = H × 300 / 72), not scaled from the points. Without one: one map over the
// whole page. A picture of zero pixels on a side is absent (no frame).
struct KesaPrintLayout {
    static constexpr double kPixelsPerInch = 300.0;
    static constexpr double kPointsPerInch = 72.0;

    struct Picture {
        platform::Rect frame;   // in the page's points, y up
        platform::Size pixels;  // the size the picture is made at
    };

    platform::Rect page;            // the page rectangle given (its origin is the view's own)
    double gap = 0;                 // points between map and chart
    double pixelGap = 0;
    std::optional<Picture> map;
    std::optional<Picture> chart;   // only with an activity

    static KesaPrintLayout forPage(const platform::Rect& page, bool withActivity);
    // Points to pixels at 300 per inch (W × 300 ÷ 72, computed so that whole results stay whole).
    static double pixelsForPoints(double points) { return points * kPixelsPerInch / kPointsPerInch; }
};

// What makes the pictures of a page. The size is in pixels; a null image means no picture (it
// could not be made). KesaUtilitiesPrintPictures is the program's; tests record the calls.
class KesaPrintPictureSource {
public:
    using ActivityPtr = std::shared_ptr<Activity>;
    virtual ~KesaPrintPictureSource() = default;
    virtual QImage chartImageForActivity(const ActivityPtr& activity, platform::Size pixels) = 0;
    virtual QImage mapImageForActivity(const ActivityPtr& activity, platform::Size pixels) = 0;
    virtual QImage mapImageForActivities(const std::vector<ActivityPtr>& activities, platform::Size pixels) = 0;
};

// The pictures of KesaUtilities for a document, at the pixel sizes asked for but laid out in the
// page's points (a picture of P pixels is P × 72 ÷ 300 points drawn at 300 ÷ 72 pixels a point), so
// that its labels, lines and map tiles print at the size they have on screen, sharp at 300 pixels
// per inch: drawn at one pixel a point and shrunk onto the page, a chart's labels would print at
// about 2.4 points. The chart comes from the document's chart settings and
// its athlete, the maps with its activity types (and the athlete and segments for a track) on a
// copy of mapSettings (KesaUtilities::offscreenMapPreferences: its provider and units, tiles
// loaded synchronously and waited for no longer than deadline seconds in all; missing tiles keep
// their placeholders). The data outlives the source. Main thread only.
class KesaUtilitiesPrintPictures final : public KesaPrintPictureSource {
public:
    KesaUtilitiesPrintPictures(const KesaData& data, const BRMapPreferences* mapSettings, double deadline);
    QImage chartImageForActivity(const ActivityPtr& activity, platform::Size pixels) override;
    QImage mapImageForActivity(const ActivityPtr& activity, platform::Size pixels) override;
    QImage mapImageForActivities(const std::vector<ActivityPtr>& activities, platform::Size pixels) override;

private:
    const KesaData& m_data;
    const BRMapPreferences* m_mapSettings;
    double m_deadline;
};

// The printable page of a document: the current activity's map over its chart or, without a
// current activity, one map of the listed activities, laid out by KesaPrintLayout. It holds the
// pictures that could be made (map first, then chart) and draws them into a painter; a picture
// that could not be made leaves its frame empty and the rest is drawn.
//
// Main thread only (the pictures are made there). A value: it keeps nothing of the document.
class KesaPrintView {
public:
    using ActivityPtr = std::shared_ptr<Activity>;

    struct Picture {
        enum class Kind { Map, Chart };
        Kind kind;
        platform::Rect frame; // page points, y up
        QImage image;
    };

    // The page of activity (or, when null, of collection) for pageRect in points. Pictures are
    // asked of source at their layout's pixel sizes, never for a zero size.
    static KesaPrintView printViewWithKesaData(const ActivityPtr& activity, const std::vector<ActivityPtr>& collection,
                                               const platform::Rect& pageRect, KesaPrintPictureSource& source);
    // The same with the document's own pictures (KesaUtilitiesPrintPictures).
    static KesaPrintView printViewWithKesaData(const KesaData& data, const ActivityPtr& activity,
                                               const std::vector<ActivityPtr>& collection, const platform::Rect& pageRect,
                                               const BRMapPreferences* mapSettings, double tileDeadline);

    const KesaPrintLayout& layout() const { return m_layout; }
    const platform::Rect& frame() const { return m_layout.page; }
    const std::vector<Picture>& pictures() const { return m_pictures; }
    bool isEmpty() const { return m_pictures.empty(); }

    // Draws the page into target (painter coordinates, y down), scaled to fill it in both
    // directions: each picture scaled into its frame, the gap left as it is.
    void draw(QPainter& painter, const QRectF& target) const;

private:
    KesaPrintLayout m_layout;
    std::vector<Picture> m_pictures;
};
