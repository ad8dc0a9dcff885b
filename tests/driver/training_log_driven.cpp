// The program as the tests start it: the same application object, delegate, documents and peer
// exchange as training-log, with four differences made for a test run: secrets stay in memory (a
// test's own session has no keyring), the peer exchange listens on 127.0.0.1 and announces nothing
// (no Avahi; the opening side is given host and port), the date is the tests' wall clock (so that
// the test program's dates and this program's agree, whatever the machine's clock says), and a
// driver takes commands on standard input, one a line, and answers each with one line on standard
// output:
//   open PATH             opens a document               -> "opened ACTIVITIES EQUIPMENT"
//   answer always|accept|deny|hold   how pairing questions are answered from now on -> "ok"
//   port                  the exchange's listening port  -> "port N" (0 while not listening)
//   connect HOST PORT     opens a peer connection        -> "ended" once it has ended
//   state                 -> "state CONNECTED QUESTIONS" (1 or 0; pairing questions asked so far)
//   save PATH             saves the document             -> "saved" or "failed"
//   close PATH            closes it (saved first)        -> "closed"
//   forget                Forget Pairings of the settings window -> "ok"
//   quit                  -> "bye", then the program quits
// Anything else answers "error ...". Built only with the tests.
#include "platform/appkit/Application.h"
#include "platform/keyring/SecretStore.h"
#include "src/app/AppDelegate.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/preferences/KesaPreferencesWindowController.h"
#include "src/app/window/KesaProgramIdentity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "tests/support/SteppedClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

class Driver : public QObject {
public:
    explicit Driver(AppDelegate& delegate) : m_delegate(delegate)
    {
        qApp->installEventFilter(this);
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readLine(); });
    }

protected:
    // Pairing questions are answered as told when they show.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* alert = qobject_cast<QMessageBox*>(watched); alert && isPairingQuestion(alert)) {
                ++m_questions;
                QTimer::singleShot(0, alert, [this, alert] { answer(alert); });
            }
        return false;
    }

private:
    KesaDocumentController& controller() { return *m_delegate.kesaDocumentController(); }
    std::shared_ptr<KesaDocument> documentAt(const QString& path)
    {
        return std::static_pointer_cast<KesaDocument>(controller().documentForPath(path));
    }
    bool isPairingQuestion(QMessageBox* alert)
    {
        for (const platform::DocumentPtr& document : controller().documents())
            if (auto* kesa = dynamic_cast<KesaDocument*>(document.get()); kesa && kesa->pairingAlert() == alert) return true;
        return false;
    }
    void answer(QMessageBox* alert)
    {
        if (m_answer == QLatin1String("hold")) return;
        const QString title = m_answer == QLatin1String("always")   ? QStringLiteral("Always Accept")
                              : m_answer == QLatin1String("accept") ? QStringLiteral("Accept")
                                                                    : QStringLiteral("Deny Pairing");
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) button->click();
    }
    void reply(const QString& line)
    {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    void readLine()
    {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_pending += QString::fromUtf8(buffer, int(count));
        int end;
        while ((end = m_pending.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (!line.isEmpty()) perform(line);
        }
    }
    // The command is the first word; its argument the rest of the line (a path may hold spaces).
    void perform(const QString& line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.front();
        const QString argument = line.section(QLatin1Char(' '), 1).trimmed();
        KesaNetwork& network = controller().network();
        if (command == QLatin1String("open")) {
            controller().openDocumentWithContentsOfPath(argument, true, [this](const platform::DocumentPtr& document, bool,
                                                                               const platform::Error& error) {
                auto* kesa = dynamic_cast<KesaDocument*>(document.get());
                if (!kesa) return reply(QStringLiteral("error ") + error.text);
                reply(QStringLiteral("opened %1 %2")
                          .arg(kesa->kesaData()->countOfActivities())
                          .arg(kesa->kesaData()->equipment()->items().size()));
            });
        } else if (command == QLatin1String("answer")) {
            m_answer = argument;
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("port")) {
            reply(QStringLiteral("port %1").arg(network.listeningPort()));
        } else if (command == QLatin1String("connect") && words.size() == 3) {
            network.openConnectionToHost(words[1], uint16_t(words[2].toUInt()));
            // Answered once the connection has ended (looked at every 10 ms of the program's run).
            auto* watch = new QTimer(this);
            connect(watch, &QTimer::timeout, this, [this, watch, &network] {
                if (network.isConnected()) return;
                watch->deleteLater();
                reply(QStringLiteral("ended"));
            });
            watch->start(10);
        } else if (command == QLatin1String("state")) {
            reply(QStringLiteral("state %1 %2").arg(network.isConnected() ? 1 : 0).arg(m_questions));
        } else if (command == QLatin1String("save") || command == QLatin1String("close")) {
            const auto document = documentAt(argument);
            if (!document) return reply(QStringLiteral("error no document ") + argument);
            const bool closing = command == QLatin1String("close");
            document->saveDocument([this, document, closing](const platform::Error& error) {
                if (closing) {
                    document->close();
                    reply(QStringLiteral("closed"));
                } else {
                    reply(error.isSet() ? QStringLiteral("failed") : QStringLiteral("saved"));
                }
            });
        } else if (command == QLatin1String("forget")) {
            m_delegate.orderFrontPreferences();
            m_delegate.preferencesController()->forgetIPhoneSyncPreferences();
            m_delegate.preferencesController()->close();
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("quit")) {
            reply(QStringLiteral("bye"));
            m_delegate.terminate();
        } else {
            reply(QStringLiteral("error unknown command ") + command);
        }
    }

    AppDelegate& m_delegate;
    QSocketNotifier* m_input = nullptr;
    QString m_pending;
    QString m_answer = QStringLiteral("hold");
    int m_questions = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const testsupport::WallClock wallClock;
    QApplication qapp(argc, argv);
    installKesaProgramIdentity();
    platform::Application application(qEnvironmentVariable("BR_INSTANCE_NAME", QStringLiteral("training-log-driven")));
    if (!application.becomePrimaryInstance({})) return 1;
    core_peer::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    AppDelegate delegate;
    delegate.setModifierQuery([] { return Qt::KeyboardModifiers(); });
    application.setDelegate(&delegate);
    application.finishLaunching({});
    Driver driver(delegate);
    const int code = application.run();
    application.setDelegate(nullptr);
    return application.endProcess(code); // as the program ends
}
