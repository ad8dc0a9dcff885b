// Two instances of the program (its test build, tests/driver) with homes, settings and instance
// names of their own, exchanging on 127.0.0.1: the answering side asks its user (the driver answers),
// both documents end up on disk with everything, a paired peer is let in unasked, and forgetting the
// pairings makes the answering side ask again, also for a document that was closed meanwhile.
#include "AppTestSupport.h"

#include "src/core/peer/PeerExchangeHarness.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QCoreApplication>
#include <QProcess>

using namespace apptest;

namespace {

// One running instance, driven line by line.
class Instance {
public:
    Instance(const QString& home, const QString& name)
    {
        QDir().mkpath(home + QStringLiteral("/config"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("BR_CONFIG_HOME"), home + QStringLiteral("/config"));
        // A session bus of its own that nothing serves: nothing reaches the user's session.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
        environment.insert(QStringLiteral("BR_INSTANCE_NAME"),
                           QStringLiteral("training-log-driven-%1-%2").arg(name).arg(QCoreApplication::applicationPid()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/training-log-driven"), {});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~Instance()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        ask(QStringLiteral("quit"));
        if (!testsupport::runUntil([this] { return m_process.state() == QProcess::NotRunning; })) m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Sends a command and waits for its one-line answer.
    QString ask(const QString& command)
    {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        QString line;
        testsupport::runUntil([&] {
            if (!m_process.canReadLine()) return m_process.state() == QProcess::NotRunning;
            line = QString::fromUtf8(m_process.readLine()).trimmed();
            return true;
        });
        return line;
    }
    // "state CONNECTED QUESTIONS"
    bool connected() { return ask(QStringLiteral("state")).split(QLatin1Char(' ')).value(1) == QLatin1String("1"); }
    int questions() { return ask(QStringLiteral("state")).split(QLatin1Char(' ')).value(2).toInt(); }
    uint16_t port() { return uint16_t(ask(QStringLiteral("port")).split(QLatin1Char(' ')).value(1).toUInt()); }

private:
    QProcess m_process;
};

// 20 activities of the last weeks, each with one of two pieces of equipment.
std::shared_ptr<KesaData> logWithEquipment()
{
    auto data = std::make_shared<KesaData>();
    const EquipmentPtr shoe = Equipment::equipmentNamed(QStringLiteral("Trail shoe"));
    const EquipmentPtr bike = Equipment::equipmentNamed(QStringLiteral("Road bike"));
    data->equipment()->addEquipment(shoe);
    data->equipment()->addEquipment(bike);
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < 20; ++i) {
        ActivityPtr activity = peerexchange::activityAt(peerexchange::daysAgo(1 + i));
        activity->setEquipmentIds(QStringList{(i % 2 ? bike : shoe)->uniqueId()});
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

std::pair<int64_t, size_t> onDisk(const QString& file)
{
    const auto data = KesaDataPackage::kesaDataWithContentsOfPackage(file, false, nullptr, KesaDataPackage::Access::ReadOnly);
    if (!data) return {-1, 0};
    return {data->countOfActivities(), data->equipment()->items().size()};
}

// A opens a connection to B; true once the exchange has ended on both sides.
bool exchange(Instance& a, Instance& b)
{
    if (a.ask(QStringLiteral("connect 127.0.0.1 %1").arg(b.port())) != QLatin1String("ended")) return false;
    return testsupport::runUntil([&] { return !b.connected(); });
}

} // namespace

using PeerExchangeProgramTest = AppFixture;

TEST_F(PeerExchangeProgramTest, TwoInstancesPairOnceExchangeEverythingAndForgettingAsksAgain)
{
    QDir().mkpath(path(QStringLiteral("a")));
    QDir().mkpath(path(QStringLiteral("b")));
    const QString fileA = writePackage(path(QStringLiteral("a/opening.kesalog4")), std::make_shared<KesaData>());
    const QString fileB = writePackage(path(QStringLiteral("b/answering.kesalog4")), logWithEquipment());
    // The answering side keeps a second document open, so that closing the first does not quit it.
    const QString otherB = writePackage(path(QStringLiteral("b/other.kesalog4")), std::make_shared<KesaData>());
    Instance a(path(QStringLiteral("home-a")), QStringLiteral("a")), b(path(QStringLiteral("home-b")), QStringLiteral("b"));
    ASSERT_EQ(a.ask(QStringLiteral("open ") + fileA), QStringLiteral("opened 0 0"));
    ASSERT_EQ(b.ask(QStringLiteral("open ") + otherB), QStringLiteral("opened 0 0"));
    ASSERT_EQ(b.ask(QStringLiteral("open ") + fileB), QStringLiteral("opened 20 2"));
    ASSERT_NE(b.port(), 0);

    // Asked once, answered Always Accept; then both documents hold everything on disk.
    ASSERT_EQ(b.ask(QStringLiteral("answer always")), QStringLiteral("ok"));
    ASSERT_TRUE(exchange(a, b));
    EXPECT_EQ(b.questions(), 1);
    ASSERT_EQ(a.ask(QStringLiteral("save ") + fileA), QStringLiteral("saved"));
    ASSERT_EQ(b.ask(QStringLiteral("save ") + fileB), QStringLiteral("saved"));
    EXPECT_EQ(onDisk(fileA), std::make_pair(int64_t(20), size_t(2)));
    EXPECT_EQ(onDisk(fileB), std::make_pair(int64_t(20), size_t(2)));

    // Paired: the next connection is let in without a question (one would be held unanswered).
    ASSERT_EQ(b.ask(QStringLiteral("answer hold")), QStringLiteral("ok"));
    ASSERT_TRUE(exchange(a, b));
    EXPECT_EQ(b.questions(), 1);

    // Forgotten while the paired document is closed: reopened, it asks again.
    ASSERT_EQ(b.ask(QStringLiteral("close ") + fileB), QStringLiteral("closed"));
    ASSERT_EQ(b.ask(QStringLiteral("forget")), QStringLiteral("ok"));
    ASSERT_EQ(b.ask(QStringLiteral("open ") + fileB), QStringLiteral("opened 20 2"));
    ASSERT_EQ(b.ask(QStringLiteral("answer deny")), QStringLiteral("ok"));
    ASSERT_TRUE(exchange(a, b));
    EXPECT_EQ(b.questions(), 2);
}
