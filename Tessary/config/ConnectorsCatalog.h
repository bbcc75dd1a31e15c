#pragma once

#include "Tessary/config/StrictDecoding.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// A template of an MCP server that runs on the person's own computer. The connections screens own the
// template's meaning; the catalogue only sorts templates out and keeps them.
struct LocalServerTemplate {
    static constexpr qint64 kDefaultPort = 8765;

    struct Check {
        QString tool;
        JSONValue arguments;
        bool operator==(const Check &) const = default;
    };

    QString id;
    QString name;
    QString by;
    QString blurb;
    // Kept as given: their shapes belong to the connections screens.
    std::optional<JSONValue> requires_;
    std::optional<JSONValue> install;
    QString run;
    std::optional<Check> check;
    qint64 portDefault = kDefaultPort;
    std::optional<JSONValue> inApp;
    std::optional<JSONValue> notReady;

    bool operator==(const LocalServerTemplate &) const = default;

    // Fails with "unusable local server" unless `kind` (trimmed) is "local", `id`, `name` and `run` are not blank,
    // `run` holds "{port}" and "{token}", and the port (8765 when absent or not an integer) is 1024..65535; also
    // when `run`, a text `install`, `id`, `name` or `by` holds a control character, a line break, a zero-width
    // character or a bidi mark. "port_default", "in_app" and "not_ready" are read, and the names written here
    // ("portDefault", "inApp", "notReady") too.
    [[nodiscard]] static LocalServerTemplate fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// The catalogue of outside MCP services the person may connect, mixed in one JSON array with local-server
// templates. Read tolerantly: nothing in it stops the configuration from loading.
struct ConnectorsCatalogConfiguration {
    struct Entry {
        QString id;
        QString name;
        QString by;
        QString blurb;
        std::optional<ConfigurationURL> url;
        std::optional<ConfigurationURL> icon;
        std::optional<QString> status;
        std::optional<QString> note;

        bool operator==(const Entry &) const = default;

        // Fails with "unusable connector" when the id or name is blank, or when there is no https url and
        // the status is not "soon".
        [[nodiscard]] static Entry fromJSON(const JSONValue &json, const QString &path = {});
        [[nodiscard]] JSONValue toJSON() const;
        [[nodiscard]] bool canConnect() const;
    };

    std::vector<Entry> entries;
    std::vector<LocalServerTemplate> localServers;

    bool operator==(const ConnectorsCatalogConfiguration &) const = default;

    // Never fails: a value that is not an array gives an empty catalogue; unusable elements are dropped.
    [[nodiscard]] static ConnectorsCatalogConfiguration fromJSON(const JSONValue &json);
    // Entries first, then templates.
    [[nodiscard]] JSONValue toJSON() const;
};

// The built-in catalogue of seventeen services.
[[nodiscard]] const ConnectorsCatalogConfiguration &connectorsCatalogDefault();

} // namespace tessary
