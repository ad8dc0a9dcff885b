// Draws a window of scope bars showing every item kind in several states, with one item's menu
// open, and saves the screen as a PNG to look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 800x300x24" env QT_QPA_PLATFORM=xcb build/tools/scope_bar_scene scopebar-1x.png
//   xvfb-run -s "-screen 0 1600x600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/scope_bar_scene scopebar-2x.png
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window alone, without the menu.
#include "BRFramework/widgets/BRScopeBarView.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform;

namespace {

// Fills three scope bars with items in fixed states, shows the window, and takes the picture from
// timers inside the event loop. Which picture depends on the platform: offscreen the window
// renders itself and the program quits, elsewhere the Laps menu is opened and the whole screen is
// grabbed. A popup menu is a window of its own, so grabbing the scene's window would leave it out.
// The grab is scheduled before the menu opens, and that order has to stay.
QImage squareImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            if ((x + y) % 6 < 3) image.setPixelColor(x, y, Qt::black);
    return image;
}

// Builds a new menu on every call, so the two buttons that use it do not share items or states.
PopupMenuPtr lapsMenu()
{
    auto menu = std::make_shared<PopupMenu>();
    for (const char* title : {"All laps", "Device laps", "Kilometre splits"}) {
        PopupMenuItem item;
        item.title = QString::fromLatin1(title);
        menu->items.push_back(item);
    }
    // Index 1 is "Device laps", by the order of the titles in the loop above; reordering them
    // moves the mark.
    menu->items[1].state = MenuItemState::On;
    menu->items.push_back(PopupMenuItem::separator());
    PopupMenuItem custom;
    custom.title = QStringLiteral("Custom");
    custom.indentationLevel = 1;
    custom.enabled = false;
    menu->items.push_back(custom);
    return menu;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (scopebar.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("scopebar.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Scope bars"));
    window.setStyleSheet(QStringLiteral("QWidget { background: #ececec; }"));
    auto* layout = new QVBoxLayout(&window);
    layout->setSpacing(8);

    // Every kind, in its states.
    auto* views = new BRScopeBarView;
    views->setFixedHeight(24);
    // The bar belongs to its view and is used by reference; items are added to it, not to the
    // widget.
    BRScopeBar& bar = views->bar();
    bar.addLabelWithTitle(QStringLiteral("Show"));
    // Adding a button returns its item, so a state can be set in the same statement. Items that
    // need several settings are kept in a variable instead.
    bar.addButtonWithTitle(QStringLiteral("Speed"), Color::calibratedRGB(0.2, 0.5, 0.9), QImage())->setSelected(true);
    bar.addButtonWithTitle(QStringLiteral("Heart rate"), Color::calibratedRGB(0.9, 0.2, 0.2), QImage())->setHighlighted(true);
    bar.addButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage())->setPressed(true);
    bar.addButtonWithTitle(QStringLiteral("Cadence"), std::nullopt, QImage())->setEnabled(false);
    bar.addSeparator();
    auto power = bar.addButtonWithTitle(QStringLiteral("Power"), std::nullopt, QImage());
    power->setMenu(lapsMenu());
    power->setPulldownButton(false);
    power->setHighlighted(true);
    power->setPopupHighlighted(true);
    // Kept in a variable for a second reason: the timer code below opens the menu of this very
    // item.
    auto laps = bar.addButtonWithTitle(QStringLiteral("Laps"), std::nullopt, QImage());
    laps->setMenu(lapsMenu());
    laps->setSplitPopupButton(false);
    bar.addButtonWithTitle(QStringLiteral("Notes"), std::nullopt, QImage())->setDisplayAccessoryButton(true);
    bar.addButtonWithTitle(QString(), std::nullopt, squareImage());
    auto zones = bar.addButtonWithTitle(QStringLiteral("Zones"), std::nullopt, QImage(), BRScopeBarItemAlignmentRight);
    zones->setSelected(true);
    zones->setFocused(true);
    layout->addWidget(views);

    // Drags: grips, an item dragged away, the drag-in placeholder; a label of a disabled look.
    auto* drags = new BRScopeBarView;
    drags->setFixedHeight(24);
    BRScopeBar& dragBar = drags->bar();
    dragBar.addLabelWithTitle(QStringLiteral("Series"));
    dragBar.addButtonWithTitle(QStringLiteral("Altitude"), std::nullopt, QImage())->setShowsDragIndicators(true);
    auto away = dragBar.addButtonWithTitle(QStringLiteral("Grade"), std::nullopt, QImage());
    away->setSelected(true);
    away->setDraggingAway(true);
    dragBar.addButtonWithTitle(QStringLiteral("Temperature"), std::nullopt, QImage())->setSelected(true);
    dragBar.addButtonWithTitle(QStringLiteral("Tool"), std::nullopt, squareImage(), BRScopeBarItemAlignmentRight);
    layout->addWidget(drags);

    // Several lines, justified, on a transparent bar.
    auto* lines = new BRScopeBarView;
    // Eight titles have to share a width of 300, well under half of the window's 760, which gives
    // the bar cause to wrap.
    lines->setFixedSize(300, 70);
    lines->bar().setMultiline(true);
    lines->bar().setTransparentBackground(true);
    for (const char* title : {"Running", "Cycling", "Swimming", "Walking", "Hiking", "Rowing", "Skiing", "Other"})
        lines->bar().addButtonWithTitle(QString::fromLatin1(title), std::nullopt, QImage());
    // Index 2 is "Swimming", the third title added.
    lines->bar().items()[2]->setSelected(true);
    layout->addWidget(lines);
    layout->addStretch();

    window.resize(760, 170);
    window.move(10, 10);
    window.show();
    // Lays out the items at once, now that showing the window has given the views their sizes, so
    // the placeholder added next meets a bar that is already arranged.
    for (auto* view : {views, drags, lines}) view->updateLayout();
    drags->bar().showPlaceHolderButtonWithTitle(QStringLiteral("Power"), Color::calibratedRGB(0.9, 0.6, 0.1), QImage(),
                                                nullptr, false);

    // The platform name is known only after QApplication has been built.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    QTimer::singleShot(400, [&] {
        if (offscreen) {
            window.grab().save(output);
            app.quit();
            return;
        }
        // Grab the screen while the menu is open, then close it.
        QTimer::singleShot(400, [&] {
            QScreen* screen = QGuiApplication::primaryScreen();
            // Window id 0 means the whole screen, which takes in the scene's window and the open
            // menu together.
            screen->grabWindow(0).save(output);
            // There is no active popup if the menu did not open or has already closed, hence the
            // check.
            if (auto* menu = QApplication::activePopupWidget()) menu->close();
            // Quitting through a zero timer lets the current handler return and the menu finish
            // closing before the application's loop ends.
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
        views->popupMenuForButton(*laps, std::nullopt);
    });
    return app.exec();
}
