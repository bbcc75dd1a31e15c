/*
 * Runs updates as two coroutines moving one phase: check() reads the feed into memory and picks an
 * offer, and fetchPackage(), which needs that offer, streams the package into a part file,
 * verifies it and moves it to the downloads folder. Both load through fetch(), whose `onStart`
 * hook lets them cap the bytes as they arrive. Failures travel as UpdateError and end in fail(); a
 * cancellation ends quietly, because dismiss() sets the phase itself. The updater may be destroyed
 * during a wait, so the coroutines hold it in a QPointer and test that before touching members
 * again.
 */
#include "Tessary/settings/SignedFeedUpdater.h"

#include "Tessary/mcp/HTTPExchange.h" // isSameOriginRedirect
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/async/NetworkAwait.h"
#include "Tessary/settings/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace tessary {

Q_LOGGING_CATEGORY(lcUpdates, "tessary.updates")

namespace {

// Five redirects are followed, so a load makes at most six requests; the sixth redirect is
// refused.
constexpr int kMaxRedirects = 5;
// Both limits bound a stall, not the whole load: Qt aborts a transfer when no bytes move for this
// long.
constexpr int kFeedTimeoutMs = 30'000;
constexpr int kPackageTimeoutMs = 60'000;

// Deletes through the event loop, since a reply may still be delivering a signal when its owner
// lets go of it.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using Reply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isHTTPS(const QUrl &url)
{
    return url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty();
}

// GETs `url`, following same-origin redirects by hand; `onStart` sees each reply before it runs (to stream its
// body). Answers the final reply, which has finished; throws UpdateError(`failure`) for a refused redirect, a
// status other than 2xx or a transfer that failed.
QCoro::Task<Reply> fetch(QNetworkAccessManager *network, QUrl url, int timeoutMs, UpdateError::Case failure,
    CancellationToken token, std::function<void(QNetworkReply *)> onStart)
{
    for (int redirects = 0;; ++redirects) {
        // Tested on every round, so a redirect target has to pass as well as the first address.
        if (!isHTTPS(url))
            throw UpdateError(failure);
        QNetworkRequest request(url);
        // Qt would otherwise follow redirects itself, before the origin check below could refuse
        // one.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        Reply reply(network->get(request));
        // Runs before control returns to the event loop, so a readyRead handler connected here
        // misses no data.
        if (onStart)
            onStart(reply.get());
        auto finished = awaitReply(reply.get(), token);
        co_await finished;
        const int status = statusOf(reply.get());
        if (status >= 300 && status <= 399) {
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            // A relative target such as "/new/feed" takes its scheme and host from the current
            // address. An empty one would resolve to the same address again, hence the isEmpty()
            // test.
            const QUrl target = url.resolved(location);
            if (location.isEmpty() || redirects >= kMaxRedirects || !isSameOriginRedirect(url, target))
                throw UpdateError(failure, QStringLiteral("(HTTP %1)").arg(status));
            url = target;
            continue;
        }
        // A timeout and a handler's own abort() end with this same error code, so the token
        // decides whether it was a cancellation; the others fall through to the UpdateError.
        if (reply->error() == QNetworkReply::OperationCanceledError && token.isCancelled())
            throw CancellationError();
        // The status is 0 when no HTTP answer came, and the message then carries no code.
        if (status < 200 || status > 299 || reply->error() != QNetworkReply::NoError)
            throw UpdateError(failure, status ? QStringLiteral("(HTTP %1)").arg(status) : QString());
        co_return reply;
    }
}

} // namespace

std::unique_ptr<SignedFeedUpdater> SignedFeedUpdater::create(Services services, QObject *parent)
{
    const std::optional<QByteArray> key = updaterPublicKey(services.values.publicKey);
    const std::optional<QUrl> feed = updaterFeedURL(services.values.feedURL);
    // The constructor calls makeNetworkAccess without testing it, so an empty function has to be
    // turned away here.
    if (!key || !feed || !services.makeNetworkAccess)
        return nullptr;
    return std::unique_ptr<SignedFeedUpdater>(new SignedFeedUpdater(std::move(services), *key, *feed, parent));
}

SignedFeedUpdater::SignedFeedUpdater(Services services, QByteArray publicKey, QUrl feed, QObject *parent)
    : AppUpdater(parent)
    , m_services(std::move(services))
    , m_publicKey(std::move(publicKey))
    , m_feed(std::move(feed))
{
    m_network = m_services.makeNetworkAccess(this);
}

SignedFeedUpdater::~SignedFeedUpdater()
{
    m_cancellation.cancel();
}

bool SignedFeedUpdater::canCheck() const
{
    return m_phase != Phase::checking && m_phase != Phase::downloading;
}

QUrl SignedFeedUpdater::feedURL() const
{
    return m_services.rewriteFeed ? m_services.rewriteFeed(m_feed) : m_feed;
}

void SignedFeedUpdater::setPhase(Phase phase)
{
    // Taken before the phase changes, so canCheckChanged goes out only on a flip: idle to checking
    // emits it, upToDate to idle does not.
    const bool couldCheck = canCheck();
    m_phase = phase;
    emit changed();
    if (couldCheck != canCheck())
        emit canCheckChanged();
}

void SignedFeedUpdater::fail(const QString &text)
{
    // Set before the phase, because slots on changed() may read errorText() at once.
    m_error = text;
    qCWarning(lcUpdates).noquote() << "update failed:" << text;
    setPhase(Phase::failed);
}

void SignedFeedUpdater::checkForUpdates()
{
    // Comes before the test, so asking again during a download still brings the window forward.
    if (m_services.present)
        m_services.present();
    if (!canCheck())
        return;
    // The pointer is a parameter, not a capture: the coroutine frame keeps its parameters, while
    // captures would die with the temporary lambda. QCoro lets the coroutine run on after its task
    // is dropped.
    [](QPointer<SignedFeedUpdater> self) -> QCoro::Task<> {
        auto checking = self->check();
        co_await checking;
    }(this);
}

QCoro::Task<> SignedFeedUpdater::check()
{
    if (!canCheck())
        co_return;
    // Each run gets its own source, so an earlier dismiss() does not cancel this one.
    m_cancellation = CancellationSource();
    const CancellationToken token = m_cancellation.token();
    m_offered.reset();
    m_error.clear();
    m_savedPath.clear();
    // Set before the first wait, so a second call returns at canCheck() instead of starting a
    // parallel read.
    setPhase(Phase::checking);
    QPointer<SignedFeedUpdater> self(this);
    try {
        auto tooLarge = std::make_shared<bool>(false);
        auto body = std::make_shared<QByteArray>();
        auto fetching = fetch(m_network, feedURL(), kFeedTimeoutMs, UpdateError::Case::feedUnreachable, token,
            [tooLarge, body](QNetworkReply *reply) {
                // Each reply starts afresh; otherwise the body of a redirect would precede the
                // feed.
                body->clear();
                QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, tooLarge, body] {
                    *body += reply->readAll();
                    if (body->size() > kLargestFeed) {
                        *tooLarge = true;
                        // Stops an oversized feed while it arrives. fetch() reports this as
                        // feedUnreachable, and the flag lets the catch below name the true cause.
                        reply->abort();
                    }
                });
            });
        Reply reply;
        try {
            reply = co_await fetching;
        } catch (const UpdateError &) {
            // A feed cut off for its size ends as an aborted transfer.
            if (*tooLarge)
                throw UpdateError(UpdateError::Case::feedTooLarge);
            throw;
        }
        if (!self)
            co_return;
        *body += reply->readAll();
        // Checked again because the bytes just read did not pass through the handler's limit.
        if (*tooLarge || body->size() > kLargestFeed)
            throw UpdateError(UpdateError::Case::feedTooLarge);
        m_offered = chooseUpdate(parseAppcast(*body), m_services.currentBuild);
        setPhase(m_offered ? Phase::available : Phase::upToDate);
    } catch (const UpdateError &error) {
        if (self)
            fail(error.message());
    } catch (const CancellationError &) {
    }
}

void SignedFeedUpdater::download()
{
    if (m_phase != Phase::available)
        return;
    [](QPointer<SignedFeedUpdater> self) -> QCoro::Task<> {
        auto fetching = self->fetchPackage();
        co_await fetching;
    }(this);
}

QCoro::Task<> SignedFeedUpdater::fetchPackage()
{
    if (m_phase != Phase::available || !m_offered)
        co_return;
    // A copy, since dismiss() can reset m_offered while this coroutine waits.
    const AppcastItem item = *m_offered;
    m_cancellation = CancellationSource();
    const CancellationToken token = m_cancellation.token();
    m_progress = 0;
    setPhase(Phase::downloading);
    QPointer<SignedFeedUpdater> self(this);
    const QString partPath = QDir(m_services.workFolder).filePath(QStringLiteral("package.part"));
    try {
        if (item.signature.isEmpty())
            throw UpdateError(UpdateError::Case::unsignedUpdate);
        // The length serves below as the byte limit and as the divisor of the progress, so it must
        // be positive.
        if (item.length <= 0)
            throw UpdateError(UpdateError::Case::wrongLength);
        if (!makeOwnerOnlyFolder(m_services.workFolder))
            throw UpdateError(UpdateError::Case::downloadFailed);
        // NewOnly refuses an existing file, so a part left by an earlier run has to go first.
        QFile::remove(partPath);
        auto file = std::make_shared<QFile>(partPath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
            throw UpdateError(UpdateError::Case::downloadFailed);
        auto overflow = std::make_shared<bool>(false);
        auto writeFailed = std::make_shared<bool>(false);
        const qint64 announced = item.length;
        auto fetching = fetch(m_network, item.packageURL, kPackageTimeoutMs, UpdateError::Case::downloadFailed, token,
            [file, overflow, writeFailed, announced, self](QNetworkReply *reply) {
                file->resize(0);
                file->seek(0);
                QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] {
                    // The body of a redirect or an error answer must not reach the package file.
                    if (statusOf(reply) < 200 || statusOf(reply) > 299)
                        return;
                    const QByteArray chunk = reply->readAll();
                    // Tested before writing: with 1000 bytes announced and 900 on disk, a chunk of
                    // 200 would make 1100, so it is dropped and the transfer stops.
                    if (file->size() + chunk.size() > announced) {
                        *overflow = true;
                        reply->abort();
                        return;
                    }
                    if (file->write(chunk) != chunk.size()) {
                        *writeFailed = true;
                        reply->abort();
                        return;
                    }
                    if (self) {
                        self->m_progress = double(file->size()) / double(announced);
                        emit self->changed();
                    }
                });
            });
        // Held back so the file is closed before it is removed, and so the flags can replace the
        // general error an abort() causes.
        std::exception_ptr failure;
        try {
            const Reply reply = co_await fetching;
            // Bytes that no readyRead handler took are still in the reply and count against the
            // same limit.
            const QByteArray rest = reply->readAll();
            if (file->size() + rest.size() > announced)
                *overflow = true;
            else if (file->write(rest) != rest.size())
                *writeFailed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        file->close();
        if (*overflow)
            failure = std::make_exception_ptr(UpdateError(UpdateError::Case::wrongLength));
        else if (*writeFailed)
            failure = std::make_exception_ptr(UpdateError(UpdateError::Case::downloadFailed));
        if (failure) {
            QFile::remove(partPath);
            std::rethrow_exception(failure);
        }
        if (!self)
            co_return;
        // The size and the signature, off the main thread: a package may be large.
        QFuture<std::optional<UpdateError>> checking =
            QtConcurrent::run([partPath, item, key = m_publicKey]() -> std::optional<UpdateError> {
                // The worker uses only copies, never the updater, which may be destroyed
                // meanwhile. A refusal comes back as a value; nullopt means the package passed.
                try {
                    verifyUpdatePackage(partPath, item, key);
                    return std::nullopt;
                } catch (const UpdateError &error) {
                    return error;
                }
            });
        const std::optional<UpdateError> refused = co_await checking;
        if (!self) {
            QFile::remove(partPath);
            co_return;
        }
        // Verification does not stop on a cancellation, so without this test a dismissed update
        // would still be saved and shown as verified.
        if (token.isCancelled()) {
            QFile::remove(partPath);
            co_return;
        }
        if (refused)
            throw *refused;
        if (m_services.downloadsFolder.isEmpty() || !QDir().mkpath(m_services.downloadsFolder))
            throw UpdateError(UpdateError::Case::notSaved);
        const QString destination = freeFilePath(m_services.downloadsFolder, packageFileName(item));
        // QFile::rename does not overwrite, so a file that took the name in the meantime makes
        // this fail and stays intact.
        if (!QFile::rename(partPath, destination)) {
            QFile::remove(partPath);
            throw UpdateError(UpdateError::Case::notSaved);
        }
        // Readable for the package manager, never executable.
        QFile::setPermissions(destination,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Path and progress are set before the phase, whose signal makes listeners read them.
        m_savedPath = destination;
        m_progress = 1;
        qCInfo(lcUpdates).noquote() << "verified update" << item.shortVersion << "saved";
        setPhase(Phase::verified);
    } catch (const UpdateError &error) {
        QFile::remove(partPath);
        if (self)
            fail(error.message());
    } catch (const CancellationError &) {
        QFile::remove(partPath);
    }
}

void SignedFeedUpdater::showPackage() const
{
    if (m_phase == Phase::verified && m_services.showInFolder)
        m_services.showInFolder(m_savedPath);
}

void SignedFeedUpdater::dismiss()
{
    // A coroutine still loading wakes with CancellationError and leaves the phase alone, so idle
    // stands.
    m_cancellation.cancel();
    m_offered.reset();
    m_error.clear();
    m_progress = 0;
    setPhase(Phase::idle);
}

} // namespace tessary
