/*
 * Checks how drag data maps to pasteboard types and how a widget's drag events become calls on a
 * drop destination. The helpers build mime data and send hand-made Qt events straight to a widget,
 * with no real drag or window system. Events are delivered synchronously, so the destination's
 * recorded steps can be compared as soon as a helper returns. A destination must be registered for
 * a type before the drags carrying it reach it.
 */
#include "platform/appkit/DropTarget.h"
#include "platform/appkit/PasteboardTypes.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The caller owns the result; the tests put it into a unique_ptr at once. An event only points to
// its data, which must outlive the sending.
QMimeData* mimeWith(const QString& type, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(type, bytes);
    return data;
}

QMimeData* mimeWithUrls(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Records each step as a word; answers `answer` on entry and on the moves it is asked about.
struct RecordingTarget : DropTarget {
    // There is no override for moves, so they leave no word in the steps and the base class's
    // behaviour answers them.
    DragOperation draggingEntered(const DraggingInfo& info) override
    {
        steps << "entered";
        files = info.fileNames();
        return answer;
    }
    void draggingExited() override { steps << "exited"; }
    // The comma records the step first and then yields the answer. A destination set to None
    // therefore also refuses here, when a drop arrives in spite of a refused entry.
    bool prepareForDragOperation(const DraggingInfo&) override { return steps << "prepare", answer != DragOperation::None; }
    bool performDragOperation(const DraggingInfo&) override { return steps << "perform", performs; }
    void concludeDragOperation(const DraggingInfo&) override { steps << "conclude"; }
    void draggingEnded() override { steps << "ended"; }

    DragOperation answer = DragOperation::Copy;
    // Independent of the answer, so a destination can accept the drag and still fail at the drop.
    bool performs = true;
    QStringList steps;
    QStringList files;
};

bool sendEnter(QWidget& widget, const QMimeData& data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    // Acceptance alone is not enough: the entry must also leave a real drop action, since an
    // ignored action means refusal.
    return enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
}

bool sendMove(QWidget& widget, const QMimeData& data)
{
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    return move.isAccepted();
}

bool sendDrop(QWidget& widget, const QMimeData& data)
{
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return drop.isAccepted();
}

} // namespace

// The one table of pasteboard types: which drags carry each, and that file names are local files
// only (a drop never turns into a fetch).
TEST(PasteboardTypes, DragsCarryTheTypesOfTheTable)
{
    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> data;
        QString type;
        bool carries;
    };
    // The order matters: the image check at the end of the test takes the png row by its index, 5.
    Case cases[] = {
        {"local file", std::unique_ptr<QMimeData>(mimeWithUrls({QUrl::fromLocalFile("/tmp/a.png")})),
         kFilenamesPasteboardType, true},
        {"web address", std::unique_ptr<QMimeData>(mimeWithUrls({QUrl("http://example.org/a.png")})),
         kFilenamesPasteboardType, false},
        {"file on another host", std::unique_ptr<QMimeData>(mimeWithUrls({QUrl("file://server/share/a.png")})),
         kFilenamesPasteboardType, false},
        {"text is no file", std::unique_ptr<QMimeData>(mimeWith("text/plain", "/tmp/a.png")), kFilenamesPasteboardType,
         false},
        {"text", std::unique_ptr<QMimeData>(mimeWith("text/plain", "hello")), kStringPasteboardType, true},
        {"png bytes", std::unique_ptr<QMimeData>(mimeWith("image/png", "\x89PNG")), kImagePasteboardType, true},
        {"private type", std::unique_ptr<QMimeData>(mimeWith("com.example.series", "1")), "com.example.series", true},
        {"other private type", std::unique_ptr<QMimeData>(mimeWith("com.example.other", "1")), "com.example.series",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mimeDataHasPasteboardType(*c.data, c.type), c.carries);
    }
    const std::unique_ptr<QMimeData> mixed(
        mimeWithUrls({QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/b.txt"), QUrl("ftp://h/y")}));
    // Of the three addresses only the local file yields a name; the https and ftp ones are dropped
    // without spoiling the rest.
    EXPECT_EQ(fileNamesFromMimeData(*mixed), QStringList{"/tmp/b.txt"});
    EXPECT_EQ(mimeTypesForPasteboardType(kFilenamesPasteboardType), QStringList{"text/uri-list"});
    EXPECT_EQ(imageBytesFromMimeData(*cases[5].data).mimeType, "image/png");
}

// The steps of a drag reach the destination in order; drags without a registered type never do.
TEST(DropTarget, StepsOfADragReachTheDestination)
{
    QWidget widget;
    RecordingTarget target;
    // Registering also switches on the widget's acceptDrops, and unregistering switches it off
    // again.
    DropTargetRegistration::registerForDraggedTypes(&widget, &target, {kFilenamesPasteboardType});
    EXPECT_TRUE(widget.acceptDrops());
    const std::unique_ptr<QMimeData> text(mimeWith("text/plain", "x"));
    const std::unique_ptr<QMimeData> file(mimeWithUrls({QUrl::fromLocalFile("/tmp/a.png")}));

    EXPECT_FALSE(sendEnter(widget, *text));
    EXPECT_TRUE(target.steps.isEmpty());

    // Entered, moved (the earlier answer stands), dropped.
    EXPECT_TRUE(sendEnter(widget, *file));
    EXPECT_EQ(target.files, QStringList{"/tmp/a.png"});
    EXPECT_TRUE(sendMove(widget, *file));
    EXPECT_TRUE(sendDrop(widget, *file));
    // The move leaves no entry of its own. The word "ended" closes every sequence here, whether
    // the drag was dropped, left or refused.
    EXPECT_EQ(target.steps, (QStringList{"entered", "prepare", "perform", "conclude", "ended"}));

    // Left without a drop.
    target.steps.clear();
    sendEnter(widget, *file);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&widget, &leave);
    // Leaving gives "exited" before "ended", and none of the drop steps.
    EXPECT_EQ(target.steps, (QStringList{"entered", "exited", "ended"}));

    // Refused at the entry: moves are refused too, and the destination refuses the drop.
    target.steps.clear();
    target.answer = DragOperation::None;
    EXPECT_FALSE(sendEnter(widget, *file));
    EXPECT_FALSE(sendMove(widget, *file));
    EXPECT_FALSE(sendDrop(widget, *file));
    // The drop is sent by hand even though the entry was refused. The destination is still asked
    // to prepare, says no, and so neither performs nor concludes.
    EXPECT_EQ(target.steps, (QStringList{"entered", "prepare", "ended"}));

    // A destination that fails to perform does not conclude.
    target.steps.clear();
    target.answer = DragOperation::Copy;
    target.performs = false;
    sendEnter(widget, *file);
    EXPECT_FALSE(sendDrop(widget, *file));
    // Perform was reached and returned false, so only "conclude" is missing compared with the
    // successful drop.
    EXPECT_EQ(target.steps, (QStringList{"entered", "prepare", "perform", "ended"}));

    DropTargetRegistration::unregisterDraggedTypes(&widget);
    EXPECT_FALSE(widget.acceptDrops());
    target.steps.clear();
    // The event is sent directly, whatever acceptDrops says, so the empty steps show that the
    // destination itself is disconnected.
    sendEnter(widget, *file);
    EXPECT_TRUE(target.steps.isEmpty());
}
