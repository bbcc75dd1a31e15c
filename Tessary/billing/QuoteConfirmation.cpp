/*
 * Turns a generation quote awaiting confirmation into the texts and choices of a sheet, and
 * carries out the answer. The free functions work from plain values: quoteConfirmationContent
 * takes a QuoteConfirmationInputs and decides the wording, the shortfall and whether the main
 * button buys credits. The view gathers those inputs from the model and its features, keeps the
 * result in m_content and copies it to the widgets on each redraw. A click then leads to
 * cancelling, confirming, or buying credits and returning to the sheet. The quote is read from the
 * model again when needed, while m_content and m_ofAccount hold what the last redraw showed.
 */
#include "Tessary/billing/QuoteConfirmation.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Counted in QString units, which are UTF-16 code units, and inclusive: a first line of 179 is
// shown, one of 180 gives way to the general sentence.
constexpr qsizetype kLongestSummary = 179;

QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

// The format is translated first and filled afterwards, so the lookup key is the text with its
// placeholder, not one with a number in it.
QString filled(const char *format, const QString &figure, const QString &language)
{
    return mcp::fillFormat(text(format, language), {figure});
}

// The shortfall as the two shown figures give it (the price rounded up, the balance down), never below a hundredth.
double shownShortfall(double cost, double balance)
{
    // Subtracts the rounded figures, not the raw ones, so the sentence agrees with what the person
    // can work out from the card. Rounding to whole hundredths removes binary noise: 12.35 and 10
    // give 235, hence 2.35.
    const double hundredths
        = std::nearbyint((shownCredits(cost, CreditFigure::price) - shownCredits(balance, CreditFigure::balance)) * 100);
    // A real shortfall can vanish once both figures are rounded; the floor of 1 then makes it
    // 0.01, so the sheet does not say that the balance is 0 short.
    return std::max(hundredths, 1.0) / 100;
}

} // namespace

// Takes the first non-empty line of the provider's message if it is short enough, otherwise a
// general sentence naming the provider. "\nA clip\nDetails" gives "A clip". Later lines are not
// tried when the first is too long, and an empty message also ends in the general sentence.
QString quoteSummary(const QString &message, const QString &providerName, const QString &language)
{
    const QStringList pieces = message.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && pieces.front().size() <= kLongestSummary)
        return pieces.front();
    // Without any provider configured the line still needs a subject.
    const QString subject = providerName.isEmpty() ? text("The provider", language) : providerName;
    return subject + text(" returned a generation quote for this request.", language);
}

// Decides whether the price is labelled as a project estimate. That takes a storyboard target, a
// workspace to compare with, and the workspace's scene tool as the quoted tool. A target without a
// destination still passes; one with a destination other than scene does not.
bool quoteIsSceneShot(const GenerationQuote &quote, const std::optional<WorkspaceConfiguration> &workspace)
{
    if (!quote.storyboardTarget || !workspace)
        return false;
    const auto &destination = quote.storyboardTarget->destination;
    if (destination && *destination != StoryboardAttachmentDestination::scene)
        return false;
    const auto named = workspace->tools.find(QStringLiteral("startSceneGeneration"));
    // The workspace may give the scene tool a name of its own; the default name applies only when
    // it has no entry.
    const QString sceneTool = named == workspace->tools.end() ? QStringLiteral("start_scene_generation") : named->second;
    return quote.tool.name == sceneTool;
}

// Picks the spend rule kind that fits the quoted work. A storyboard target decides before the
// draft does: an image there counts as sceneFrame, not image, and other media as sceneAnimate. No
// waiting quote means no kind.
std::optional<SpendKind> quoteSpendKind(const std::optional<GenerationQuote> &waiting, CreationKind currentDraftKind)
{
    if (!waiting)
        return std::nullopt;
    if (waiting->storyboardTarget)
        return waiting->storyboardTarget->mediaType == StoryboardMediaType::image ? SpendKind::sceneFrame
                                                                                 : SpendKind::sceneAnimate;
    // The draft may have changed while the sheet was open; the rule is for what is being paid.
    switch (waiting->draft ? waiting->draft->kind : currentDraftKind) {
    case CreationKind::image: return SpendKind::image;
    case CreationKind::video: return SpendKind::video;
    case CreationKind::music: return SpendKind::music;
    case CreationKind::speech: return SpendKind::speech;
    }
    // Reached only when the kind matches none of the cases; the caller then gets no rule instead
    // of a wrong one.
    return std::nullopt;
}

std::optional<GenerationQuote> waitingQuote(const GenerationState &state)
{
    // A quote found in the state during another phase is not treated as waiting, so the sheet
    // cannot price or confirm from it.
    if (state.which != GenerationState::Case::needsConfirmation)
        return std::nullopt;
    return state.quote;
}

// For the account's own provider the balance known to Credits wins over the one in the quote, and
// it can change while the sheet is open. For another service, or while that balance is unknown,
// the quote's own figure is used, which may be missing too.
std::optional<double> quoteBalanceInEffect(const QuoteConfirmationInputs &inputs)
{
    if (inputs.ofAccount && inputs.storyChatBalance)
        return inputs.storyChatBalance;
    return inputs.quote ? inputs.quote->balanceCredits : std::nullopt;
}

std::optional<double> shareOfBalance(double credits, std::optional<double> balance)
{
    // A balance of zero would divide by zero, and negative or non-finite figures have no
    // meaningful share, so these give no text at all. A price of zero is allowed and gives 0.
    if (!balance || !std::isfinite(*balance) || *balance <= 0 || !std::isfinite(credits) || credits < 0)
        return std::nullopt;
    // Already in percent: 25 credits of 200 give 12.5. Callers must not multiply again.
    return 100 * credits / *balance;
}

QString shareOfBalanceText(double share, const QString &language)
{
    return localeformat::tenths(share, language) + text("% of your balance", language);
}

// Builds the content in stages, and each early return leaves the later fields at their defaults.
// Without a quote just the button title is set; without a price, the summary and cost card as
// well. With a price and a balance, the status line tells either the shortfall or the share, never
// both.
QuoteConfirmationContent quoteConfirmationContent(const QuoteConfirmationInputs &inputs)
{
    const QString &language = inputs.language;
    QuoteConfirmationContent content;
    content.primaryTitle = text("Confirm and create", language);
    if (!inputs.quote)
        return content;
    const GenerationQuote &quote = *inputs.quote;
    content.showsQuote = true;
    content.summary = quoteSummary(quote.message, inputs.providerName, language);
    // A price that cannot be read is never taken as zero: the card says so and nothing else is compared.
    content.showsCost = true;
    content.costLabel = text(inputs.sceneShot ? "Vemaris project estimate" : "Provider quote", language);
    if (!quote.expectedCost) {
        content.costAmount = text("Price not given", language);
        return content;
    }
    const double cost = *quote.expectedCost;
    content.costAmount = filled("%@ cr", formatCredits(cost, language), language);
    const auto balance = quoteBalanceInEffect(inputs);
    // A price equal to the balance is not short: 50 of 50 reads as a share of 100. An unknown
    // balance is never short either, so it leads to neither a shortfall text nor the buying
    // button. The underscore is there because short is a C++ keyword.
    const bool short_ = balance && cost > *balance;
    if (short_) {
        content.statusText = filled("Your balance is %@ cr short.", formatCredits(shownShortfall(cost, *balance), language),
            language);
        content.statusIsShortfall = true;
    } else if (const std::optional<double> share = shareOfBalance(cost, balance)) {
        content.statusText = shareOfBalanceText(*share, language);
    }
    if (balance) {
        QStringList parts{filled("Balance: %@ credits", formatCredits(*balance, language, CreditFigure::balance), language)};
        // The video length is added for the account's own balance only, since the rate comes from
        // the account's credits and says nothing about another service's.
        if (const auto seconds = inputs.ofAccount ? videoSecondsForCredits(inputs.filmCreditsPerSecond, *balance)
                                                  : std::nullopt)
            parts.append(videoLengthText(*seconds, language));
        content.balanceText = parts.join(QStringLiteral(" · "));
    }
    // Credits bought are the account's: they buy nothing of another service.
    if (short_ && inputs.hasPricingPage && inputs.ofAccount) {
        content.primaryTitle = text("Not enough credits · Buy and shoot", language);
        content.primaryBuysCredits = true;
    }
    return content;
}

// --- The sheet

QuoteConfirmationView::QuoteConfirmationView(AppModel &model, QuoteRunControl control, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_control(std::move(control))
    , m_language(billingview::interfaceLanguage(model))
{
    setFixedWidth(440);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appPanel));
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(20);

    const QColor accent = namedColor(NamedColor::appAccent);
    auto *icon = new QLabel(this);
    icon->setFixedSize(54, 54);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(symbolIcon(QStringLiteral("sparkles"), accent).pixmap(21, 21));
    icon->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 13%); border-radius: 27px;")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    layout->addWidget(icon);
    layout->addWidget(billingview::label(text("Ready to create", m_language), 25, this, QFont::Medium));

    m_summary = billingview::label({}, 13, this, -1, true);
    billingview::setTextColor(m_summary, billingview::secondaryTextColor());
    layout->addWidget(m_summary);

    m_costCard = new QWidget(this);
    m_costCard->setObjectName(QStringLiteral("costCard"));
    // A plain QWidget needs this attribute to paint a style sheet background. The #costCard
    // selector, matching the object name above, keeps the rule from reaching the labels inside.
    m_costCard->setAttribute(Qt::WA_StyledBackground);
    m_costCard->setStyleSheet(QStringLiteral("#costCard { background: %1; border-radius: 14px; }")
                                  .arg(namedColor(NamedColor::appCard).name()));
    auto *card = new QHBoxLayout(m_costCard);
    card->setContentsMargins(14, 14, 14, 14);
    m_costLabel = billingview::label({}, 13, m_costCard);
    m_costAmount = billingview::label({}, 16, m_costCard, QFont::Medium);
    card->addWidget(m_costLabel);
    card->addStretch(1);
    card->addWidget(m_costAmount);
    layout->addWidget(m_costCard);

    m_status = billingview::label({}, 14, this, QFont::DemiBold, true);
    layout->addWidget(m_status);
    m_balance = billingview::label({}, 13, this, -1, true);
    billingview::setTextColor(m_balance, billingview::secondaryTextColor());
    layout->addWidget(m_balance);

    auto *note = billingview::label(text("Credits are charged only after you confirm this step.", m_language), 11,
        this, -1, true);
    billingview::setTextColor(note, billingview::secondaryTextColor());
    layout->addWidget(note);

    // The switch starts off each time the sheet is made; the rules live in the credits feature.
    SpendRules &rules = m_credits ? m_credits->spendRules() : *new SpendRules(nullptr, this);
    // The image kind and the empty price are just a start; redraw sets the real ones when a rule
    // applies to the quote.
    m_toggle = new SpendRuleToggle(rules, SpendKind::image, std::nullopt, m_language, this);
    layout->addWidget(m_toggle);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new TessaryButton(ButtonKind::quiet, text("Cancel", m_language), this);
    m_primary = new TessaryButton(ButtonKind::primary, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_primary);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QuoteConfirmationView::cancel);
    connect(m_primary, &QPushButton::clicked, this, &QuoteConfirmationView::primaryClicked);
    connect(&model, &AppModel::generationChanged, this, &QuoteConfirmationView::redraw);
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, &QuoteConfirmationView::redraw);
        connect(m_credits, &Credits::ratesChanged, this, &QuoteConfirmationView::redraw);
    }
    redraw();
}

// Collects a fresh snapshot on each call, so the content functions need no access to the model.
// Features that are not there leave their fields at the defaults. Without a model only the
// language is set, and the content then comes out as a sheet without a quote.
QuoteConfirmationInputs QuoteConfirmationView::inputs() const
{
    QuoteConfirmationInputs inputs;
    inputs.language = m_language;
    if (!m_model)
        return inputs;
    inputs.quote = waitingQuote(m_model->generationState());
    if (m_credits) {
        inputs.storyChatBalance = m_credits->storyChatBalance();
        inputs.filmCreditsPerSecond = m_credits->filmCreditsPerSecond();
    }
    if (inputs.quote) {
        const auto *projects = StoryboardProjects::of(*m_model);
        inputs.sceneShot = quoteIsSceneShot(*inputs.quote,
            projects ? projects->currentStoryboardWorkspace() : std::nullopt);
    }
    if (const auto *production = StoryboardProduction::of(*m_model))
        inputs.hasPricingPage = production->hasPricingPage();
    if (const auto *runs = GenerationRuns::of(*m_model)) {
        if (const MCPProvider *provider = runs->selectedProvider())
            inputs.providerName = provider->name;
    }
    // The provider named by the quote replaces the selected one set above, since the selection may
    // have moved on after the quote was asked for. If it cannot be found, the earlier name stays.
    // A quote without a provider id counts as the selected provider's, both for the name and for
    // deciding whether the account pays.
    if (inputs.quote) {
        const QUuid providerID = inputs.quote->providerID.value_or(m_model->selectedProviderID());
        if (const MCPProvider *provider = m_model->provider(providerID))
            inputs.providerName = provider->name;
        inputs.ofAccount = m_credits && m_credits->accountProviderID() == providerID;
    }
    return inputs;
}

std::optional<SpendKind> QuoteConfirmationView::spendKind() const
{
    if (!m_model)
        return std::nullopt;
    return quoteSpendKind(waitingQuote(m_model->generationState()), m_model->draft().kind);
}

std::optional<double> QuoteConfirmationView::quotedCredits() const
{
    if (!m_model)
        return std::nullopt;
    const auto quote = waitingQuote(m_model->generationState());
    return quote ? quote->expectedCost : std::nullopt;
}

// Replaces everything shown from a new snapshot and stores m_content and m_ofAccount, which the
// button handlers use later. It runs on generation, balance and rate changes, so a top-up can turn
// the buying button back into the confirming one while the sheet is open.
void QuoteConfirmationView::redraw()
{
    const QuoteConfirmationInputs inputs = this->inputs();
    m_content = quoteConfirmationContent(inputs);
    m_summary->setVisible(m_content.showsQuote);
    m_summary->setText(m_content.summary);
    m_costCard->setVisible(m_content.showsCost);
    m_costLabel->setText(m_content.costLabel);
    m_costAmount->setText(m_content.costAmount);
    m_status->setVisible(!m_content.statusText.isEmpty());
    m_status->setText(m_content.statusText);
    // The colour is set in both cases because the label is reused; otherwise coral would remain
    // after the shortfall has gone.
    billingview::setTextColor(m_status, m_content.statusIsShortfall ? namedColor(NamedColor::appCoral)
                                                                    : palette().color(QPalette::Text));
    m_balance->setVisible(!m_content.balanceText.isEmpty());
    m_balance->setText(m_content.balanceText);
    m_primary->setText(m_content.primaryTitle);

    // The spend rules are the account's, and let nothing of another service go: not offered for its price.
    m_ofAccount = inputs.ofAccount;
    const auto kind = spendKind();
    if (kind && m_ofAccount) {
        m_toggle->setKind(*kind);
        m_toggle->setCredits(quotedCredits());
    } else {
        // Takes away the price of an earlier quote, so the toggle does not keep offering a rule
        // for it.
        m_toggle->setCredits(std::nullopt);
    }
}

// Follows what the button said at the last redraw, but reads the price anew. When there is no
// price any more, confirm runs instead, which calls confirmQuote only while a quote is still
// waiting.
void QuoteConfirmationView::primaryClicked()
{
    const auto credits = quotedCredits();
    if (m_content.primaryBuysCredits && credits)
        buyAndShoot(*credits);
    else
        confirm();
}

// The wait is ended before the sheet closes; hiding the sheet alone would not call stopWaiting.
// The callback may be unset.
void QuoteConfirmationView::cancel()
{
    if (m_control.stopWaiting)
        m_control.stopWaiting();
    if (m_model)
        m_model->setShowingQuote(false);
}

// Kind and price are read first, since confirmQuote may move the generation on and the waiting
// quote would no longer be found. The sheet closes even if the quote stopped waiting in the
// meantime and nothing was confirmed.
void QuoteConfirmationView::confirm()
{
    const auto kind = spendKind();
    const auto credits = quotedCredits();
    // A limit is stored only if the switch is on, the account pays and the price is above zero. It
    // is set before the quote is confirmed, and the ceiling is derived from this price.
    if (kind && m_ofAccount && m_toggle->remember() && credits && *credits > 0 && m_credits)
        m_credits->spendRules().setLimit(SpendRules::suggestedCeiling(*credits), *kind);
    if (m_control.confirmQuote && m_model
        && m_model->generationState().which == GenerationState::Case::needsConfirmation)
        m_control.confirmQuote();
    if (m_model)
        m_model->setShowingQuote(false);
}

// Closes the sheet, then tells Credits the need and the follow-up before opening the purchase, so
// both are in place when it starts. The need is the whole price, not the gap: with a price of 50
// and a balance of 30 it is 50. Without Credits the sheet just closes.
void QuoteConfirmationView::buyAndShoot(double credits)
{
    if (!m_model)
        return;
    m_model->setShowingQuote(false);
    if (!m_credits)
        return;
    m_credits->setPurchaseNeed(credits);
    // Only the sheet comes back: the charge still waits for the person's confirmation.
    m_credits->setAfterPurchase([model = QPointer<AppModel>(m_model)] {
        if (model)
            model->setShowingQuote(true);
    });
    m_credits->showBuyCredits();
}

} // namespace tessary
