/*
 * Reads a JSON array that mixes remote services with local-server templates, sorts the elements
 * into two lists and writes them back as one array. The catalogue reader looks at an element's
 * kind, hands it to the matching strict reader and drops it when that reader throws, so one bad
 * element costs only itself. The strict readers share the helpers at the top, which trim text and
 * report a failure under a member's path. The built-in catalogue fills the same structures
 * straight from a table, without going through JSON.
 */
#include "Tessary/config/ConnectorsCatalog.h"

#include "Tessary/mcp/JSONNumbers.h"

namespace tessary {

namespace {

// A string member trimmed at both ends; another JSON type gives absent.
std::optional<QString> trimmedString(const JSONValue::Object &object, QStringView key)
{
    // Absent and empty stay apart here: a missing member or a number gives nullopt, while "   "
    // gives an engaged empty string. Required members need isBlank to catch both; optional ones
    // fall back with value_or.
    const auto found = object.find(key.toString());
    if (found == object.end())
        return std::nullopt;
    auto text = found->second.asString();
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Expects text that trimmedString has already trimmed, which is why isEmpty is enough: "  "
// arrives here as "".
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

// Does not return, and the readers rely on that: they dereference their optionals right after the
// blank checks that end here.
[[noreturn]] void unusable(const QString &path, QStringView key, const char *what)
{
    decoding::fail(decoding::memberPath(path, key), QString::fromLatin1(what));
}

// The element is a local-server template: its `kind`, trimmed, is exactly "local".
bool isLocalKind(const JSONValue &json)
{
    // The comparison is case-sensitive after trimming: " local " is a template, while "Local" is
    // not and gets read as a remote service.
    const auto kind = json[u"kind"].asString();
    return kind && kind->trimmed() == QLatin1String("local");
}

// A character that could make a shown command differ from what a terminal runs, or hide part of a name: control
// characters and line breaks, zero-width characters, and the marks that reorder text (bidi embeddings, overrides
// and isolates, the byte-order mark).
bool isDeceptiveCharacter(char32_t c)
{
    // The first range takes in the tab as well, so a tab inside a command or a name is refused
    // just like a line break.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)
        || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || c == 0x061C;
}

bool holdsDeceptiveCharacter(const QString &text)
{
    // Goes through whole code points, so a character outside the basic plane is tested once by its
    // real value and not as two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        if (isDeceptiveCharacter(c))
            return true;
    }
    return false;
}

// The member under its written name, or under the older spelling the program once wrote; null when neither.
const JSONValue &memberOf(const JSONValue &json, QStringView key, QStringView olderKey)
{
    // An explicit null counts as not written, so the older spelling is still tried. When both hold
    // a value, the first key wins: with port_default 9000 and portDefault 9100 the result is 9000.
    const JSONValue &value = json[key];
    return value.isNull() ? json[olderKey] : value;
}

} // namespace

LocalServerTemplate LocalServerTemplate::fromJSON(const JSONValue &json, const QString &path)
{
    const auto &object = decoding::readObject(json, path);
    const auto unusableTemplate = [&](QStringView key) { unusable(path, key, "unusable local server"); };
    // The catalogue has already sorted by kind, but this reader can also be called directly, so it
    // checks the kind itself.
    if (!isLocalKind(json))
        unusableTemplate(u"kind");
    LocalServerTemplate t;
    const auto id = trimmedString(object, u"id");
    const auto name = trimmedString(object, u"name");
    const auto run = trimmedString(object, u"run");
    if (isBlank(id))
        unusableTemplate(u"id");
    if (isBlank(name))
        unusableTemplate(u"name");
    // Both placeholders must appear literally: "serve --port {port} --token {token}" passes, and
    // the same command without "{token}" drops the template. The blank test comes first because
    // run may be absent and is dereferenced after it.
    if (isBlank(run) || !run->contains(u"{port}") || !run->contains(u"{token}"))
        unusableTemplate(u"run");
    t.id = *id;
    t.name = *name;
    t.run = *run;
    t.by = trimmedString(object, u"by").value_or(QString());
    t.blurb = trimmedString(object, u"blurb").value_or(QString());
    // Copies the member without looking at its shape; null and absent both become nullopt. Where
    // both arguments are the same key, the member has just one spelling.
    const auto optionalMember = [&](QStringView key, QStringView olderKey) -> std::optional<JSONValue> {
        const JSONValue &value = memberOf(json, key, olderKey);
        return value.isNull() ? std::nullopt : std::optional(value);
    };
    t.requires_ = optionalMember(u"requires", u"requires");
    t.install = optionalMember(u"install", u"install");
    t.inApp = optionalMember(u"in_app", u"inApp");
    t.notReady = optionalMember(u"not_ready", u"notReady");
    // What the person is asked to paste into a terminal, and the names the card shows beside it, must read
    // exactly as they run: a template that could hide or reorder characters is not used at all.
    const auto install = t.install ? t.install->asString() : std::nullopt;
    // Runs on trimmed text, so a line break at the very end of a command does no harm, while one
    // in the middle drops the template. The failure is reported under run even when install is the
    // cause.
    if (holdsDeceptiveCharacter(t.run) || (install && holdsDeceptiveCharacter(install->trimmed())))
        unusableTemplate(u"run");
    if (holdsDeceptiveCharacter(t.id) || holdsDeceptiveCharacter(t.name) || holdsDeceptiveCharacter(t.by))
        unusableTemplate(u"name");
    // A check that cannot be used is left out and the template stays. {"tool": "ping"} gives ping
    // with empty arguments, but {"tool": "ping", "arguments": [1]} gives no check at all, since
    // arguments are present and not an object.
    if (const auto *check = json[u"check"].asObject()) {
        auto tool = json[u"check"][u"tool"].asString();
        const JSONValue &arguments = json[u"check"][u"arguments"];
        if (tool && (arguments.isObject() || !check->count(QStringLiteral("arguments"))))
            t.check = Check{*tool, arguments.isObject() ? arguments : JSONValue(JSONValue::Object{})};
    }
    // A text such as "9000" is not a number, so the default 8765 stays in place; a real number
    // like 80 is taken over and then fails the range test below.
    if (auto port = memberOf(json, u"port_default", u"portDefault").asNumber()) {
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
    // The kind is written as a constant because the struct does not keep it; without it, reading
    // the result back would treat the template as a remote service. The port and the two members
    // after it go out under the spellings memberOf accepts as its second choice.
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
    // Lower case lets " Soon " match the "soon" that the test below and canConnect compare with.
    if (e.status)
        e.status = e.status->toLower();
    e.url = httpsAddress(trimmedString(object, u"url"));
    const auto id = trimmedString(object, u"id");
    const auto name = trimmedString(object, u"name");
    // An absent status also compares unequal to "soon", so an entry with neither address nor
    // status fails. The failure is reported under url whichever of the three conditions was met.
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
    // The status outranks the address: an entry marked "soon" that already carries a url is kept
    // and shown, yet cannot be connected.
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
        // An element that is not an object goes to Entry::fromJSON, whose readObject refuses it,
        // so it is dropped like other unusable ones.
        const bool isTemplate = element.isObject() && isLocalKind(element);
        // The try sits inside the loop so that a failure skips one element; around the loop it
        // would lose the rest of the array.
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
    // The original mixing of services and templates is not kept, only the order within each list.
    // Reading the result again sorts it into the same two lists.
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
    // Built once, on the first call; the language makes that initialisation thread-safe, and the
    // returned reference stays valid until static objects are destroyed at exit.
    static const ConnectorsCatalogConfiguration catalogue = [] {
        struct Row {
            const char *id, *name, *by, *blurb, *url, *note;
        };
        // These rows skip the trimming and checks of Entry::fromJSON, so a new row must itself
        // have a non-blank id and name, and either an https address or a note.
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
            // The address alone decides the case: a row without one becomes "soon" with its note,
            // as with gmail, and a note on a row with an address would be ignored.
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
