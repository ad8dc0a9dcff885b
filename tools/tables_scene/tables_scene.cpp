// Draws a window of the list widgets and saves the screen as a PNG to look at (run by hand): an
// outline with badge cells and a turning progress wheel and its column header menu open, beside
// picture wells (plain, selected, round, spilling over the border), colour cells in a light and a
// dark table, and the two gradient backgrounds. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 900x520x24" env QT_QPA_PLATFORM=xcb build/tools/tables_scene tables-1x.png
//   xvfb-run -s "-screen 0 1800x1040x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/tables_scene tables-2x.png
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window alone, without the menu.
#include "BRFramework/widgets/BRBorderedImageView.h"
#include "BRFramework/widgets/BRColorCell.h"
#include "BRFramework/widgets/BRGradientBackgroundView.h"
#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BRImageBadgeTextHeartbeatController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform;

namespace {

// Fills one window with the list widgets over made-up data and turns it into a single picture.
// Entry objects publish their fields through a property table, an ArrayController holds them, and
// an item model hands them to the outline, whose first column calls back into main for icons,
// badges and progress. The wells and colour tables get their pictures and colours directly. main
// builds everything before showing the window; timers in the event loop then pace the menu and the
// capture, after which the program quits.
class Entry : public Observable {
public:
    Entry(QString name, QString kind, double count) : m_name(std::move(name)), m_kind(std::move(kind)), m_count(count) {}
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built once, on first use, and shared by the entries. It starts from Observable's own
        // table and adds four getters. main repeats these key strings for the model's children and
        // columns, so a key renamed here has to be renamed there too.
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("name", &Entry::name)
                                               .property("kind", &Entry::kind)
                                               .property("count", &Entry::count)
                                               .property("children", &Entry::children);
        return table;
    }
    QString name() const { return m_name; }
    QString kind() const { return m_kind; }
    double count() const { return m_count; }
    ValueArray children() const { return m_children; }
    ValueArray m_children;

private:
    QString m_name, m_kind;
    double m_count;
};

// Inner calls are evaluated before the outer one, so a tree is built from its leaves up. The
// children are stored before the entry is handed out, as writing m_children sends no change
// notice.
Value entry(const char* name, const char* kind, double count, ValueArray children = {})
{
    auto e = std::make_shared<Entry>(name, kind, count);
    e->m_children = std::move(children);
    return Value(e);
}

// A landscape picture: sky, hills and a sun, so that crops and greys are easy to see.
QImage landscape()
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(110, 170, 235));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 210, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(220, 60), 30, 30);
    p.setBrush(QColor(70, 150, 70));
    // Both hills are ellipses that run past the picture's edges: this one spans y 110 to 310 in a
    // picture 200 high, so only its upper part shows. The darker hill is drawn later and covers it
    // where they overlap.
    p.drawEllipse(QRectF(-60, 110, 260, 200));
    p.setBrush(QColor(40, 110, 50));
    p.drawEllipse(QRectF(120, 130, 260, 200));
    return image;
}

QImage icon(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the rounded square leaves its corners and a one-pixel
    // margin unpainted, so the image is cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    return image;
}

// Returns a table without a parent; the layout it is added to in main gives it one. The dark
// variant needs two settings that belong together: the flag on the cell and the style sheet on the
// table.
QTableView* colourTable(bool dark)
{
    auto* model = new QStandardItemModel(4, 2);
    const QColor colours[] = {QColor(220, 50, 40), QColor(40, 120, 220), QColor(60, 170, 80), QColor(240, 190, 30)};
    const char* names[] = {"Running", "Cycling", "Swimming", "Walking"};
    for (int row = 0; row < 4; ++row) {
        model->setItem(row, 0, new QStandardItem(QString::fromLatin1(names[row])));
        auto* swatch = new QStandardItem;
        swatch->setData(colours[row], Qt::DecorationRole);
        model->setItem(row, 1, swatch);
    }
    auto* table = new QTableView;
    table->setModel(model);
    auto* cell = new BRColorCell(table);
    cell->setHasDarkBackground(dark);
    table->setItemDelegateForColumn(1, cell);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setColumnWidth(0, 90);
    table->setColumnWidth(1, 40);
    table->setShowGrid(false);
    if (dark) table->setStyleSheet(QStringLiteral("QTableView { background: #303236; color: white; }"));
    // setModel does not take ownership, so the model becomes a child of the table and is deleted
    // with it.
    model->setParent(table);
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (tables.png by default)");
    QApplication app(argc, argv);
    // Read after QApplication is constructed, because that removes the Qt options it recognises
    // from argv, leaving the file name as the first argument.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tables.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tables, cells and images"));
    auto* columns = new QHBoxLayout(&window);

    // The outline: groups with badges, one turning wheel, a disabled-looking colour badge.
    auto controller = std::make_shared<ArrayController>();
    controller->setContent({entry("Activities", "group", 0,
                                  {entry("Morning run", "Run", 12), entry("Commute", "Ride", 3),
                                   entry("Long ride with a very long title", "Ride", 128)}),
                            entry("Segments", "group", 0, {entry("Hill climb", "Run", 7), entry("Importing", "Run", 0)}),
                            entry("Equipment", "group", 0)});
    auto* model = new ArrayControllerItemModel(controller, QStringLiteral("children"), &window);
    model->setColumns({{"name", "Name", "name"}, {"kind", "Kind/Activity kind", "kind"}, {"count", "N/Count", "count"}});
    auto* outline = new BROutlineView;
    outline->setModel(model);
    auto* cell = new BRImageBadgeTextCell(outline);
    // The lambda keeps a plain pointer to the model, which stays valid because both the model and
    // the outline live as long as the window.
    cell->willDisplayCell = [model](BRImageBadgeTextCell& c, const QModelIndex& index) {
        const auto object = model->objectAtIndex(index).toObject<Entry>();
        if (!object) return;
        c.image = icon(object->kind() == "Ride" ? QColor(40, 120, 220) : QColor(220, 80, 40));
        // The order of the tests decides what a row shows. Groups come first and show their number
        // of children, even zero: Activities 3, Segments 2, Equipment 0. Importing is picked out
        // by name to get the wheel, and its count of 0 would give it no badge anyway.
        if (object->kind() == "group") {
            c.badges = {QString::number(object->children().size())};
        } else if (object->name() == "Importing") {
            c.showProgress = true;
        } else if (object->count() > 0) {
            c.badges = {QString::number(object->count()), Color::calibratedRGB(0.3, 0.7, 0.3)};
            // Of the fixture counts only 128 passes this limit; 12, 3 and 7 keep the badge colour
            // set above.
            if (object->count() > 100) c.badgeColors = {Color::calibratedRGB(0.85, 0.3, 0.3)};
        }
    };
    outline->setItemDelegateForColumn(0, cell);
    // The header has sections to resize only once the model with its columns is set, so the widths
    // come after setModel.
    outline->header()->resizeSection(0, 250);
    outline->header()->resizeSection(1, 90);
    outline->expandAll();
    QMenu headerMenu;
    outline->prepareColumnsHeaderMenu(&headerMenu, QStringLiteral("Reset columns"), QStringList{"name", "kind", "count"});
    outline->setMinimumWidth(420);
    // Declared after the window, so it is destroyed before the outline it works on. The animation
    // is started further down, once the window is shown.
    BRImageBadgeTextHeartbeatController heartbeat(outline, 0);
    columns->addWidget(outline, 1);

    // The wells, the colour tables and the gradients.
    auto* side = new QVBoxLayout;
    auto* wells = new QHBoxLayout;
    const QImage picture = landscape();
    // One 3:2 picture goes into four square wells, which makes differences in fitting and clipping
    // easy to compare. The common border is set first, since kind 2 then replaces its width and
    // colour.
    for (int kind = 0; kind < 4; ++kind) {
        auto* well = new BRBorderedImageView;
        well->setFixedSize(96, 96);
        well->setImage(picture);
        well->borderColor = Color::calibratedWhite(0.3);
        well->borderWidth = 1;
        if (kind == 1) well->selected = true;
        if (kind == 2) well->roundBorder = true, well->borderWidth = 3, well->borderColor = Color::calibratedWhite(1);
        if (kind == 3) well->spillOverBorder = true, well->topZoneHeight = 30;
        wells->addWidget(well);
    }
    side->addLayout(wells);
    auto* tables = new QHBoxLayout;
    tables->addWidget(colourTable(false));
    tables->addWidget(colourTable(true));
    side->addLayout(tables);
    auto* gradients = new QHBoxLayout;
    for (bool reverse : {false, true}) {
        QWidget* view = reverse ? new BRReverseGradientBackgroundView : new BRGradientBackgroundView;
        view->setFixedHeight(70);
        // The label is a child of the gradient view and placed by hand, as the view has no layout;
        // the gradient stays visible behind it.
        auto* label = new QLabel(reverse ? QStringLiteral("reverse gradient") : QStringLiteral("gradient"), view);
        label->move(8, 8);
        gradients->addWidget(view);
    }
    side->addLayout(gradients);
    columns->addLayout(side);

    // Size and position fit the 900 x 520 screen of the suggested command: 10 + 880 = 890 and 10 +
    // 500 = 510, which leaves a margin of 10 all round.
    window.resize(880, 500);
    window.move(10, 10);
    window.show();
    heartbeat.startAnimation();

    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // Half a second in the event loop lets the window paint and the wheel turn. The captures by
    // reference hold because main's locals stay alive until exec returns.
    QTimer::singleShot(500, [&] {
        if (offscreen) {
            window.grab().save(output);
            app.quit();
            return;
        }
        QTimer::singleShot(500, [&] {
            // The menu is a top-level window of its own, so window.grab() would miss it; grabbing
            // the whole screen gets both.
            QGuiApplication::primaryScreen()->grabWindow(0).save(output);
            headerMenu.close();
            // Quitting through a zero timer returns to the event loop once more, so the closing of
            // the menu can be handled first.
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
        QHeaderView* header = outline->header();
        // popup returns at once, so the timer started above fires while the menu is still open.
        // With the first column 250 wide, the menu opens 270 from the header's left end, just
        // below it.
        headerMenu.popup(header->mapToGlobal(QPoint(header->sectionPosition(1) + 20, header->height())));
    });
    return app.exec();
}
