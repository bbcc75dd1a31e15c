#include "Tessary/create/home/TrendSheetModel.h"

#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/runs/AssetReuse.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/tools/catalogue/CatalogueService.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>

namespace tessary {

namespace {

const char kStillWorking[] = "The tool is still working. It will finish on the server; check Activity later.";
const char kStatusTool[] = "video_result";
const char kRunTool[] = "run_trend";
// The waits before a lost poll is asked again.
constexpr std::chrono::seconds kPollRetryWaits[] = {std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};

} // namespace

SlotPaste slotPaste(const QMimeData &mime)
{
    // The encoded bytes as the clipboard offers them: asking for its image would decode them here, on the main
    // thread, and the upload would encode that picture again.
    QStringList encoded;
    const QString png = QStringLiteral("image/png");
    const QStringList formats = mime.formats();
    if (formats.contains(png))
        encoded.push_back(png);
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/")) && format != png)
            encoded.push_back(format);
    }
    for (const QString &format : encoded) {
        const QByteArray data = mime.data(format);
        if (!data.isEmpty())
            return SlotPaste{SlotPaste::Kind::imageData, data, {}, {}};
    }
    if (mime.hasImage()) {
        QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull())
            return SlotPaste{SlotPaste::Kind::image, {}, std::move(image), {}};
    }
    for (const QUrl &url : mime.urls()) {
        if (url.isLocalFile())
            return SlotPaste{SlotPaste::Kind::file, {}, {}, url.toLocalFile()};
    }
    return {};
}

TrendSheetModel::TrendSheetModel(AppModel &model, AppTrend trend, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_trend(std::move(trend))
    , m_photos(size_t(m_trend.photoLabels.size()))
    , m_resolution(m_trend.defaultResolution)
    , m_paid(std::make_unique<PaidCall>(&model.savedWork(), QStringLiteral("trend"), m_trend.slug))
{
    connect(m_paid.get(), &PaidCall::changed, this, &TrendSheetModel::changed);
    // Its lost start settled or put away elsewhere (Activity): the form is priced anew.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        if (m_running || m_paid->isLost() || m_paid->isSending())
            return;
        setQuoteState(std::nullopt, std::nullopt);
        m_quotedKey.reset();
        requoteWhenKeyChanged();
    });
    // A start of this trend whose answer was lost before comes back lost: Check again asks for it.
    m_paid->pickUpKept();
}

TrendSheetModel::~TrendSheetModel() = default;

bool TrendSheetModel::lost() const
{
    return m_paid->isLost();
}

QString TrendSheetModel::lostText() const
{
    return m_paid->lostText();
}

HeldCallButton TrendSheetModel::heldButton() const
{
    return m_paid->heldButton();
}

void TrendSheetModel::putAway()
{
    // The receipt goes; followed as a change elsewhere, the form is priced anew.
    if (!m_running)
        (void)m_paid->putAway();
}

void TrendSheetModel::makeAnother()
{
    if (!m_paid->isLost() || m_running)
        return;
    if (!m_paid->makeAnother())
        return; // still held: its line says the disk refused to set it aside
    // The lost start's quote went with it: the next start waits for a price of its own.
    setQuoteState(std::nullopt, std::nullopt);
    m_quotedKey.reset();
    requoteWhenKeyChanged();
}

std::optional<QList<QUrl>> TrendSheetModel::readyPhotos() const
{
    QList<QUrl> ready;
    for (const auto &photo : m_photos) {
        if (photo)
            ready.append(*photo);
    }
    if (ready.isEmpty() || ready.size() != m_trend.photoLabels.size())
        return std::nullopt;
    return ready;
}

bool TrendSheetModel::canStart() const
{
    if (m_running || m_result || m_paid->isSending())
        return false;
    // A lost start is asked for again as it was sent, whatever the form shows now.
    if (m_paid->isLost())
        return true;
    return readyPhotos() && m_rightsConfirmed && m_price && !m_quoting;
}

std::optional<QString> TrendSheetModel::quoteKey() const
{
    if (m_photos.empty())
        return std::nullopt;
    QStringList addresses;
    for (const auto &photo : m_photos) {
        if (!photo)
            return std::nullopt;
        addresses.append(photo->toString(QUrl::FullyEncoded));
    }
    return addresses.join(u'|') + u'@' + m_resolution;
}

void TrendSheetModel::setPhoto(int slot, std::optional<QUrl> url)
{
    if (slot < 0 || size_t(slot) >= m_photos.size() || m_photos[size_t(slot)] == url)
        return;
    m_photos[size_t(slot)] = std::move(url);
    emit changed();
    requoteWhenKeyChanged();
}

void TrendSheetModel::setResolution(const QString &resolution)
{
    if (m_resolution == resolution)
        return;
    m_resolution = resolution;
    emit changed();
    requoteWhenKeyChanged();
}

void TrendSheetModel::setRightsConfirmed(bool confirmed)
{
    if (m_rightsConfirmed == confirmed)
        return;
    m_rightsConfirmed = confirmed;
    emit changed();
}

void TrendSheetModel::setUploading(int slot, bool uploading)
{
    const bool changedNow = uploading ? m_uploading.insert(slot).second : m_uploading.erase(slot) > 0;
    if (changedNow)
        emit changed();
}

void TrendSheetModel::setFailure(std::optional<GenerationFailure> failure)
{
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    emit changed();
}

void TrendSheetModel::setQuoteState(std::optional<double> price, std::optional<QString> opID)
{
    if (m_price == price && m_opID == opID)
        return;
    m_price = price;
    m_opID = std::move(opID);
    emit changed();
}

void TrendSheetModel::requoteWhenKeyChanged()
{
    const std::optional<QString> key = quoteKey();
    if (key == m_quotedKey)
        return;
    m_quotedKey = key;
    // The price shown was for the photos and quality before: none is shown (nor sent) until the new one comes.
    setQuoteState(std::nullopt, std::nullopt);
    m_quote.start([self = QPointer<TrendSheetModel>(this)](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->refreshQuote();
    });
}

QCoro::Task<> TrendSheetModel::refreshQuote()
{
    QPointer<TrendSheetModel> self(this);
    const std::optional<QList<QUrl>> photos = readyPhotos();
    if (!photos || m_result || m_running) {
        // A quote asked before for other photos or another quality is dropped when it comes back.
        const bool wasQuoting = std::exchange(m_quoting, false);
        setQuoteState(std::nullopt, std::nullopt);
        if (wasQuoting)
            emit changed();
        co_return;
    }
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (!catalogue) {
        setQuoteState(std::nullopt, std::nullopt);
        co_return;
    }
    m_quoting = true;
    emit changed();
    const std::optional<QString> key = quoteKey();
    std::optional<CatalogueService::TrendQuote> quote;
    std::exception_ptr error;
    try {
        auto quoting = catalogue->quoteTrend(m_trend.slug, *photos, m_resolution);
        quote = co_await quoting;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The photos or the quality changed meanwhile: this price is not theirs, and their own quote is on its way.
    if (quoteKey() != key)
        co_return;
    if (quote) {
        m_price = quote->credits;
        m_opID = quote->opID;
        m_failure.reset();
    } else {
        m_price.reset();
        m_opID.reset();
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError &) {
            // A newer quote replaced this one: nothing to show.
        } catch (...) {
            m_failure = classifyFailure(std::current_exception());
        }
    }
    m_quoting = false;
    emit changed();
}

QCoro::Task<TrendProgress> TrendSheetModel::pollWithRetries(QString jobID)
{
    QPointer<TrendSheetModel> self(this);
    std::shared_ptr<Sleeper> sleeper = m_model ? m_model->environment().sleeper : nullptr;
    for (size_t attempt = 0;; ++attempt) {
        CatalogueService *catalogue = self && m_model ? CatalogueService::of(*m_model) : nullptr;
        if (!catalogue || !sleeper)
            throw CancellationError();
        std::exception_ptr error;
        try {
            auto polling = catalogue->trendResult(jobID);
            co_return co_await polling;
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        if (attempt >= std::size(kPollRetryWaits))
            std::rethrow_exception(error);
        qCInfo(lcGeneration) << "a trend poll failed; asking again";
        co_await sleeper->sleepFor(kPollRetryWaits[attempt]);
    }
}

QCoro::Task<> TrendSheetModel::startRun()
{
    QPointer<TrendSheetModel> self(this);
    const bool lost = m_paid->isLost();
    const std::optional<QList<QUrl>> photos = readyPhotos();
    if (m_running || m_paid->isSending() || !m_model)
        co_return;
    if (!lost && (!photos || !m_price || !m_rightsConfirmed))
        co_return;
    // A lost start that is never sent again is looked for in My work: nothing goes.
    if (lost && m_paid->heldButton() != HeldCallButton::checkAgain)
        co_return;
    const QPointer<CatalogueService> catalogue = CatalogueService::of(*m_model);
    std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    if (!catalogue || !sleeper)
        co_return;
    m_running = true;
    m_failure.reset();
    m_progress.reset();
    emit changed();

    // The paid road: the receipt is written before the start goes out and kept until an answer is read; a lost
    // start is sent again exactly as it was (its photos, quality, operation id and cost).
    auto started = std::make_shared<std::optional<QString>>();
    const PaidCall::Sender sender = [catalogue, started](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        if (!catalogue)
            throw CancellationError();
        auto running = catalogue->runTrend(receipt.arguments);
        *started = co_await std::move(running);
    };
    PaidCallEnd end = PaidCallEnd::answered;
    if (lost) {
        auto checking = m_paid->checkAgain(sender);
        end = co_await std::move(checking);
    } else {
        // Confirmed at the price the sheet showed, under the quote's operation id.
        m_paid->setQuote({*m_price, m_opID});
        PaidCallRequest request;
        request.toolName = QString::fromLatin1(kRunTool);
        request.arguments = CatalogueService::trendRunArguments(m_trend.slug, *photos, m_resolution);
        request.takesOperationID = catalogue->workspaceToolTakes(QString::fromLatin1(kRunTool), QStringLiteral("op_id"));
        request.details.kind = CreationKind::video;
        request.details.prompt = m_trend.title;
        request.details.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(m_trend.title)}};
        if (auto *projects = StoryboardProjects::of(*m_model)) {
            if (const auto workspace = projects->currentStoryboardWorkspace()) {
                request.details.providerID = workspace->providerId;
                if (const MCPProvider *provider = m_model->provider(workspace->providerId))
                    request.details.providerName = provider->name;
            }
        }
        auto sending = m_paid->send(std::move(request), sender);
        end = co_await std::move(sending);
    }
    if (!self)
        co_return;
    if (end != PaidCallEnd::answered || !*started) {
        m_running = false;
        if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
            // It may have started and been charged: Check again asks for it under the same operation id.
            emit changed();
            co_return;
        }
        if (const std::exception_ptr failure = m_paid->lastFailure()) {
            try {
                std::rethrow_exception(failure);
            } catch (const CancellationError &) {
            } catch (...) {
                m_failure = classifyFailure(std::current_exception());
            }
        }
        // Refused for sure: nothing was charged, and the start is priced anew; the refusal stays in sight.
        const std::optional<GenerationFailure> refusal = m_failure;
        setQuoteState(std::nullopt, std::nullopt);
        co_await refreshQuote();
        if (self && !m_failure && refusal) {
            m_failure = refusal;
            emit changed();
        }
        co_return;
    }
    // Charged: the quote is used up, and a new start of the same photos is a new run.
    setQuoteState(std::nullopt, std::nullopt);
    co_await follow(**started, std::nullopt);
}

void TrendSheetModel::followJob(QString jobID, std::optional<QUuid> receiptID)
{
    if (m_running || !m_model)
        return;
    m_running = true;
    m_failure.reset();
    m_progress.reset();
    setQuoteState(std::nullopt, std::nullopt);
    emit changed();
    m_run.start([self = QPointer<TrendSheetModel>(this), jobID, receiptID](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->follow(jobID, receiptID);
    });
}

TrendSheetModel *TrendSheetModel::live(AppModel &model, const QString &slug)
{
    return model.findChild<TrendSheetModel *>(QStringLiteral("trend.") + slug, Qt::FindDirectChildrenOnly);
}

TrendSheetModel *TrendSheetModel::forTrend(AppModel &model, const AppTrend &trend)
{
    if (TrendSheetModel *found = live(model, trend.slug); found && !found->idle())
        return found;
    auto *made = new TrendSheetModel(model, trend, &model);
    // The one the next opening finds while it has work to show; an idle one before it is no longer found.
    if (TrendSheetModel *before = live(model, trend.slug))
        before->setObjectName(QString());
    made->setObjectName(QStringLiteral("trend.") + trend.slug);
    return made;
}

bool TrendSheetModel::idle() const
{
    return !m_running && m_uploading.empty() && !(m_result && m_result->sourceURL);
}

QCoro::Task<> TrendSheetModel::follow(QString jobID, std::optional<QUuid> receiptID)
{
    QPointer<TrendSheetModel> self(this);
    std::shared_ptr<Sleeper> sleeper = m_model ? m_model->environment().sleeper : nullptr;
    if (!m_model || !sleeper) {
        m_running = false;
        emit changed();
        co_return;
    }
    m_running = true;
    emit changed();
    std::optional<QUuid> pendingID;
    std::exception_ptr error;
    bool finished = false;
    try {
        if (GenerationRuns *runs = GenerationRuns::of(*m_model)) {
            PendingGeneration pending;
            pending.id = QUuid::createUuid();
            pending.createdAt = m_model->now();
            if (auto *projects = StoryboardProjects::of(*m_model)) {
                if (const auto workspace = projects->currentStoryboardWorkspace()) {
                    pending.providerID = workspace->providerId;
                    if (const MCPProvider *provider = m_model->provider(workspace->providerId))
                        pending.providerName = provider->name;
                }
            }
            pending.kind = CreationKind::video;
            pending.prompt = m_trend.title;
            pending.jobID = jobID;
            pending.statusToolName = QString::fromLatin1(kStatusTool);
            pending.statusArguments = JSONValue::Object{{QStringLiteral("job_id"), JSONValue(jobID)}};
            pending.configurationRevision = m_model->configuration().revision;
            pending.keepsStatusTool = true;
            pending.aspectRatio = m_trend.aspectRatio;
            runs->addPendingGeneration(pending);
            pendingID = pending.id;
        }
        for (int poll = 0; poll < kMostPolls && !finished; ++poll) {
            co_await sleeper->sleepFor(std::chrono::seconds(kPollSeconds));
            if (!self)
                co_return;
            auto polling = pollWithRetries(jobID);
            const TrendProgress progress = co_await polling;
            if (!self)
                co_return;
            switch (progress.which) {
            case TrendProgress::Case::running:
                m_progress = progress.percent >= 1 ? std::optional(progress.percent) : std::nullopt;
                if (poll == kMostPolls - 1)
                    m_failure = classifyFailureMessage(m_model->localized(QString::fromLatin1(kStillWorking)));
                break;
            case TrendProgress::Case::ready:
                if (CatalogueService *finishing = CatalogueService::of(*m_model))
                    m_result = finishing->finishTrend(m_trend, progress.mediaID, progress.video, progress.thumbnail);
                finished = true;
                break;
            case TrendProgress::Case::failed:
                m_failure = classifyFailureMessage(progress.failure);
                finished = true;
                break;
            }
            emit changed();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The job left the service's hands (done or failed): the recovery queue lets go of it. A job still running, or
    // one whose polls were lost, stays there for the next launch to collect.
    if (finished && pendingID && m_model) {
        if (GenerationRuns *runs = GenerationRuns::of(*m_model))
            runs->removePendingGeneration(*pendingID);
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError &) {
        } catch (...) {
            m_failure = classifyFailure(std::current_exception());
        }
    }
    m_running = false;
    emit changed();
    // Activity says where the work went once its follower is done.
    if (receiptID && m_model) {
        if (PaidFollowers *followers = PaidFollowers::of(&m_model->savedWork())) {
            const QString work = m_model->localized(QStringLiteral("Trend")) + QStringLiteral(" · ") + m_trend.title;
            followers->ended(*receiptID, m_result && m_result->sourceURL
                    ? m_model->localized(QStringLiteral("%1 is ready: it is in My work.")).arg(work)
                    : m_failure ? m_failure->message
                                : m_model->localized(QStringLiteral("%1 is still being made: it will be in My work once it is done.")).arg(work));
        }
    }
}

QString TrendSheetModel::temporaryFolder()
{
    if (!m_pasted) {
        // Made owner-only (0700) by QTemporaryDir; the photos are of people's faces.
        m_pasted = std::make_unique<QTemporaryDir>();
        if (!m_pasted->isValid())
            return QString();
    }
    return m_pasted->path();
}

QCoro::Task<> TrendSheetModel::upload(QString path, int slot)
{
    QPointer<TrendSheetModel> self(this);
    setUploading(slot, true);
    setFailure(std::nullopt);
    // Judged by its contents before anything of it leaves: a file that is no picture is named with why, and nothing
    // is uploaded or priced for it.
    const ChosenFileJudgement judged = co_await checkChosenFile(path, ChosenFileKind::picture);
    if (!self)
        co_return;
    if (!judged.file) {
        setUploading(slot, false);
        setFailure(classifyFailureMessage(judged.refusal));
        co_return;
    }
    std::optional<QUrl> uploaded;
    std::exception_ptr error;
    try {
        if (uploadFile) {
            auto uploading = uploadFile(path);
            uploaded = co_await uploading;
        } else {
            CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
            if (!catalogue)
                throw CancellationError();
            auto uploading = catalogue->uploadFile(path, QStringLiteral("image"));
            uploaded = co_await uploading;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (uploaded) {
        setPhoto(slot, *uploaded);
    } else {
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError &) {
        } catch (...) {
            setFailure(classifyFailure(std::current_exception()));
        }
    }
    setUploading(slot, false);
}

namespace {

// Written owner-only (the photos are of people's faces); nothing is left at `path` unless it was written whole.
bool writePNG(const QImage &image, const QString &path)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && image.save(&file, "PNG") && file.flush();
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}

QImage decodedPicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

QString TrendSheetModel::localized(const char *text) const
{
    const QString key = QString::fromUtf8(text);
    return m_model ? m_model->localized(key) : key;
}

void TrendSheetModel::refusePaste()
{
    setFailure(classifyFailureMessage(localized("What was pasted is not a picture.")));
}

QCoro::Task<> TrendSheetModel::importImageData(QByteArray data, int slot)
{
    // A pasted 4K screenshot takes hundreds of milliseconds to decode and encode: both on the worker, once each,
    // after the choosers' gate judged the bytes (a picture too large to use or cut short is said so, not decoded).
    auto importing = importPicture(
        [data = std::move(data), name = localized("The pasted picture")](const QString &path) {
            QBuffer held;
            held.setData(data);
            held.open(QIODevice::ReadOnly);
            if (const std::optional<QString> refusal = chosenPictureRefusal(held, name)) {
                if (*refusal == name + QStringLiteral(" is not a picture"))
                    return PastedPicture{PastedPicture::Outcome::notAPicture, {}};
                return PastedPicture{PastedPicture::Outcome::refused, *refusal};
            }
            const QImage image = decodedPicture(data);
            if (image.isNull())
                return PastedPicture{PastedPicture::Outcome::notAPicture, {}};
            return PastedPicture{writePNG(image, path) ? PastedPicture::Outcome::written : PastedPicture::Outcome::notWritten, {}};
        },
        slot);
    co_await importing;
}

QCoro::Task<> TrendSheetModel::importImage(QImage image, int slot)
{
    auto importing = importPicture(
        [image = std::move(image)](const QString &path) {
            if (image.isNull())
                return PastedPicture{PastedPicture::Outcome::notAPicture, {}};
            return PastedPicture{writePNG(image, path) ? PastedPicture::Outcome::written : PastedPicture::Outcome::notWritten, {}};
        },
        slot);
    co_await importing;
}

QCoro::Task<> TrendSheetModel::importPicture(std::function<PastedPicture(const QString &path)> write, int slot)
{
    if (slot < 0 || size_t(slot) >= m_photos.size())
        co_return;
    QPointer<TrendSheetModel> self(this);
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        setFailure(classifyFailureMessage(localized("The picture could not be saved for the upload.")));
        co_return;
    }
    const QString path = folder + QStringLiteral("/trend-photo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".png");
    // The slot shows its upload at once, while the picture is still being read.
    setUploading(slot, true);
    setFailure(std::nullopt);
    const PastedPicture outcome = co_await QtConcurrent::run([write = std::move(write), path] { return write(path); });
    if (!self) {
        QFile::remove(path);
        co_return;
    }
    if (outcome.outcome != PastedPicture::Outcome::written) {
        setUploading(slot, false);
        QFile::remove(path);
        switch (outcome.outcome) {
        case PastedPicture::Outcome::notAPicture:
            setFailure(classifyFailureMessage(localized("What was pasted is not a picture.")));
            break;
        case PastedPicture::Outcome::refused:
            setFailure(classifyFailureMessage(outcome.refusal));
            break;
        default:
            setFailure(classifyFailureMessage(localized("The picture could not be saved for the upload.")));
        }
        co_return;
    }
    co_await upload(path, slot);
    // Gone once the upload ended, whatever its outcome (the sheet may be gone too: the path is its own).
    QFile::remove(path);
}

QCoro::Task<> TrendSheetModel::pickFromMyWork(GeneratedAsset asset, int slot)
{
    if (slot < 0 || size_t(slot) >= m_photos.size())
        co_return;
    if (const auto remote = remoteMediaURL(asset)) {
        setPhoto(slot, *remote);
        co_return;
    }
    if (asset.localURL && asset.localURL->isLocalFile())
        co_await upload(asset.localURL->toLocalFile(), slot);
}

void TrendSheetModel::start()
{
    m_run.start([self = QPointer<TrendSheetModel>(this)](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->startRun();
    });
}

} // namespace tessary
