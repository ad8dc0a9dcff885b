#include "platform/appkit/Window.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/files/UserDefaults.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::runUntil;

namespace {

// Records the key and main notices, as "becomeKey A".
struct NoticeLog {
    NoticeLog(std::map<const void*, QString> names) : names(std::move(names))
    {
        for (const auto& [notice, label] : {std::pair{kWindowDidBecomeKeyNotification, "becomeKey"},
                                            std::pair{kWindowDidResignKeyNotification, "resignKey"},
                                            std::pair{kWindowDidBecomeMainNotification, "becomeMain"},
                                            std::pair{kWindowDidResignMainNotification, "resignMain"}}) {
            const QString text = QString::fromLatin1(label);
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(notice, nullptr, [this, text](const Notification& n) {
                entries.push_back(text + u' ' + this->names[n.sender]);
            }));
        }
    }
    ~NoticeLog()
    {
        for (auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
    }
    std::vector<QString> take() { return std::exchange(entries, {}); }

    std::map<const void*, QString> names;
    std::vector<NotificationCenter::Token> tokens;
    std::vector<QString> entries;
};

bool activate(QWidget* window)
{
    window->activateWindow();
    return runUntil([&] { return QApplication::activeWindow() == window; });
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, QPoint global)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(Window, KeyAndMainFollowTheActiveWindowThroughASheet)
{
    Window a, b, sheet;
    a.setGeometry(100, 100, 400, 300);
    b.setGeometry(600, 100, 300, 200);
    sheet.resize(200, 100);
    a.show();
    b.show();
    NoticeLog log({{&a, "A"}, {&b, "B"}, {&sheet, "sheet"}});
    ASSERT_TRUE(activate(&a));
    ASSERT_TRUE(activate(&b));
    log.take();
    ASSERT_TRUE(activate(&a));
    EXPECT_EQ(log.take(), (std::vector<QString>{"resignKey B", "resignMain B", "becomeMain A", "becomeKey A"}));
    EXPECT_TRUE(a.isKeyWindow() && a.isMainWindow());
    EXPECT_FALSE(b.isKeyWindow() || b.isMainWindow());

    // The sheet becomes key; its parent stays main. It sits centred at the parent's top.
    int ended = -1;
    ASSERT_TRUE(a.beginSheet(sheet, [&](int code) { ended = code; }));
    ASSERT_TRUE(runUntil([&] { return sheet.isKeyWindow(); }));
    EXPECT_TRUE(a.isMainWindow());
    EXPECT_EQ(log.take(), (std::vector<QString>{"resignKey A", "becomeKey sheet"}));
    EXPECT_EQ(sheet.pos(), QPoint(a.geometry().x() + 100, a.geometry().y()));
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(a.attachedSheet(), &sheet);
    // One sheet at a time; a window is not its own sheet.
    Window other;
    EXPECT_FALSE(a.beginSheet(other, {}));
    EXPECT_FALSE(sheet.beginSheet(a, {}));

    // The end code reaches the handler once the sheet is hidden and detached; a second end does nothing.
    a.endSheet(sheet, 7);
    EXPECT_EQ(ended, 7);
    EXPECT_TRUE(sheet.isHidden());
    EXPECT_EQ(sheet.parentWidget(), nullptr);
    EXPECT_EQ(a.attachedSheet(), nullptr);
    ended = -1;
    a.endSheet(sheet, 1);
    EXPECT_EQ(ended, -1);
    EXPECT_TRUE(runUntil([&] { return a.isKeyWindow(); }));

    // A sheet closed by the window system ends cancelled.
    ASSERT_TRUE(a.beginSheet(sheet, [&](int code) { ended = code; }));
    sheet.close();
    EXPECT_EQ(ended, ModalResponseCancel);
    EXPECT_EQ(a.attachedSheet(), nullptr);
}

TEST(Window, AttachedSheetGoesWithItsWindowWithoutItsHandler)
{
    bool called = false;
    QPointer<Window> sheet = new Window;
    {
        Window parent;
        parent.resize(300, 200);
        parent.show();
        ASSERT_TRUE(parent.beginSheet(*sheet, [&](int) { called = true; }));
    }
    EXPECT_TRUE(sheet.isNull());
    EXPECT_FALSE(called);
}

TEST(Window, FullScreenAndMovingByTheBackground)
{
    Window window;
    window.setGeometry(50, 60, 300, 200);
    window.setCentralWidget(new QWidget);
    window.show();
    window.toggleFullScreen();
    EXPECT_TRUE(window.isFullScreen());
    window.toggleFullScreen();
    EXPECT_FALSE(window.isFullScreen());

    // Without a window manager to ask, a press and drag on the background move the frame by the
    // pointer's offset. Not movable: nothing moves.
    window.move(50, 60);
    const QPoint start = window.pos();
    auto drag = [&](QPoint by) {
        const QPoint global = window.mapToGlobal(QPoint(20, 20));
        sendMouse(&window, QEvent::MouseButtonPress, QPoint(20, 20), global);
        sendMouse(&window, QEvent::MouseMove, QPoint(20, 20) + by, global + by);
        sendMouse(&window, QEvent::MouseButtonRelease, QPoint(20, 20) + by, global + by);
    };
    drag(QPoint(30, 15));
    EXPECT_EQ(window.pos(), start);
    window.setMovableByWindowBackground(true);
    drag(QPoint(30, 15));
    EXPECT_EQ(window.pos(), start + QPoint(30, 15));
}

namespace {

class PanelController : public WindowController {
public:
    int loads = 0, didLoads = 0, closes = 0;

protected:
    void loadWindow() override
    {
        ++loads;
        auto* w = new Window;
        w->resize(200, 100);
        setWindow(w);
    }
    void windowDidLoad() override { ++didLoads; }
    void windowWillClose() override { ++closes; }
};

} // namespace

TEST(WindowController, LoadsOnceTellsOfClosingAndDeletesItsWindowLater)
{
    auto controller = std::make_unique<PanelController>();
    EXPECT_FALSE(controller->isWindowLoaded());
    QPointer<Window> window = controller->window();
    controller->window();
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->didLoads, 1);
    controller->showWindow();
    EXPECT_TRUE(window->isVisible());
    controller->close();
    EXPECT_EQ(controller->closes, 1);
    EXPECT_FALSE(window->isVisible());

    controller.reset();
    EXPECT_FALSE(window.isNull()); // deleted on a later turn of the loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

namespace {

// A window of the given size saved under a frame name, for a controller to restore.
class SavedFrameController : public WindowController {
public:
    explicit SavedFrameController(QSize size) : m_size(size) {}

protected:
    void loadWindow() override
    {
        auto* w = new Window;
        w->resize(m_size);
        setWindow(w);
    }

private:
    QSize m_size;
};

} // namespace

// A saved frame that lies partly or wholly outside the screen's available area, or is larger than
// it, comes back inside it; a window never placed opens centred in it.
TEST(WindowController, ASavedOrDefaultFrameIsKeptInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect saved; // none: never placed
    } cases[] = {
        {"past the bottom right", QRect(area.right() - 120, area.bottom() - 90, 300, 240)},
        {"past the top left", QRect(area.left() - 150, area.top() - 100, 300, 240)},
        {"wholly outside", QRect(area.right() + 400, area.top() + 20, 300, 240)},
        {"larger than the area", QRect(area.left() + 40, area.top() + 30, area.width() + 200, area.height() + 100)},
        {"never placed", QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("frame test ") + QString::fromLatin1(c.name);
        if (c.saved.isValid()) {
            Window saved;
            saved.setGeometry(c.saved);
            UserDefaults::standardUserDefaults().setObject(Value(saved.saveGeometry()),
                                                           WindowController::frameDefaultsKey(name));
        }
        SavedFrameController controller(QSize(300, 240));
        controller.window();
        controller.setWindowFrameAutosaveName(name);
        controller.showWindow();
        const QRect frame = controller.window()->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        const QSize borders = frame.size() - controller.window()->size();
        if (!c.saved.isValid()) {
            EXPECT_LE((frame.center() - area.center()).manhattanLength(), borders.width() + borders.height());
        } else if (c.saved.width() <= area.width()) {
            EXPECT_EQ(controller.window()->size(), c.saved.size()) << "a frame that fits keeps its size";
        }
        controller.closeWindowWithoutAsking();
    }
}

// The dialog keys reach a sheet or a dialog when no widget took them: Escape clicks the cancel
// button (nothing while it is disabled), or with none ends a sheet cancelled and closes a dialog;
// Return clicks the default button. A window that is neither keeps both keys for its own use.
TEST(Window, EscapeCancelsAndReturnTakesTheDefaultButtonInSheetsAndDialogs)
{
    Window parent;
    parent.setGeometry(100, 100, 500, 400);
    parent.show();
    struct Sheet {
        Window window;
        QLineEdit* field = new QLineEdit;
        QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"));
        QPushButton* ok = new QPushButton(QStringLiteral("OK"));
        QStringList pressed;
        explicit Sheet(bool withCancel)
        {
            auto* content = new QWidget;
            auto* layout = new QVBoxLayout(content);
            layout->addWidget(field);
            layout->addWidget(cancel);
            layout->addWidget(ok);
            ok->setDefault(true);
            QObject::connect(cancel, &QPushButton::clicked, [this] { pressed << QStringLiteral("cancel"); });
            QObject::connect(ok, &QPushButton::clicked, [this] { pressed << QStringLiteral("ok"); });
            if (withCancel) window.setCancelButton(cancel);
            window.setCentralWidget(content);
        }
    };
    const struct {
        const char* name;
        bool withCancel;
        bool cancelEnabled;
        Qt::Key key;
        QStringList pressed;
        int ended; // the sheet's end code; -1: still shown
    } cases[] = {
        {"Escape with a cancel button", true, true, Qt::Key_Escape, {"cancel"}, -1},
        {"Escape without one", false, true, Qt::Key_Escape, {}, ModalResponseCancel},
        {"Escape with the cancel button disabled", true, false, Qt::Key_Escape, {}, -1},
        {"Return", true, true, Qt::Key_Return, {"ok"}, -1},
        {"Enter", false, true, Qt::Key_Enter, {"ok"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(c.withCancel);
        sheet.cancel->setEnabled(c.cancelEnabled);
        int ended = -1;
        ASSERT_TRUE(parent.beginSheet(sheet.window, [&](int code) { ended = code; }));
        sheet.field->setFocus();
        QTest::keyClick(sheet.field, c.key); // typed in the field, which lets it pass
        EXPECT_EQ(sheet.pressed, c.pressed);
        EXPECT_EQ(ended, c.ended);
        if (parent.attachedSheet()) parent.endSheet(sheet.window, ModalResponseCancel);
    }

    // A dialog closes on Escape; a plain window does not, nor does Return press its buttons.
    for (const bool dialog : {true, false}) {
        Sheet window(false);
        window.window.setDialog(dialog);
        window.window.show();
        QTest::keyClick(window.field, Qt::Key_Return);
        QTest::keyClick(window.field, Qt::Key_Escape);
        EXPECT_EQ(window.pressed, dialog ? QStringList{"ok"} : QStringList{});
        EXPECT_EQ(window.window.isVisible(), !dialog);
    }
}
