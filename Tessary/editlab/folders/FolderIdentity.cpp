/*
 * Turns a folder identity into a small JSON object and back. Device and inode travel as decimal
 * text, because a JSON number held as a double is exact only up to 2^53. Reading is all or
 * nothing: a missing or malformed number or an unknown kind gives none, so no half-filled identity
 * comes out.
 */
#include "Tessary/editlab/folders/FolderIdentity.h"

#include "Tessary/mcp/JSONValue.h"

namespace tessary::editlab {

namespace {

const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");
const QString kindKey = QStringLiteral("kind");
const QString fileKind = QStringLiteral("file");
const QString folderKind = QStringLiteral("folder");

// Digits only: toULongLong alone would take a sign or surrounding blanks.
std::optional<quint64> decimal(const JSONValue *value)
{
    const auto text = value ? value->asString() : std::nullopt;
    // The largest 64-bit value, 18446744073709551615, has 20 digits; longer text is refused even
    // when it is only padded with zeros.
    if (!text || text->isEmpty() || text->size() > 20)
        return std::nullopt;
    for (const QChar character : *text) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Twenty digits can still overflow: 18446744073709551616 passes the loop above and fails here.
    const quint64 number = text->toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

QByteArray FolderIdentity::toJSON() const
{
    return JSONValue::object({
                                 {deviceKey, QString::number(device)},
                                 {inodeKey, QString::number(inode)},
                                 {kindKey, kind == Kind::File ? fileKind : folderKind},
                             })
        .serialized();
}

std::optional<FolderIdentity> FolderIdentity::fromJSON(const QByteArray &bytes)
{
    const auto value = JSONValue::tryParse(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto device = decimal(value->find(deviceKey));
    const auto inode = decimal(value->find(inodeKey));
    const auto kind = (*value)[kindKey].asString();
    if (!device || !inode || !kind || (*kind != fileKind && *kind != folderKind))
        return std::nullopt;
    // The check above leaves just two possible kinds, so whatever is not a file is a folder.
    return FolderIdentity{*device, *inode, *kind == fileKind ? Kind::File : Kind::Folder};
}

} // namespace tessary::editlab
