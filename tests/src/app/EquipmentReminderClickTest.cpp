// A clicked maintenance reminder shows its item in its document: at once when that document is
// open, else once the document's window has been set up after it opened. Reminders reach the
// delegate through the installed notification centre, here one that keeps them.
#include "AppTestSupport.h"

#include "platform/appkit/Application.h"
#include "platform/foundation/dispatch/UserNotificationCenter.h"
#include "src/app/AppDelegate.h"
#include "src/core/store/equipment/EquipmentReminderKeys.h"
#include "support/SteppedClock.h"

#include <QCoreApplication>

using namespace apptest;

namespace {

class ClickableCenter : public platform::UserNotificationCenter {
public:
    void scheduleNotification(const platform::UserNotification&) override {}
    void click(const QString& documentId, const QString& equipmentId)
    {
        platform::ValueDictionary info;
        if (!documentId.isNull()) info.insert(kKesaEquipmentUserNotificationDocumentIdKey, platform::Value(documentId));
        if (!equipmentId.isNull()) info.insert(kKesaEquipmentUserNotificationEquipmentIdKey, platform::Value(equipmentId));
        notifyActivated(info);
    }
};

struct EquipmentReminderClickTest : AppFixture {
    ClickableCenter center;
    platform::UserNotificationCenter* previous = platform::UserNotificationCenter::setDefaultCenter(&center);
    ~EquipmentReminderClickTest() override { platform::UserNotificationCenter::setDefaultCenter(previous); }
    void TearDown() override { clearQuitOutsideTheMainLoop(); } // the test quits
};

TEST_F(EquipmentReminderClickTest, AReminderForADocumentNotOpenWaitsForItsWindowAndOneWithoutIdsDoesNothing)
{
    controller.reset(); // the delegate makes the program's own
    const QString package = writePackage(path(QStringLiteral("bikes.kesalog4")), documentWithActivities(1));
    platform::Application application(QStringLiteral("training-log-reminder-%1").arg(QCoreApplication::applicationPid()));
    AppDelegate delegate(&defaults, &preferences);
    delegate.setModifierQuery([] { return Qt::KeyboardModifiers(Qt::AltModifier); }); // one untitled document
    application.setDelegate(&delegate);
    testsupport::SteppedClock clock;
    application.finishLaunching({});
    KesaDocumentController& documents = *delegate.kesaDocumentController();
    ASSERT_EQ(documents.documents().size(), 1u);
    auto untitled = std::static_pointer_cast<KesaDocument>(documents.documents().front());

    // The package's own id, learnt by opening it once.
    delegate.applicationOpenFiles({package});
    ASSERT_TRUE(testsupport::runUntil([&] { return documents.documentForPath(package) != nullptr; }));
    const QString bikesId = std::static_pointer_cast<KesaDocument>(documents.documentForPath(package))->documentPreferences()->documentID();
    ASSERT_FALSE(bikesId.isEmpty());
    documents.documentForPath(package)->close();

    // The open document: shown at once. Incomplete user info: nothing.
    center.click(untitled->documentPreferences()->documentID(), QStringLiteral("shoe-1"));
    center.click(bikesId, QString());
    center.click(QString(), QStringLiteral("chain-2"));
    EXPECT_TRUE(delegate.pendingEquipmentNotifications().empty());

    // The closed one: kept, a later reminder replacing the earlier; another document's window set
    // up meanwhile leaves it waiting.
    center.click(bikesId, QStringLiteral("chain-2"));
    center.click(bikesId, QStringLiteral("tyre-3"));
    EXPECT_EQ(delegate.pendingEquipmentNotifications(), (std::map<QString, QString>{{bikesId, QStringLiteral("tyre-3")}}));
    clock.advance(2.0);
    EXPECT_EQ(delegate.pendingEquipmentNotifications().size(), 1u);

    // Opened again: shown once its window has been set up (a second later).
    delegate.applicationOpenFiles({package});
    ASSERT_TRUE(testsupport::runUntil([&] { return documents.documentForPath(package) != nullptr; }));
    EXPECT_EQ(delegate.pendingEquipmentNotifications().size(), 1u);
    clock.advance(1.5);
    EXPECT_TRUE(delegate.pendingEquipmentNotifications().empty());

    application.terminate();
    application.setDelegate(nullptr);
}

} // namespace
