// The paid road of another service's tool that declares a confirmation, on its tool sheet: the price asked with the
// confirmation false, the confirmed call through the one paid road, and its held call.
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"

#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/platform/IdentifierWords.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tessary {

namespace {

// The road's name in the receipts: a tool of another connected service.
const QString kServiceToolRoad = QStringLiteral("service.tool");

// A pause after the last change of the form before its price is asked.
constexpr int kPricePauseMs = 400;

// The words of a failure: the refusal's sentence, the client's message, else what it says of itself.
QString failureText(const std::exception_ptr &failure)
{
    if (const std::optional<QString> refusal = paidCallRefusalText(failure))
        return *refusal;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const MCPClientError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {};
}

// What a service's error result says: its "detail" or "message" sentence where it is a JSON object naming one, else
// its text; the service's name where it says nothing.
QString serviceRefusalText(const QString &answer, const QString &service)
{
    const QString said = answer.trimmed();
    if (const std::optional<JSONValue> parsed = JSONValue::tryParse(said.toUtf8()); parsed && parsed->asObject()) {
        for (const char *member : {"detail", "message"}) {
            const auto found = parsed->asObject()->find(QString::fromLatin1(member));
            if (found != parsed->asObject()->end() && found->second.asString() && !found->second.asString()->trimmed().isEmpty())
                return found->second.asString()->trimmed();
        }
        return QStringLiteral("%1 refused the run; nothing was charged.").arg(service);
    }
    return said.isEmpty() ? QStringLiteral("%1 refused the run; nothing was charged.").arg(service) : said;
}

// The text member of the arguments, when it is a text that is not blank.
std::optional<QString> argumentText(const JSONValue::Object &arguments, const char *name)
{
    const auto found = arguments.find(QString::fromLatin1(name));
    if (found == arguments.end() || !found->second.asString() || found->second.asString()->trimmed().isEmpty())
        return std::nullopt;
    return *found->second.asString();
}

} // namespace

QStringList ThirdPartyToolSheet::paidMembers(const MCPTool &tool, const Services &services)
{
    // Only a tool whose schema names the confirmation, on a sheet that keeps receipts, is a paid call.
    if (!services.savedWork || services.confirmField.isEmpty() || !schemaDeclaresProperty(tool.inputSchema, services.confirmField))
        return {};
    QStringList members{services.confirmField};
    for (const QString &member : {services.costField, services.operationIDField}) {
        if (!member.isEmpty() && schemaDeclaresProperty(tool.inputSchema, member))
            members << member;
    }
    return members;
}

void ThirdPartyToolSheet::setUpPaidRoad()
{
    m_paidMembers = paidMembers(m_tool, m_services);
    if (m_paidMembers.isEmpty())
        return;
    // One held call per tool of the service, whatever the values: a lost run holds the tool until it is settled.
    m_paid = std::make_unique<PaidCall>(m_services.savedWork.data(), kServiceToolRoad,
        m_provider.id.toString(QUuid::WithoutBraces) + u'/' + m_tool.name);
    connect(m_paid.get(), &PaidCall::changed, this, [this] {
        if (!m_running)
            refresh();
    });
    // Checked or settled elsewhere (Activity, another opening of the sheet): what it holds now is shown, and a
    // settled call lets the form be priced anew.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        if (m_running)
            return;
        if (!m_paid->isLost() && !m_paid->isSending())
            m_pricedArguments.reset();
        rebuildResults();
        refresh();
    });
    m_priceDelay = new QTimer(this);
    m_priceDelay->setSingleShot(true);
    m_priceDelay->setInterval(kPricePauseMs);
    connect(m_priceDelay, &QTimer::timeout, this, [this] {
        if (m_pricedArguments)
            askPrice(*m_pricedArguments);
    });
    if (m_paid->pickUpKept())
        rebuildResults();
}

std::optional<PaidCallQuote> ThirdPartyToolSheet::shownPrice() const
{
    if (!m_paid || m_pricing || !m_pricedArguments || *m_pricedArguments != arguments())
        return std::nullopt;
    return m_paid->quote();
}

void ThirdPartyToolSheet::priceWhenReady()
{
    const JSONValue::Object now = arguments();
    if (m_pricedArguments && *m_pricedArguments == now)
        return;
    // Another form: its own price, never the one of the values before.
    m_pricedArguments = now;
    m_pricing = true;
    m_priceProblem.reset();
    m_priceDelay->start();
    m_paid->clearQuote();
}

QCoro::Task<> ThirdPartyToolSheet::askPrice(JSONValue::Object arguments)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto call = m_services.callTool;
    if (!call)
        co_return;
    // Asked in so many words: a service that would take a call naming no confirmation for a yes starts nothing.
    JSONValue::Object asked = arguments;
    asked.insert_or_assign(m_services.confirmField, JSONValue(false));
    std::optional<MCPCallResult> result;
    std::optional<QString> failure;
    try {
        result = co_await call(m_provider.id, m_tool.name, std::move(asked), [](const MCPClient::Progress &) {},
            CancellationToken());
    } catch (const MCPClientError &error) {
        failure = error.errorCase() == MCPClientError::Case::transport && error.statusCode() == 0
            ? serviceRefusalText(error.text(), m_provider.name)
            : error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // An answer for values changed meanwhile is no price of the form on screen.
    if (!*alive || !m_pricedArguments || *m_pricedArguments != arguments || m_running)
        co_return;
    m_pricing = false;
    if (result && result->isError)
        failure = serviceRefusalText(result->text(), m_provider.name);
    std::optional<PaidCallQuote> price;
    if (result && !result->isError && m_services.readPrice)
        price = m_services.readPrice(*result);
    if (price) {
        m_paid->setQuote(*price);
    } else if (failure) {
        m_priceProblem = configured("%1 could not name a price: %2").arg(m_provider.name, *failure);
    } else {
        // Whatever it answered instead is shown as it came; nothing is run at a price it never named.
        m_priceProblem = configured("%1 named no price for these values, so they are not run from here.").arg(m_provider.name);
        if (result) {
            takeResult(*result);
            rebuildResults();
        }
    }
    refresh();
}

void ThirdPartyToolSheet::refreshPaidRoad(const QString &waiting)
{
    const bool held = m_paid->isLost();
    const bool sending = m_paid->isSending();
    if (!m_running && !held && !sending && waiting.isEmpty())
        priceWhenReady();
    const std::optional<PaidCallQuote> price = shownPrice();
    // Over a held call the form is not what is sent: only the held call is spoken of.
    QString line = held ? QString() : waiting;
    if (line.isEmpty() && !held && m_priceProblem)
        line = *m_priceProblem;
    if (line.isEmpty() && !m_running && sending)
        line = paidCallOnItsWayText();
    m_missing->setText(line);
    m_missing->setVisible(!line.isEmpty());
    m_busy->setVisible(m_running);
    // Once sent, a paid call's answer is read whatever happens: nothing stops it halfway.
    m_stop->setVisible(false);
    const auto words = [this](const QString &key) { return m_services.localize ? m_services.localize(key) : key; };
    QString title = text("Run");
    bool enabled = false;
    if (held) {
        const HeldCallButton button = m_paid->heldButton();
        title = words(heldCallButtonTitle(button));
        enabled = !m_running && button == HeldCallButton::checkAgain;
    } else if (price) {
        title += QStringLiteral(" · ") + paidPriceCreditsText(*price, m_services.language);
        enabled = !m_running && !sending && waiting.isEmpty() && m_paid->canSend();
    } else if (m_pricing && waiting.isEmpty()) {
        title += QStringLiteral(" · …");
    }
    m_runButton->setText(title);
    m_runButton->setToolTip(held ? words(heldCallButtonHelpText(m_paid->heldButton()))
                                 : configured("Asks first, naming the price; nothing is charged until you confirm it."));
    m_runButton->setEnabled(enabled);
    m_footer->setVisible(!m_question->isVisible());
}

QCoro::Task<> ThirdPartyToolSheet::runPaid(bool again)
{
    if (m_running || !m_paid || !m_services.callTool)
        co_return;
    if (again ? !m_paid->isLost() : !m_paid->canSend() || !shownPrice())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    beginRun();
    m_refusedRequests.clear();
    m_asked->clear();
    m_asked->hide();
    m_busy->setText(again ? configured("Checking the paid run that was sent before: nothing new is charged.") : waitingText());
    rebuildResults();
    refresh();

    // Sends the receipt's call exactly as it was written, and reads its answer by the road's one rule; the answer
    // is read whatever becomes of the sheet meanwhile.
    const auto call = m_services.callTool;
    const QUuid providerID = m_provider.id;
    const QString service = m_provider.name;
    auto answer = std::make_shared<std::optional<MCPCallResult>>();
    const MCPClient::ProgressHandler progress = progressHandler();
    const PaidCall::Sender sender = [call, providerID, service, answer, progress](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        MCPCallResult result;
        bool tookItBefore = false;
        try {
            result = co_await call(providerID, receipt.toolName, receipt.arguments, progress, CancellationToken());
        } catch (const MCPClientError &error) {
            // An error result is the service's answer: a refusal, or that it took this operation id before (it
            // was taken then). Anything else (a lost connection, a server failing) may have been charged.
            if (error.errorCase() != MCPClientError::Case::transport || error.statusCode() != 0)
                throw;
            const std::optional<JSONValue> said = JSONValue::tryParse(error.text().toUtf8());
            tookItBefore = said && said->asObject() && paidCallTakenBefore(*said->asObject());
            if (!tookItBefore)
                throw PaidCallRefusal(serviceRefusalText(error.text(), service));
        }
        if (tookItBefore)
            co_return;
        if (result.isError)
            throw PaidCallRefusal(serviceRefusalText(result.text(), service));
        std::optional<JSONValue::Object> members;
        try {
            members = storyboardObject(result);
        } catch (const MCPClientError &) {
        }
        endUnlessTaken(readPaidAnswer(kServiceToolRoad, receipt.arguments, members));
        *answer = std::move(result);
    };
    PaidCallEnd end = PaidCallEnd::answered;
    if (again) {
        auto checking = m_paid->checkAgain(sender);
        end = co_await std::move(checking);
    } else {
        const JSONValue::Object sent = arguments();
        PaidCallRequest request;
        request.toolName = m_tool.name;
        request.arguments = sent;
        request.confirmField = m_services.confirmField;
        request.sendsExpectedCost = m_paidMembers.contains(m_services.costField);
        request.costField = request.sendsExpectedCost ? m_services.costField : QString();
        request.takesOperationID = m_paidMembers.contains(m_services.operationIDField) || m_paid->quote()->opID.has_value();
        request.operationIDField = request.takesOperationID ? m_services.operationIDField : QString();
        request.details.providerID = providerID;
        request.details.providerName = service;
        request.details.prompt = argumentText(sent, "prompt").value_or(identifierWords(m_tool.name));
        request.details.modelName = argumentText(sent, "model");
        // Activity names the run by the tool the person opened.
        request.details.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(identifierWords(m_tool.name))}};
        auto sending = m_paid->send(std::move(request), sender);
        end = co_await std::move(sending);
    }
    if (!*alive)
        co_return;
    m_running = false;
    switch (end) {
    case PaidCallEnd::answered:
        if (*answer)
            takeResult(**answer);
        else
            m_output = configured("%1 says it took this run before, under the same request: nothing more was charged for it now.").arg(service);
        // The next run is a new piece of work at its own price.
        m_pricedArguments.reset();
        break;
    case PaidCallEnd::refused:
        m_failure = failureText(m_paid->lastFailure());
        m_pricedArguments.reset();
        break;
    case PaidCallEnd::onItsWay:
        m_failure = paidCallOnItsWayText();
        break;
    case PaidCallEnd::lost:
    case PaidCallEnd::mismatched:
        // Held: the sheet says so and offers Check again.
        break;
    }
    rebuildResults();
    refresh();
}

} // namespace tessary
