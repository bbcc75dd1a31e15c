/*
 * Decodes the JSON of the world and entry lists into FilmWorld and FilmWorldEntity records and
 * works out which world is the linked one. filmBoardListItems finds the array inside a resource;
 * filmWorldsFrom and filmWorldEntitiesFrom hand each of its items to fromJSON and keep those that
 * decode, so a bad item costs only itself. Nothing here keeps state: the functions work on their
 * arguments, and the linked id read from the settings is an argument of those that order and find
 * worlds.
 */
#include "Tessary/films/FilmBoardRules.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <algorithm>

namespace tessary {

namespace {

// The text of a member: ids in their plain form (they go back to the service and are compared with the linked
// id, which is read the same way), names and descriptions as text shown.
std::optional<QString> idText(const JSONValue &object, const char *key)
{
    const JSONValue *member = object.find(key);
    return member ? member->plainText() : std::nullopt;
}

std::optional<QString> shownText(const JSONValue &object, const char *key)
{
    const JSONValue *member = object.find(key);
    return member ? member->stringValue() : std::nullopt;
}

// The test is whether a text is there, not whether it is filled: "_id" is read only when "id" is
// missing or gives no text.
std::optional<QString> identity(const JSONValue &object)
{
    if (std::optional<QString> id = idText(object, "id"))
        return id;
    return idText(object, "_id");
}

} // namespace

std::optional<FilmWorld> FilmWorld::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    std::optional<QString> id = identity(value);
    std::optional<QString> name = shownText(value, "name");
    if (!id || !name)
        return std::nullopt;
    // A description that is missing or gives no text becomes an empty string and does not cost the
    // world its place.
    return FilmWorld{std::move(*id), std::move(*name), shownText(value, "description").value_or(QString())};
}

std::optional<FilmWorldEntity> FilmWorldEntity::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object || object->empty())
        return std::nullopt;
    std::optional<QString> id = identity(value);
    std::optional<QString> name = shownText(value, "name");
    if (!id || !name)
        return std::nullopt;
    FilmWorldEntity entity;
    entity.id = std::move(*id);
    entity.name = std::move(*name);
    entity.kind = shownText(value, "kind").value_or(QString());
    entity.description = shownText(value, "description").value_or(QString());
    std::optional<QString> address = idText(value, "current_url");
    if (!address)
        address = idText(value, "canon_url");
    if (address)
        entity.image = httpsURL(*address);
    const JSONValue *locked = value.find("locked");
    entity.locked = locked && locked->asBool() == std::optional<bool>(true);
    return entity;
}

JSONValue::Array filmBoardListItems(const JSONValue &resource)
{
    if (const JSONValue::Array *items = resource.asArray())
        return *items;
    const JSONValue::Object *object = resource.asObject();
    if (!object || object->empty())
        return {};
    // The order of the keys decides when both hold arrays: an empty "items" beside a filled "rows"
    // gives the empty list.
    for (const char *key : {"items", "rows"}) {
        if (const JSONValue *member = resource.find(key); member && member->asArray())
            return *member->asArray();
    }
    return {};
}

std::vector<FilmWorld> filmWorldsFrom(const JSONValue &resource)
{
    std::vector<FilmWorld> worlds;
    for (const JSONValue &item : filmBoardListItems(resource)) {
        if (std::optional<FilmWorld> world = FilmWorld::fromJSON(item))
            worlds.push_back(std::move(*world));
    }
    return worlds;
}

std::vector<FilmWorldEntity> filmWorldEntitiesFrom(const JSONValue &resource)
{
    std::vector<FilmWorldEntity> entities;
    for (const JSONValue &item : filmBoardListItems(resource)) {
        if (std::optional<FilmWorldEntity> entity = FilmWorldEntity::fromJSON(item))
            entities.push_back(std::move(*entity));
    }
    return entities;
}

std::optional<QString> linkedFilmWorldID(const JSONValue &projectSettings)
{
    const JSONValue *metadata = projectSettings.find("metadata");
    if (!metadata || !metadata->isObject())
        return std::nullopt;
    std::optional<QString> id = idText(*metadata, "film_world_id");
    // An empty id must not get through: callers take the presence of a value as "linked".
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

// Works on its own copy, so the caller's list keeps its order. With the ids a, b, c and the linked
// id b the result is b, a, c; a linked id that matches no world changes nothing.
std::vector<FilmWorld> worldsLinkedFirst(std::vector<FilmWorld> worlds, const std::optional<QString> &linkedWorldID)
{
    if (!linkedWorldID)
        return worlds;
    std::stable_partition(worlds.begin(), worlds.end(),
        [&](const FilmWorld &world) { return world.id == *linkedWorldID; });
    return worlds;
}

// The result points into `worlds`, so it holds only until that vector is changed or destroyed; do
// not pass a temporary and keep the pointer.
const FilmWorld *linkedFilmWorld(const std::vector<FilmWorld> &worlds, const std::optional<QString> &linkedWorldID)
{
    if (!linkedWorldID)
        return nullptr;
    const auto found = std::find_if(worlds.begin(), worlds.end(),
        [&](const FilmWorld &world) { return world.id == *linkedWorldID; });
    return found == worlds.end() ? nullptr : &*found;
}

QString trimmedWorldName(const QString &typed)
{
    return typed.trimmed();
}

} // namespace tessary
