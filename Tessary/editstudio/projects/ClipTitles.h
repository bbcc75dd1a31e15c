#pragma once

#include "Tessary/editlab/recipe/EditLabTexts.h"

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
    // Whether the names made so far still hold for `document`: the same film link and title, the same language.
    [[nodiscard]] bool serves(const editlab::EditLabDocument &document) const;

private:
    [[nodiscard]] QString make(const QString &path);

    bool m_linked = false;
    std::optional<QString> m_film;
    QString m_language;
    std::optional<editlab::EditLabTexts::Formats> m_formats;
    QHash<QString, QString> m_titles;
};

} // namespace tessary::editstudio
