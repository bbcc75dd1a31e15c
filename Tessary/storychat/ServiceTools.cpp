/*
 * Offers the tools of the person's other connected services to the chat model and runs the ones it
 * calls. Building an offer walks the candidates in order under a count and a byte limit, and keeps
 * two results for later: the routes by local name and the tools left out. Running a route passes
 * the mode check, the person's consent and a possible reconnect before the call goes out, and the
 * outcome comes back as text for the model. Tools that declare a confirmation field take a
 * separate path that asks for a price first and sends the charge through PaidCall.
 */
#include "Tessary/storychat/ServiceTools.h"

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

constexpr qint64 kMostClientTools = 40;
// Covers the whole list of client tools: offerAfter takes off the size of the chat's own tools
// before service tools get the rest.
constexpr qint64 kMostDefinitionBytes = 64000;
constexpr double kServiceToolTimeout = 120;
constexpr qsizetype kLongestAnswer = 40000;
constexpr qsizetype kLongestShownArguments = 600;

constexpr qsizetype kLongestLocalName = 64;
// A shortened name is at most these 55 characters, an underscore and 8 hex digits: 64 in all,
// exactly kLongestLocalName. The two constants must change together.
constexpr qsizetype kHashedNamePrefix = 55;
constexpr qsizetype kLongestDescription = 1000;

QString trimmedUnderscores(QString text)
{
    while (text.startsWith(u'_'))
        text.remove(0, 1);
    while (text.endsWith(u'_'))
        text.chop(1);
    return text;
}

} // namespace

// The off text is compared whole, but a refusal goes on with the service and the tool after its
// prefix, so only its start is compared. The refusals written in runServiceTool and
// runPaidServiceTool must keep that prefix to be recognised here.
bool isServiceToolRefusal(const QString &text)
{
    return text == QLatin1String(kServiceToolsOffText) || text.startsWith(QLatin1String(kServiceToolRefusedPrefix));
}

bool isServiceToolStop(const QString &text)
{
    return text == QLatin1String(kServiceToolStoppedText) || text == QLatin1String(kServiceToolClosedText)
        || text == QLatin1String(kServiceToolLeftText);
}

namespace {

// A size in the plain form the chat model reads, whatever the person's language: "512 bytes", "12.3 KB".
QString plainSize(qint64 bytes)
{
    // The traditional format steps its units by 1024, so 1536 bytes come out as 1.5 of the first
    // unit.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The picture types the chat model reads, and the most bytes of one sent beside a tool's answer.
constexpr qsizetype kLargestAnswerPicture = 5 * 1024 * 1024;
bool isReadablePictureType(const QString &mime)
{
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
        QStringLiteral("image/webp")};
    return types.contains(mime.toLower());
}

// Stands in for the media in the answer's text: a PNG of 640 by 480 reads "[picture: image/png,
// 640×480]". Types that are neither image nor video are labelled as sound, and those two kinds
// give a byte size instead of dimensions.
QString mediaLine(const MCPCallResult::Media &media)
{
    QStringList details{media.mimeType};
    if (media.mimeType.startsWith(QLatin1String("image/"))) {
        if (media.data) {
            QBuffer buffer;
            buffer.setData(*media.data);
            buffer.open(QIODevice::ReadOnly);
            // Only the picture's header is read for its size.
            const QSize size = QImageReader(&buffer).size();
            // Data whose header cannot be read gives an invalid size, and the line then goes
            // without dimensions.
            if (size.isValid())
                details << QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
        }
        if (media.url)
            details << media.url->toString();
        return QStringLiteral("[picture: ") + details.join(QStringLiteral(", ")) + u']';
    }
    if (media.data)
        details << plainSize(media.data->size());
    if (media.url)
        details << media.url->toString();
    const char *kind = media.mimeType.startsWith(QLatin1String("video/")) ? "[clip: " : "[sound: ";
    return QString::fromLatin1(kind) + details.join(QStringLiteral(", ")) + u']';
}

} // namespace

// Turns each part of the result into a line, in the service's order, and carries at most one
// picture beside the text. The error flag is passed on as it is, so a failed call still delivers
// its content.
ServiceToolAnswer serviceToolAnswer(const MCPCallResult &result)
{
    ServiceToolAnswer answer;
    answer.isError = result.isError;
    // The content as the service wrote it, never the readable list a person is shown of its structured part.
    const std::vector<MCPCallResult::Part> parts = result.contentParts();
    QStringList lines;
    bool carriesStructured = false;
    using Kind = MCPCallResult::Part::Kind;
    for (const MCPCallResult::Part &part : parts) {
        switch (part.kind) {
        case Kind::text:
            if (!part.text.isEmpty())
                lines << part.text;
            // Remembers across all the parts whether one text already is the structured content.
            // Without it the same JSON would be appended a second time below and use up the length
            // limit.
            carriesStructured = carriesStructured || result.isStructuredContentText(part.text);
            break;
        case Kind::media:
            lines << mediaLine(*part.media);
            // The line for the media is already written, so a picture that fails this test is
            // still mentioned. The first one that passes takes the single place: after a 6 MiB
            // PNG, a following 1 MiB JPEG is the one sent.
            if (!answer.picture && part.media->data && isReadablePictureType(part.media->mimeType)
                && part.media->data->size() <= kLargestAnswerPicture) {
                answer.picture = ServiceToolAnswer::Picture{QString::fromLatin1(part.media->data->toBase64()),
                    part.media->mimeType.toLower()};
            }
            break;
        case Kind::file: {
            QStringList details;
            details << (part.text.isEmpty() ? QStringLiteral("unnamed") : part.text);
            if (!part.mimeType.isEmpty())
                details << part.mimeType;
            details << plainSize(part.data.size());
            lines << QStringLiteral("[file: ") + details.join(QStringLiteral(", ")) + u']';
            break;
        }
        case Kind::link:
            // A link with no text, or with its address as text, names the address once instead of
            // twice.
            if (part.text.isEmpty() || part.text == part.address)
                lines << QStringLiteral("[link: ") + part.address + u']';
            else
                lines << QStringLiteral("[link: ") + part.text + QStringLiteral(", ") + part.address + u']';
            break;
        }
    }
    // The structured data itself beside the texts, unless a text already is it.
    const std::optional<QString> structured = result.structuredJSON();
    if (structured && !carriesStructured)
        lines << QStringLiteral("Structured content (JSON): ") + *structured;
    // The result's own text is used only when there are neither parts nor structured data. The cut
    // comes last and applies to both cases; since the structured JSON is the last line, it is the
    // first to be shortened.
    answer.text = (parts.empty() && !structured ? result.text() : lines.join(u'\n')).left(kLongestAnswer);
    return answer;
}

// A missing or unknown stored value reads as ask, so the general question is dropped only for the
// exact word "allowEverything".
ServiceToolMode serviceToolMode(const Defaults &defaults)
{
    const QString raw = defaults.value(QString::fromLatin1(kServiceToolsModeKey)).toString();
    if (raw == QLatin1String("allowEverything"))
        return ServiceToolMode::allowEverything;
    if (raw == QLatin1String("off"))
        return ServiceToolMode::off;
    return ServiceToolMode::ask;
}

// The inverse of serviceToolMode. The words must match the ones compared there, or a stored choice
// would read back as ask.
QString serviceToolModeRawValue(ServiceToolMode mode)
{
    switch (mode) {
    case ServiceToolMode::allowEverything: return QStringLiteral("allowEverything");
    case ServiceToolMode::off: return QStringLiteral("off");
    case ServiceToolMode::ask: break;
    }
    return QStringLiteral("ask");
}

// Each run of characters outside a-z and 0-9 becomes one underscore, and underscores at the ends
// are dropped: "My Drive (v2)" gives "my_drive_v2". A name with no such letter or digit gives an
// empty component.
QString ServiceToolRoute::nameComponent(const QString &text)
{
    QString component;
    const QString lower = text.toLower();
    for (const char32_t scalar : lower.toUcs4()) {
        if ((scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9'))
            component += QChar(char16_t(scalar));
        else if (!component.endsWith(u'_'))
            component += u'_';
    }
    return trimmedUnderscores(component);
}

// Joins both components: "Drive" and "read file" give "local_drive_read_file". The digest form is
// used when that name is longer than 64 characters or already taken.
QString ServiceToolRoute::localName(const QString &service, const QString &tool, const QSet<QString> &taken)
{
    const QString name = QStringLiteral("local_") + nameComponent(service) + u'_' + nameComponent(tool);
    if (name.size() <= kLongestLocalName && !taken.contains(name))
        return name;
    // The digest of the names themselves tells apart services whose components are the same ("Drive", "drive").
    const QByteArray digest = QCryptographicHash::hash((service + u'/' + tool).toUtf8(), QCryptographicHash::Md5).toHex();
    // The cut may end on an underscore, so it is trimmed before the separator is added; otherwise
    // two would stand in a row.
    return trimmedUnderscores(name.left(kHashedNamePrefix)) + u'_' + QString::fromLatin1(digest.left(8));
}

// These keys are what the defaults store, so changing their form would lose the person's choices.
// They use the provider's id rather than its name, which lets a choice survive a renaming, and
// they keep the tool's name exactly as the server writes it.
QString serviceToolChoiceKey(const QUuid &providerID, const QString &tool)
{
    return providerID.toString(QUuid::WithoutBraces).toUpper() + u'/' + tool;
}

// Fills the offer greedily in the candidates' order, so earlier services get room first. A
// definition too large for the remaining bytes is skipped and later ones are still tried. With 100
// bytes and definitions of 60, 50 and 30, the first brings the use to 62, the second would need
// 113 and is left out, and the third ends at 93.
ServiceToolDefinitions serviceToolDefinitionsWithin(const std::vector<ServiceToolCandidate> &candidates, qint64 toolSlots,
    qint64 bytes, const QSet<QString> &taken, const QSet<QString> &leftOutByPerson)
{
    using Reason = ServiceToolLeftOut::Reason;
    ServiceToolDefinitions result;
    // Grows only with accepted names. A left-out tool does not reserve its name, so a later tool
    // may be offered under the name recorded for it; leftOutRoute allows for that.
    QSet<QString> given = taken;
    // The definitions go out as one JSON array: "[" and "]" and a comma between two.
    qint64 used = 2;
    for (const ServiceToolCandidate &candidate : candidates) {
        for (const MCPTool &tool : candidate.tools) {
            const QString name = ServiceToolRoute::localName(candidate.service, tool.name, given);
            const ServiceToolRoute route{candidate.providerID, candidate.service, tool.name};
            const auto leaveOut = [&](Reason reason) {
                // The person's own choices are listed but not counted, so `omitted` covers only
                // the tools that were wanted and could not be offered.
                if (reason != Reason::leftOutByPerson)
                    ++result.omitted;
                result.leftOut.push_back(ServiceToolLeftOut{route, name, reason});
            };
            // Tested before the limits, so that a tool the person left out is reported with that
            // reason even when there was no room anyway.
            if (leftOutByPerson.contains(serviceToolChoiceKey(candidate.providerID, tool.name))) {
                leaveOut(Reason::leftOutByPerson);
                continue;
            }
            if (qint64(result.definitions.size()) >= toolSlots) {
                leaveOut(Reason::noRoom);
                continue;
            }
            // A tool that declares no object schema gets one without properties, so that each
            // definition carries an object as its input schema.
            const JSONValue schema = tool.inputSchema.isObject()
                ? tool.inputSchema
                : JSONValue::object({{"type", "object"}, {"properties", JSONValue(JSONValue::Object{})}});
            // The service's name stands first, so the cut to 1000 characters takes from the end of
            // the description and the model can still tell whose tool it is.
            const QString description = candidate.service + QStringLiteral(": ") + tool.description.value_or(tool.name);
            const JSONValue definition(JSONValue::Object{{QStringLiteral("name"), JSONValue(name)},
                {QStringLiteral("description"), JSONValue(description.left(kLongestDescription))},
                {QStringLiteral("input_schema"), schema}});
            qint64 size = 0;
            try {
                size = definition.serialized().size();
            } catch (const JSONEncodeError &) {
                // A definition that cannot be written as JSON drops out alone; kept in the list,
                // it would make the whole array impossible to encode.
                leaveOut(Reason::notEncodable);
                continue;
            }
            const qint64 withComma = size + (result.definitions.empty() ? 0 : 1);
            if (used + withComma > bytes) {
                leaveOut(Reason::tooLarge);
                continue;
            }
            used += withComma;
            result.definitions.push_back(definition);
            given.insert(name);
            result.routes[name] = route;
        }
    }
    return result;
}

// Gives one line for each reason that occurs, in the fixed order of the loop. Three tools are
// named and the others counted: five tools under one reason end in "and 2 more". The texts
// returned by `text` must keep the %lld and %@ marks, because the values are put in afterwards.
QStringList serviceToolsLeftOutLines(const std::vector<ServiceToolLeftOut> &leftOut, qint64 toolLimit,
    const std::function<QString(const char *)> &text)
{
    using Reason = ServiceToolLeftOut::Reason;
    constexpr qsizetype kNamed = 3;
    QStringList lines;
    for (const Reason reason : {Reason::noRoom, Reason::tooLarge, Reason::notEncodable, Reason::leftOutByPerson}) {
        QStringList named;
        qint64 more = 0;
        for (const ServiceToolLeftOut &each : leftOut) {
            if (each.reason != reason)
                continue;
            if (named.size() < kNamed)
                named << each.route.service + QStringLiteral(" · ") + each.route.tool;
            else
                ++more;
        }
        if (named.isEmpty())
            continue;
        QString names = named.join(QStringLiteral(", "));
        if (more > 0)
            names += u' ' + text("and %lld more").replace(QLatin1String("%lld"), QString::number(more));
        QString line;
        switch (reason) {
        case Reason::noRoom:
            line = text("No room among the %lld tools a message may offer (the services listed first go first): %@")
                       .replace(QLatin1String("%lld"), QString::number(toolLimit));
            break;
        case Reason::tooLarge:
            line = text("Too large to send with the other tools: %@");
            break;
        case Reason::notEncodable:
            line = text("A description that cannot be sent: %@");
            break;
        case Reason::leftOutByPerson:
            line = text("Left out by you: %@");
            break;
        }
        // The names go in last, so a "%lld" inside a service's or tool's name is not taken for the
        // limit's mark.
        lines << line.replace(QLatin1String("%@"), names);
    }
    return lines;
}

QString serviceToolsLeftOutCount(qint64 count, const std::function<QString(const char *)> &text)
{
    return (count == 1 ? text("%lld service tool not offered") : text("%lld service tools not offered"))
        .replace(QLatin1String("%lld"), QString::number(count));
}

// Fixed English, unlike serviceToolsLeftOutLines, whose sentences go through a text lookup.
QString serviceToolNotOfferedText(const ServiceToolLeftOut &leftOut, qint64 toolLimit)
{
    using Reason = ServiceToolLeftOut::Reason;
    QString why;
    switch (leftOut.reason) {
    case Reason::noRoom:
        why = QStringLiteral("there was no room for it among the %1 tools a message may offer").arg(toolLimit);
        break;
    case Reason::tooLarge:
        why = QStringLiteral("its description was too large to send with the other tools");
        break;
    case Reason::notEncodable:
        why = QStringLiteral("its description cannot be sent");
        break;
    case Reason::leftOutByPerson:
        why = QStringLiteral("the person left it out");
        break;
    }
    return leftOut.route.service + QStringLiteral(" could not run ") + leftOut.route.tool
        + QStringLiteral(": it is not offered to the chat now (") + why
        + QStringLiteral("). The person chooses the chat's tools in Settings › Connections.");
}

// Reads maxItems of the client_tools property in the input schema of chat_send, as a number or as
// a string holding one, and clamps it to 0 through 40. So 12.7 gives 12, -3 gives 0 and 100 gives
// 40; a limit that is missing or unreadable gives 40.
qint64 clientToolLimit(const std::vector<MCPTool> &serviceTools)
{
    for (const MCPTool &tool : serviceTools) {
        if (tool.name != QLatin1String("chat_send"))
            continue;
        const JSONValue *properties = tool.inputSchema.find("properties");
        const JSONValue *clientTools = properties ? properties->find("client_tools") : nullptr;
        const JSONValue *maxItems = clientTools ? clientTools->find("maxItems") : nullptr;
        if (!maxItems)
            break;
        std::optional<double> limit;
        if (maxItems->isNumber())
            limit = maxItems->asNumber();
        else if (maxItems->isString())
            limit = maxItems->doubleValue();
        // A limit that no whole number holds leaves the cap in force.
        if (!limit || !std::isfinite(*limit) || std::abs(*limit) > 1e15)
            break;
        // The range test has to come before this cast, because converting a double that qint64
        // cannot hold is undefined behaviour.
        return std::max<qint64>(0, std::min<qint64>(kMostClientTools, qint64(std::trunc(*limit))));
    }
    return kMostClientTools;
}

// Reads a value as a lenient service might: "yes", 1 and a non-empty list count as true, while "
// OFF ", null and an empty object do not. An unknown word counts as true. That leads to one
// question more, whereas the opposite error could let a confirmation through unasked when
// everything is allowed.
bool isTruthyArgument(const JSONValue &value)
{
    if (value.isBool())
        return value.asBool() == true;
    if (value.isNumber())
        return *value.asNumber() != 0;
    if (value.isString()) {
        const QString text = value.asString()->trimmed().toLower();
        bool isNumber = false;
        // Trying the number first covers spellings that the word list lacks, such as "0.00".
        const double number = text.toDouble(&isNumber);
        if (isNumber)
            return number != 0;
        static const QStringList falseWords{QString(), QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"),
            QStringLiteral("off"), QStringLiteral("null")};
        return !falseWords.contains(text);
    }
    if (const JSONValue::Array *array = value.asArray())
        return !array->empty();
    if (const JSONValue::Object *object = value.asObject())
        return !object->empty();
    return false;
}

namespace {

constexpr int kDeepestArguments = 64;

bool holdsConfirmation(const JSONValue &value, const QStringList &fields, int depth)
{
    // Arguments nested deeper than 64 levels are not searched further and count as a confirmation,
    // so they lead to a question. The limit also bounds the recursion for input that the model
    // wrote.
    if (depth > kDeepestArguments)
        return true;
    if (const JSONValue::Object *object = value.asObject()) {
        for (const auto &[key, member] : *object) {
            // A matching key counts only with a truthy value: {"options": {"Confirm": true}} is
            // found one level down, while {"confirm": false} is not.
            if (fields.contains(key, Qt::CaseInsensitive) && isTruthyArgument(member))
                return true;
            if (holdsConfirmation(member, fields, depth + 1))
                return true;
        }
    } else if (const JSONValue::Array *array = value.asArray()) {
        for (const JSONValue &element : *array) {
            if (holdsConfirmation(element, fields, depth + 1))
                return true;
        }
    }
    return false;
}

} // namespace

// "confirm" is looked for whatever the configuration says. Unset field names are skipped, since an
// empty name would match an empty key in the arguments.
bool argumentsAskForConfirmation(const JSONValue::Object &arguments, const QStringList &fields)
{
    QStringList names{QStringLiteral("confirm")};
    for (const QString &field : fields) {
        if (!field.isEmpty())
            names << field;
    }
    return holdsConfirmation(JSONValue(arguments), names, 0);
}

// The upload and status name lists are compared without case. A tool on neither list is left to
// the generation rules, which also get its description.
bool isRoutingTool(const RoutingConfiguration &routing, const QString &toolName, const std::optional<QString> &description)
{
    if (routing.upload.toolNames.contains(toolName, Qt::CaseInsensitive))
        return true;
    for (const auto &[kind, names] : routing.results.statusToolNames) {
        if (names.contains(toolName, Qt::CaseInsensitive))
            return true;
    }
    return matchesGenerationRules(routing, toolName, description);
}

// A second call returns the object already attached, so the signals are connected once.
ServiceTools *ServiceTools::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *tools = new ServiceTools(model);
    model.addFeature(tools);
    return tools;
}

ServiceTools *ServiceTools::of(const AppModel &model)
{
    return model.feature<ServiceTools>();
}

ServiceTools::ServiceTools(AppModel &model)
    : m_model(&model)
{
    // These signals only announce that the next offer may differ. The routes of the last offer
    // stay in place until serviceToolDefinitions runs again, so a call the model makes meanwhile
    // still finds its route.
    connect(&model, &AppModel::providersChanged, this, &ServiceTools::offerChanged);
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::serverInfoChanged, this, &ServiceTools::offerChanged);
        connect(connections, &ProviderConnections::connectionsChanged, this, &ServiceTools::offerChanged);
    }
    // Both functions are members that can be replaced; these are the defaults. The fixed timeout
    // in callTool is the same constant that runServiceTool names when it reports a slow service.
    candidates = [this] { return connectedCandidates(); };
    callTool = [](std::shared_ptr<MCPClient> client, QString tool, JSONValue::Object arguments,
                   MCPClient::ProgressHandler progress, CancellationToken stop) {
        return client->callToolReportingProgress(std::move(tool), std::move(arguments), kServiceToolTimeout,
            std::move(progress), std::move(stop));
    };
}

// Finds the provider that the chat itself runs on: the open workspace's, then the first built-in
// one, then the selected one. Its chat_send sets the tool limit, and its own tools are kept out of
// the candidates.
QUuid ServiceTools::serviceProviderID() const
{
    if (!m_model)
        return {};
    if (const auto *projects = StoryboardProjects::of(*m_model)) {
        if (const auto workspace = projects->currentStoryboardWorkspace())
            return workspace->providerId;
    }
    // The first built-in provider, else the selected one.
    for (const MCPProvider &provider : m_model->providers()) {
        if (provider.isBuiltIn)
            return provider.id;
    }
    return m_model->selectedProviderID();
}

std::vector<MCPTool> ServiceTools::serviceTools() const
{
    const auto *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        return {};
    const auto found = connections->serverInfo().find(serviceProviderID());
    return found == connections->serverInfo().end() ? std::vector<MCPTool>{} : found->second.tools;
}

// The pointer leads into the connections' server information, which may be replaced while a
// coroutine is suspended. Copy the tool before any co_await, as runServiceTool does.
const MCPTool *ServiceTools::listedTool(const ServiceToolRoute &route) const
{
    const auto *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        return nullptr;
    const auto info = connections->serverInfo().find(route.providerID);
    if (info == connections->serverInfo().end())
        return nullptr;
    for (const MCPTool &tool : info->second.tools) {
        if (tool.name == route.tool)
            return &tool;
    }
    return nullptr;
}

std::optional<QString> ServiceTools::toolDescription(const ServiceToolRoute &route) const
{
    const MCPTool *tool = listedTool(route);
    return tool ? tool->description : std::nullopt;
}

// Keeps the order of the model's provider list, which decides who gets room first. A provider
// needs both a client and known server information to appear, and the chat's own service is
// skipped.
std::vector<ServiceToolCandidate> ServiceTools::connectedCandidates() const
{
    std::vector<ServiceToolCandidate> offered;
    const auto *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        return offered;
    const QUuid service = serviceProviderID();
    for (const MCPProvider &provider : m_model->providers()) {
        const auto info = connections->serverInfo().find(provider.id);
        if (provider.id == service || !m_model->hasClient(provider.id) || info == connections->serverInfo().end())
            continue;
        offered.push_back({provider.id, provider.name, info->second.tools});
    }
    return offered;
}

// The chat's own tools come off both limits first: with a limit of 40 and 6 chosen tools, 34
// places are left. The subtraction stops at zero, so a chat that uses up a limit gets no service
// tools.
ServiceToolDefinitions ServiceTools::offerAfter(const std::vector<JSONValue> &chosen) const
{
    const qint64 toolSlots = std::max<qint64>(0, serviceToolLimit() - qint64(chosen.size()));
    qint64 taken = 0;
    try {
        taken = JSONValue(JSONValue::Array(chosen.begin(), chosen.end())).serialized().size();
    } catch (const JSONEncodeError &) {
        taken = 0;
    }
    // Both parts count a pair of brackets, while an array joining them has one pair and at most
    // one more comma. The joined list therefore stays below the limit, not just at it.
    const qint64 bytes = std::max<qint64>(0, kMostDefinitionBytes - taken);
    // A service tool never takes the name of one of the chat's own local tools.
    QSet<QString> chosenNames;
    for (const JSONValue &tool : chosen) {
        if (const auto name = tool["name"].plainText())
            chosenNames.insert(*name);
    }
    return serviceToolDefinitionsWithin(serviceToolCandidates(), toolSlots, bytes, chosenNames, leftOutByPerson());
}

// Makes the offer for a message and commits it: the routes, the count and the left-out list are
// replaced together, so the names the model calls are looked up in the offer it was given.
// nextServiceToolOffer computes the same without storing anything.
std::vector<JSONValue> ServiceTools::serviceToolDefinitions(const std::vector<JSONValue> &chosen)
{
    if (!m_model || serviceToolMode(*m_model->environment().defaults) == ServiceToolMode::off) {
        // Clearing the routes matters as much as returning nothing, since names from an earlier
        // offer would otherwise still resolve.
        m_routes.clear();
        m_omitted = 0;
        m_leftOut.clear();
        emit routesChanged();
        emit offerChanged();
        return {};
    }
    ServiceToolDefinitions offered = offerAfter(chosen);
    m_routes = std::move(offered.routes);
    m_omitted = offered.omitted;
    m_leftOut = std::move(offered.leftOut);
    // Signalled after all three members are set, so that a listener reading them sees a single
    // offer.
    emit routesChanged();
    emit offerChanged();
    return std::move(offered.definitions);
}

// Each co_await may outlast this object or the model, so both are held weakly and tested again
// before members are used. Most endings short of an answer return a text marked as an error, for
// the model to read.
QCoro::Task<ServiceToolAnswer> ServiceTools::runServiceTool(ServiceToolRoute route, JSONValue::Object arguments,
    CancellationToken stop, MCPClient::ProgressHandler progress)
{
    if (!m_model)
        co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolsOffText), true};
    QPointer<ServiceTools> self(this);
    const ServiceToolMode mode = serviceToolMode(*m_model->environment().defaults);
    // The mode is read again here because the person may have switched the tools off after they
    // were offered.
    if (mode == ServiceToolMode::off)
        co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolsOffText), true};

    // Even with everything allowed, a call that may charge or store something asks the person: one whose arguments
    // confirm, price or identify an operation, or one of the tools the routing generates, follows or uploads with.
    const RoutingConfiguration &routing = m_model->configuration().routing;
    QStringList fields = confirmFields;
    fields << routing.confirmation.confirmField << routing.confirmation.costField
           << routing.confirmation.operationIDField;
    const bool mustAsk = argumentsAskForConfirmation(arguments, fields)
        || isRoutingTool(routing, route.tool, toolDescription(route));
    // A tool that declares a confirmation is a paid call: it is asked about with its price, once that is known.
    const MCPTool *listed = listedTool(route);
    // Copied by value, because `listed` points into server information that may change during the
    // question or the reconnect.
    const std::optional<MCPTool> paidTool = listed && !routing.confirmation.confirmField.isEmpty()
            && schemaDeclaresProperty(listed->inputSchema, routing.confirmation.confirmField)
        ? std::optional(*listed)
        : std::nullopt;
    // A paid tool skips this question because runPaidServiceTool asks its own with the price;
    // otherwise the person would be asked twice. Other tools are asked about in ask mode, or in
    // any mode when mustAsk holds.
    if (!paidTool && (mode == ServiceToolMode::ask || mustAsk)) {
        auto asking = askConsent(route, arguments, std::nullopt, stop);
        const ConsentAnswer answer = co_await std::move(asking);
        if (answer == ConsentAnswer::stopped)
            co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolStoppedText), true};
        if (answer == ConsentAnswer::refused) {
            co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolRefusedPrefix) + route.service
                    + QStringLiteral(" · ") + route.tool + QStringLiteral("."),
                true};
        }
        if (!self)
            co_return ServiceToolAnswer{route.service + QStringLiteral(" is not connected on this computer."), true};
    }

    QPointer<AppModel> model = m_model;
    // Runs after the consent, so a refused call opens no connection. The outcome of the reconnect
    // is not examined here; the client lookup below decides whether it worked.
    if (!model->hasClient(route.providerID) && model->storedCredential(route.providerID)) {
        // A reconnect with the stored credential, through the model's own hook.
        if (const auto reconnect = model->hooks().setProviderSecret) {
            auto reconnecting = reconnect(std::nullopt, route.providerID);
            co_await reconnecting;
        }
    }
    if (!self || !model)
        co_return ServiceToolAnswer{route.service + QStringLiteral(" is not connected on this computer."), true};
    const auto client = model->clients().find(route.providerID);
    if (client == model->clients().end() || !client->second)
        co_return ServiceToolAnswer{route.service + QStringLiteral(" is not connected on this computer."), true};
    // Holding a share keeps the client alive through the call, even if the model drops it in the
    // meantime.
    std::shared_ptr<MCPClient> chosen = client->second;
    MCPCallResult result;
    // Catches a stop that came during the reconnect, before either the paid or the plain path
    // sends anything.
    if (stop.isCancelled())
        co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolStoppedText), true};
    if (paidTool) {
        auto paying = runPaidServiceTool(route, *paidTool, std::move(arguments), chosen, stop, std::move(progress));
        co_return co_await std::move(paying);
    }
    try {
        auto calling = callTool(chosen, route.tool, std::move(arguments), std::move(progress), stop);
        result = co_await calling;
    } catch (const CancellationError &) {
        co_return ServiceToolAnswer{QString::fromLatin1(kServiceToolStoppedText), true};
    } catch (...) {
        // A connected server that did not answer in time is slow, not gone.
        const bool slow = chosen->lastConnectionFailure() == URLFailure::timedOut;
        const QString reason = slow
            ? QStringLiteral("it is slow: no answer within %1 seconds, so the call was given up.")
                  .arg(qint64(kServiceToolTimeout))
            : connectionErrorText(std::current_exception());
        co_return ServiceToolAnswer{route.service + QStringLiteral(" could not run ") + route.tool + QStringLiteral(": ")
                + reason,
            true};
    }
    co_return serviceToolAnswer(result);
}

// Publishes the question in m_consent and waits until answerServiceToolConsent completes it or the
// stop token fires. Only one question is open at a time: a new one answers the earlier with a
// refusal.
QCoro::Task<ServiceTools::ConsentAnswer> ServiceTools::askConsent(ServiceToolRoute route, JSONValue::Object arguments,
    std::optional<QString> price, CancellationToken stop)
{
    QPointer<ServiceTools> self(this);
    // What will be sent, in the order the tool's schema writes its arguments and their members at every depth.
    QString json;
    const MCPTool *tool = listedTool(route);
    std::map<QString, QStringList> orders;
    if (tool) {
        orders = schemaOrdersOfValue(JSONValue(arguments), tool->inputSchema, tool->schemaMemberOrders);
        // Falls back to the tool's own property order for the top level, and leaves an order
        // already found there as it is.
        orders.try_emplace(QString(), tool->propertyOrder);
    }
    try {
        json = QString::fromUtf8(compactJSONInOrder(JSONValue(arguments), orders));
    } catch (const JSONEncodeError &) {
    }
    if (m_answer) {
        // The callback is moved out and the member cleared before it runs, so whatever it sets off
        // finds no stale answer to call.
        auto earlier = std::move(m_answer);
        m_answer = nullptr;
        earlier(false);
    }
    Completion<bool> answered;
    m_answer = [answered](bool allowed) mutable { answered.complete(allowed); };
    // Identifies this question. After a stop, the id shows whether m_consent still holds it or a
    // later question has taken its place.
    const QUuid asked = QUuid::createUuid();
    // The short text holds the first 600 characters and the flag tells that more follows: 600
    // characters are shown whole, 601 are marked as cut. The full text travels along as well.
    m_consent = ServiceToolConsent{asked, route, json.left(kLongestShownArguments),
        json.size() > kLongestShownArguments, json, std::move(price)};
    emit consentChanged();
    try {
        const bool allowed = co_await answered.wait(stop);
        co_return allowed ? ConsentAnswer::allowed : ConsentAnswer::refused;
    } catch (const CancellationError &) {
    }
    // Stopped while the question was open: the question goes with the call, and nothing is sent.
    if (self && m_consent && m_consent->id == asked) {
        // Reached only when the open question is still this call's own, so a stop does not
        // withdraw a question that belongs to another call.
        m_consent.reset();
        m_answer = nullptr;
        emit consentChanged();
    }
    co_return ConsentAnswer::stopped;
}

// Works in a fixed order: drop the model's confirmation, look for a held call, get a price, ask
// the person, then send. Each exit before the last step returns without the confirmed call having
// been sent.
QCoro::Task<ServiceToolAnswer> ServiceTools::runPaidServiceTool(ServiceToolRoute route, MCPTool tool,
    JSONValue::Object arguments, std::shared_ptr<MCPClient> client, CancellationToken stop,
    MCPClient::ProgressHandler progress)
{
    QPointer<ServiceTools> self(this);
    QPointer<AppModel> model = m_model;
    // A copy, since the model may be gone after an await; `confirmation` refers into this copy and
    // stays valid with it.
    const RoutingConfiguration routing = model->configuration().routing;
    const ConfirmationConfiguration &confirmation = routing.confirmation;
    // The confirmation is the person's, never the model's: what the model wrote of it is not sent.
    for (const QString &member : {confirmation.confirmField, confirmation.costField, confirmation.operationIDField}) {
        if (!member.isEmpty())
            arguments.erase(member);
    }
    const auto words = [](const QString &sentence) { return ServiceToolAnswer{sentence, true}; };
    // One held call per tool of the service: while one may have been charged, none goes beside it.
    auto paid = std::make_shared<PaidCall>(&model->savedWork(), QStringLiteral("service.tool"),
        route.providerID.toString(QUuid::WithoutBraces) + u'/' + tool.name);
    // Checked before the price is asked, so while an earlier call is unresolved not even the
    // pricing request goes out.
    if (paid->pickUpKept()) {
        co_return words(route.service + QStringLiteral(" · ") + route.tool + QStringLiteral(": ") + paid->lostText()
            + QStringLiteral(" It is checked again from Activity; nothing new was sent."));
    }

    // The price, asked in so many words (a service that takes a call naming no confirmation for a yes starts
    // nothing), then named in the question.
    JSONValue::Object asked = arguments;
    // Set on a copy. `arguments` stays free of confirmation members, and the question and the
    // final request are both built from it.
    asked.insert_or_assign(confirmation.confirmField, JSONValue(false));
    std::optional<GenerationQuote> quote;
    try {
        auto pricing = callTool(client, tool.name, std::move(asked), progress, stop);
        const MCPCallResult answer = co_await std::move(pricing);
        if (answer.isError)
            co_return words(route.service + QStringLiteral(" could not name a price for ") + route.tool
                + QStringLiteral(": ") + answer.text());
        quote = ResultInspector::quote(answer, tool, arguments, routing);
    } catch (const CancellationError &) {
        co_return words(QString::fromLatin1(kServiceToolStoppedText));
    } catch (...) {
        co_return words(route.service + QStringLiteral(" could not name a price for ") + route.tool + QStringLiteral(": ")
            + connectionErrorText(std::current_exception()));
    }
    if (!self || !model)
        co_return words(route.service + QStringLiteral(" is not connected on this computer."));
    if (!quote || !quote->expectedCost) {
        co_return words(route.service + QStringLiteral(" named no price for ") + route.tool
            + QStringLiteral(", so it was not run: nothing is run at a price nobody named."));
    }
    const QString language = model->environment().interfaceLanguage ? model->environment().interfaceLanguage()
                                                                     : QStringLiteral("en");
    // Fixed before the question and handed to PaidCall afterwards, so the price the person agreed
    // to is the one the call is sent under.
    const PaidCallQuote price{*quote->expectedCost, quote->operationID};
    auto asking = askConsent(route, arguments, paidPriceCreditsText(price, language), stop);
    const ConsentAnswer answer = co_await std::move(asking);
    if (answer == ConsentAnswer::stopped)
        co_return words(QString::fromLatin1(kServiceToolStoppedText));
    if (answer == ConsentAnswer::refused)
        co_return words(QString::fromLatin1(kServiceToolRefusedPrefix) + route.service + QStringLiteral(" · ") + route.tool
            + QStringLiteral("."));
    if (!self || !model)
        co_return words(route.service + QStringLiteral(" is not connected on this computer."));

    PaidCallRequest request;
    request.toolName = tool.name;
    request.arguments = arguments;
    request.confirmField = confirmation.confirmField;
    // The cost is sent only when the configuration names a field for it and the tool's schema
    // declares that field.
    request.sendsExpectedCost = !confirmation.costField.isEmpty() && schemaDeclaresProperty(tool.inputSchema, confirmation.costField);
    request.costField = request.sendsExpectedCost ? confirmation.costField : QString();
    // An operation id in the quote is enough by itself; without one, the schema has to declare the
    // configured field. This is looser than the cost rule above.
    request.takesOperationID = price.opID.has_value()
        || (!confirmation.operationIDField.isEmpty() && schemaDeclaresProperty(tool.inputSchema, confirmation.operationIDField));
    request.operationIDField = request.takesOperationID ? confirmation.operationIDField : QString();
    request.details.providerID = route.providerID;
    request.details.providerName = route.service;
    const auto prompt = arguments.find(QStringLiteral("prompt"));
    // Labels the kept call with the prompt when the arguments hold one as a string, else with the
    // tool's name.
    request.details.prompt = prompt != arguments.end() && prompt->second.asString() ? *prompt->second.asString() : route.tool;
    request.details.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(route.tool)}};
    paid->setQuote(price);
    // Shared between this coroutine and the sender. If the call ends as answered and this is still
    // empty, the service said that it had taken the call before.
    auto result = std::make_shared<std::optional<MCPCallResult>>();
    // The sender gets its own copy of the function instead of `this`, which may be deleted while
    // the call is on its way.
    const auto call = callTool;
    // Once sent, the call's answer is read whatever becomes of the chat: nothing stops it halfway.
    const PaidCall::Sender sender = [call, client, progress, result](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        MCPCallResult answer = co_await call(client, receipt.toolName, receipt.arguments, progress, CancellationToken());
        if (answer.isError) {
            // An error answer is not always a refusal: a JSON object saying that the call was
            // taken before ends the sender normally, without a result. Any other error answer is
            // thrown as a refusal.
            const std::optional<JSONValue> said = JSONValue::tryParse(answer.text().toUtf8());
            if (said && said->asObject() && paidCallTakenBefore(*said->asObject()))
                co_return;
            throw PaidCallRefusal(answer.text());
        }
        std::optional<JSONValue::Object> members;
        try {
            members = storyboardObject(answer);
        } catch (const MCPClientError &) {
        }
        // Stands before the result is stored, so an exception from here leaves the result empty.
        endUnlessTaken(readPaidAnswer(QStringLiteral("service.tool"), receipt.arguments, members));
        *result = std::move(answer);
    };
    auto sending = paid->send(std::move(request), sender);
    // The code from here on uses only locals, so it needs no further test of `self` or `model`.
    const PaidCallEnd end = co_await std::move(sending);
    switch (end) {
    case PaidCallEnd::answered:
        if (*result)
            co_return serviceToolAnswer(**result);
        // Not marked as an error, because the service did take the run.
        co_return ServiceToolAnswer{route.service + QStringLiteral(" says it took this run before, under the same request; nothing more was charged for it now."), false};
    case PaidCallEnd::refused:
        co_return words(route.service + QStringLiteral(" could not run ") + route.tool + QStringLiteral(": ")
            + paidCallRefusalText(paid->lastFailure()).value_or(connectionErrorText(paid->lastFailure())));
    case PaidCallEnd::onItsWay:
        co_return words(paidCallOnItsWayText());
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
        break;
    }
    co_return words(route.service + QStringLiteral(" · ") + route.tool + QStringLiteral(": ") + paid->lostText()
        + QStringLiteral(" It is checked again from Activity; nothing new was sent."));
}

// The question is cleared and announced before the waiting call is completed, so a new question
// raised from that callback is not wiped out here. With no question open, only the signal goes
// out.
void ServiceTools::answerServiceToolConsent(bool allowed)
{
    auto answer = std::move(m_answer);
    m_answer = nullptr;
    m_consent.reset();
    emit consentChanged();
    if (answer)
        answer(allowed);
}

// A preview under the same limits as serviceToolDefinitions. With no otherClientTools function
// set, it counts as if the chat had no tools of its own.
ServiceToolDefinitions ServiceTools::nextServiceToolOffer() const
{
    if (!m_model || serviceToolMode(*m_model->environment().defaults) == ServiceToolMode::off)
        return {};
    return offerAfter(otherClientTools ? otherClientTools() : std::vector<JSONValue>());
}

qint64 ServiceTools::serviceToolLimit() const
{
    return clientToolLimit(serviceTools());
}

std::vector<ServiceToolCandidate> ServiceTools::serviceToolCandidates() const
{
    return candidates ? candidates() : connectedCandidates();
}

// Only the tools left out are stored, so a tool that a service adds later counts as chosen until
// the person says otherwise.
QSet<QString> ServiceTools::leftOutByPerson() const
{
    if (!m_model)
        return {};
    const QStringList keys = m_model->environment().defaults->value(QString::fromLatin1(kServiceToolsLeftOutKey)).toStringList();
    return QSet<QString>(keys.begin(), keys.end());
}

bool ServiceTools::isServiceToolChosen(const QUuid &providerID, const QString &tool) const
{
    return !leftOutByPerson().contains(serviceToolChoiceKey(providerID, tool));
}

void ServiceTools::setServiceToolChosen(const QUuid &providerID, const QString &tool, bool chosen)
{
    if (!m_model)
        return;
    QSet<QString> keys = leftOutByPerson();
    const QString key = serviceToolChoiceKey(providerID, tool);
    // Equal when the stored state already matches the request; then nothing is written and no
    // signal is sent.
    if (chosen == !keys.contains(key))
        return;
    if (chosen)
        keys.remove(key);
    else
        keys.insert(key);
    QStringList stored(keys.begin(), keys.end());
    // A QSet has no stable order, so sorting makes the same choices store as the same list.
    stored.sort();
    m_model->environment().defaults->setValue(QString::fromLatin1(kServiceToolsLeftOutKey), stored);
    emit offerChanged();
}

std::optional<ServiceToolRoute> ServiceTools::leftOutRoute(const QString &localName) const
{
    // The offered routes win over the left-out list, because a left-out tool's name may have gone
    // to a tool offered after it.
    if (m_routes.contains(localName))
        return std::nullopt;
    for (const ServiceToolLeftOut &each : m_leftOut) {
        if (each.localName == localName)
            return each.route;
    }
    return std::nullopt;
}

std::optional<QString> ServiceTools::notOfferedToolText(const QString &localName) const
{
    if (m_routes.contains(localName))
        return std::nullopt;
    for (const ServiceToolLeftOut &each : m_leftOut) {
        // The limit in the text is the one in force now, which may differ from the one at the time
        // of the offer.
        if (each.localName == localName)
            return serviceToolNotOfferedText(each, serviceToolLimit());
    }
    return std::nullopt;
}

} // namespace tessary
