// The person's keychain through QtKeychain.
//
// QtKeychain's jobs are asynchronous and finish through the event loop of the thread that started them,
// while the store's interface is synchronous. The jobs therefore run on one dedicated thread with its own
// event loop; the caller blocks until its job has finished. Blocking instead of a nested event loop keeps
// the GUI thread from re-entering its own code while a keychain prompt is open.
#include "Tessary/auth/KeychainBackend.h"

#include "Tessary/auth/KeychainError.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <future>

namespace tessary {

namespace {

std::atomic<int> jobCount{0};

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

class QtKeychainBackend final : public KeychainBackend {
public:
    QtKeychainBackend()
    {
        m_thread.setObjectName(QStringLiteral("Keychain"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }

    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        const JobOutcome outcome = run([&] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        });
        if (outcome.error == QKeychain::EntryNotFound)
            return std::nullopt;
        throwOnError(outcome);
        return outcome.data;
    }

    void write(const QString &service, const QString &account, const QByteArray &data) override
    {
        const JobOutcome outcome = run([&] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            // Stored as text so the item reads the same in the desktop's own password manager.
            job->setTextData(QString::fromUtf8(data));
            return job;
        });
        throwOnError(outcome);
    }

    void remove(const QString &service, const QString &account) override
    {
        const JobOutcome outcome = run([&] {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(account);
            return job;
        });
        if (outcome.error == QKeychain::EntryNotFound)
            return;
        throwOnError(outcome);
    }

    bool isSystemKeychain() const override { return true; }

    // Ends the keychain thread before the application object goes; later calls fail instead of waiting
    // for a thread that no longer runs.
    void stop()
    {
        QMutexLocker locker(&m_stateLock);
        if (m_stopped)
            return;
        m_stopped = true;
        m_thread.quit();
        m_thread.wait();
    }

private:
    template<typename MakeJob>
    JobOutcome run(MakeJob makeJob)
    {
        if (QThread::currentThread() == &m_thread)
            return {QKeychain::OtherError, QStringLiteral("The keychain was called from its own thread."), {}};

        auto promise = std::make_shared<std::promise<JobOutcome>>();
        std::future<JobOutcome> result = promise->get_future();
        {
            QMutexLocker locker(&m_stateLock);
            if (m_stopped)
                return {QKeychain::NoBackendAvailable, QStringLiteral("The keychain is no longer available."), {}};
            ++jobCount;
            QMetaObject::invokeMethod(
                m_context,
                [makeJob, promise] {
                    QKeychain::Job *job = makeJob();
                    job->setAutoDelete(false);
                    // Never QtKeychain's plain-text fallback: secrets stay out of settings files.
                    job->setInsecureFallback(false);
                    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
                        JobOutcome outcome{finished->error(), finished->errorString(), {}};
                        if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                            outcome.data = readJob->binaryData();
                        finished->deleteLater();
                        promise->set_value(std::move(outcome));
                    });
                    job->start();
                },
                Qt::QueuedConnection);
        }
        try {
            return result.get();
        } catch (const std::future_error &) {
            // The thread stopped before it ran the job, which dropped it unfinished.
            return {QKeychain::NoBackendAvailable, QStringLiteral("The keychain is no longer available."), {}};
        }
    }

    static void throwOnError(const JobOutcome &outcome)
    {
        if (outcome.error != QKeychain::NoError)
            throw KeychainError::status(static_cast<qint32>(outcome.error), outcome.errorString);
    }

    QThread m_thread;
    QObject *m_context = nullptr;
    QMutex m_stateLock;
    bool m_stopped = false;
};

QtKeychainBackend *backendInstance()
{
    // Never destroyed: static destruction would run after the application object and its thread are gone.
    static QtKeychainBackend *const instance = [] {
        auto *backend = new QtKeychainBackend;
        qAddPostRoutine([] { backendInstance()->stop(); });
        return backend;
    }();
    return instance;
}

} // namespace

std::shared_ptr<KeychainBackend> systemKeychainBackend()
{
    return std::shared_ptr<KeychainBackend>(backendInstance(), [](KeychainBackend *) {});
}

int systemKeychainJobCount()
{
    return jobCount.load();
}

} // namespace tessary
