#include "Tessary/platform/FolderIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tessary {

namespace {

const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");
const QString kindKey = QStringLiteral("kind");
const QString fileKind = QStringLiteral("file");
const QString folderKind = QStringLiteral("folder");

// Digits only: toULongLong alone would take a sign or surrounding blanks.
std::optional<quint64> decimal(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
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

QByteArray FolderIdentity::toJSON() const
{
    // QJsonObject keeps its members sorted by name, which is the order above.
    const QJsonObject object{
        {deviceKey, QString::number(device)},
        {inodeKey, QString::number(inode)},
        {kindKey, kind == Kind::File ? fileKind : folderKind},
    };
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
    if (!device || !inode || !kind.isString() || (kind.toString() != fileKind && kind.toString() != folderKind))
        return std::nullopt;
    return FolderIdentity{*device, *inode, kind.toString() == fileKind ? Kind::File : Kind::Folder};
}

} // namespace tessary
