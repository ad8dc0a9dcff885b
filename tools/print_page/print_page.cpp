// The printed page, to look at (run by hand; offscreen, fixture tiles from 127.0.0.1):
//   DIR/activity.pdf                  a fixture run's page printed to PDF on US Letter: its map over
//                                     its chart
//   DIR/activity-1x.png, -2x.png      the same page drawn into an image (one and two pixels a point)
//   DIR/places.pdf, places-1x.png     the page without a current activity: one map of four runs
// Turn a PDF into a PNG to look at with: pdftoppm -png -r 72 DIR/activity.pdf DIR/activity-pdf
//   build/tools/print_page DIR
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/app/document/KesaDocument.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "src/presentation/publishing/KesaPrintView.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tools/ToolUsage.h"
#include "tools/map_image/FixtureTileServer.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void save(const QImage& image, const QString& path)
{
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
}

// The page as the printer gets it, to PDF, and drawn into images through the same drawing.
void print(const KesaPrintView& view, const QString& base, bool twice)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    KesaDocument::preparePrinter(printer);
    printer.setOutputFileName(base + QStringLiteral(".pdf"));
    if (!KesaDocument::drawPrintView(view, printer)) std::fprintf(stderr, "cannot print %s.pdf\n", qPrintable(base));
    else std::printf("%s.pdf\n", qPrintable(base));
    for (int scale = 1; scale <= (twice ? 2 : 1); ++scale) {
        const platform::Size size = view.frame().size;
        QImage page(int(size.width * scale), int(size.height * scale), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        view.draw(painter, QRectF(0, 0, page.width(), page.height()));
        painter.end();
        save(page, base + QStringLiteral("-%1x.png").arg(scale));
    }
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QTemporaryDir configHome;
    qputenv("BR_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    core_store::registerArchiveClasses();
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    tools::FixtureTileServer tiles;
    BRMapPreferences mapSettings;
    mapSettings.setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
    mapSettings.setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);

    mappane::TypedDocument document;
    KesaData data;
    const ActivityPtr run = publishingtest::fixtureRun(document, 3600);
    const platform::Rect letter{0, 0, 612, 792};
    print(KesaPrintView::printViewWithKesaData(data, run, {}, letter, &mapSettings, 10.0), dir + QStringLiteral("/activity"), true);

    std::vector<ActivityPtr> spread;
    for (int i = 0; i < 4; ++i) {
        auto samples = publishingtest::loopSamples(200);
        for (auto& s : samples) *s.east += 5000.0 * i, s.north += 3000.0 * (i % 2);
        spread.push_back(mappane::activityOf(document, samples));
    }
    print(KesaPrintView::printViewWithKesaData(data, nullptr, spread, letter, &mapSettings, 10.0), dir + QStringLiteral("/places"),
          false);
    return 0;
}
