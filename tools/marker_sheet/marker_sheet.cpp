// Draws the contact sheet of the markers to a PNG, with the row and column names, for looking at
// them by eye:
//   build/marker_sheet out.png [scale [x y width height]]
// The optional rectangle (in points of the labelled sheet, from its top-left) crops the picture,
// for a closer look at a few cells.
// Rows: the marker classes; columns: Normal, Attention, Selected, Background, light tint, dark tint,
// faint (background type under a nearly clear dark tint).
#include "tests/scenes/MarkerSheet.h"
#include "tools/ToolUsage.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUT.png [SCALE [X Y W H]]  (scale 2 by default; X Y W H crop the sheet)");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [scale]\n", argv[0]);
        return 2;
    }
    const double scale = argc > 2 ? std::atof(argv[2]) : 2.0;
    markersheet::Sheet sheet;
    const QImage markers = markersheet::drawMarkerSheet(scale > 0 ? scale : 2.0, sheet);

    const int labelWidth = int(120 * scale), labelHeight = int(24 * scale);
    QImage out(markers.width() + labelWidth, markers.height() + labelHeight, QImage::Format_RGB32);
    out.fill(QColor(236, 236, 236));
    QPainter painter(&out);
    painter.drawImage(labelWidth, labelHeight, markers);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(11 * scale));
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    const char* const columns[] = {"Normal", "Attention", "Selected", "Background", "light tint", "dark tint", "faint"};
    const double cellWidth = markersheet::kCellWidth * scale, cellHeight = markersheet::kCellHeight * scale;
    for (int c = 0; c < markersheet::kColumns; ++c) {
        painter.drawText(QRectF(labelWidth + c * cellWidth, 0, cellWidth, labelHeight), Qt::AlignCenter,
                         QString::fromLatin1(columns[c]));
    }
    for (int r = 0; r < markersheet::kRows; ++r) {
        painter.drawText(QRectF(8, labelHeight + r * cellHeight, labelWidth - 8, cellHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(markersheet::kRowNames[r]));
    }
    painter.end();
    if (argc > 6) {
        const QRect crop(int(std::atof(argv[3]) * scale), int(std::atof(argv[4]) * scale),
                         int(std::atof(argv[5]) * scale), int(std::atof(argv[6]) * scale));
        out = out.copy(crop);
    }
    if (!out.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
