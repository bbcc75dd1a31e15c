#include "Tessary/directors/DirectorDecisions.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorValues.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

// A failure whose text is shown as it is.
MCPClientError failureText(const QString &text)
{
    return MCPClientError::transport(0, text);
}

bool isEndedStatus(const QString &status)
{
    return status == QLatin1String("failed") || status == QLatin1String("cancelled")
        || status == QLatin1String("interrupted");
}

} // namespace

std::optional<DirectorDecisions::Option> DirectorDecisions::Option::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Option option;
    option.label = directorvalues::memberText(value, "label").value_or(QString());
    if (option.label.isEmpty())
        return std::nullopt;
    // A price that is there but cannot be read is unknown, never free.
    if (const JSONValue *cost = value.find("cost_credits"); cost && !cost->isNull()) {
        const auto credits = directorvalues::decimalNumber(*cost);
        option.credits = credits && *credits >= 0 ? credits : std::nullopt;
    }
    option.command = directorvalues::memberText(value, "command").value_or(QString());
    option.primary = value["primary"].asBool() == true;
    return option;
}

std::optional<DirectorDecisions::Card> DirectorDecisions::Card::fromJSON(const JSONValue &value, const QString &messageID)
{
    if (!value.isObject() || directorvalues::memberText(value, "card_type") != QLatin1String("agent_stop"))
        return std::nullopt;
    const JSONValue &metadata = value["metadata"];
    const JSONValue *status = metadata.isObject() ? metadata.find("status") : nullptr;
    const std::optional<QString> statusText = status ? status->plainText() : std::nullopt;
    if (statusText.value_or(QStringLiteral("open")) != QLatin1String("open"))
        return std::nullopt;
    Card card;
    card.id = messageID;
    if (!metadata.isObject())
        return card;
    card.title = directorvalues::memberText(metadata, "title").value_or(QString());
    card.text = directorvalues::memberText(metadata, "text").value_or(QString());
    if (const JSONValue *scene = metadata.find("scene_number"))
        card.scene = directorvalues::wholeNumber(*scene);
    if (const JSONValue::Array *why = metadata["why"].asArray()) {
        for (const JSONValue &reason : *why) {
            if (const auto text = reason.plainText())
                card.why << *text;
        }
    }
    if (const JSONValue::Array *options = metadata["options"].asArray()) {
        for (const JSONValue &entry : *options) {
            if (auto option = Option::fromJSON(entry))
                card.options.push_back(std::move(*option));
        }
    }
    return card;
}

DirectorDecisions::DirectorDecisions(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
{
}

QString DirectorDecisions::receiptKey(const QString &scope, const QString &threadID, const QString &cardID)
{
    return QStringLiteral("director.stop.") + scope + u'.' + defaultsKeyPart(threadID) + u'.' + defaultsKeyPart(cardID);
}

void DirectorDecisions::reset()
{
    m_identity = newUUIDText();
    setOpen({});
    setBusyCard(std::nullopt);
    setError(std::nullopt);
}

QCoro::Task<> DirectorDecisions::load(QString threadID, QStringList messageIDs, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    const QString token = newUUIDText();
    m_identity = token;
    std::vector<Card> cards;
    for (const QString &messageID : messageIDs) {
        std::optional<JSONValue> presentation;
        try {
            auto reading = readPresentation(threadID, messageID, toolCaller);
            presentation = co_await reading;
        } catch (...) {
            // An unreadable message gives no card.
        }
        if (!self || m_identity != token)
            co_return;
        if (!presentation)
            continue;
        if (auto card = Card::fromJSON(*presentation, messageID))
            cards.push_back(std::move(*card));
    }
    if (self && m_identity == token)
        setOpen(std::move(cards));
}

QCoro::Task<JSONValue> DirectorDecisions::readPresentation(QString threadID, QString messageID,
    WorkspaceToolCaller toolCaller)
{
    QString buffer;
    JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
        {QStringLiteral("message_id"), JSONValue(messageID)}, {QStringLiteral("part"), JSONValue("presentation")},
        {QStringLiteral("offset"), JSONValue(0)}};
    for (int pages = 1;; ++pages) {
        auto reading = toolCaller(QStringLiteral("storychat_read_message"), arguments);
        auto readingAnswer = co_await reading;
        const JSONValue answer(std::move(readingAnswer));
        const auto content = answer["content"].plainText();
        if (!content)
            throw MCPClientError::invalidResponse();
        buffer += *content;
        const JSONValue &nextOffset = answer["next_offset"];
        const auto offset = nextOffset.isNumber() || nextOffset.isString() ? directorvalues::wholeNumber(nextOffset)
                                                                             : std::nullopt;
        if (!offset)
            break;
        if (pages >= kMaxPresentationPages)
            throw MCPClientError::invalidResponse();
        arguments[QStringLiteral("offset")] = JSONValue(*offset);
        if (const auto version = answer["version"].plainText())
            arguments[QStringLiteral("version")] = JSONValue(*version);
        else
            arguments.erase(QStringLiteral("version"));
    }
    co_return JSONValue::parse(buffer.toUtf8());
}

std::optional<DirectorDecisions::Receipt> DirectorDecisions::readReceipt(const QString &key) const
{
    if (!m_defaults.contains(key))
        return std::nullopt;
    const auto value = JSONValue::tryParse(m_defaults.data(key));
    if (!value || !value->isObject())
        return std::nullopt;
    const auto id = (*value)["id"].asString();
    if (!id || id->isEmpty())
        return std::nullopt;
    Receipt receipt{*id, std::nullopt, (*value)["turn"].asString()};
    if (const auto option = (*value)["option"].asNumber()) {
        if (*option != std::trunc(*option) || std::abs(*option) > 1e9)
            return std::nullopt;
        receipt.option = int(*option);
    }
    return receipt;
}

void DirectorDecisions::saveReceipt(const QString &key, const Receipt &receipt)
{
    JSONValue::Object object{{QStringLiteral("id"), JSONValue(receipt.id)}};
    if (receipt.option)
        object.emplace(QStringLiteral("option"), JSONValue(*receipt.option));
    if (receipt.turn)
        object.emplace(QStringLiteral("turn"), JSONValue(*receipt.turn));
    m_defaults.setValue(key, JSONValue(std::move(object)).serialized());
    m_defaults.sync();
}

QCoro::Task<std::optional<QString>> DirectorDecisions::resolve(Card card, std::optional<int> option, QString threadID,
    QString scope, WorkspaceToolCaller toolCaller)
{
    if (m_busyCard)
        co_return std::nullopt;
    QPointer<DirectorDecisions> self(this);
    setBusyCard(card.id);
    setError(std::nullopt);
    const QString key = receiptKey(scope, threadID, card.id);
    std::optional<QString> command;
    std::exception_ptr failure;
    try {
        auto resolving = runResolution(card, option, threadID, key, std::move(toolCaller));
        command = co_await resolving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure && !isCancellation(failure))
        setError(actionFailureMessage(failure));
    setBusyCard(std::nullopt);
    co_return failure ? std::nullopt : command;
}

QCoro::Task<std::optional<QString>> DirectorDecisions::runResolution(Card card, std::optional<int> option,
    QString threadID, QString key, WorkspaceToolCaller toolCaller)
{
    QPointer<DirectorDecisions> self(this);
    const auto alive = [&self] {
        if (!self)
            throw CancellationError();
    };
    std::optional<Receipt> receipt = readReceipt(key);
    if (!receipt || receipt->option != option)
        receipt = Receipt{newUUIDText(), option, std::nullopt};
    const std::optional<Option> chosen = option && *option >= 0 && size_t(*option) < card.options.size()
        ? std::optional(card.options[size_t(*option)])
        : std::nullopt;

    if (!receipt->turn) {
        saveReceipt(key, *receipt);
        JSONValue::Object parameters{{QStringLiteral("message_id"), JSONValue(card.id)}};
        if (option)
            parameters.emplace(QStringLiteral("option_index"), JSONValue(*option));
        JSONValue::Object arguments{{QStringLiteral("thread_id"), JSONValue(threadID)},
            {QStringLiteral("action"), JSONValue("agent_stop_resolve")},
            {QStringLiteral("parameters"), JSONValue(std::move(parameters))},
            {QStringLiteral("confirm"), JSONValue(option.has_value())},
            {QStringLiteral("op_id"), JSONValue(receipt->id)}};
        // The service refuses the resolution when the price it would charge differs from the one shown.
        if (chosen && chosen->credits && *chosen->credits > 0 && acceptsExpectedCost && acceptsExpectedCost())
            arguments.emplace(QStringLiteral("expected_cost"), JSONValue(std::round(*chosen->credits)));
        auto sending = toolCaller(QStringLiteral("storychat_production_action"), std::move(arguments));
        auto sendingAnswer = co_await sending;
        const JSONValue answer(std::move(sendingAnswer));
        alive();
        const auto turn = answer["turn_id"].plainText();
        if (!turn)
            throw failureText(mcp::clientText("The server did not accept the decision. Reload the chat and try again."));
        receipt->turn = turn;
        saveReceipt(key, *receipt);
    }

    for (int polls = 1;; ++polls) {
        auto asking = toolCaller(QStringLiteral("storychat_turn_status"),
            {{QStringLiteral("turn_id"), JSONValue(*receipt->turn)}});
        auto askingAnswer = co_await asking;
        const JSONValue status(std::move(askingAnswer));
        alive();
        if (status["status"].asString() == QLatin1String("completed"))
            break;
        const QString state = status["status"].plainText().value_or(QString());
        if (state == QLatin1String("queued") || state == QLatin1String("running")) {
            if (polls >= kMaxTurnPolls)
                throw failureText(mcp::clientText("Still processing. Resume checking to use the same request."));
            auto waiting = m_sleeper.sleepFor(kTurnPollInterval);
            co_await waiting;
            alive();
            continue;
        }
        // Only a turn that says it ended frees the request; an unknown answer keeps the receipt so that the next
        // press follows the same turn instead of paying for a second one.
        if (!isEndedStatus(state))
            throw MCPClientError::invalidResponse();
        m_defaults.remove(key);
        m_defaults.sync();
        throw failureText(status["error"].plainText().value_or(mcp::clientText("The decision stopped. Reload the chat.")));
    }

    auto reading = actionResult(*receipt->turn, toolCaller);
    auto readingAnswer = co_await reading;
    const JSONValue result(std::move(readingAnswer));
    alive();
    m_defaults.remove(key);
    m_defaults.sync();
    const JSONValue::Array *errors = result["errors"].asArray();
    if (result["success"].asBool() == false || (errors && !errors->empty())) {
        const auto first = errors && !errors->empty() ? errors->front().plainText() : std::nullopt;
        throw failureText(first.value_or(mcp::clientText("The decision was not recorded. Reload the chat.")));
    }
    std::vector<Card> remaining;
    for (const Card &open : m_open) {
        if (open.id != card.id)
            remaining.push_back(open);
    }
    setOpen(std::move(remaining));
    if (!option)
        co_return std::nullopt;
    const QString command = result["command"].plainText().value_or(chosen ? chosen->command : QString());
    if (command.isEmpty())
        co_return std::nullopt;
    co_return command;
}

void DirectorDecisions::setOpen(std::vector<Card> open)
{
    if (m_open == open)
        return;
    m_open = std::move(open);
    emit openChanged();
}

void DirectorDecisions::setBusyCard(std::optional<QString> card)
{
    if (m_busyCard == card)
        return;
    m_busyCard = std::move(card);
    emit busyCardChanged();
}

void DirectorDecisions::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

bool productionActionAcceptsExpectedCost(const std::vector<MCPTool> &workspaceTools)
{
    for (const MCPTool &tool : workspaceTools) {
        if (tool.name != QLatin1String("storychat_production_action"))
            continue;
        const JSONValue *properties = tool.inputSchema.find("properties");
        return properties && properties->isObject() && properties->find("expected_cost");
    }
    return false;
}

QString decisionOptionPrice(const DirectorDecisions::Option &option, const QString &language)
{
    if (!option.credits)
        return QStringLiteral("\u00b7 ") + AppLanguage::localized(QStringLiteral("price not given"));
    if (*option.credits <= 0)
        return QString();
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("\u00b7 %@ cr")),
        {formatCredits(std::round(*option.credits), language)});
}

QString decisionConfirmationLabel(const DirectorDecisions::Option &option, const QString &language)
{
    if (!option.credits)
        return option.label + QStringLiteral(" \u00b7 ") + AppLanguage::localized(QStringLiteral("price not given"));
    if (*option.credits <= 0)
        return option.label;
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%@ \u00b7 %@ cr")),
        {option.label, formatCredits(std::round(*option.credits), language)});
}

} // namespace tessary
