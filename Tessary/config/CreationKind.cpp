/*
 * Converts creation kinds and reference roles to and from their texts through constant tables
 * whose index is the enum's numeric value. Writing indexes the table directly, and reading scans
 * it and casts the matching index back. The tables must therefore follow the order of the enums in
 * the header.
 */
#include "Tessary/config/CreationKind.h"

#include "Tessary/config/StrictDecoding.h"

namespace tessary {

namespace {

// A new kind needs its name at the same position and a larger array size, as rawValue indexes
// without a range check. "Music" at index 2 is CreationKind::music.
constexpr std::array<const char *, 4> kKindNames{"Image", "Video", "Music", "Speech"};
constexpr std::array<const char *, 10> kRoleNames{"Reference", "Images", "Videos", "Audio", "Source video",
    "First frame", "Last frame", "Element angle", "Element video", "Voice sample"};
// Runs parallel to kRoleNames: index 5 is "First frame" there and its symbol here.
constexpr std::array<const char *, 10> kRoleSymbols{"square.stack", "photo.stack", "play.rectangle.on.rectangle",
    "waveform", "film", "rectangle.leadinghalf.inset.filled", "rectangle.trailinghalf.inset.filled",
    "person.crop.rectangle.stack", "person.crop.rectangle.badge.video", "waveform.badge.mic"};
// The alias keys of the first seven roles, in case order.
constexpr std::array<const char *, 7> kRoleAliasKeys{
    "reference", "referenceImages", "referenceVideos", "referenceAudios", "sourceVideo", "firstFrame", "lastFrame"};

} // namespace

QString rawValue(CreationKind kind)
{
    return QString::fromLatin1(kKindNames[size_t(kind)]);
}

std::optional<CreationKind> creationKindFromRawValue(QStringView text)
{
    for (size_t index = 0; index < kKindNames.size(); ++index) {
        if (text == QLatin1String(kKindNames[index]))
            return CreationKind(index);
    }
    return std::nullopt;
}

// The type is checked first, then the text: 3 fails in readString, while "video" gets past it and
// fails as an unknown kind because matching is case-sensitive.
CreationKind creationKindFromJSON(const JSONValue &json, const QString &path)
{
    const QString text = decoding::readString(json, path);
    auto kind = creationKindFromRawValue(text);
    if (!kind)
        decoding::fail(path, QStringLiteral("unknown creation kind \"%1\"").arg(text));
    return *kind;
}

bool isVisual(CreationKind kind)
{
    return kind == CreationKind::image || kind == CreationKind::video;
}

QString rawValue(ReferenceRole role)
{
    return QString::fromLatin1(kRoleNames[size_t(role)]);
}

std::optional<ReferenceRole> referenceRoleFromRawValue(QStringView text)
{
    for (size_t index = 0; index < kRoleNames.size(); ++index) {
        if (text == QLatin1String(kRoleNames[index]))
            return ReferenceRole(index);
    }
    return std::nullopt;
}

QString symbolName(ReferenceRole role)
{
    return QString::fromLatin1(kRoleSymbols[size_t(role)]);
}

// The cast holds only while the aliased roles come first in the enum: "firstFrame" at index 5
// gives ReferenceRole::firstFrame, and a role inserted before it would shift the result.
std::optional<ReferenceRole> referenceRoleFromAliasKey(QStringView key)
{
    for (size_t index = 0; index < kRoleAliasKeys.size(); ++index) {
        if (key == QLatin1String(kRoleAliasKeys[index]))
            return ReferenceRole(index);
    }
    return std::nullopt;
}

} // namespace tessary
