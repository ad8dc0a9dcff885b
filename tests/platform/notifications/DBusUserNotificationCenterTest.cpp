/*
 * Checks the Notify call that the notification center builds, then runs the center against a fake
 * notification service on a private D-Bus daemon. Each test on the bus starts its own daemon and
 * opens named connections for the program, the service and, where needed, a stranger. Notify calls
 * travel to the fake service, which hands out ids, and the tests send signals back with those ids
 * to see which ones reach the activation handler. Replies and signals arrive through the event
 * loop, so the tests have to run it before they look at the results.
 */
#include "platform/notifications/DBusUserNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

TEST(DBusUserNotificationCenter, TheNotifyCallCarriesTextsTheDefaultActionAndOnlyASystemSoundName)
{
    platform::UserNotification note;
    note.title = QStringLiteral("Chain");
    note.subtitle = QStringLiteral("Maintenance due: Usages");
    note.informativeText = QStringLiteral("Replace <now>");
    // A file path instead of a sound's name: the hints below must not carry it to the service.
    note.soundName = QStringLiteral("/etc/passwd");
    const QDBusMessage message =
        platform::DBusUserNotificationCenter::notifyMessage(note, QStringLiteral("Log"), QStringLiteral("Show"));
    EXPECT_EQ(message.service(), QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(message.member(), QStringLiteral("Notify"));
    const QList<QVariant> args = message.arguments();
    // Notify takes eight arguments in a fixed order: program name, id to replace, icon, summary,
    // body, actions, hints and timeout. The indexes below follow it.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Log"));
    // Notify has a single summary line, so title and subtitle share it.
    EXPECT_EQ(args[3].toString(), QStringLiteral("Chain — Maintenance due: Usages"));
    // Notification services may read markup in the body, so the angle brackets must be escaped to
    // appear as text.
    EXPECT_EQ(args[4].toString(), QStringLiteral("Replace &lt;now&gt;"));
    // Actions are pairs of key and label. The key "default" is what comes back in ActionInvoked
    // when the notification itself is clicked.
    EXPECT_EQ(args[5].toStringList(), (QStringList{QStringLiteral("default"), QStringLiteral("Show")}));
    EXPECT_FALSE(args[6].toMap().contains(QStringLiteral("sound-name")));
    // -1 leaves the display time to the service.
    EXPECT_EQ(args[7].toInt(), -1);
}

} // namespace

// A desktop's notification service on a private bus: it answers Notify with ids 1, 2, … and can
// send the signals a real service sends when a reminder is clicked or closed.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    uint lastId = 0;

public slots:
    // The parameter types form the D-Bus signature of the call, so they must match what the center
    // sends. Q_SCRIPTABLE is needed because the object is registered with ExportScriptableSlots.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                             const QVariantMap&, int)
    {
        // Incremented before it is returned, so the first id is 1; the protocol does not use 0 as
        // an id.
        return ++lastId;
    }
};

namespace {

// One private session bus (dbus-daemon) per test, so nothing reaches the user's desktop.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With --nofork the daemon stays the process started here, so that TearDown can kill it.
        // It prints its address as one line on standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000)) << "dbus-daemon is missing";
        // Waits on the process itself instead of the default step, in pieces of 100 ms, until a
        // whole line is there; a partial line would give a broken address.
        ASSERT_TRUE(waitFor([&] { return m_daemon.canReadLine(); }, [&] { m_daemon.waitForReadyRead(100); }));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. Without this, the next test's
        // "program" would get the old connection to a daemon that is gone.
        for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    QDBusConnection connection(const QString& name)
    {
        m_connections << name;
        // A name must be used once per test: asking again for an existing name returns the same
        // connection, not a second participant on the bus.
        return QDBusConnection::connectToBus(m_address, name);
    }
    // The service's connection, owning the service's name and answering Notify.
    QDBusConnection service()
    {
        QDBusConnection bus = connection(QStringLiteral("service"));
        // The object is registered before the name is claimed, so whoever sees the service on the
        // bus can already call it.
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service, QDBusConnection::ExportScriptableSlots);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        return bus;
    }
    // The bus stamps each signal with the sending connection. That is the one difference between a
    // signal from the service and the same signal from a stranger.
    static void emitSignal(QDBusConnection bus, const char* name, const QList<QVariant>& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
        signal.setArguments(arguments);
        bus.send(signal);
    }
    // Runs the event loop until the condition holds (a bounded wait on the other process, not a sleep).
    template <class Condition, class Step = void (*)()>
    static bool waitFor(Condition condition, Step step = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); })
    {
        const QDeadlineTimer deadline(5000);
        // The condition is tested before the deadline, so a result that arrives during the last
        // step still counts.
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            step();
        }
        return true;
    }
    static void drain()
    {
        // A round trip through the bus: every signal sent before it has been delivered after it.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    FakeNotificationService m_service;
};

platform::UserNotification reminder(const QString& equipmentId)
{
    platform::UserNotification note;
    note.title = QStringLiteral("Chain");
    note.userInfo.insert(QStringLiteral("equipment"), platform::Value(equipmentId));
    return note;
}

TEST_F(PrivateBus, AClickOnAShownReminderHandsBackItsUserInfoOnceAndOnlyFromTheServiceOwner)
{
    // The service takes its name before the center exists, so the first Notify call already finds
    // an owner.
    QDBusConnection serviceBus = service();
    QDBusConnection stranger = connection(QStringLiteral("stranger"));
    platform::DBusUserNotificationCenter center(QStringLiteral("Log"), QStringLiteral("Show"), connection(QStringLiteral("program")));
    std::vector<QString> activated;
    center.setActivationHandler([&](const platform::ValueDictionary& info) {
        activated.push_back(info.value(QStringLiteral("equipment")).toString());
    });
    // Calls from one connection arrive in order, so chain-1 gets id 1 and tyre-2 id 2. The signals
    // below rely on this.
    center.scheduleNotification(reminder(QStringLiteral("chain-1")));
    center.scheduleNotification(reminder(QStringLiteral("tyre-2")));
    // The ids come back in the replies. A click sent before both are known could not be matched to
    // a reminder.
    ASSERT_TRUE(waitFor([&] { return center.shownCount() == 2; }));

    // Another program on the bus pretending to be the service, an unknown id and another action.
    emitSignal(stranger, "ActionInvoked", {uint(1), QStringLiteral("default")});
    // The fake service has handed out just 1 and 2, so 7 belongs to no reminder.
    emitSignal(serviceBus, "ActionInvoked", {uint(7), QStringLiteral("default")});
    // The id is right but the action is not "default", so the handler stays silent and reminder 1
    // stays in the list.
    emitSignal(serviceBus, "ActionInvoked", {uint(1), QStringLiteral("other")});
    // The real click, twice: the second finds the reminder gone.
    emitSignal(serviceBus, "ActionInvoked", {uint(2), QStringLiteral("default")});
    emitSignal(serviceBus, "ActionInvoked", {uint(2), QStringLiteral("default")});
    ASSERT_TRUE(waitFor([&] { return !activated.empty(); }));
    // The first click is enough to end the wait above. Running the loop further gives the second
    // click, or a stray signal wrongly accepted, the chance to add an entry before the comparison.
    drain();
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("tyre-2")});

    // A reminder the service closed is forgotten.
    emitSignal(serviceBus, "NotificationClosed", {uint(1), uint(2)});
    // The click has already removed reminder 2, so closing reminder 1 brings the count from 1 to
    // 0.
    ASSERT_TRUE(waitFor([&] { return center.shownCount() == 0; }));
}

TEST_F(PrivateBus, WithoutTheServiceNothingIsShownAndNothingFails)
{
    // service() is not called in this test, so the fake service never claims its name and does not
    // answer the Notify call.
    platform::DBusUserNotificationCenter center(QStringLiteral("Log"), QStringLiteral("Show"), connection(QStringLiteral("program")));
    center.scheduleNotification(reminder(QStringLiteral("chain-1")));
    // Lets a failed call report back before the count is read; otherwise 0 would merely show that
    // no answer had come yet.
    drain();
    EXPECT_EQ(center.shownCount(), 0u);
}

} // namespace

#include "DBusUserNotificationCenterTest.moc"
