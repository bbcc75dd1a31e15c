#include "Tessary/config/StudioUIConfiguration.h"

namespace tessary {

namespace {

const auto kChoiceToJSON = [](const StudioChoiceConfiguration &choice) { return choice.toJSON(); };

std::optional<QString> tolerantString(const JSONValue::Object *object, QStringView key)
{
    if (!object)
        return std::nullopt;
    const auto found = object->find(key.toString());
    return found == object->end() ? std::nullopt : found->second.asString();
}

} // namespace

std::optional<ShowcaseItem> ShowcaseItem::fromJSON(const JSONValue &json)
{
    auto id = json[u"id"].asString();
    if (!json.isObject() || !id || id->isEmpty())
        return std::nullopt;
    return ShowcaseItem{*id, json};
}

std::map<QString, std::vector<ShowcaseItem>> ShowcaseItem::sections(const JSONValue &json)
{
    std::map<QString, std::vector<ShowcaseItem>> result;
    const auto *object = json.asObject();
    if (!object)
        return result;
    for (const auto &[name, value] : *object) {
        const auto *elements = value.asArray();
        if (!elements)
            continue;
        std::vector<ShowcaseItem> items;
        for (const auto &element : *elements) {
            if (auto item = fromJSON(element))
                items.push_back(std::move(*item));
        }
        if (!items.empty())
            result.emplace(name, std::move(items));
    }
    return result;
}

DurationRangeConfiguration DurationRangeConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.integer(u"minimum"), r.integer(u"maximum"), r.integer(u"defaultValue")};
}

JSONValue DurationRangeConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("minimum"), minimum)
        .set(QStringLiteral("maximum"), maximum)
        .set(QStringLiteral("defaultValue"), defaultValue);
}

std::optional<ConfigurationURL> decodeHTTPSURL(const JSONValue::Object *object, QStringView key)
{
    const auto text = tolerantString(object, key);
    if (!text)
        return std::nullopt;
    auto url = ConfigurationURL::parse(*text);
    if (!url || url->writtenScheme() != u"https")
        return std::nullopt;
    return url;
}

HomeCardsConfiguration::Card HomeCardsConfiguration::Card::fromJSON(const JSONValue &json)
{
    const auto *object = json.asObject();
    return {tolerantString(object, u"id"), decodeHTTPSURL(object, u"poster"), decodeHTTPSURL(object, u"loop"),
        tolerantString(object, u"aspect")};
}

JSONValue HomeCardsConfiguration::Card::toJSON() const
{
    return ObjectWriter()
        .setOptional(QStringLiteral("id"), id)
        .setOptional(QStringLiteral("poster"), poster)
        .setOptional(QStringLiteral("loop"), loop)
        .setOptional(QStringLiteral("aspect"), aspect);
}

HomeCardsConfiguration HomeCardsConfiguration::fromJSON(const JSONValue &json)
{
    HomeCardsConfiguration cards;
    if (const auto *elements = json.asArray()) {
        for (const auto &element : *elements)
            cards.cards.push_back(Card::fromJSON(element));
    }
    return cards;
}

JSONValue HomeCardsConfiguration::toJSON() const
{
    return ObjectWriter::writeArray(cards, [](const Card &card) { return card.toJSON(); });
}

std::optional<HomeCardsConfiguration::Card> HomeCardsConfiguration::card(const QString &id) const
{
    for (const auto &card : cards) {
        if (card.id == id && (card.poster || card.loop))
            return card;
    }
    return std::nullopt;
}

WelcomeReelConfiguration WelcomeReelConfiguration::fromJSON(const JSONValue &json)
{
    const auto *object = json.asObject();
    return {decodeHTTPSURL(object, u"poster"), decodeHTTPSURL(object, u"loop")};
}

JSONValue WelcomeReelConfiguration::toJSON() const
{
    return ObjectWriter().setOptional(QStringLiteral("poster"), poster).setOptional(QStringLiteral("loop"), loop);
}

const WelcomeReelConfiguration &welcomeReelDefault()
{
    static const WelcomeReelConfiguration reel{
        ConfigurationURL::parse(QStringLiteral("https://") + QLatin1String(kContentHost)
            + QStringLiteral("/images/app/welcome/vemaris_welcome_reel_v1.jpg")),
        ConfigurationURL::parse(QStringLiteral("https://") + QLatin1String(kContentHost)
            + QStringLiteral("/video/app/welcome/vemaris_welcome_reel_v1.mp4")),
    };
    return reel;
}

StudioUIConfiguration StudioUIConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    StudioUIConfiguration c;
    c.enabledCreationKinds = r.array(u"enabledCreationKinds", creationKindFromJSON);
    c.aspectRatios = r.stringArray(u"aspectRatios");
    c.imageAspectRatios = r.optionalStringArray(u"imageAspectRatios");
    c.imageQualities = r.optionalArray(u"imageQualities", &StudioChoiceConfiguration::fromJSON);
    c.imageResolutions = r.optionalArray(u"imageResolutions", &StudioChoiceConfiguration::fromJSON);
    c.imageBackgrounds = r.optionalArray(u"imageBackgrounds", &StudioChoiceConfiguration::fromJSON);
    c.maximumImageCount = r.optionalInteger(u"maximumImageCount");
    c.videoResolutions = r.optionalArray(u"videoResolutions", &StudioChoiceConfiguration::fromJSON);
    c.videoBitrates = r.optionalArray(u"videoBitrates", &StudioChoiceConfiguration::fromJSON);
    c.videoDefaultCapabilities = r.optionalRecord(u"videoDefaultCapabilities", &VideoCapabilityConfiguration::fromJSON);
    c.durationRanges = r.objectMap(u"durationRanges", &DurationRangeConfiguration::fromJSON);
    c.defaultPrompts = r.stringMap(u"defaultPrompts");
    c.headlines = r.stringMap(u"headlines");
    // The presentation extras never fail the section.
    if (auto value = r.optionalValue(u"homeCards"))
        c.homeCards = HomeCardsConfiguration::fromJSON(*value);
    if (auto value = r.optionalValue(u"welcomeReel"))
        c.welcomeReel = WelcomeReelConfiguration::fromJSON(*value);
    if (auto value = r.optionalValue(u"connectorsCatalog"))
        c.connectorsCatalog = ConnectorsCatalogConfiguration::fromJSON(*value);
    c.showcase = r.optionalValue(u"showcase");
    c.homeReels = r.optionalValue(u"homeReels");
    return c;
}

JSONValue StudioUIConfiguration::toJSON() const
{
    ObjectWriter w;
    w.setArray(QStringLiteral("enabledCreationKinds"), enabledCreationKinds, [](CreationKind kind) { return JSONValue(rawValue(kind)); })
        .set(QStringLiteral("aspectRatios"), aspectRatios)
        .setOptional(QStringLiteral("imageAspectRatios"), imageAspectRatios)
        .setOptionalArray(QStringLiteral("imageQualities"), imageQualities, kChoiceToJSON)
        .setOptionalArray(QStringLiteral("imageResolutions"), imageResolutions, kChoiceToJSON)
        .setOptionalArray(QStringLiteral("imageBackgrounds"), imageBackgrounds, kChoiceToJSON)
        .setOptional(QStringLiteral("maximumImageCount"), maximumImageCount)
        .setOptionalArray(QStringLiteral("videoResolutions"), videoResolutions, kChoiceToJSON)
        .setOptionalArray(QStringLiteral("videoBitrates"), videoBitrates, kChoiceToJSON)
        .set(QStringLiteral("durationRanges"),
            ObjectWriter::writeMap(durationRanges, [](const DurationRangeConfiguration &range) { return range.toJSON(); }))
        .set(QStringLiteral("defaultPrompts"), defaultPrompts)
        .set(QStringLiteral("headlines"), headlines)
        .setOptional(QStringLiteral("showcase"), showcase)
        .setOptional(QStringLiteral("homeReels"), homeReels);
    if (videoDefaultCapabilities)
        w.set(QStringLiteral("videoDefaultCapabilities"), videoDefaultCapabilities->toJSON());
    if (homeCards)
        w.set(QStringLiteral("homeCards"), homeCards->toJSON());
    if (welcomeReel)
        w.set(QStringLiteral("welcomeReel"), welcomeReel->toJSON());
    if (connectorsCatalog)
        w.set(QStringLiteral("connectorsCatalog"), connectorsCatalog->toJSON());
    return w;
}

QString StudioUIConfiguration::headline(CreationKind kind) const
{
    const auto found = headlines.find(rawValue(kind));
    return found == headlines.end() ? rawValue(kind) : found->second;
}

std::optional<DurationRangeConfiguration> StudioUIConfiguration::durationRange(CreationKind kind) const
{
    const auto found = durationRanges.find(rawValue(kind));
    return found == durationRanges.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::map<QString, std::vector<ShowcaseItem>>> StudioUIConfiguration::showcaseSections() const
{
    if (!showcase || !showcase->isObject())
        return std::nullopt;
    const JSONValue *sections = showcase->find(u"sections");
    if (!sections)
        return std::nullopt;
    auto result = ShowcaseItem::sections(*sections);
    if (result.empty())
        return std::nullopt;
    return result;
}

FeatureConfiguration FeatureConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.boolean(u"customProviders"), r.boolean(u"referenceImages"), r.boolean(u"videoFirstLastFrames"),
        r.boolean(u"creditConfirmation")};
}

JSONValue FeatureConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("customProviders"), customProviders)
        .set(QStringLiteral("referenceImages"), referenceImages)
        .set(QStringLiteral("videoFirstLastFrames"), videoFirstLastFrames)
        .set(QStringLiteral("creditConfirmation"), creditConfirmation);
}

} // namespace tessary
