#pragma once

#include "Tessary/mcp/MCPTool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// A language a film can be written and voiced in: its tag ("en-US", "de"), which is also its identity, and the
// text a picker shows for it.
struct FilmLanguage {
    QString code;
    QString label;

    bool operator==(const FilmLanguage &) const = default;

    // The languages the workspace's server offers for new films: the "language" property of the input schema of
    // "create_film", else of "create_storyboard", its "x-enum-suggestions" (else "enum") as the codes and its
    // "x-enum-labels" as their labels (the code itself without one); the built-in list when neither tool names
    // any. Never empty. Codes are plain texts (they go back to the server); labels are shown, numbers in the
    // person's format.
    [[nodiscard]] static QList<FilmLanguage> options(const QList<MCPTool> &tools);
    // The 33 languages offered when the server names none.
    [[nodiscard]] static const QList<FilmLanguage> &builtIn();
    // The code of `codes` that fits `tag`: the same tag in any letter case, else the tag's base language ("de"
    // of "de-AT") exactly, else the first code of that base language ("fr-FR" for "fr-CA").
    [[nodiscard]] static std::optional<QString> match(const QString &tag, const QStringList &codes);
    // The option to preselect for the person's preferred tags (most preferred first): the first tag that matches,
    // else English ("en-US", then any "en"), else the first option; "en" without options.
    [[nodiscard]] static QString preferred(const QList<FilmLanguage> &options, const QStringList &preferredTags);
    // The language's name as a picker lists it: its label where the server (or the built-in list) gave one, else
    // the name of the language and region the tag names, in the interface's language ("Spanish (Spain)" for
    // "es-ES"), else the code.
    [[nodiscard]] static QString name(const FilmLanguage &language);
};

} // namespace tessary
