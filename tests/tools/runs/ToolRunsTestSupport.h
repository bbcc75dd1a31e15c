/*
 * Parses the catalogue's JSON on first use, keeps it for the whole process, and hands tests one
 * decoded tool or effect by id or slug. Both lookups decode their list anew on each call, return a
 * copy, and throw when nothing matches, so a mistyped name cannot pass as an empty entry.
 */
#pragma once

// The catalogue entries the stand-in serves (qaservice/src/catalogue/entries.json), read by the same decoders the
// program uses.
#include "Tessary/tools/runs/CatalogEntries.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <stdexcept>

namespace tessary::test {

inline const JSONValue &catalogueEntries()
{
    // If the lambda throws, the static stays uninitialised and the next call tries the file again.
    static const JSONValue entries = [] {
        QFile file(sourcePath(QStringLiteral("qaservice/src/catalogue/entries.json")));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the catalogue's entries cannot be read");
        return JSONValue::parse(file.readAll());
    }();
    return entries;
}

inline CatalogTool catalogueTool(const char *id)
{
    for (const CatalogTool &tool : catalogTools(catalogueEntries()["tools"])) {
        if (tool.id == QLatin1String(id))
            return tool;
    }
    throw std::runtime_error(std::string("no catalogue tool ") + id);
}

inline CatalogEffect catalogueEffect(const char *slug)
{
    for (const CatalogEffect &effect : catalogEffects(catalogueEntries()["effects"])) {
        if (effect.slug == QLatin1String(slug))
            return effect;
    }
    throw std::runtime_error(std::string("no catalogue effect ") + slug);
}

} // namespace tessary::test
