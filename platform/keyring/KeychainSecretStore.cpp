/*
 * Keeps secrets in the desktop's keyring through QtKeychain, filed under a service name and a
 * reference. Its jobs are asynchronous: store, read and remove each create one, runJob waits for
 * it in a nested event loop up to a time limit, and report turns the outcome into success or an
 * Error. Other events are handled during that wait, so callers can be re-entered.
 */
#include "platform/keyring/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// What a finished job left; shared with the job's completion handler, which may run after the
// caller gave up waiting.
struct JobOutcome {
    // Stays false when the wait runs out, which is how report recognises a timeout.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data;
};

int errorCode(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::EntryNotFound: return SecretStore::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return SecretStore::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return SecretStore::Unavailable;
    default: return SecretStore::Failed;
    }
}

// Runs job (which deletes itself when done) and waits at most timeoutMs for it.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job* job, int timeoutMs, bool readsData)
{
    auto outcome = std::make_shared<JobOutcome>();
    if (!QCoreApplication::instance()) {
        // A job that is never started does not delete itself.
        delete job;
        outcome->finished = true;
        outcome->error = QKeychain::NoBackendAvailable;
        outcome->errorText = QStringLiteral("no application event loop");
        return outcome;
    }
    job->setAutoDelete(true);
    QEventLoop loop;
    // The handler holds its own share of the outcome, so an answer that comes after the timeout
    // still writes to live memory.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, readsData](QKeychain::Job* finished) {
        outcome->finished = true;
        outcome->error = finished->error();
        outcome->errorText = finished->errorString();
        // The cast is valid only for a ReadPasswordJob, so only read may pass readsData as true.
        if (readsData && outcome->error == QKeychain::NoError)
            outcome->data = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
    });
    // With loop as the receiver, this connection ends when loop is destroyed, so a late answer
    // cannot reach it.
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish within start; its quit would then come before exec and be lost, leaving the
    // loop to run until the timeout.
    if (!outcome->finished) loop.exec();
    return outcome;
}

bool report(const JobOutcome& outcome, const QString& reference, Error* error)
{
    // Tested first, because an unfinished job still holds NoError and would pass for a success.
    if (!outcome.finished)
        return setError(error, SecretStore::kErrorDomain, SecretStore::TimedOut,
                                  QStringLiteral("the keyring did not answer for ") + reference);
    if (outcome.error != QKeychain::NoError)
        return setError(error, SecretStore::kErrorDomain, errorCode(outcome.error),
                                  outcome.errorText + QStringLiteral(" (") + reference + QStringLiteral(")"));
    return true;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
    // Entries are found only under the service name they were stored with, so changing the
    // application name hides earlier ones.
    if (m_service.isEmpty()) m_service = QCoreApplication::applicationName();
    if (m_service.isEmpty()) m_service = QStringLiteral("traininglog");
}

bool KeychainSecretStore::store(const QString& reference, const QByteArray& secret, Error* error)
{
    if (reference.isEmpty()) return setError(error, kErrorDomain, Failed, QStringLiteral("empty reference"));
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(reference);
    job->setBinaryData(secret);
    return report(*runJob(job, m_timeoutMs, false), reference, error);
}

std::optional<QByteArray> KeychainSecretStore::read(const QString& reference, Error* error)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(reference);
    const std::shared_ptr<JobOutcome> outcome = runJob(job, m_timeoutMs, true);
    if (!report(*outcome, reference, error)) return std::nullopt;
    return outcome->data;
}

bool KeychainSecretStore::remove(const QString& reference, Error* error)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(reference);
    const std::shared_ptr<JobOutcome> outcome = runJob(job, m_timeoutMs, false);
    // An entry that is already absent counts as removed, so removing twice succeeds.
    if (outcome->finished && outcome->error == QKeychain::EntryNotFound) return true;
    return report(*outcome, reference, error);
}

} // namespace platform
