// Draws a document window with the custom-group editor sheet over it, editing a group whose rule
// holds a nested OR row, and saves it as a PNG to look at (run by hand):
//
//   build/tools/custom_group_sheet_scene group-sheet-1x.png
//   QT_SCALE_FACTOR=2 build/tools/custom_group_sheet_scene group-sheet-2x.png
//
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window and its sheet as rendered.
#include "platform/appkit/Window.h"
#include "src/app/views/CustomActivityGroupEditorSheetController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/units/Units.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (group-sheet.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("group-sheet.png");

    using platform::ComparisonPredicate;
    using platform::CompoundPredicate;
    using Op = ComparisonPredicate::Operator;
    const auto compare = [](const char* keyPath, Op op, platform::Value value, unsigned options = 0) {
        return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), op, std::move(value), options);
    };
    auto group = ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeCustom, QStringLiteral("Long or hilly runs"), QString(), 0);
    group->setPredicate(CompoundPredicate::andPredicate({
        compare("localizedActivityType", Op::EqualTo, platform::Value(QStringLiteral("Running")), ComparisonPredicate::CaseInsensitive),
        CompoundPredicate::orPredicate({compare("distance", Op::GreaterThan, platform::Value(21097.5)),
                                        compare("ascent", Op::GreaterThanOrEqualTo, platform::Value(600.0))}),
        compare("averagePace", Op::LessThan, platform::Value(330.0)),
    }));

    // Metric units: the rows' unit labels follow the application settings.
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    platform::Window window;
    window.setWindowTitle(QStringLiteral("Training log"));
    window.resize(860, 520);
    window.show();
    struct Document : BaseSheetDocument {} document;
    CustomActivityGroupEditorSheetController sheet(&document, group, AppPreferences::sharedPreferences().unitOptions());
    sheet.displaySheetForWindow(window);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return tools::windowWithSheet(window, *sheet.window()).save(output) ? 0 : 1;
}
