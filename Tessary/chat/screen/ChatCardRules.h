#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The rules of the cards in a chat's answers. A proposal's card: which engine, shape and resolution are offered and
// chosen, the price of the combination, and whether a click runs it at once. A script's card: what its button says
// and what making its film sends and reads. No widgets.
namespace tessary::GeneralChat {

// What the person chose on a card; no provider means "automatic" (the recommended one, else the first).
struct ProposalChoice {
    std::optional<QString> providerID;
    QString aspect;
    QString resolution;

    bool operator==(const ProposalChoice &) const = default;
};

// One option of the engine list: the automatic one (`automatic`, labelled "Auto · <name>") or a listed engine.
struct ProposalOption {
    bool automatic = false;
    QString providerID;
    QString name;
    std::optional<QString> hint;
    bool selected = false;
    // The engine's price for the current resolution and shape.
    std::optional<double> price;

    bool operator==(const ProposalOption &) const = default;
};

// The engine the card is on: the one chosen (else the recommended one), else the first; none without engines.
[[nodiscard]] const ProposalProvider *currentProvider(const Proposal &proposal, const ProposalChoice &choice);
// The resolutions the engine allows for a shape: its list for that shape when not empty, else its own list.
[[nodiscard]] QStringList allowedResolutions(const ProposalProvider &provider, const QString &aspect);
// The engine's quote for a resolution and a shape (the outer key is the resolution).
[[nodiscard]] std::optional<double> quoteFor(const ProposalProvider &provider, const QString &resolution,
    const QString &aspect);
[[nodiscard]] std::optional<double> proposalPrice(const Proposal &proposal, const ProposalChoice &choice);

// The first choices, only while no shape was chosen: the proposal's, else the engine's recommendation, else its
// first shape (else "1:1"); the resolution the proposal's, the engine's, else the first allowed one; then fitted.
void applyDefaults(const Proposal &proposal, ProposalChoice &choice);
// A resolution the shape does not allow gives way to the first one allowed (unchanged when none is).
void fitResolution(const Proposal &proposal, ProposalChoice &choice);
void setAspect(const Proposal &proposal, ProposalChoice &choice, const QString &aspect);
// An engine picked (none: the automatic option): a shape it does not offer gives way to its recommendation, else
// its first shape; then the resolution is fitted.
void selectOption(const Proposal &proposal, ProposalChoice &choice, std::optional<QString> providerID);

// The engine list: the recommended engine first as the automatic option when it is listed, then every other one.
[[nodiscard]] std::vector<ProposalOption> proposalOptions(const Proposal &proposal, const ProposalChoice &choice);
// The three standard shapes the engine offers ("9:16", "16:9", "1:1" in that order), and its others in its order.
[[nodiscard]] QStringList standardAspects(const ProposalProvider &provider);
[[nodiscard]] QStringList otherAspects(const ProposalProvider &provider);
// "Vertical 9:16", "Horizontal 16:9", "Square 1:1" (keys of the text tables), any other shape as it is.
[[nodiscard]] QString aspectRatioLabel(const QString &aspect);

// Whether a click on Create runs at once without the price question: below 5,000 credits and below 5 % of a known
// positive balance.
[[nodiscard]] bool runsAtOnce(double price, std::optional<double> balance);

// The line of a settled proposal: "Video"/"Image", the engine's name (or its id), the shape, the resolution, the
// status and "<n> cr" charged, the empty ones left out, joined with " · ". `localized` looks up texts.
[[nodiscard]] QString proposalSummaryLine(const Proposal &proposal, const QString &statusLabel, const QString &language,
    const std::function<QString(const QString &)> &localized = {});

// --- Scripts and their films.

// How a script's card has the films list read again and a film opened (the window's roads).
struct FilmOpening {
    std::function<QCoro::Task<>()> refreshFilms;
    std::function<void(const QString &storyboardID)> openFilm;
};

// The shapes a film is made in: "16:9", "9:16", "1:1", "4:3"; a script's other shapes are not passed on.
[[nodiscard]] const QStringList &filmAspectRatios();
// Whether a script's button opens its film ("Open film") rather than making it ("Make a film"): it names a
// storyboard, or the message or the script is "approved".
[[nodiscard]] bool scriptOpensFilm(const std::optional<QString> &messageStatus, const Script &script);
// The storyboard chat_make_film made: "storyboard_id" in its plain text form; none when missing, empty, or an
// object, an array or null.
[[nodiscard]] std::optional<QString> madeStoryboardID(const JSONValue::Object &reply);

} // namespace tessary::GeneralChat
