#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tessary::cast {

// The rules of the cast panels (the library of characters from other films, the character's picture panel and its
// readiness marks), without a screen.

// --- The cast library

// A member of a library entry as text: a string as it is, a number in its plain form, a bool as "true"/"false";
// empty when absent or of another kind (and for anything but an object).
[[nodiscard]] QString libraryText(const JSONValue &character, const char *key);
// The entry's "index" as a finite number (a number, or a string that reads as a decimal); none otherwise.
[[nodiscard]] std::optional<double> libraryIndex(const JSONValue &character);
// The entry's picture: its "image_url" when that is a picture link the program may load (https, or http to a
// loopback host); none otherwise.
[[nodiscard]] std::optional<QUrl> libraryPicture(const JSONValue &character);

// Whether an entry can be offered for `projectID`: an object whose "storyboard_id" has a text form other than the
// project's own (and is not empty) and whose "index" reads as a finite number. Anything else is left out unsaid.
[[nodiscard]] bool isImportable(const JSONValue &character, const QString &projectID);
// The entries of a cast library document that can be offered, in its order; none when the document is no array.
[[nodiscard]] std::optional<JSONValue::Array> importableCharacters(const JSONValue &library, const QString &projectID);

// The key of an entry's import: its film id (empty when absent), ".", and its index written as a double always is
// (2 -> "2.0", 2.5 -> "2.5"), -1 when the index is absent or not numeric. Locale-independent: it names a receipt.
[[nodiscard]] QString importKey(const JSONValue &character);
// The parameters of import_character: the entry's "storyboard_id" and "index" passed on exactly as the library gave
// them (a numeric string stays a string); none when either is missing or the entry is no object.
[[nodiscard]] std::optional<JSONValue::Object> importParameters(const JSONValue &character);

// --- The character's picture panel

// (The source the panel uses is currentSource() of the sheets' rules: the chosen one, else the first.)
// The prompt of a portrait: the appearance trimmed when anything is left, else the description trimmed, else the
// name as it is.
[[nodiscard]] QString portraitPrompt(const StoryboardCharacter &character);
// What one price question is asked for: the character, the source's identity (empty without one) and the whole
// prompt. A new key asks again; the same key never does.
[[nodiscard]] QString portraitPriceKey(const StoryboardCharacter &character,
    const std::optional<GenerationSourceOption> &source);
// A draw button's title: "<title> · <credits> cr" through the format "%@ · %@ cr" looked up with `localize`, the
// credits as formatCredits writes them in `language`; the title alone without a price.
[[nodiscard]] QString pricedDrawTitle(const QString &title, std::optional<double> price, const QString &language,
    const std::function<QString(const QString &)> &localize);
// The picture files the panel's upload offers (lower-case extensions).
[[nodiscard]] const QStringList &portraitFileTypes();

// --- Readiness

// The three one-line marks of a character's pictures, in order: "Full body %@", "Portrait %@", "Sheet %@" (the
// formats looked up with `localize`), each filled with "✓" when that picture is there and "—" when it is not.
[[nodiscard]] QStringList readinessMarks(const StoryboardCharacter &character,
    const std::function<QString(const QString &)> &localize);

} // namespace tessary::cast
