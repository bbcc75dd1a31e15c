#pragma once

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

namespace tessary::editstudio {

// What a film download's file name says of it: "scene-<n>-…" is the film's scene n, "voice-<n>-…" its narration n
// (n a whole number, signed or not); none for any other name.
struct FilmClipName {
    bool scene = false;
    qint64 number = 0;
};
[[nodiscard]] std::optional<FilmClipName> filmClipName(const QString &fileName);

// The name the Studio shows for a media path as the recipe stores it. In a project linked to a film, the film's
// downloads are named by their scene: "scene-<n>-…" reads "Scene <n> · <film title>" (or "Scene <n>" without a
// title; the document's film title wins over the recipe's), "voice-<n>-…" reads "Narration <n>". Every other file,
// and every file of a project not linked to a film, is shown by its file name.
[[nodiscard]] QString clipTitle(const editlab::EditLabDocument &document, const QString &path);

// The same names for many paths of one document (a timeline names every item on every layout): the document's film
// link and title and the interface language are read once, their formats once, and each path is named once. Kept
// across layouts while `serves` the document.
class ClipTitles {
public:
    explicit ClipTitles(const editlab::EditLabDocument &document);

    [[nodiscard]] QString title(const QString &path);
    // The titles of the files of a recipe list's elements, in its order. Each list is named once: its titles are
    // kept while the recipe still holds that very list (a list no edit touched stays shared from one recipe to the
    // next), so laying out again after a change elsewhere looks up none of its files.
    [[nodiscard]] const QList<QString> &titles(const QList<EditRecipe::Segment> &segments);
    [[nodiscard]] const QList<QString> &titles(const QList<EditRecipe::Layer> &layers);
    [[nodiscard]] const QList<QString> &titles(const QList<EditRecipe::AudioCue> &cues);
    // Whether the names made so far still hold for `document`: the same film link and title, the same language.
    [[nodiscard]] bool serves(const editlab::EditLabDocument &document) const;

private:
    // The last list of one kind that was named and its titles. Holding the list keeps its storage alive and shared,
    // so a recipe list at the same address and of the same size is that list, unchanged.
    template<typename Element>
    struct Named {
        QList<Element> list;
        QList<QString> titles;
    };

    [[nodiscard]] QString make(const QString &path);
    template<typename Element>
    [[nodiscard]] const QList<QString> &titlesOf(Named<Element> &named, const QList<Element> &list);

    bool m_linked = false;
    std::optional<QString> m_film;
    QString m_language;
    std::optional<editlab::EditLabTexts::Formats> m_formats;
    QHash<QString, QString> m_titles;
    Named<EditRecipe::Segment> m_segments;
    Named<EditRecipe::Layer> m_layers;
    Named<EditRecipe::AudioCue> m_cues;
};

} // namespace tessary::editstudio
