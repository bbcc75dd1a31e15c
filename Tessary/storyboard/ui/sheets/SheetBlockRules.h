#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The rules of the sheets' small parts, apart from their widgets. Pure; main thread only where they look texts up.

// --- Source picker
// The source shown as chosen: the one whose id is `selection`, else the first; none without sources. The fallback
// is never written back into the selection.
[[nodiscard]] std::optional<GenerationSourceOption> currentSource(const std::vector<GenerationSourceOption> &sources,
    const QString &selection);

// The picker's menu: one section per distinct provider name, the names in plain code-point order (upper case before
// lower case), each section's rows in the order of `sources`; the row of the current source carries the check mark.
struct SourcePickerMenu {
    struct Row {
        QString id;
        QString label;
        bool checked = false;
        bool operator==(const Row &) const = default;
    };
    struct Section {
        QString providerName;
        std::vector<Row> rows;
        bool operator==(const Section &) const = default;
    };

    std::vector<Section> sections;
    bool enabled = false; // false without sources
    // "<provider> · <label>" of the current source, or "Connect a compatible MCP".
    QString summary;

    bool operator==(const SourcePickerMenu &) const = default;
};
[[nodiscard]] SourcePickerMenu sourcePickerMenu(const std::vector<GenerationSourceOption> &sources,
    const QString &selection);

// --- Reference chip
enum class ReferenceThumbnail { video, audio, picture };
[[nodiscard]] ReferenceThumbnail referenceThumbnail(ReferenceRole role);
// The last path component of `url` without its last extension ("hero.final.png" -> "hero.final"); the whole
// component when it has none.
[[nodiscard]] QString referenceFileCaption(const QUrl &url);

// How a reference's address is opened: http(s) with a host in the browser, a local picture, clip or sound in the
// program's own preview, anything else not at all (a desktop entry, a script, an unknown scheme).
struct ReferenceOpening {
    enum class Way { browser, preview, refused };
    Way way = Way::refused;
    MediaPreviewKind kind = MediaPreviewKind::picture; // for a preview
    QString path;                                      // for a preview

    bool operator==(const ReferenceOpening &) const = default;
};
[[nodiscard]] ReferenceOpening referenceOpening(const QUrl &url);

// --- Reference types
// "style_reference" -> "Style Reference": "_" becomes a space, every word is capitalised (the rest of it lower
// case), and the result is looked up in the application's own tables (kept as it is when they lack it).
[[nodiscard]] QString referenceTypeLabel(const QString &value);

} // namespace tessary
