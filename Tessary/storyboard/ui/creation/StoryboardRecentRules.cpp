/*
 * Turns plain values into what the recent storyboards and their sheets show or store, keeping no
 * state between calls. Hidden ids travel as text: the decoder and encoder are a pair, and the
 * filter takes the decoded set. The price functions branch on the price's kind, and their sums go
 * through one formatter, so the lines agree in style. An empty string or nullopt means there is
 * nothing to show, save or confirm.
 */
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace tessary {

namespace {

constexpr qsizetype kCopyTitleLength = 200;

bool holdsLineBreak(const QString &text)
{
    // The characters tested each fit in one UTF-16 unit, so going unit by unit cannot miss one or
    // mistake half of a surrogate pair for one.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
}

QString priceText(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

} // namespace

QSet<QString> decodeHiddenStoryboards(const QString &raw)
{
    QSet<QString> ids;
    for (const QString &piece : raw.split(u'\n', Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

QString encodeHiddenStoryboards(const QSet<QString> &ids)
{
    QStringList kept;
    // QSet has no fixed iteration order; without the sort below, the same ids could be stored as
    // different texts.
    for (const QString &id : ids) {
        if (!id.isEmpty() && !holdsLineBreak(id))
            kept << id;
    }
    std::sort(kept.begin(), kept.end());
    return kept.join(u'\n');
}

std::vector<StoryboardProject> visibleStoryboards(const std::vector<StoryboardProject> &projects,
    const QSet<QString> &hidden)
{
    std::vector<StoryboardProject> visible;
    visible.reserve(projects.size());
    for (const StoryboardProject &project : projects) {
        if (!hidden.contains(project.id))
            visible.push_back(project);
    }
    return visible;
}

std::optional<QString> storyboardRelativeDate(const std::optional<QString> &updatedAt, const QDateTime &now,
    const QString &language)
{
    if (!updatedAt)
        return std::nullopt;
    // An internet date-time: date, time, fractional seconds or none, and its offset ("Z" or "+hh:mm").
    static const QRegularExpression internetDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    // The parser alone would also take a bare date, or a time without an offset, which it reads as
    // local time.
    if (!internetDateTime.match(*updatedAt).hasMatch())
        return std::nullopt;
    // The pattern lets a lower-case "t" or "z" through; upper case gives the parser a single form.
    const QDateTime when = QDateTime::fromString(updatedAt->toUpper(), Qt::ISODateWithMs);
    if (!localeformat::isShownTime(when))
        return std::nullopt;
    if (when.secsTo(now) < 60)
        return applicationText(QStringLiteral("just now"), language);
    return localeformat::relativeDateTime(when, now, language);
}

QString storyboardCopyTitle(const QString &title, const QString &language)
{
    // The cut comes after the title is put in: in English a title of 193 characters just fits with
    // its ending of 7, while one of 195 loses the final "y)".
    return applicationText(QStringLiteral("%@ (copy)"), language).replace(QStringLiteral("%@"), title).left(kCopyTitleLength);
}

std::optional<QString> storyboardRenameTitle(const QString &typed, const QString &current)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && typed[start].isSpace())
        ++start;
    // "  Film \n" gives start 2 and end 6, so "Film". Text of white space alone leaves start equal
    // to end, and this loop does not run.
    while (end > start && typed[end - 1].isSpace())
        --end;
    const QString title = typed.mid(start, end - start);
    if (title.isEmpty() || title == current)
        return std::nullopt;
    return title;
}

QString translatePriceText(const ScenePaidAction::Price &price, const QString &language)
{
    using Kind = ScenePaidAction::Price::Kind;
    switch (price.kind) {
    case Kind::credits:
        return applicationText(QStringLiteral("Price: %@ cr"), language)
            .replace(QStringLiteral("%@"), priceText(price.amount, language));
    case Kind::estimate:
        return applicationText(QStringLiteral("Estimate: ≈ %@ cr; the work can cost more."), language)
            .replace(QStringLiteral("%@"), priceText(price.amount, language));
    case Kind::unavailable:
        return price.reason;
    case Kind::notNamed:
        return applicationText(
            QStringLiteral("The server does not name the price of a translation yet, so it cannot be confirmed here."),
            language);
    case Kind::loading:
    case Kind::unknown:
    case Kind::unpriced:
        break;
    }
    return {};
}

QString translateUsuallyText(const ScenePaidAction::Price &price, std::optional<double> usuallyUpTo,
    const QString &language)
{
    // Written as a negated "greater than" so that NaN gives no line either. For an estimate of 10,
    // a high of 12 is shown and one of 10 is not.
    if (price.kind != ScenePaidAction::Price::Kind::estimate || !usuallyUpTo || !(*usuallyUpTo > price.amount))
        return {};
    return applicationText(QStringLiteral("usually up to %@"), language)
        .replace(QStringLiteral("%@"), priceText(*usuallyUpTo, language));
}

std::optional<double> translateConfirmableCredits(const ScenePaidAction::Price &price)
{
    if (price.kind == ScenePaidAction::Price::Kind::credits || price.kind == ScenePaidAction::Price::Kind::estimate)
        return price.amount;
    return std::nullopt;
}

} // namespace tessary
