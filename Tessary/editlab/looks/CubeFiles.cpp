#include "Tessary/editlab/looks/CubeFiles.h"

#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::editlab {

namespace {

// The whole of a regular file of at most `largest` bytes.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 largest)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size > largest)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(facts.st_size) + 1);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
        // A file that grew while it was read is held to the same bound.
        if (filled > largest)
            return std::nullopt;
        if (filled == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, largest + 1));
    }
    bytes.truncate(filled);
    return bytes;
}

struct CubeCache {
    std::mutex lock;
    QHash<QString, std::shared_ptr<const EditLabLook::Cube>> cubes;
};

CubeCache &cubeCache()
{
    static CubeCache cache;
    return cache;
}

} // namespace

std::optional<QString> readCubeText(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, jobs::kLargestCubeFile);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::shared_ptr<const EditLabLook::Cube> cachedCube(const QString &path)
{
    CubeCache &cache = cubeCache();
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        const auto found = cache.cubes.constFind(path);
        if (found != cache.cubes.constEnd())
            return *found;
    }
    const std::optional<QString> text = readCubeText(path);
    if (!text)
        return nullptr;
    std::optional<EditLabLook::Cube> parsed = EditLabLook::parseCube(*text);
    if (!parsed)
        return nullptr;
    auto cube = std::make_shared<const EditLabLook::Cube>(std::move(*parsed));
    const std::lock_guard<std::mutex> guard(cache.lock);
    // Two first callers may both have read the file; the first table stored is the one every caller keeps.
    const auto found = cache.cubes.constFind(path);
    if (found != cache.cubes.constEnd())
        return *found;
    cache.cubes.insert(path, cube);
    return cube;
}

} // namespace tessary::editlab
