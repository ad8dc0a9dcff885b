// Draws a window laid out by a multi-split view and saves it as a PNG to look at (run by hand):
// a fixed-size source list on the left; in the middle a list under a map slot, the slot being a
// placeholder whose rectangle the map (the middle's background view) outlines; on the right an
// inspector caught half-way through its reveal, on the stepped clock. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 800x500x24" env QT_QPA_PLATFORM=xcb build/tools/multi_split_scene split-1x.png
//   xvfb-run -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/multi_split_scene split-2x.png
// QT_QPA_PLATFORM=offscreen works as well.
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "support/SteppedClock.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

using namespace platform;

namespace {

QLabel* pane(const QString& title, const char* colour)
{
    auto* label = new QLabel(title);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #202020; font: 13px 'DejaVu Sans'; }")
                             .arg(QLatin1String(colour)));
    return label;
}

// The middle area's background: a made-up map, with the placeholder's rectangle outlined.
class MapBackground : public QWidget, public BRMultiSplitLayoutAreaPlaceholderViewProxy {
public:
    void multiSplitViewDidChangeFrameOfPlaceholder(BRMultiSplitView&, BRMultiSplitLayoutAreaPlaceholderView&,
                                                   const Rect& rect) override
    {
        m_slot = rect;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xd8, 0xe8, 0xd0));
        painter.setPen(QPen(QColor(0xb0, 0xc8, 0xe8), 6));
        painter.drawLine(QPointF(0, height() * 0.7), QPointF(width(), height() * 0.2));
        painter.setPen(QPen(QColor(0xe0, 0x60, 0x30), 3));
        painter.drawPolyline(QPolygonF({QPointF(40, 60), QPointF(120, 90), QPointF(200, 70), QPointF(260, 130)}));
        // The slot in widget terms (its rect is y-up in this view's coordinates).
        const QRectF slot(m_slot.minX(), height() - m_slot.maxY(), m_slot.width(), m_slot.height());
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine));
        painter.drawRect(slot.adjusted(4.5, 4.5, -4.5, -4.5));
        painter.drawText(slot.adjusted(10, 10, -10, -10), Qt::AlignTop | Qt::AlignLeft,
                         QStringLiteral("placeholder slot %1 × %2").arg(m_slot.width()).arg(m_slot.height()));
    }

private:
    Rect m_slot;
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (multisplit.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("multisplit.png");
    testsupport::SteppedClock clock;

    auto* map = new MapBackground;
    auto* placeholder = BRMultiSplitLayoutAreaPlaceholderView::placeholderViewWithProxy(map);
    using Area = BRMultiSplitLayoutArea;
    auto sources = Area::areaWithName("sources", 1, 120, 0, 180, false,
                                      std::vector<QObject*>{pane("Sources\n(fixed 180)", "#e4e4ec")}, false);
    auto list = Area::areaWithName("list", 1, 80, 0, 0, false,
                                   std::vector<QObject*>{pane("Activities (below)", "#f4f0e0")}, false);
    auto slot = Area::areaWithName("map", 1, 80, 0, 0, false, std::vector<QObject*>{placeholder}, false);
    auto middle = Area::areaWithName("middle", 2, 200, 0, 0, true, {list, slot}, {}, false, map);
    auto inspector = Area::areaWithName("inspector", 1, 0, 0, 200, false,
                                        std::vector<QObject*>{pane("Inspector\n(revealing)", "#e0ecf4")}, true);

    BRMultiSplitView view;
    view.setWindowTitle(QStringLiteral("Multi-split view"));
    view.resize(760, 440);
    view.addAreas({sources, middle, inspector}, false, std::nullopt);
    view.show();
    app.processEvents();

    view.revealAreaNamed(QStringLiteral("inspector"));
    clock.advance(0.1);
    app.processEvents();
    view.grab().save(output);
    placeholder->setProxy(nullptr);
    return 0;
}
