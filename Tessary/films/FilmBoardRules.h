#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The film world board's records and rules: the worlds of the account and the entries of the linked world as the
// production resources "film_worlds" and "film_board" give them, read leniently (an item that does not decode is
// left out, the rest keep their order), and the order the board shows the worlds in.
namespace tessary {

// One world of the account.
struct FilmWorld {
    QString id;
    QString name;
    QString description; // may be empty

    // None unless an object with an "id" (else "_id") and a "name" that give a text.
    static std::optional<FilmWorld> fromJSON(const JSONValue &value);
    bool operator==(const FilmWorld &) const = default;
};

// One entry of the linked world: a character, place or prop.
struct FilmWorldEntity {
    QString id;
    QString kind;        // as the service names it; may be empty
    QString name;
    QString description; // may be empty
    // The picture: "current_url" when it gives a text, else "canon_url"; https only (or http to a loopback host).
    // A "current_url" that is no such address leaves the entry without a picture ("canon_url" is not consulted).
    std::optional<QUrl> image;
    bool locked = false; // only the JSON value true

    // None unless a non-empty object with an "id" (else "_id") and a "name" that give a text.
    static std::optional<FilmWorldEntity> fromJSON(const JSONValue &value);
    bool operator==(const FilmWorldEntity &) const = default;
};

// The items of a list resource: an array itself; for a non-empty object its "items" when that is an array, else
// its "rows" when that is an array; an empty list for anything else.
[[nodiscard]] JSONValue::Array filmBoardListItems(const JSONValue &resource);
[[nodiscard]] std::vector<FilmWorld> filmWorldsFrom(const JSONValue &resource);
[[nodiscard]] std::vector<FilmWorldEntity> filmWorldEntitiesFrom(const JSONValue &resource);

// The world the film is linked to: the text of "film_world_id" in the settings' "metadata" object; none when the
// settings or the metadata is no object, or the member is missing, gives no text or an empty one.
[[nodiscard]] std::optional<QString> linkedFilmWorldID(const JSONValue &projectSettings);

// The worlds with the linked one first; the others keep the service's order (a stable sort).
[[nodiscard]] std::vector<FilmWorld> worldsLinkedFirst(std::vector<FilmWorld> worlds,
    const std::optional<QString> &linkedWorldID);
// The first world whose id is the linked id; none without a linked id or such a world.
[[nodiscard]] const FilmWorld *linkedFilmWorld(const std::vector<FilmWorld> &worlds,
    const std::optional<QString> &linkedWorldID);

// A world name typed for a new world, trimmed of white space and line breaks; creation waits for a non-empty one.
[[nodiscard]] QString trimmedWorldName(const QString &typed);

} // namespace tessary
