/*
 * Records which file-system object a path names and opens folders so that the record and the later
 * reads concern the same object. Opening yields a descriptor first, and the identity is then read
 * from that descriptor, not from the path. An identity can be written to JSON, read back strictly
 * and compared with a fresh one. The opened folder owns its descriptor, and a move hands it on.
 */
#include "Tessary/platform/FolderIdentity.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tessary {

namespace {

// These texts are the stored format. Renaming device, inode or kind would make fromJSON refuse
// records already kept; renaming owner or birth would make it read them as unknown.
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");
const QString kindKey = QStringLiteral("kind");
const QString ownerKey = QStringLiteral("owner");
const QString birthKey = QStringLiteral("birth");
const QString fileKind = QStringLiteral("file");
const QString folderKind = QStringLiteral("folder");

// Digits only: toULongLong alone would take a sign or surrounding blanks.
std::optional<quint64> decimal(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The largest 64-bit value, 18446744073709551615, has 20 digits. A larger number of the same
    // length passes here and fails in the conversion below.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (const QChar character : text) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 number = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

bool FolderIdentity::matches(const FolderIdentity &now) const
{
    if (device != now.device || inode != now.inode || kind != now.kind)
        return false;
    // Looser than ==: owner 1000 agrees with 1000 and with none, but not with 1001.
    const auto agree = [](const std::optional<quint64> &kept, const std::optional<quint64> &seen) {
        return !kept || !seen || *kept == *seen;
    };
    return agree(owner, now.owner) && agree(birth, now.birth);
}

QByteArray FolderIdentity::toJSON() const
{
    // QJsonObject keeps its members sorted by name, which is the order above.
    QJsonObject object{
        {deviceKey, QString::number(device)},
        {inodeKey, QString::number(inode)},
        {kindKey, kind == Kind::File ? fileKind : folderKind},
    };
    if (owner)
        object.insert(ownerKey, QString::number(*owner));
    if (birth)
        object.insert(birthKey, QString::number(*birth));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FolderIdentity> FolderIdentity::fromJSON(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto device = decimal(object.value(deviceKey));
    const auto inode = decimal(object.value(inodeKey));
    const QJsonValue kind = object.value(kindKey);
    // A missing member reads as an undefined value, which is not a string, so it is refused here
    // as well.
    if (!device || !inode || !kind.isString() || (kind.toString() != fileKind && kind.toString() != folderKind))
        return std::nullopt;
    std::optional<quint64> owner;
    std::optional<quint64> birth;
    for (const auto &[name, value] : {std::pair{ownerKey, &owner}, std::pair{birthKey, &birth}}) {
        if (!object.contains(name))
            continue;
        *value = decimal(object.value(name));
        // A malformed owner or birth refuses the whole record; left as none, it would match any
        // value.
        if (!*value)
            return std::nullopt;
    }
    return FolderIdentity{*device, *inode, kind.toString() == fileKind ? Kind::File : Kind::Folder, owner, birth};
}

std::optional<OpenedFolder> OpenedFolder::open(const QString &path)
{
    // A trailing separator would make the kernel follow a link in the last place ("link/" names its target).
    if (path.isEmpty() || (path.size() > 1 && path.endsWith(u'/')) || path.contains(QChar(u'\0')))
        return std::nullopt;
    // O_NONBLOCK: were the kernel ever to open something other than a folder here, a FIFO must not hold the caller.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    // Asks the descriptor, so the answer describes what was opened even if the path has since been
    // given to something else.
    struct stat status {};
    // No OpenedFolder owns the descriptor yet, so this exit has to close it.
    if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    FolderIdentity identity{quint64(status.st_dev), quint64(status.st_ino), FolderIdentity::Kind::Folder,
        quint64(status.st_uid), std::nullopt};
    struct statx extended {};
    // The empty path with AT_EMPTY_PATH means the descriptor itself. The mask tells whether the
    // file system supplied a birth time; without one the folder still opens, with birth unknown.
    // Seconds before 1970 are left out because they would wrap in the unsigned value. 2 s and 5 ns
    // give 2000000005.
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME)
        && extended.stx_btime.tv_sec >= 0)
        identity.birth = quint64(extended.stx_btime.tv_sec) * 1'000'000'000u + extended.stx_btime.tv_nsec;
    return OpenedFolder(descriptor, path, identity);
}

OpenedFolder::OpenedFolder(int descriptor, QString path, FolderIdentity identity)
    : m_descriptor(descriptor), m_path(std::move(path)), m_identity(identity)
{
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
OpenedFolder::OpenedFolder(OpenedFolder &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path)), m_identity(other.m_identity)
{
}

OpenedFolder &OpenedFolder::operator=(OpenedFolder &&other) noexcept
{
    // On self-assignment the close below would shut the very descriptor that is then kept.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
        m_identity = other.m_identity;
    }
    return *this;
}

OpenedFolder::~OpenedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace tessary
