/*
 * Holds the rules of the add-reference form without touching widgets or the network. The caller
 * passes in the current library entries and sources, and the form resolves its stored ids against
 * them on each call, so a list that changed is noticed at the next check. Submission is then
 * judged by the rules of the current mode.
 */
#include "Tessary/storyboard/ui/sheets/AddReferenceForm.h"

#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"

#include <QFileInfo>

#include <algorithm>

namespace tessary {

QString referenceCreationModeText(ReferenceCreationMode mode)
{
    switch (mode) {
    case ReferenceCreationMode::library:
        return QStringLiteral("library");
    case ReferenceCreationMode::upload:
        return QStringLiteral("upload");
    case ReferenceCreationMode::generate:
        return QStringLiteral("generate");
    }
    return QStringLiteral("upload");
}

QStringList AddReferenceForm::assetTypeFallback()
{
    return {QStringLiteral("location"), QStringLiteral("prop"), QStringLiteral("vehicle"),
        QStringLiteral("style_reference"), QStringLiteral("character"), QStringLiteral("general")};
}

std::optional<StoryboardReferenceCard> AddReferenceForm::selectedLibraryCard(
    const std::vector<StoryboardReferenceCard> &library) const
{
    if (!selectedLibraryID)
        return std::nullopt;
    const auto found = std::find_if(library.begin(), library.end(),
        [&](const StoryboardReferenceCard &card) { return card.id == *selectedLibraryID; });
    if (found == library.end())
        return std::nullopt;
    return *found;
}

std::optional<GenerationSourceOption> AddReferenceForm::selectedSource(
    const std::vector<GenerationSourceOption> &sources) const
{
    return currentSource(sources, selectedSourceID);
}

// Unlike selectedSource, this writes the fallback into the form, so the stored id matches a real
// source afterwards.
void AddReferenceForm::checkSource(const std::vector<GenerationSourceOption> &sources)
{
    const bool offered = std::any_of(sources.begin(), sources.end(),
        [&](const GenerationSourceOption &source) { return source.identity() == selectedSourceID; });
    if (!offered)
        selectedSourceID = sources.empty() ? QString() : sources.front().identity();
}

void AddReferenceForm::chooseFile(const std::optional<QString> &path)
{
    selectedFile = path;
    // Only the last suffix is dropped: "castle.night.png" gives "castle.night". A second file
    // keeps the label the first one filled in, since it is no longer empty.
    if (path && label.isEmpty())
        label = QFileInfo(*path).completeBaseName();
}

void AddReferenceForm::pickLibraryEntry(const StoryboardReferenceCard &entry)
{
    // Overwrites typed details too, where chooseFile spares an existing label.
    selectedLibraryID = entry.id;
    label = entry.title;
    description = entry.description;
    assetType = entry.kind;
}

bool AddReferenceForm::canSubmit(const std::vector<StoryboardReferenceCard> &library,
    const std::vector<GenerationSourceOption> &sources) const
{
    if (saving || !nonEmptyTrimmed(label))
        return false;
    switch (mode) {
    case ReferenceCreationMode::library: {
        const auto card = selectedLibraryCard(library);
        // The entry's own title must hold text as well, even if the label was edited after
        // picking.
        return card && card->imageURL && nonEmptyTrimmed(card->title);
    }
    case ReferenceCreationMode::upload:
        return selectedFile.has_value();
    case ReferenceCreationMode::generate:
        return selectedSource(sources).has_value() && generationPrompt().has_value();
    }
    return false;
}

std::optional<QString> AddReferenceForm::generationPrompt() const
{
    if (auto text = nonEmptyTrimmed(prompt))
        return text;
    return nonEmptyTrimmed(description);
}

QString AddReferenceForm::libraryRequestKey() const
{
    // The mode is part of the key, so switching modes changes it even with the same filter and
    // query, as from "upload|all|hat" to "library|all|hat".
    return referenceCreationModeText(mode) + u'|' + libraryAssetType + u'|' + libraryQuery;
}

std::optional<QString> AddReferenceForm::libraryTypeFilter() const
{
    const QString type = libraryAssetType.trimmed();
    if (type.isEmpty() || type == u"all")
        return std::nullopt;
    return libraryAssetType;
}

} // namespace tessary
