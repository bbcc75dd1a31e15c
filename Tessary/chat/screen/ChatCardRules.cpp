/*
 * Works out what a proposal's card offers, selects and costs, and whether a script's button opens
 * a film. Nothing is remembered here apart from constant tables: the caller owns the proposal and
 * the choice and passes both in. applyDefaults fills an untouched choice, then setAspect and
 * selectOption change it, and each ends a change by fitting the resolution to the shape. Prices
 * are looked up afresh from the current choice and may be missing.
 */
#include "Tessary/chat/screen/ChatCardRules.h"

#include "Tessary/chat/core/ChatReading.h"

#include "Tessary/model/ModelRules.h"

#include <algorithm>
#include <array>

namespace tessary::GeneralChat {

namespace {

const std::array<QString, 3> &standardShapes()
{
    static const std::array<QString, 3> shapes{QStringLiteral("9:16"), QStringLiteral("16:9"), QStringLiteral("1:1")};
    return shapes;
}

// The result points into the proposal's own list, so it holds only while the proposal lives and
// that list is unchanged. Of two engines with the same id the first is found.
const ProposalProvider *providerWithID(const Proposal &proposal, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    const auto found = std::find_if(proposal.providers.begin(), proposal.providers.end(),
        [&](const ProposalProvider &provider) { return provider.id == *id; });
    return found == proposal.providers.end() ? nullptr : &*found;
}

// Without a lookup function the key itself is shown, so a key has to be readable text.
QString tr(const std::function<QString(const QString &)> &localized, const char *key)
{
    const QString raw = QString::fromUtf8(key);
    return localized ? localized(raw) : raw;
}

} // namespace

const ProposalProvider *currentProvider(const Proposal &proposal, const ProposalChoice &choice)
{
    // The recommendation is used only when no id was chosen. With A and B listed and B
    // recommended, a chosen id that is not listed gives A, the first, and not B.
    if (const ProposalProvider *found = providerWithID(proposal, choice.providerID ? choice.providerID
                                                                                     : proposal.recommendedProvider))
        return found;
    return proposal.providers.empty() ? nullptr : &proposal.providers.front();
}

QStringList allowedResolutions(const ProposalProvider &provider, const QString &aspect)
{
    const auto byAspect = provider.resolutionsByAspect.find(aspect);
    if (byAspect != provider.resolutionsByAspect.end() && !byAspect->second.isEmpty())
        return byAspect->second;
    return provider.resolutions;
}

std::optional<double> quoteFor(const ProposalProvider &provider, const QString &resolution, const QString &aspect)
{
    // A missing quote is kept apart from a price of 0: either key absent gives no value.
    const auto byResolution = provider.quotes.find(resolution);
    if (byResolution == provider.quotes.end())
        return std::nullopt;
    const auto price = byResolution->second.find(aspect);
    if (price == byResolution->second.end())
        return std::nullopt;
    return price->second;
}

std::optional<double> proposalPrice(const Proposal &proposal, const ProposalChoice &choice)
{
    const ProposalProvider *provider = currentProvider(proposal, choice);
    return provider ? quoteFor(*provider, choice.resolution, choice.aspect) : std::nullopt;
}

void fitResolution(const Proposal &proposal, ProposalChoice &choice)
{
    const ProposalProvider *provider = currentProvider(proposal, choice);
    if (!provider)
        return;
    const QStringList allowed = allowedResolutions(*provider, choice.aspect);
    // With "720p" and "1080p" allowed, "4K" becomes "720p", while "1080p" stays.
    if (!allowed.isEmpty() && !allowed.contains(choice.resolution))
        choice.resolution = allowed.front();
}

void applyDefaults(const Proposal &proposal, ProposalChoice &choice)
{
    // The shape doubles as the mark that defaults were applied, so a repeated call keeps what the
    // person picked. A resolution set while the shape is still empty is overwritten below.
    if (!choice.aspect.isEmpty())
        return;
    const ProposalProvider *provider = currentProvider(proposal, choice);
    if (!provider)
        return;
    if (proposal.selectedAspect)
        choice.aspect = *proposal.selectedAspect;
    else if (provider->recommendedAspect)
        choice.aspect = *provider->recommendedAspect;
    else if (!provider->aspectRatios.isEmpty())
        choice.aspect = provider->aspectRatios.front();
    else
        choice.aspect = QStringLiteral("1:1");
    // The shape has to be settled by now, because the allowed resolutions depend on it.
    if (proposal.selectedResolution) {
        choice.resolution = *proposal.selectedResolution;
    } else if (provider->resolution) {
        choice.resolution = *provider->resolution;
    } else {
        const QStringList allowed = allowedResolutions(*provider, choice.aspect);
        choice.resolution = allowed.isEmpty() ? QString() : allowed.front();
    }
    // The resolution named by the proposal or the engine was taken without a look at the shape, so
    // it may still have to give way here.
    fitResolution(proposal, choice);
}

void setAspect(const Proposal &proposal, ProposalChoice &choice, const QString &aspect)
{
    // Set before the fitting, which reads the new shape from the choice.
    choice.aspect = aspect;
    fitResolution(proposal, choice);
}

void selectOption(const Proposal &proposal, ProposalChoice &choice, std::optional<QString> providerID)
{
    // Stored first, since currentProvider and fitResolution both read the engine from the choice.
    choice.providerID = std::move(providerID);
    if (const ProposalProvider *provider = currentProvider(proposal, choice);
        provider && !provider->aspectRatios.contains(choice.aspect)) {
        // An engine that neither recommends nor lists a shape leaves the present one in place.
        if (provider->recommendedAspect)
            choice.aspect = *provider->recommendedAspect;
        else if (!provider->aspectRatios.isEmpty())
            choice.aspect = provider->aspectRatios.front();
    }
    fitResolution(proposal, choice);
}

std::vector<ProposalOption> proposalOptions(const Proposal &proposal, const ProposalChoice &choice)
{
    std::vector<ProposalOption> options;
    // Each engine is priced for the card's current combination, so one without a quote for it is
    // listed with no price.
    const auto option = [&](const ProposalProvider &provider, bool automatic, bool selected) {
        options.push_back({automatic, provider.id, provider.name, provider.hint, selected,
            quoteFor(provider, choice.resolution, choice.aspect)});
    };
    const ProposalProvider *recommended = providerWithID(proposal, proposal.recommendedProvider);
    if (recommended)
        option(*recommended, true, !choice.providerID);
    for (const ProposalProvider &provider : proposal.providers) {
        // Compared by address, which works because the recommended pointer leads into this same
        // list and the loop takes references; a copy would never match and the engine would be
        // listed twice.
        if (&provider != recommended)
            option(provider, false, choice.providerID == provider.id);
    }
    return options;
}

QStringList standardAspects(const ProposalProvider &provider)
{
    QStringList shapes;
    // Walks the standard table and not the engine's list, so an engine listing "1:1" before "9:16"
    // still gives "9:16" first.
    for (const QString &shape : standardShapes()) {
        if (provider.aspectRatios.contains(shape))
            shapes.append(shape);
    }
    return shapes;
}

QStringList otherAspects(const ProposalProvider &provider)
{
    QStringList shapes;
    for (const QString &shape : provider.aspectRatios) {
        // Tested against the table standardAspects uses, so a shape never lands in both lists.
        if (std::find(standardShapes().begin(), standardShapes().end(), shape) == standardShapes().end())
            shapes.append(shape);
    }
    return shapes;
}

QString aspectRatioLabel(const QString &aspect)
{
    if (aspect == u"9:16")
        return QStringLiteral("Vertical 9:16");
    if (aspect == u"16:9")
        return QStringLiteral("Horizontal 16:9");
    if (aspect == u"1:1")
        return QStringLiteral("Square 1:1");
    return aspect;
}

bool runsAtOnce(double price, std::optional<double> balance)
{
    // Both limits are strict and the lower one decides. With a balance of 40,000 the share is
    // 2,000, so 1,900 runs and 2,100 asks; with 200,000 the share is 10,000, so the 5,000 limit
    // applies. An unknown balance always asks.
    return price < 5000 && balance && *balance > 0 && price < 0.05 * *balance;
}

QString proposalSummaryLine(const Proposal &proposal, const QString &statusLabel, const QString &language,
    const std::function<QString(const QString &)> &localized)
{
    QStringList items{proposal.kind == u"video" ? tr(localized, "Video") : tr(localized, "Image")};
    if (proposal.selectedProvider) {
        const ProposalProvider *named = providerWithID(proposal, proposal.selectedProvider);
        items.append(named ? named->name : *proposal.selectedProvider);
    }
    // Missing values go in as empty strings and are all removed before the join, so no separator
    // is doubled: a video without a shape reads "Video · <name> · 1080p".
    items.append(proposal.selectedAspect.value_or(QString()));
    items.append(proposal.selectedResolution.value_or(QString()));
    items.append(statusLabel);
    // The number is put in after the lookup, so a translated text can place it anywhere.
    if (proposal.chargedCredits)
        items.append(tr(localized, "%@ cr").replace(QStringLiteral("%@"), formatCredits(*proposal.chargedCredits, language)));
    items.removeAll(QString());
    return items.join(QStringLiteral(" · "));
}

// --- Scripts and their films.

const QStringList &filmAspectRatios()
{
    static const QStringList shapes{QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"),
        QStringLiteral("4:3")};
    return shapes;
}

bool scriptOpensFilm(const std::optional<QString> &messageStatus, const Script &script)
{
    // One sign is enough, and an absent message status simply compares unequal to "approved".
    return script.storyboardID || messageStatus == QLatin1String("approved") || script.status == QLatin1String("approved");
}

std::optional<QString> madeStoryboardID(const JSONValue::Object &reply)
{
    // An id of another kind (true, an object, a list) names no film.
    std::optional<QString> id = idText(reply, u"storyboard_id");
    // An empty id becomes none, so a caller has only the optional to test.
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

} // namespace tessary::GeneralChat
