// Draws the template icons of the weather conditions ("wib_...") and wind directions ("wdb_..."),
// the equipment warning ("ic_warning"), the sync buttons' two pictures ("tb_SyncTemplate", and with a
// filled centre for a sync that downloads everything again, "tb_SyncEverythingTemplate"), the logos of the sync sources ("logo_..." and "folder"), the built-in activity types ("atb_...":
// their category's sign over their initials, taken from the type collection itself) and the
// athlete and equipment placeholders ("pl_athlete", "pl_equipment") and the scope bar's drag grips
// ("BRScopeBarButtonDragIndicatorLeft/Right") and the calendar's forward and back chevrons
// ("BRCalendar-Button-Down/Up") and the paging arrows of the map's bubbles ("BRMapPagingArrowLeft/Right")
// and, 12 pixels a side, the pictures of the bubbles' metric lines that have no glyph ("am_<metric key>")
// and, 16 pixels a side, the on-state mark of a menu's radio items ("mi_radio")
// and the dashboard tiles' menu arrow ("tbs_dropdown-arrow")
// and the settings window's pane pictures ("pb_...Template")
// and the groups sidebar's pictures of the kinds of group ("ag_...")
// and the lap details' paging triangles ("lap_previous", "lap_next")
// and the document window toolbar's pictures ("tb_...Template")
// into resources/images/ as
// small black-on-transparent PNGs; the program tints them at run time. Run once after a change, from the repository root:
//   cmake --build build --target make_icons && QT_QPA_PLATFORM=offscreen build/tools/make_icons resources/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QtMath>
#include <functional>

#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tools/ToolUsage.h"

namespace {

constexpr int kSize = 32;

void save(const QString& folder, const QString& name, const std::function<void(QPainter&)>& draw, int side = kSize)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    image.convertTo(QImage::Format_ARGB32);
    image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png"), "PNG", 0);
}

// A drag grip: three short upright ridges, 20 x 12 points drawn at twice the pixels; the left grip
// keeps them near its right end (next to the title), the right grip near its left end.
void saveDragIndicator(const QString& folder, const QString& name, bool left)
{
    QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double x = (left ? 22.0 : 6.0) + i * 6.0;
        p.drawLine(QPointF(x, 5), QPointF(x, 19));
    }
    p.end();
    image.convertTo(QImage::Format_ARGB32);
    image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png"), "PNG", 0);
}

void sun(QPainter& p, QPointF c, double r, double rays)
{
    p.drawEllipse(c, r, r);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(c + d * (r + 3), c + d * (r + 3 + rays));
    }
}

void moon(QPainter& p, QPointF c, double r)
{
    QPainterPath outer;
    outer.addEllipse(c, r, r);
    QPainterPath bite;
    bite.addEllipse(c + QPointF(r * 0.6, -r * 0.4), r * 0.85, r * 0.85);
    p.drawPath(outer.subtracted(bite));
}

void cloud(QPainter& p, QRectF box)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double h = box.height();
    path.addEllipse(QRectF(box.left(), box.top() + h * 0.35, h * 0.65, h * 0.65));
    path.addEllipse(QRectF(box.left() + box.width() * 0.25, box.top(), h * 0.9, h * 0.9));
    path.addEllipse(QRectF(box.right() - h * 0.7, box.top() + h * 0.3, h * 0.7, h * 0.7));
    path.addRect(QRectF(box.left() + h * 0.32, box.top() + h * 0.6, box.width() - h * 0.67, h * 0.4));
    QPainterPath filled = path.simplified();
    p.save();
    p.setBrush(Qt::black);
    p.drawPath(filled);
    p.restore();
}

void drops(QPainter& p, int count, bool flakes)
{
    for (int i = 0; i < count; ++i) {
        const QPointF top(9 + i * 7, 23);
        if (flakes) {
            p.drawPoint(top + QPointF(0, 2));
            p.drawPoint(top + QPointF(2, 6));
        } else {
            p.drawLine(top, top + QPointF(-2, 6));
        }
    }
}

void arrow(QPainter& p, double degrees)
{
    // Points where the wind goes: a wind from the north points south (down).
    p.save();
    p.translate(kSize / 2.0, kSize / 2.0);
    p.rotate(degrees);
    p.drawLine(QPointF(0, -11), QPointF(0, 11));
    QPainterPath head;
    head.moveTo(0, 13);
    head.lineTo(-6, 4);
    head.lineTo(6, 4);
    head.closeSubpath();
    p.setBrush(Qt::black);
    p.drawPath(head);
    p.restore();
}

// A sync source's logo: its initials in a ring.
void initials(QPainter& p, const QString& text)
{
    p.drawEllipse(QPointF(16, 16), 14, 14);
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

// The sign of an activity category, drawn in the upper part of the icon.
void categorySign(QPainter& p, const QString& category)
{
    if (category == QLatin1String("AC:Biking")) {
        p.drawEllipse(QPointF(9, 13), 5, 5);
        p.drawEllipse(QPointF(23, 13), 5, 5);
        p.drawPolyline(QPolygonF({QPointF(9, 13), QPointF(14, 6), QPointF(21, 6), QPointF(23, 13)}));
    } else if (category == QLatin1String("AC:Running")) {
        p.drawEllipse(QPointF(19, 3.5), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(10, 10), QPointF(15, 7), QPointF(18, 8), QPointF(21, 12)}));
        p.drawPolyline(QPolygonF({QPointF(9, 18), QPointF(14, 14), QPointF(17, 8), QPointF(19, 14), QPointF(24, 17)}));
    } else if (category == QLatin1String("AC:Water Sports")) {
        for (double y : {7.0, 13.0}) {
            QPainterPath wave;
            wave.moveTo(4, y);
            for (int i = 0; i < 4; ++i) wave.quadTo(7 + i * 6, y + (i % 2 ? 4 : -4), 10 + i * 6, y);
            p.drawPath(wave);
        }
    } else if (category == QLatin1String("AC:Outdoors")) {
        p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(12, 4), QPointF(17, 11), QPointF(21, 7), QPointF(29, 18)}));
    } else if (category == QLatin1String("AC:Winter Sports")) {
        for (int i = 0; i < 3; ++i) {
            const double a = i * M_PI / 3;
            const QPointF d(std::cos(a) * 8, std::sin(a) * 8);
            p.drawLine(QPointF(16, 10) - d, QPointF(16, 10) + d);
        }
    } else if (category == QLatin1String("AC:Indoors")) {
        p.drawLine(QPointF(8, 10), QPointF(24, 10));
        p.drawRect(QRectF(5, 5, 3, 10));
        p.drawRect(QRectF(24, 5, 3, 10));
    } else if (category == QLatin1String("AC:Ball Game")) {
        p.drawEllipse(QPointF(16, 10), 8, 8);
        p.drawArc(QRectF(10, 2, 12, 16), 60 * 16, 240 * 16);
    } else {
        QPainterPath diamond;
        diamond.moveTo(16, 2);
        diamond.lineTo(23, 10);
        diamond.lineTo(16, 18);
        diamond.lineTo(9, 10);
        diamond.closeSubpath();
        p.drawPath(diamond);
    }
}

// The initials of a type's name ("Mountain Biking" → "MB"); two letters of a one-word name.
QString typeInitials(const QString& name)
{
    const QStringList words = name.split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts);
    if (words.size() == 1) return name.left(2);
    QString text;
    for (const QString& word : words)
        if (word != QLatin1String("and") && text.size() < 3) text += word.left(1).toUpper();
    return text;
}

// The settings window's toolbar pictures, one per pane ("pb_...Template").
void drawPreferencesPaneImages(const QString& folder)
{
    // A toothed wheel with a hole: n teeth round a ring.
    const auto gear = [](QPainter& p, QPointF centre, double outer, double inner, int teeth) {
        QPainterPath path;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
            const double r = i % 2 ? inner : outer;
            const QPointF from = centre + QPointF(std::cos(a0) * r, std::sin(a0) * r);
            const QPointF to = centre + QPointF(std::cos(a1) * r, std::sin(a1) * r);
            if (i == 0) path.moveTo(from);
            else path.lineTo(from);
            path.lineTo(to);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    save(folder, QStringLiteral("pb_GeneralTemplate"), [](QPainter& p) {
        // Three sliders.
        for (int i = 0; i < 3; ++i) {
            const double y = 8 + i * 8, knob = i == 1 ? 20 : (i == 0 ? 11 : 15);
            p.drawLine(QPointF(4, y), QPointF(28, y));
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(knob, y), 3, 3);
            p.setBrush(Qt::NoBrush);
        }
    });
    save(folder, QStringLiteral("pb_BehaviorsTemplate"), [](QPainter& p) {
        // A pointer with two motion marks.
        QPainterPath arrow;
        arrow.moveTo(10, 4);
        arrow.lineTo(10, 24);
        arrow.lineTo(15, 19);
        arrow.lineTo(19, 28);
        arrow.lineTo(22, 26.5);
        arrow.lineTo(18, 18);
        arrow.lineTo(25, 18);
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.drawLine(QPointF(3, 8), QPointF(6, 10));
        p.drawLine(QPointF(2, 15), QPointF(6, 15));
    });
    save(folder, QStringLiteral("pb_UnitsTemplate"), [](QPainter& p) {
        // A ruler seen at a slant.
        p.save();
        p.translate(16, 16);
        p.rotate(-35);
        p.drawRect(QRectF(-14, -5, 28, 10));
        p.setPen(QPen(Qt::black, 1.5));
        for (int i = 0; i < 7; ++i) {
            const double x = -11 + i * 3.7;
            p.drawLine(QPointF(x, -5), QPointF(x, i % 2 ? -1 : 0.5));
        }
        p.restore();
    });
    save(folder, QStringLiteral("pb_SidebarTemplate"), [](QPainter& p) {
        // A window with its left column.
        p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
        p.drawLine(QPointF(12, 6), QPointF(12, 26));
        p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(6.5, 11 + i * 4), QPointF(9.5, 11 + i * 4));
    });
    save(folder, QStringLiteral("pb_WiFiSyncTemplate"), [](QPainter& p) {
        // Three waves over a dot, beside a small cloud.
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(11, 25), 2, 2);
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 3; ++i) {
            const double r = i * 5.0;
            p.drawArc(QRectF(11 - r, 25 - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
        }
        QPainterPath cloud;
        cloud.moveTo(20, 17);
        cloud.lineTo(28, 17);
        cloud.arcTo(QRectF(25, 11, 6, 6), -90, 180);
        cloud.arcTo(QRectF(20, 6, 8, 8), 0, 180);
        cloud.arcTo(QRectF(17, 11, 6, 6), 90, 180);
        p.drawPath(cloud);
    });
    save(folder, QStringLiteral("pb_ImportTemplate"), [](QPainter& p) {
        // An arrow down into a tray.
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(4, 27), QPointF(28, 27), QPointF(28, 18)}));
        p.drawLine(QPointF(16, 4), QPointF(16, 20));
        p.drawPolyline(QPolygonF({QPointF(10, 14), QPointF(16, 20), QPointF(22, 14)}));
    });
    save(folder, QStringLiteral("pb_AdvancedTemplate"), [gear](QPainter& p) {
        gear(p, QPointF(16, 16), 12, 8.5, 8);
        p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
    });
}

// The groups sidebar: one picture per kind of group.
void drawActivityGroupImages(const QString& folder)
{
    save(folder, QStringLiteral("ag_activity"), [](QPainter& p) { // a pulse line
        p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(10, 17), QPointF(13, 8), QPointF(18, 26), QPointF(21, 17),
                                  QPointF(29, 17)}));
    });
    save(folder, QStringLiteral("ag_lastimport"), [](QPainter& p) { // an arrow into a tray
        p.drawLine(QPointF(16, 4), QPointF(16, 19));
        p.drawPolyline(QPolygonF({QPointF(10, 13), QPointF(16, 19), QPointF(22, 13)}));
        p.drawPolyline(QPolygonF({QPointF(5, 20), QPointF(5, 27), QPointF(27, 27), QPointF(27, 20)}));
    });
    save(folder, QStringLiteral("ag_regioncountry"), [](QPainter& p) { // a flag
        p.drawLine(QPointF(7, 4), QPointF(7, 29));
        p.drawPolygon(QPolygonF({QPointF(7, 5), QPointF(26, 5), QPointF(22, 11), QPointF(26, 17), QPointF(7, 17)}));
    });
    save(folder, QStringLiteral("ag_regiondivision"), [](QPainter& p) { // a folded map
        p.drawPolygon(QPolygonF({QPointF(4, 8), QPointF(12, 5), QPointF(20, 8), QPointF(28, 5), QPointF(28, 24),
                                 QPointF(20, 27), QPointF(12, 24), QPointF(4, 27)}));
        p.drawLine(QPointF(12, 5), QPointF(12, 24));
        p.drawLine(QPointF(20, 8), QPointF(20, 27));
    });
    save(folder, QStringLiteral("ag_regioncity"), [](QPainter& p) { // buildings
        p.drawRect(QRectF(5, 12, 9, 16));
        p.drawRect(QRectF(14, 5, 12, 23));
        for (double y : {9.0, 14.0, 19.0}) p.drawLine(QPointF(18, y), QPointF(22, y));
    });
    save(folder, QStringLiteral("ag_location"), [](QPainter& p) { // a pin
        QPainterPath pin;
        pin.moveTo(16, 29);
        pin.cubicTo(4, 17, 6, 4, 16, 4);
        pin.cubicTo(26, 4, 28, 17, 16, 29);
        p.drawPath(pin);
        p.drawEllipse(QPointF(16, 13), 3.5, 3.5);
    });
    save(folder, QStringLiteral("ag_route"), [](QPainter& p) { // a winding path between two points
        QPainterPath path;
        path.moveTo(7, 25);
        path.cubicTo(20, 25, 4, 9, 25, 8);
        p.drawPath(path);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(7, 25), 3, 3);
        p.drawEllipse(QPointF(25, 8), 3, 3);
    });
    save(folder, QStringLiteral("ag_date"), [](QPainter& p) { // a calendar sheet
        p.drawRoundedRect(QRectF(4, 7, 24, 21), 3, 3);
        p.drawLine(QPointF(4, 13), QPointF(28, 13));
        p.drawLine(QPointF(10, 4), QPointF(10, 9));
        p.drawLine(QPointF(22, 4), QPointF(22, 9));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(9, 17, 4, 4));
    });
    save(folder, QStringLiteral("ag_distance"), [](QPainter& p) { // a ruler
        p.drawRect(QRectF(3, 11, 26, 10));
        for (int i = 0; i < 5; ++i) p.drawLine(QPointF(7 + 5 * i, 11), QPointF(7 + 5 * i, i % 2 ? 15 : 17));
    });
    save(folder, QStringLiteral("ag_duration"), [](QPainter& p) { // a clock
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(16, 16), QPointF(22, 19)}));
    });
    save(folder, QStringLiteral("ag_tag"), [](QPainter& p) { // a label with its hole
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(16, 4), QPointF(28, 16), QPointF(16, 28), QPointF(4, 16)}));
        p.drawEllipse(QPointF(10, 10), 2.2, 2.2);
    });
    save(folder, QStringLiteral("ag_equipment"), [](QPainter& p) { // a shoe
        QPainterPath shoe;
        shoe.moveTo(4, 10);
        shoe.lineTo(12, 10);
        shoe.cubicTo(14, 16, 20, 17, 27, 19);
        shoe.lineTo(28, 25);
        shoe.lineTo(4, 25);
        shoe.closeSubpath();
        p.drawPath(shoe);
        p.drawLine(QPointF(4, 21), QPointF(28, 21));
    });
    save(folder, QStringLiteral("ag_brand"), [](QPainter& p) { // a star
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double angle = -M_PI / 2 + i * M_PI / 5, radius = i % 2 ? 5.5 : 12.5;
            star << QPointF(16 + radius * std::cos(angle), 17 + radius * std::sin(angle));
        }
        p.drawPolygon(star);
    });
    save(folder, QStringLiteral("ag_usage"), [](QPainter& p) { // a gauge
        p.drawArc(QRectF(4, 6, 24, 24), 0, 180 * 16);
        p.drawLine(QPointF(4, 18), QPointF(28, 18));
        p.drawLine(QPointF(16, 18), QPointF(23, 10));
    });
    save(folder, QStringLiteral("ag_custom"), [](QPainter& p) { // a funnel
        p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(28, 6), QPointF(19, 17), QPointF(19, 27), QPointF(13, 24),
                                 QPointF(13, 17)}));
    });
}

} // namespace

// The document window toolbar's pictures ("tb_...Template"): display modes, panes, places,
// document features and the action pop-up.
void drawDocumentToolbarImages(const QString& folder)
{
    const auto frame = [](QPainter& p) { p.drawRoundedRect(QRectF(4, 6, 24, 20), 2.5, 2.5); };
    save(folder, QStringLiteral("tb_CollectionTemplate"), [](QPainter& p) {
        // Four tiles.
        for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(5 + (i % 2) * 12, 5 + (i / 2) * 12, 10, 10), 1.5, 1.5);
    });
    save(folder, QStringLiteral("tb_TableTemplate"), [](QPainter& p) {
        // Rows of a list, a bullet before each.
        for (int i = 0; i < 4; ++i) {
            const double y = 8 + i * 5.5;
            p.drawPoint(QPointF(6, y));
            p.drawLine(QPointF(10, y), QPointF(27, y));
        }
    });
    save(folder, QStringLiteral("tb_CalendarTemplate"), [frame](QPainter& p) {
        frame(p);
        p.drawLine(QPointF(4, 12), QPointF(28, 12));
        p.drawLine(QPointF(10, 3), QPointF(10, 8));
        p.drawLine(QPointF(22, 3), QPointF(22, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int i = 0; i < 6; ++i) p.drawRect(QRectF(8 + (i % 3) * 6, 15 + (i / 3) * 5, 3, 3));
    });
    save(folder, QStringLiteral("tb_SegmentsTemplate"), [](QPainter& p) {
        // A winding route with a highlighted stretch between two marks.
        QPainterPath route;
        route.moveTo(4, 24);
        route.cubicTo(10, 8, 16, 28, 28, 8);
        p.drawPath(route);
        p.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(9, 16));
        p.drawPoint(QPointF(22, 14));
    });
    save(folder, QStringLiteral("tb_SidebarTemplate"), [frame](QPainter& p) {
        frame(p);
        p.fillRect(QRectF(4, 6, 8, 20), Qt::black);
    });
    save(folder, QStringLiteral("tb_ActivitiesTemplate"), [frame](QPainter& p) {
        frame(p);
        p.fillRect(QRectF(4, 6, 24, 10), Qt::black);
        p.drawLine(QPointF(16, 6), QPointF(16, 16));
    });
    save(folder, QStringLiteral("tb_TrackTemplate"), [](QPainter& p) {
        // A folded map.
        const QPolygonF map({QPointF(3, 8), QPointF(11, 5), QPointF(21, 8), QPointF(29, 5), QPointF(29, 24), QPointF(21, 27),
                             QPointF(11, 24), QPointF(3, 27)});
        p.drawPolygon(map);
        p.drawLine(QPointF(11, 5), QPointF(11, 24));
        p.drawLine(QPointF(21, 8), QPointF(21, 27));
    });
    save(folder, QStringLiteral("tb_ChartTemplate"), [frame](QPainter& p) {
        frame(p);
        QPainterPath line;
        line.moveTo(6, 22);
        line.lineTo(11, 14);
        line.lineTo(16, 18);
        line.lineTo(21, 10);
        line.lineTo(26, 15);
        p.drawPath(line);
    });
    save(folder, QStringLiteral("tb_FocusModeTemplate"), [](QPainter& p) {
        // Four corners pointing inward.
        const double a = 4, b = 28, l = 7;
        for (int i = 0; i < 4; ++i) {
            const double x = i % 2 ? b : a, y = i / 2 ? b : a, dx = i % 2 ? -l : l, dy = i / 2 ? -l : l;
            p.drawLine(QPointF(x, y + dy), QPointF(x, y));
            p.drawLine(QPointF(x, y), QPointF(x + dx, y));
        }
        p.drawEllipse(QPointF(16, 16), 4, 4);
    });
    save(folder, QStringLiteral("tb_MapPlacesTemplate"), [](QPainter& p) {
        // A map pin.
        QPainterPath pin;
        pin.moveTo(16, 29);
        pin.cubicTo(9, 20, 7, 16, 7, 12);
        pin.arcTo(QRectF(7, 3, 18, 18), 180, -180);
        pin.cubicTo(25, 16, 23, 20, 16, 29);
        p.drawPath(pin);
        p.drawEllipse(QPointF(16, 12), 3.5, 3.5);
    });
    save(folder, QStringLiteral("tb_EquipmentTemplate"), [](QPainter& p) {
        // A shoe.
        QPainterPath shoe;
        shoe.moveTo(4, 24);
        shoe.lineTo(4, 9);
        shoe.lineTo(11, 9);
        shoe.cubicTo(12, 15, 17, 16, 22, 17);
        shoe.cubicTo(27, 18, 29, 20, 29, 24);
        shoe.closeSubpath();
        p.drawPath(shoe);
        p.drawLine(QPointF(4, 20), QPointF(29, 20));
    });
    save(folder, QStringLiteral("tb_SummaryTemplate"), [](QPainter& p) {
        // Bars of a summary.
        p.drawLine(QPointF(4, 28), QPointF(28, 28));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double heights[] = {10, 18, 13, 22};
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(6 + i * 6, 26 - heights[i], 4, heights[i]));
    });
    save(folder, QStringLiteral("tb_ActionTemplate"), [](QPainter& p) {
        // A toothed wheel with a hole.
        QPainterPath path;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth, r = i % 2 ? 9.5 : 12.5;
            const QPointF from(16 + std::cos(a0) * r, 16 + std::sin(a0) * r), to(16 + std::cos(a1) * r, 16 + std::sin(a1) * r);
            if (i == 0) path.moveTo(from);
            else path.lineTo(from);
            path.lineTo(to);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(16, 16), 4, 4);
    });
}

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[FOLDER]  (resources/images by default)");
    QGuiApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images");
    QDir().mkpath(folder);
    drawActivityGroupImages(folder);
    drawDocumentToolbarImages(folder);

    // The on-state mark of a radio group's menu items (the chart pane's subdivisions): a dot.
    save(folder, QStringLiteral("mi_radio"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    }, 16);

    // The menu button of a dashboard tile: a small downward triangle (16 points at twice the pixels).
    save(folder, QStringLiteral("tbs_dropdown-arrow"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(9, 12), QPointF(23, 12), QPointF(16, 21)}));
    });

    // The warning of an equipment tile whose maintenance check fired: a triangle with a "!".
    save(folder, QStringLiteral("ic_warning"), [](QPainter& p) {
        const QPolygonF triangle({QPointF(16, 3), QPointF(29.5, 28), QPointF(2.5, 28)});
        p.drawPolygon(triangle);
        p.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        p.drawPoint(QPointF(16, 24));
    });
    save(folder, QStringLiteral("wib_clearday"), [](QPainter& p) { sun(p, {16, 16}, 6, 4); });
    save(folder, QStringLiteral("wib_clearnight"), [](QPainter& p) { moon(p, {15, 16}, 10); });
    save(folder, QStringLiteral("wib_cloudy"), [](QPainter& p) { cloud(p, QRectF(3, 8, 26, 16)); });
    save(folder, QStringLiteral("wib_partlycloudyday"), [](QPainter& p) {
        sun(p, {11, 11}, 4, 3);
        cloud(p, QRectF(9, 14, 20, 12));
    });
    save(folder, QStringLiteral("wib_partlycloudynight"), [](QPainter& p) {
        moon(p, {11, 11}, 7);
        cloud(p, QRectF(9, 14, 20, 12));
    });
    save(folder, QStringLiteral("wib_rain"), [](QPainter& p) {
        cloud(p, QRectF(3, 4, 26, 15));
        drops(p, 3, false);
    });
    save(folder, QStringLiteral("wib_snow"), [](QPainter& p) {
        cloud(p, QRectF(3, 4, 26, 15));
        drops(p, 3, true);
    });
    save(folder, QStringLiteral("wib_sleet"), [](QPainter& p) {
        cloud(p, QRectF(3, 4, 26, 15));
        p.drawLine(QPointF(9, 23), QPointF(7, 29));
        p.drawPoint(QPointF(16, 25));
        p.drawLine(QPointF(23, 23), QPointF(21, 29));
    });
    save(folder, QStringLiteral("wib_wind"), [](QPainter& p) {
        QPainterPath path;
        path.moveTo(3, 11);
        path.lineTo(22, 11);
        path.arcTo(QRectF(19, 5, 6, 6), -90, 180);
        path.moveTo(3, 17);
        path.lineTo(26, 17);
        path.moveTo(3, 23);
        path.lineTo(19, 23);
        path.arcTo(QRectF(16, 23, 6, 6), 90, -180);
        p.drawPath(path);
    });
    save(folder, QStringLiteral("wib_fog"), [](QPainter& p) {
        for (int y : {9, 15, 21, 27}) p.drawLine(QPointF(y % 2 ? 4 : 7, y), QPointF(y % 2 ? 25 : 28, y));
    });
    save(folder, QStringLiteral("wib_unknown"), [](QPainter& p) {
        QFont font = p.font();
        font.setPixelSize(24);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("?"));
    });

    const char* directions[16] = {"n", "nne", "ne", "ene", "e", "ese", "se", "sse",
                                  "s", "ssw", "sw", "wsw", "w", "wnw", "nw", "nnw"};
    for (int i = 0; i < 16; ++i)
        save(folder, QStringLiteral("wdb_") + QLatin1String(directions[i]), [i](QPainter& p) { arrow(p, i * 22.5); });
    save(folder, QStringLiteral("wdb_variable"), [](QPainter& p) {
        p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(27, 10);
        head.lineTo(20, 9);
        head.lineTo(26, 3);
        head.closeSubpath();
        p.setBrush(Qt::black);
        p.drawPath(head);
    });
    save(folder, QStringLiteral("wdb_none"), [](QPainter& p) { p.drawEllipse(QPointF(16, 16), 9, 9); });

    // Two arcs chasing round, each ending in an arrow head.
    const auto syncArrows = [](QPainter& p) {
        const QRectF ring(6, 6, 20, 20);
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(4.5, 12), QPointF(10.5, 12.5), QPointF(6.5, 17.5)}));
        p.drawPolygon(QPolygonF({QPointF(27.5, 20), QPointF(21.5, 19.5), QPointF(25.5, 14.5)}));
        p.setBrush(Qt::NoBrush);
    };
    save(folder, QStringLiteral("tb_SyncTemplate"), syncArrows);
    save(folder, QStringLiteral("tb_SyncEverythingTemplate"), [&](QPainter& p) {
        syncArrows(p);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
    });

    drawPreferencesPaneImages(folder);

    save(folder, QStringLiteral("logo_device"), [](QPainter& p) {
        p.drawRoundedRect(QRectF(9, 9, 14, 14), 3, 3);
        p.drawLine(QPointF(12, 9), QPointF(13, 3));
        p.drawLine(QPointF(20, 9), QPointF(19, 3));
        p.drawLine(QPointF(12, 23), QPointF(13, 29));
        p.drawLine(QPointF(20, 23), QPointF(19, 29));
        p.drawLine(QPointF(16, 16), QPointF(16, 12));
        p.drawLine(QPointF(16, 16), QPointF(19, 16));
    });
    const std::pair<const char*, const char*> services[] = {
        {"logo_garminconnect", "GC"}, {"logo_movescount", "SM"}, {"logo_strava", "ST"}, {"logo_runkeeper", "RK"},
        {"logo_mapmyfitness", "MF"},  {"logo_withings", "WI"},   {"logo_fitbit", "FB"}};
    for (const auto& [name, text] : services)
        save(folder, QString::fromLatin1(name), [text = QString::fromLatin1(text)](QPainter& p) { initials(p, text); });
    save(folder, QStringLiteral("folder"), [](QPainter& p) {
        QPainterPath path;
        path.moveTo(4, 9);
        path.lineTo(12, 9);
        path.lineTo(14, 12);
        path.lineTo(28, 12);
        path.lineTo(28, 26);
        path.lineTo(4, 26);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(4, 15), QPointF(28, 15));
    });

    KesaActivityTypes types;
    for (const KesaActivityTypePtr& type : types.items()) {
        save(folder, type->imageName(), [category = type->category(), text = typeInitials(type->name())](QPainter& p) {
            categorySign(p, category);
            QFont font = p.font();
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRectF(0, 20, kSize, 12), Qt::AlignCenter, text);
        });
    }
    saveDragIndicator(folder, QStringLiteral("BRScopeBarButtonDragIndicatorLeft"), true);
    saveDragIndicator(folder, QStringLiteral("BRScopeBarButtonDragIndicatorRight"), false);
    // The calendar's forward (down, later units) and back (up) buttons: an open chevron.
    const auto chevron = [](bool down) {
        return [down](QPainter& p) {
            p.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double tip = down ? 22 : 10, ends = down ? 12 : 20;
            p.drawPolyline(QPolygonF({QPointF(7, ends), QPointF(16, tip), QPointF(25, ends)}));
        };
    };
    save(folder, QStringLiteral("BRCalendar-Button-Down"), chevron(true));
    save(folder, QStringLiteral("BRCalendar-Button-Up"), chevron(false));
    // The page arrows of the map's paging bubbles: a solid triangle pointing left or right.
    const auto pageArrow = [](bool left) {
        return [left](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double tip = left ? 6 : 26, back = left ? 24 : 8;
            p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(back, 5), QPointF(back, 27)}));
        };
    };
    save(folder, QStringLiteral("BRMapPagingArrowLeft"), pageArrow(true));
    save(folder, QStringLiteral("BRMapPagingArrowRight"), pageArrow(false));
    // The lap details' paging triangles, pointing back and on.
    const auto pagingTriangle = [](bool back) {
        return [back](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double tip = back ? 8 : 24, base = back ? 22 : 10;
            p.drawPolygon(QPolygonF({QPointF(base, 7), QPointF(base, 25), QPointF(tip, 16)}));
        };
    };
    save(folder, QStringLiteral("lap_previous"), pagingTriangle(true));
    save(folder, QStringLiteral("lap_next"), pagingTriangle(false));
    // The longitude line of a bubble: a globe with its meridian.
    save(
        folder, QStringLiteral("am_coordinate_empty"),
        [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.2));
            p.drawEllipse(QPointF(6, 6), 4.8, 4.8);
            p.drawEllipse(QPointF(6, 6), 2.0, 4.8);
            p.drawLine(QPointF(1.2, 6), QPointF(10.8, 6));
        },
        12);
    save(folder, QStringLiteral("pl_athlete"), [](QPainter& p) {
        p.drawEllipse(QPointF(16, 10), 6, 6);
        QPainterPath body;
        body.moveTo(5, 30);
        body.cubicTo(5, 18, 27, 18, 27, 30);
        p.drawPath(body);
    });
    // A bicycle: two wheels, the frame between them, saddle and bar.
    save(folder, QString::fromLatin1(Equipment::kPlaceholderImageName), [](QPainter& p) {
        p.drawEllipse(QPointF(8, 21), 6, 6);
        p.drawEllipse(QPointF(24, 21), 6, 6);
        QPainterPath frame;
        frame.moveTo(8, 21);
        frame.lineTo(14, 11);
        frame.lineTo(22, 11);
        frame.lineTo(24, 21);
        frame.moveTo(8, 21);
        frame.lineTo(16, 21);
        frame.lineTo(22, 11);
        frame.moveTo(14, 11);
        frame.lineTo(16, 21);
        p.drawPath(frame);
        p.drawLine(QPointF(12, 8), QPointF(16, 8));
        p.drawLine(QPointF(21, 7), QPointF(24, 7));
        p.drawLine(QPointF(22, 7), QPointF(22, 11));
    });
    return 0;
}
