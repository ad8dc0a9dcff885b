// Draws a window with its search field and the search popover open under the field's magnifier,
// with recent searches as tokens and a term in the query builder, and saves it as a PNG to look at
// (run by hand):
//
//   build/tools/search_popover_scene popover-1x.png
//   QT_SCALE_FACTOR=2 build/tools/search_popover_scene popover-2x.png
//
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window as rendered.
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/Units.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (search-popover.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("search-popover.png");

    auto preferences = std::make_shared<KesaDocumentPreferences>();
    for (const char* text : {"t>=1:00:00", "bike, hr>150", "cc=de", "pc<8:00", "run; d > 10"})
        preferences->addSearchFilter(QString::fromUtf8(text));
    KesaSearchController search(preferences, nullptr, [] { return int64_t(kUnitOptionsAllMetric); });

    QWidget window;
    window.resize(760, 420);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xe8, 0xe8, 0xe8));
    window.setPalette(palette);
    search.searchField()->setParent(&window);
    search.searchField()->setGeometry(480, 10, 260, 26);
    search.searchField()->setText(QStringLiteral("run"));
    window.show();
    search.showSearchPopover();
    KesaSearchFilterViewController& content = search.searchPopover()->searchFilterViewController();
    SearchQueryBuilderViewController& builder = content.searchQueryBuilderViewController();
    for (size_t i = 0; i < builder.searchableFields().size(); ++i)
        if (builder.searchableFields()[i].key == QLatin1String("d")) builder.selectFieldAtIndex(int(i));
    builder.operatorsPopup()->setCurrentText(QStringLiteral(">"));
    builder.valueField()->setText(QStringLiteral("10"));
    // Let the reveal run its course.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.grab().save(output) ? 0 : 1;
}
