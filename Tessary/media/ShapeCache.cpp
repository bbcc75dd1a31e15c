/*
 * Finds the width-to-height ratio of an asset and keeps the learned ones in memory and in a JSON
 * file. learn() loads a picture when neither a pixel size nor a learned ratio exists and hands the
 * result to remember(), which announces it and starts a quiet wait that ends in writeNow(). A
 * newer change cancels the wait before it, and flush() cuts it short. The coroutines and the plain
 * methods share their state without a lock, so calls must stay on one thread.
 */
#include "Tessary/media/ShapeCache.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/MediaCache.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/AspectRatio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

Q_LOGGING_CATEGORY(lcGrid, "tessary.grid")

namespace tessary {

namespace {

// One short key and a number per piece seen; a file far larger is not this cache's.
constexpr qint64 kLargestShapesFileBytes = qint64(16) * 1024 * 1024;

// Guards both ways into m_shapes, decodeShapes() and remember(). JSON has no infinity or NaN: Qt
// would write such a value as null, and the next load would then reject the whole file.
bool isUsableRatio(double ratio)
{
    return std::isfinite(ratio) && ratio > 0;
}


// The file's one form: an object whose members are all numbers. Anything else is unreadable as a whole.
std::optional<QHash<QString, double>> decodeShapes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, double> shapes;
    const QJsonObject object = document.object();
    // {"a":1.5,"b":0} gives only "a", while {"a":1.5,"b":"x"} gives nullopt: a wrong type condemns
    // the file, a useless number only its own member.
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (!member.value().isDouble())
            return std::nullopt;
        // A zero, negative or infinite ratio would size a tile to nothing: such a member is skipped.
        if (const double ratio = member.value().toDouble(); isUsableRatio(ratio))
            shapes.insert(member.key(), ratio);
    }
    return shapes;
}

} // namespace

ShapeCache::Settings ShapeCache::programSettings()
{
    Settings settings;
    settings.file = QDir(cachesFolderURL(QString::fromUtf16(cachefolders::kShapes)).toLocalFile())
                        .filePath(QStringLiteral("shapes.json"));
    settings.sleeper = &systemSleeper();
    settings.loadPicture = [](QUrl url, double maxPixel) { return ImagePipeline::shared().image(url, maxPixel); };
    return settings;
}

ShapeCache::ShapeCache(Settings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings))
{
    Q_ASSERT(m_settings.sleeper);
    load();
    // Saves while the application object still exists; the destructor's flush() then finds nothing
    // pending unless a change came in between.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ShapeCache::flush);
}

ShapeCache::~ShapeCache()
{
    flush();
}

ShapeCache &ShapeCache::shared()
{
    // The cache is a child of the application and is deleted with it. The QPointer then turns
    // null, so a call under a later application object makes a new cache instead of returning a
    // dangling one.
    static QPointer<ShapeCache> instance;
    if (!instance) {
        Q_ASSERT(QCoreApplication::instance());
        instance = new ShapeCache(programSettings(), QCoreApplication::instance());
        keepForApplication(instance);
    }
    return *instance;
}

void ShapeCache::load()
{
    std::optional<QHash<QString, double>> shapes;
    // A read that throws leaves `shapes` empty, just as failed decoding does, so both end in the
    // move aside below. A read that gives no bytes without throwing returns early and touches no
    // file.
    try {
        const std::optional<QByteArray> bytes = storefiles::readBytes(m_settings.file, kLargestShapesFileBytes);
        if (!bytes)
            return;
        shapes = decodeShapes(*bytes);
    } catch (const LocalStoreError &) {
    }
    if (!shapes) {
        // Kept for a look later; the next save starts a new file with the shapes learned since.
        const auto aside = storefiles::moveAside(m_settings.file, QDateTime::currentDateTimeUtc());
        qCWarning(lcGrid) << "the shapes file was unreadable; moved to" << aside.value_or(QStringLiteral("(nowhere)"));
        return;
    }
    m_shapes = std::move(*shapes);
}

// Keys are compared exactly and are written to the file, so changing this form (upper case, no
// braces) would orphan ratios already saved. An asset that gains a remote id later also changes
// its key.
QString ShapeCache::shapeKey(const GeneratedAsset &asset)
{
    if (asset.remoteID)
        return *asset.remoteID;
    return asset.id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<double> ShapeCache::ownShape(const GeneratedAsset &asset)
{
    if (asset.pixelWidth && asset.pixelHeight && *asset.pixelWidth > 0 && *asset.pixelHeight > 0) {
        const double ratio = *asset.pixelWidth / *asset.pixelHeight;
        // Two sides above 0 are not enough: the quotient must pass too, otherwise shape() falls
        // through to the learned ratio.
        if (isUsableRatio(ratio))
            return ratio;
    }
    return std::nullopt;
}

std::optional<double> ShapeCache::shape(const GeneratedAsset &asset) const
{
    if (const auto own = ownShape(asset))
        return own;
    if (const auto learned = m_shapes.constFind(shapeKey(asset)); learned != m_shapes.constEnd())
        return *learned;
    if (asset.aspectRatio) {
        if (const auto ratio = parseAspectRatio(*asset.aspectRatio))
            return ratio->value();
    }
    return std::nullopt;
}

// The asset is taken by value because the coroutine may outlive the caller's copy across the
// co_await.
QCoro::Task<> ShapeCache::learn(GeneratedAsset asset)
{
    // Up to the insertion into m_learning nothing suspends, so one key is never loaded twice at a time.
    const QString key = shapeKey(asset);
    if (const auto own = ownShape(asset)) {
        qCInfo(lcGrid, "shape given %s %f", qUtf8Printable(key), *own);
        co_return;
    }
    if (const auto known = m_shapes.constFind(key); known != m_shapes.constEnd()) {
        qCInfo(lcGrid, "shape known %s %f", qUtf8Printable(key), *known);
        co_return;
    }
    if (m_learning.contains(key))
        co_return;
    // A preview stands in for a missing thumbnail only for images. Other kinds without a thumbnail
    // end here, and their ratio has to come through remember().
    std::optional<QUrl> picture = asset.thumbnailURL;
    if (!picture && asset.kind == MediaKind::image)
        picture = asset.previewURL();
    if (!picture || !m_settings.loadPicture) {
        qCInfo(lcGrid, "shape from first frame %s", qUtf8Printable(key));
        co_return;
    }
    m_learning.insert(key);
    // The cache may be destroyed during the load. After the co_await no member may be touched
    // until `self` has been checked; `key` lives in the coroutine and stays valid.
    const QPointer<ShapeCache> self(this);
    std::optional<QImage> image;
    try {
        auto loading = m_settings.loadPicture(*picture, kLearnPixels);
        image = co_await loading;
    } catch (...) {
        // The loader went away with the program; the shape stays unknown.
    }
    if (!self)
        co_return;
    // Reached after a failed load as well, so a later learn() can try the key again. Removing it
    // before remember() means that slots of shapeChanged already see isLearning() as false.
    m_learning.remove(key);
    if (image && image->width() > 0 && image->height() > 0)
        remember(key, double(image->width()) / double(image->height()));
    else
        qCInfo(lcGrid, "shape unknown %s: the picture did not load", qUtf8Printable(key));
}

void ShapeCache::remember(const QString &key, double ratio)
{
    if (!isUsableRatio(ratio))
        return;
    // An exact match neither emits nor restarts the wait, so repeated reports of one ratio cannot
    // keep putting the save off.
    if (const auto known = m_shapes.constFind(key); known != m_shapes.constEnd() && *known == ratio)
        return;
    qCInfo(lcGrid, "shape learned %s %f", qUtf8Printable(key), ratio);
    m_shapes.insert(key, ratio);
    emit shapeChanged(key, ratio);

    // Changes at 0, 1 and 2 s cancel the first two waits and give one write at about 3.5 s,
    // holding all three ratios.
    if (m_saveCancel)
        m_saveCancel->cancel();
    m_saveCancel = std::make_unique<CancellationSource>();
    m_savePending = true;
    // The task is dropped, but a QCoro task runs on without its handle; saveAfterQuiet() therefore
    // checks for itself whether the cache still exists.
    saveAfterQuiet(m_saveCancel->token());
}

QCoro::Task<> ShapeCache::saveAfterQuiet(CancellationToken token)
{
    const QPointer<ShapeCache> self(this);
    try {
        auto quiet = m_settings.sleeper->sleepFor(kSaveDelay, token);
        co_await quiet;
    } catch (...) {
        co_return; // a newer change (or the end of the cache) took over
    }
    // The sleep may end normally just as its token is cancelled. The second check then leaves the
    // write to flush() or to the newer wait.
    if (!self || token.isCancelled())
        co_return;
    writeNow();
}

void ShapeCache::flush()
{
    if (!m_savePending)
        return;
    // Without this the waiting coroutine would wake later and write the same shapes a second time.
    if (m_saveCancel)
        m_saveCancel->cancel();
    writeNow();
}

void ShapeCache::writeNow()
{
    m_savePending = false;
    QJsonObject object;
    for (auto shape = m_shapes.constBegin(); shape != m_shapes.constEnd(); ++shape)
        object.insert(shape.key(), shape.value());
    try {
        storefiles::writeBytes(m_settings.file, QJsonDocument(object).toJson(QJsonDocument::Compact), true);
    } catch (const LocalStoreError &error) {
        // The shapes stay in memory; the next change tries again.
        qCWarning(lcGrid) << "the shapes could not be saved:" << error.message();
        return;
    }
    emit saved();
}

} // namespace tessary
