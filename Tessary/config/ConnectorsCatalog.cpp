#include "Tessary/config/ConnectorsCatalog.h"

#include "Tessary/mcp/JSONNumbers.h"

namespace tessary {

namespace {

// A string member trimmed at both ends; another JSON type gives absent.
std::optional<QString> trimmedString(const JSONValue::Object &object, QStringView key)
{
    const auto found = object.find(key.toString());
    if (found == object.end())
        return std::nullopt;
    auto text = found->second.asString();
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Only an address whose scheme is written "https" exactly counts.
std::optional<ConfigurationURL> httpsAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto url = ConfigurationURL::parse(*text);
    if (!url || url->writtenScheme() != u"https")
        return std::nullopt;
    return url;
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

[[noreturn]] void unusable(const QString &path, QStringView key, const char *what)
{
    decoding::fail(decoding::memberPath(path, key), QString::fromLatin1(what));
}

} // namespace

LocalServerTemplate LocalServerTemplate::fromJSON(const JSONValue &json, const QString &path)
{
    const auto &object = decoding::readObject(json, path);
    const auto unusableTemplate = [&](QStringView key) { unusable(path, key, "unusable local server"); };
    if (json[u"kind"].asString() != QStringLiteral("local"))
        unusableTemplate(u"kind");
    LocalServerTemplate t;
    const auto id = trimmedString(object, u"id");
    const auto name = trimmedString(object, u"name");
    const auto run = trimmedString(object, u"run");
    if (isBlank(id))
        unusableTemplate(u"id");
    if (isBlank(name))
        unusableTemplate(u"name");
    if (isBlank(run) || !run->contains(u"{port}") || !run->contains(u"{token}"))
        unusableTemplate(u"run");
    t.id = *id;
    t.name = *name;
    t.run = *run;
    t.by = trimmedString(object, u"by").value_or(QString());
    t.blurb = trimmedString(object, u"blurb").value_or(QString());
    const auto optionalMember = [&](QStringView key) -> std::optional<JSONValue> {
        const JSONValue &value = json[key];
        return value.isNull() ? std::nullopt : std::optional(value);
    };
    t.requires_ = optionalMember(u"requires");
    t.install = optionalMember(u"install");
    t.inApp = optionalMember(u"inApp");
    t.notReady = optionalMember(u"notReady");
    if (const auto *check = json[u"check"].asObject()) {
        auto tool = json[u"check"][u"tool"].asString();
        const JSONValue &arguments = json[u"check"][u"arguments"];
        if (tool && (arguments.isObject() || !check->count(QStringLiteral("arguments"))))
            t.check = Check{*tool, arguments.isObject() ? arguments : JSONValue(JSONValue::Object{})};
    }
    if (auto port = json[u"portDefault"].asNumber()) {
        if (auto integer = checkedInteger(*port))
            t.portDefault = *integer;
    }
    if (t.portDefault < 1024 || t.portDefault > 65535)
        unusableTemplate(u"portDefault");
    return t;
}

JSONValue LocalServerTemplate::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("kind"), "local")
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("by"), by)
        .set(QStringLiteral("blurb"), blurb)
        .setOptional(QStringLiteral("requires"), requires_)
        .setOptional(QStringLiteral("install"), install)
        .set(QStringLiteral("run"), run)
        .set(QStringLiteral("portDefault"), portDefault)
        .setOptional(QStringLiteral("inApp"), inApp)
        .setOptional(QStringLiteral("notReady"), notReady);
    if (check)
        w.set(QStringLiteral("check"), ObjectWriter().set(QStringLiteral("tool"), check->tool).set(QStringLiteral("arguments"), check->arguments).value());
    return w;
}

ConnectorsCatalogConfiguration::Entry ConnectorsCatalogConfiguration::Entry::fromJSON(const JSONValue &json, const QString &path)
{
    const auto &object = decoding::readObject(json, path);
    Entry e;
    e.status = trimmedString(object, u"status");
    if (e.status)
        e.status = e.status->toLower();
    e.url = httpsAddress(trimmedString(object, u"url"));
    const auto id = trimmedString(object, u"id");
    const auto name = trimmedString(object, u"name");
    if (isBlank(id) || isBlank(name) || (!e.url && e.status != QStringLiteral("soon")))
        unusable(path, u"url", "unusable connector");
    e.id = *id;
    e.name = *name;
    e.by = trimmedString(object, u"by").value_or(QString());
    e.blurb = trimmedString(object, u"blurb").value_or(QString());
    e.note = trimmedString(object, u"note");
    e.icon = httpsAddress(trimmedString(object, u"icon"));
    return e;
}

JSONValue ConnectorsCatalogConfiguration::Entry::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("by"), by)
        .set(QStringLiteral("blurb"), blurb)
        .setOptional(QStringLiteral("url"), url)
        .setOptional(QStringLiteral("icon"), icon)
        .setOptional(QStringLiteral("status"), status)
        .setOptional(QStringLiteral("note"), note);
}

bool ConnectorsCatalogConfiguration::Entry::canConnect() const
{
    if (status == QStringLiteral("soon"))
        return false;
    return url.has_value();
}

ConnectorsCatalogConfiguration ConnectorsCatalogConfiguration::fromJSON(const JSONValue &json)
{
    ConnectorsCatalogConfiguration catalogue;
    const auto *elements = json.asArray();
    if (!elements)
        return catalogue;
    for (const auto &element : *elements) {
        const bool isTemplate = element.isObject() && element[u"kind"].asString() == QStringLiteral("local");
        try {
            if (isTemplate)
                catalogue.localServers.push_back(LocalServerTemplate::fromJSON(element));
            else
                catalogue.entries.push_back(Entry::fromJSON(element));
        } catch (const ConfigurationDecodingError &) {
            // An unusable element is left out; the rest of the catalogue stands.
        }
    }
    return catalogue;
}

JSONValue ConnectorsCatalogConfiguration::toJSON() const
{
    JSONValue::Array array;
    array.reserve(entries.size() + localServers.size());
    for (const auto &entry : entries)
        array.push_back(entry.toJSON());
    for (const auto &server : localServers)
        array.push_back(server.toJSON());
    return JSONValue(std::move(array));
}

const ConnectorsCatalogConfiguration &connectorsCatalogDefault()
{
    static const ConnectorsCatalogConfiguration catalogue = [] {
        struct Row {
            const char *id, *name, *by, *blurb, *url, *note;
        };
        static const Row rows[] = {
            {"notion", "Notion", "Notion", "Scripts, notes and shot lists from your pages", "https://mcp.notion.com/mcp", nullptr},
            {"canva", "Canva", "Canva", "Designs, thumbnails and brand assets", "https://mcp.canva.com/mcp", nullptr},
            {"dropbox", "Dropbox", "Dropbox", "Footage, music and files in your Dropbox", "https://mcp.dropbox.com/mcp", nullptr},
            {"cloudinary", "Cloudinary", "Cloudinary", "Your image and video library",
                "https://asset-management.mcp.cloudinary.com/mcp", nullptr},
            {"miro", "Miro", "Miro", "Boards for mood, story and shot planning", "https://mcp.miro.com/", nullptr},
            {"airtable", "Airtable", "Airtable", "Content calendars and shot databases", "https://mcp.airtable.com/mcp", nullptr},
            {"linear", "Linear", "Linear", "Production tasks and issues", "https://mcp.linear.app/mcp", nullptr},
            {"atlassian", "Jira and Confluence", "Atlassian", "Tasks, briefs and docs", "https://mcp.atlassian.com/v1/mcp", nullptr},
            {"monday", "monday.com", "monday.com", "Boards and production schedules", "https://mcp.monday.com/mcp", nullptr},
            {"clickup", "ClickUp", "ClickUp", "Tasks, docs and deadlines", "https://mcp.clickup.com/mcp", nullptr},
            {"gmail", "Gmail", "Google", "Your mail", nullptr, "Google has to review Vemaris first"},
            {"google_drive", "Google Drive", "Google", "Files in your Drive", nullptr, "Google has to review Vemaris first"},
            {"google_calendar", "Google Calendar", "Google", "Your calendar", nullptr, "Google has to review Vemaris first"},
            {"youtube", "YouTube", "Google", "Your channel and videos", nullptr, "Google has to review Vemaris first"},
            {"slack", "Slack", "Slack", "Messages and channels", nullptr, "Slack has to approve Vemaris first"},
            {"box", "Box", "Box", "Files in your Box", nullptr, "Box has to approve Vemaris first"},
            {"figma", "Figma", "Figma", "Your designs", nullptr, "Figma has to approve Vemaris first"},
        };
        ConnectorsCatalogConfiguration built;
        for (const auto &row : rows) {
            ConnectorsCatalogConfiguration::Entry entry;
            entry.id = QString::fromUtf8(row.id);
            entry.name = QString::fromUtf8(row.name);
            entry.by = QString::fromUtf8(row.by);
            entry.blurb = QString::fromUtf8(row.blurb);
            if (row.url) {
                entry.url = ConfigurationURL::parse(QString::fromUtf8(row.url));
            } else {
                entry.status = QStringLiteral("soon");
                entry.note = QString::fromUtf8(row.note);
            }
            built.entries.push_back(std::move(entry));
        }
        return built;
    }();
    return catalogue;
}

} // namespace tessary
