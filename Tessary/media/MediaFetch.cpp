#include "Tessary/media/MediaFetch.h"

#include "Tessary/mcp/HTTPExchange.h" // isSameOriginRedirect
#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/async/NetworkAwait.h"
#include "Tessary/platform/TextForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <system_error>

namespace tessary {

QNetworkAccessManager *sharedMediaNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        Q_ASSERT(QCoreApplication::instance());
        network = new QNetworkAccessManager(QCoreApplication::instance());
        keepForApplication(network);
    }
    return network;
}

namespace {

// Keeps what Qt buffers per reply small; the body goes to disk as it arrives.
constexpr qint64 kReadBufferBytes = 1 << 20;

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

int statusOf(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// Receives one answer's body into a file beside the destination, opened when the first bytes of a 2xx answer
// are due. Until commit() nothing is visible at the destination. The commit is a rename without waiting for the
// bytes to reach the disk: these are caches of remote media, the transfer is what a person waits for, and a copy
// that a power cut leaves short is refetched (the readers treat an empty file as absent).
class BodySink {
public:
    BodySink(QString destinationPath, qint64 maxBytes)
        : m_destinationPath(std::move(destinationPath)), m_maxBytes(maxBytes)
    {
    }

    // Refuses a 2xx answer whose head announces more than the cap, before any of its body is read.
    void checkHead(const QNetworkReply *reply)
    {
        if (m_failed || m_tooLarge || !isSuccessStatus(statusOf(reply)))
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > m_maxBytes)
            refuseSize();
    }

    // Moves what has arrived into the file; other answers' bodies are dropped.
    void take(QNetworkReply *reply)
    {
        if (m_failed || m_tooLarge)
            return;
        if (!isSuccessStatus(statusOf(reply))) {
            reply->readAll();
            return;
        }
        checkHead(reply);
        if (m_tooLarge)
            return;
        if (m_written + reply->bytesAvailable() > m_maxBytes) {
            refuseSize();
            return;
        }
        if (!open())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (m_file->write(chunk) != chunk.size()) {
            fail(m_file->errorString());
            return;
        }
        m_written += chunk.size();
    }

    [[nodiscard]] bool commit()
    {
        if (!open())
            return false;
        if (!m_file->flush()) {
            fail(m_file->errorString());
            return false;
        }
        std::error_code error;
        std::filesystem::rename(m_file->fileName().toStdString(), m_destinationPath.toStdString(), error);
        if (error) {
            fail(QString::fromStdString(error.message()));
            return false;
        }
        m_file->setAutoRemove(false);
        m_file.reset();
        return true;
    }

    [[nodiscard]] bool writeFailed() const { return m_failed; }
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    [[nodiscard]] const QString &writeError() const { return m_error; }
    [[nodiscard]] qint64 written() const { return m_written; }

private:
    bool open()
    {
        if (m_failed)
            return false;
        if (m_file)
            return true;
        const QFileInfo destination(m_destinationPath);
        // Folders made here are the owner's alone, like the file (a temporary file is made 0600).
        if (!makeOwnerOnlyFolder(destination.absolutePath())) {
            fail(QStringLiteral("Cannot create the folder %1").arg(shownPath(destination.absolutePath())));
            return false;
        }
        m_file = std::make_unique<QTemporaryFile>(m_destinationPath + QStringLiteral(".part-XXXXXX"));
        if (!m_file->open()) {
            fail(m_file->errorString());
            return false;
        }
        return true;
    }

    void refuseSize()
    {
        m_tooLarge = true;
        m_file.reset(); // discards what had come
    }

    void fail(QString error)
    {
        m_failed = true;
        m_error = std::move(error);
        m_file.reset(); // discards the unfinished copy
    }

    QString m_destinationPath;
    qint64 m_maxBytes;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_tooLarge = false;
    QString m_error;
};

enum class CandidateOutcome { saved, failed, writeFailed };

// Deletes the reply later unless its manager already took it down (the manager owns its replies; a pipeline closed
// mid-fetch destroys them before this frame unwinds).
class ReplyGuard {
public:
    explicit ReplyGuard(QNetworkReply *reply) : m_reply(reply) {}
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;
    ~ReplyGuard()
    {
        if (m_reply)
            m_reply->deleteLater();
    }
    [[nodiscard]] QNetworkReply *get() const { return m_reply.data(); }
    QNetworkReply *operator->() const { return m_reply.data(); }

private:
    QPointer<QNetworkReply> m_reply;
};

// What a failed candidate leaves for the caller's message.
struct CandidateFailure {
    QString writeError;
    int httpStatus = 0;
    QString transferError;
    bool tooLarge = false;
};

QCoro::Task<CandidateOutcome> fetchCandidate(QNetworkAccessManager *network, QUrl url, QString destinationPath,
                                             qint64 maxBytes, CandidateFailure *failure, MediaFetchProgress progress)
{
    for (int redirects = 0;; ++redirects) {
        if (const std::optional<QString> refusal = mediaLinkRefusal(url)) {
            failure->transferError = *refusal;
            co_return CandidateOutcome::failed;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kMediaTransferTimeoutMilliseconds);
        const ReplyGuard reply(network->get(request));
        reply->setReadBufferSize(kReadBufferBytes);
        const auto sink = std::make_shared<BodySink>(destinationPath, maxBytes);
        QNetworkReply *const raw = reply.get();
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, sink] {
            sink->checkHead(raw);
            if (sink->tooLarge())
                raw->abort();
        });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, sink] {
            sink->take(raw);
            if (sink->writeFailed() || sink->tooLarge())
                raw->abort();
        });
        if (progress) {
            QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, progress](qint64 received, qint64 total) {
                if (isSuccessStatus(statusOf(raw)))
                    progress(received, total);
            });
        }
        auto finished = awaitReply(raw);
        co_await finished;

        if (sink->writeFailed()) {
            failure->writeError = sink->writeError();
            co_return CandidateOutcome::writeFailed;
        }
        const int status = statusOf(raw);
        if (sink->tooLarge()) {
            failure->httpStatus = 0;
            failure->tooLarge = true;
            failure->transferError = QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes);
            co_return CandidateOutcome::failed;
        }
        failure->httpStatus = isSuccessStatus(status) ? 0 : status;
        failure->transferError = raw->error() != QNetworkReply::NoError ? raw->errorString() : QString();
        if (status >= 300 && status <= 399) {
            const QUrl location = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (location.isEmpty() || redirects >= kMediaMaxRedirects)
                co_return CandidateOutcome::failed;
            const QUrl target = url.resolved(location);
            if (!isSameOriginRedirect(url, target))
                co_return CandidateOutcome::failed;
            url = target;
            continue;
        }
        // A 2xx answer counts only when it ended cleanly: a dropped connection or a timeout is a failed candidate.
        if (!isSuccessStatus(status) || raw->error() != QNetworkReply::NoError)
            co_return CandidateOutcome::failed;
        sink->take(raw);
        if (sink->tooLarge()) {
            failure->tooLarge = true;
            failure->transferError = QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes);
            co_return CandidateOutcome::failed;
        }
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != sink->written() && !sink->writeFailed())
            co_return CandidateOutcome::failed;
        if (!sink->commit()) {
            failure->writeError = sink->writeError();
            co_return CandidateOutcome::writeFailed;
        }
        co_return CandidateOutcome::saved;
    }
}

} // namespace

QCoro::Task<MediaFetchResult> fetchFirstCandidate(QNetworkAccessManager *network, QList<QUrl> candidates,
                                                  QString destinationPath, qint64 maxBytes, MediaFetchProgress progress)
{
    MediaFetchResult result;
    for (const QUrl &candidate : candidates) {
        CandidateFailure failure;
        auto attempt = fetchCandidate(network, candidate, destinationPath, maxBytes, &failure, progress);
        const CandidateOutcome outcome = co_await attempt;
        if (outcome == CandidateOutcome::saved) {
            result.outcome = MediaFetchResult::Outcome::saved;
            result.source = candidate;
            co_return result;
        }
        if (outcome == CandidateOutcome::writeFailed) {
            result.outcome = MediaFetchResult::Outcome::writeFailed;
            result.writeError = failure.writeError;
            co_return result;
        }
        result.httpStatus = failure.httpStatus;
        result.transferError = failure.transferError;
        result.tooLarge = failure.tooLarge;
    }
    co_return result;
}

} // namespace tessary
