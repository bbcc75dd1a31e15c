#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// The three ways of the add-reference sheet, in the order of its segments.
enum class ReferenceCreationMode { library, upload, generate };
// "library", "upload", "generate".
[[nodiscard]] QString referenceCreationModeText(ReferenceCreationMode mode);

// The form of the add-reference sheet, apart from its widgets: a picture from the account's library, an uploaded
// file or a generation, with its card details. Pure.
struct AddReferenceForm {
    ReferenceCreationMode mode = ReferenceCreationMode::upload;
    QString label;
    QString description;
    QString prompt;
    // Kept as it is even when the offered types do not list it (a library entry's own kind).
    QString assetType = QStringLiteral("location");
    // The local file chosen for an upload.
    std::optional<QString> selectedFile;
    QString libraryQuery;
    // "all" asks for every type.
    QString libraryAssetType = QStringLiteral("all");
    std::optional<QString> selectedLibraryID;
    QString selectedSourceID;
    bool saving = false;

    // The asset types offered when the add tool's schema names none, in this order.
    [[nodiscard]] static QStringList assetTypeFallback();

    // The entry of `library` with the chosen id; none when nothing is chosen or the list no longer has it.
    [[nodiscard]] std::optional<StoryboardReferenceCard> selectedLibraryCard(
        const std::vector<StoryboardReferenceCard> &library) const;
    // The chosen source, else the first; none without sources.
    [[nodiscard]] std::optional<GenerationSourceOption> selectedSource(
        const std::vector<GenerationSourceOption> &sources) const;
    // When the sheet comes on screen: a chosen id no source has becomes the first source's (empty without sources).
    void checkSource(const std::vector<GenerationSourceOption> &sources);

    // The chooser's answer, as it comes (none clears an earlier choice); an empty label (not even blanks) takes the
    // file's name without its extension.
    void chooseFile(const std::optional<QString> &path);
    // A library entry picked: its id, and its title, description and kind in place of the card details.
    void pickLibraryEntry(const StoryboardReferenceCard &entry);

    // Whether the primary button may be pressed: a label that is not blank, and by mode an entry with a picture, a
    // chosen file, or a source and a prompt or description that is not blank. Never while saving.
    [[nodiscard]] bool canSubmit(const std::vector<StoryboardReferenceCard> &library,
        const std::vector<GenerationSourceOption> &sources) const;
    // The prompt of a generation: the trimmed prompt, else the trimmed description; none when both are blank.
    [[nodiscard]] std::optional<QString> generationPrompt() const;

    // The key of the library load: "<mode>|<type filter>|<query>"; a new key starts a new (debounced) load.
    [[nodiscard]] QString libraryRequestKey() const;
    // Whether a load for the current key asks the server at all (only in Library mode).
    [[nodiscard]] bool loadsLibrary() const { return mode == ReferenceCreationMode::library; }
    // The type sent with a library load: none for "all" or a blank filter.
    [[nodiscard]] std::optional<QString> libraryTypeFilter() const;
};

} // namespace tessary
