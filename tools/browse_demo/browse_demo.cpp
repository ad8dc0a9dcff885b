// Shows a fixture document of 200 activities (two calendar events, 12 segments each activity
// passes twice) in one browsing view, in a window, with a recording responder at the end of the
// responder chain that prints every command it gets; with OUTPUT.png it saves a picture of the
// window instead, the popover anchor of the selected activity's weather button marked in red.
// Usage: browse_demo tiles|list|calendar|segments [OUTPUT.png]   (scale: QT_SCALE_FACTOR=2 for 2x)
#include "platform/appkit/ResponderChain.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "tools/ToolUsage.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace {

// Takes every command and prints its name.
class PrintingResponder : public platform::Responder {
public:
    bool respondsToCommand(const QString&) const override { return true; }
    bool performCommand(const platform::Command& command) override
    {
        std::printf("command %s %s\n", qPrintable(command.name), qPrintable(command.argument.toString()));
        std::fflush(stdout);
        return true;
    }
};

std::unique_ptr<ActivityCollectionBaseViewController> makeView(const QString& mode, const std::shared_ptr<KesaData>& data,
                                                               const std::shared_ptr<KesaDocumentPreferences>& settings)
{
    if (mode == QStringLiteral("tiles")) return std::make_unique<ActivityCollectionViewController>(data, settings);
    if (mode == QStringLiteral("list")) return std::make_unique<ActivityOutlineViewController>(data, settings);
    if (mode == QStringLiteral("calendar")) return std::make_unique<ActivityCalendarViewController>(data, settings);
    if (mode == QStringLiteral("segments")) return std::make_unique<SegmentOutlineViewController>(data, settings);
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "tiles|list|calendar|segments [OUTPUT.png]  (QT_SCALE_FACTOR=2 for 2x)");
    QApplication app(argc, argv);
    tilesheet::useMetricUnits();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const std::shared_ptr<KesaData> data = browsefixture::document(200, 120);
    for (int day : {3, 10}) {
        auto event = std::make_shared<KesaEvent>(platform::Date(7.4e8 + 86400.0 * (200 - day) + 3600));
        event->setName(day == 3 ? QStringLiteral("Club race") : QStringLiteral("Track session"));
        event->setLocation(QStringLiteral("Harbour"));
        data->events()->addEvent(event);
    }
    browsefixture::addSegmentPasses(*data, 12, 2);
    auto settings = std::make_shared<KesaDocumentPreferences>();
    settings->setCollectionSortAscending(false);
    settings->setOutlineSortDescriptorAscending(false);
    const std::unique_ptr<ActivityCollectionBaseViewController> view = makeView(mode, data, settings);
    if (!view) {
        std::fprintf(stderr, "usage: browse_demo tiles|list|calendar|segments [OUTPUT.png]\n");
        return 2;
    }
    PrintingResponder responder;
    platform::ResponderChain::setApplicationDelegate(&responder);

    QWidget window;
    window.setWindowTitle(QStringLiteral("browse_demo: %1").arg(mode));
    window.resize(980, 640);
    view->view()->setParent(&window);
    view->view()->setGeometry(0, 0, 980, 640);
    view->patchResponderChain();
    window.show();
    // The newest activity selected, as the window restores it.
    const ActivityPtr newest = data->activities().back();
    newest->setSelectionOrderIndex(0);
    view->activateView(true, nullptr, platform::ValueArray{platform::Value(newest)});
    // The calendar opens at today; the fixture's activities lie in the past.
    if (auto* calendar = dynamic_cast<ActivityCalendarViewController*>(view.get()); calendar && newest->date())
        calendar->calendarView()->setReferenceDate(newest->date());
    app.processEvents();

    int result = 0;
    if (argc > 2) {
        const platform::Rect anchor = view->anchorFrameForActivity(newest, BrowsingCommands::showCurrentActivityWeather, nullptr);
        QPixmap picture = window.grab();
        {
            QPainter painter(&picture);
            painter.setPen(QPen(Qt::red, 2));
            if (!anchor.isEmpty()) painter.drawRect(QRectF(anchor.minX() - 1, anchor.minY() - 1, anchor.width() + 2, anchor.height() + 2));
        }
        result = picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        std::printf("anchor %g %g %g %g\n", anchor.minX(), anchor.minY(), anchor.width(), anchor.height());
    } else {
        result = app.exec();
    }
    platform::ResponderChain::setApplicationDelegate(nullptr);
    return result;
}
