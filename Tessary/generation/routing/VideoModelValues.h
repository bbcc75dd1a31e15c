#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/routing/RouterError.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// The plain roles a video tool takes, in case order; the Kling roles have controls of their own.
[[nodiscard]] std::vector<ReferenceRole> referenceRoles(const VideoToolCapabilities &capabilities);
// How many files of a role the tool takes.
[[nodiscard]] qint64 maximumCount(const VideoToolCapabilities &capabilities, ReferenceRole role);
// What of a clip's files the engine does not take, as the person knows them: a kind it takes none of ("This engine
// takes no last frame: ..."), else more of one kind than it takes (its pictures per element counted too). None when
// it takes them all. The files stay where the person put them; this is what names them before anything is priced.
// The error carries `toolName`; its text never says it.
[[nodiscard]] std::optional<RouterError> untakenVideoFiles(const VideoToolCapabilities &capabilities,
    const std::vector<ReferenceAsset> &references, const std::vector<KlingElementDraft> &elements,
    const std::vector<ReferenceAsset> &voices, const QString &toolName = {});
// What the tool accepts in one line ("First + last frame · Up to 3 references"), "Text to video" when nothing.
[[nodiscard]] QString modeLabels(const VideoToolCapabilities &capabilities);

// One variant of a video model family.
struct VideoModelVariantOption {
    QString model; // the value sent to the tool; also the identity
    QString label;

    bool operator==(const VideoModelVariantOption &) const = default;
    [[nodiscard]] const QString &id() const { return model; }
};

// A video model family offered on the Create screen.
struct VideoModelFamilyOption {
    QUuid providerID;
    QString providerName;
    QString toolName;
    QString familyID;
    QString label;
    std::vector<VideoModelVariantOption> variants;

    bool operator==(const VideoModelFamilyOption &) const = default;
    // "<PROVIDER UUID>|<tool>|<family>": two options with other labels may share it.
    [[nodiscard]] QString id() const;
};

// How one model value of a tool is presented; an absent field leaves the choice to the caller.
struct VideoModelPresentation {
    std::optional<QString> label;
    std::optional<QString> familyID;
    std::optional<QString> familyLabel;
    std::optional<QString> variantLabel;
};

} // namespace tessary
