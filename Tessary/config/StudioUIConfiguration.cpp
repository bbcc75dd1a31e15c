/*
 * Turns the JSON settings of the create screens into typed records and back, and picks the
 * showcase examples to show. StudioUIConfiguration reads its own members through StrictReader,
 * which throws on a fault, while the home cards, the welcome reel and the showcase items turn bad
 * input into absent values or dropped items. The showcase member stays raw JSON until
 * showcaseSections parses it. showcaseItems keeps the latest parse in a function static and hands
 * it to ShowcaseItem::items, which falls back to the built-in document, itself cached for the
 * process, and then filters by language.
 */
#include "Tessary/config/StudioUIConfiguration.h"

#include "Tessary/config/ConfigurationResources.h"
#include "Tessary/config/RecordFields.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace tessary {

using recordfields::field;

namespace {

const auto kChoiceToJSON = [](const StudioChoiceConfiguration &choice) { return choice.toJSON(); };

// Gives absent instead of throwing. A null `object` is allowed because callers pass the result of
// asObject() straight in, which is how a card or reel that is not an object ends up with empty
// members.
std::optional<QString> tolerantString(const JSONValue::Object *object, QStringView key)
{
    if (!object)
        return std::nullopt;
    const auto found = object->find(key.toString());
    return found == object->end() ? std::nullopt : found->second.asString();
}

} // namespace

namespace {

// A member read as text in its plain form; objects, arrays and null count as absent.
std::optional<QString> showcaseText(const JSONValue &json, const char *key)
{
    return json[key].plainText();
}

// An absolute https address; any other scheme, a relative reference or text that is no URL gives none.
std::optional<QUrl> showcaseURL(const JSONValue &json, const char *key)
{
    const auto text = showcaseText(json, key);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Every failure ends in an empty map, which builtInSections then keeps; the document is not tried
// again later in the process.
ShowcaseItem::Sections readBuiltInSections()
{
    // Must come before the open, since ":/showcase.json" is a path in Qt's resource system and not
    // on disk.
    ensureConfigurationResources();
    QFile file(QStringLiteral(":/showcase.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto document = JSONValue::tryParse(file.readAll());
    if (!document || !document->isObject())
        return {};
    return ShowcaseItem::sections((*document)[u"sections"]);
}

} // namespace

// The comparison is case-sensitive: "Image" gives none, and fromJSON then drops the item.
std::optional<ShowcaseItem::Kind> ShowcaseItem::kindFromText(const QString &text)
{
    if (text == u"image")
        return Kind::image;
    if (text == u"video")
        return Kind::video;
    if (text == u"audio")
        return Kind::audio;
    return std::nullopt;
}

QString ShowcaseItem::kindText(Kind kind)
{
    switch (kind) {
    case Kind::image:
        return QStringLiteral("image");
    case Kind::video:
        return QStringLiteral("video");
    case Kind::audio:
        return QStringLiteral("audio");
    }
    // Reached only by a value outside the three enumerators. The switch has no default label, so
    // compilers that check enum switches can point out a new kind that lacks a text.
    return {};
}

// Works in two stages: identity first (id and kind), then all other members leniently, and last a
// check that the media needed by the kind survived. A bad optional member therefore costs only
// that member, unless it was the required address.
std::optional<ShowcaseItem> ShowcaseItem::fromJSON(const JSONValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const auto id = showcaseText(json, "id");
    const auto kindName = showcaseText(json, "kind");
    const auto kind = kindName ? kindFromText(*kindName) : std::nullopt;
    if (!id || id->isEmpty() || !kind)
        return std::nullopt;
    ShowcaseItem item;
    item.id = *id;
    item.kind = *kind;
    item.title = showcaseText(json, "title").value_or(QString());
    item.prompt = showcaseText(json, "prompt").value_or(QString());
    item.model = showcaseText(json, "model");
    item.modelLabel = showcaseText(json, "model_label");
    item.aspect = showcaseText(json, "aspect");
    // An address that showcaseURL refuses is simply left empty here; the switch at the end decides
    // whether the item can do without it.
    item.poster = showcaseURL(json, "poster");
    item.loop = showcaseURL(json, "loop");
    item.video = showcaseURL(json, "video");
    item.audio = showcaseURL(json, "audio");
    item.reference = showcaseURL(json, "reference");
    // Codes are lower-cased now because items() compares them with a lower-cased key. Entries
    // without a plain text are skipped, and if none remains the list is empty, which makes the
    // item count for every language.
    if (const auto *languages = json[u"languages"].asArray()) {
        for (const JSONValue &language : *languages) {
            if (const auto text = language.plainText())
                item.languages.append(text->toLower());
        }
    }
    if (const auto *settings = json[u"settings"].asObject())
        item.settings = *settings;
    item.voiceName = showcaseText(json, "voice_name");
    item.director = showcaseText(json, "director");
    item.tool = showcaseText(json, "tool");
    // The media each kind needs to be shown at all.
    switch (item.kind) {
    case Kind::image:
        if (!item.poster)
            return std::nullopt;
        break;
    case Kind::video:
        // A `video` address alone is not enough: a clip with only `video` set is dropped, one with
        // only `loop` is kept.
        if (!item.poster && !item.loop)
            return std::nullopt;
        break;
    case Kind::audio:
        if (!item.audio)
            return std::nullopt;
        break;
    }
    return item;
}

// Tolerant at each level: a member that is not an array is passed over, and an unreadable element
// costs only itself, so an array of three with one bad item gives a section of two.
ShowcaseItem::Sections ShowcaseItem::sections(const JSONValue &json)
{
    Sections result;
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
        // Leaving out empty sections lets showcaseSections treat an empty map as nothing
        // configured, and lets items() fall back to the built-in list for that name.
        if (!items.empty())
            result.emplace(name, std::move(items));
    }
    return result;
}

const ShowcaseItem::Sections &ShowcaseItem::builtInSections()
{
    // Initialised on the first call, once even with concurrent callers; the reference stays valid
    // until the process ends.
    static const Sections sections = readBuiltInSections();
    return sections;
}

// Chooses the list first and filters by language second. A configured section whose items are all
// for other languages therefore gives an empty result and does not fall back to the built-in list.
// `configured` may be null, and the returned items are copies.
std::vector<ShowcaseItem> ShowcaseItem::items(const QString &section, const Sections *configured, const QString &language)
{
    const std::vector<ShowcaseItem> *chosen = nullptr;
    if (configured) {
        if (const auto found = configured->find(section); found != configured->end() && !found->second.empty())
            chosen = &found->second;
    }
    if (!chosen) {
        const Sections &builtIn = builtInSections();
        if (const auto found = builtIn.find(section); found != builtIn.end())
            chosen = &found->second;
    }
    if (!chosen)
        return {};
    // "en-US" becomes "en", which matches entries such as "en" and "en-gb". An empty `language`
    // gives an empty key, and since every string starts with that, no item is filtered out.
    const QString key = language.toLower().left(2);
    std::vector<ShowcaseItem> shown;
    for (const ShowcaseItem &item : *chosen) {
        const bool meant = item.languages.isEmpty()
            || std::any_of(item.languages.begin(), item.languages.end(),
                [&](const QString &entry) { return entry.startsWith(key); });
        if (meant)
            shown.push_back(item);
    }
    return shown;
}

// Splits `aspect` at the colons and keeps the pieces that parse as numbers: "16:9" gives 16 and 9,
// so about 1.778. "auto" leaves no number and "4:3:2" leaves three, so both give 1.
double ShowcaseItem::ratio() const
{
    std::vector<double> numbers;
    for (const QString &piece : aspect.value_or(QString()).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // The C locale keeps the point as decimal sign whatever the user's system uses, so
        // "1.91:1" reads as 1.91.
        const double value = QLocale::c().toDouble(piece, &ok);
        if (ok)
            numbers.push_back(value);
    }
    // Requiring both numbers to be positive also rules out a division by zero: "16:0" gives 1.
    if (numbers.size() == 2 && numbers[0] > 0 && numbers[1] > 0)
        return numbers[0] / numbers[1];
    return 1;
}

// One table serves both fromJSON and toJSON, so a member's JSON name is spelled once and the two
// directions cannot drift apart. A new member has to be added here to be read and written.
constexpr std::tuple kDurationRangeFields{
    field(u"minimum", &DurationRangeConfiguration::minimum),
    field(u"maximum", &DurationRangeConfiguration::maximum),
    field(u"defaultValue", &DurationRangeConfiguration::defaultValue)};

DurationRangeConfiguration DurationRangeConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<DurationRangeConfiguration>(json, path, kDurationRangeFields);
}

JSONValue DurationRangeConfiguration::toJSON() const
{
    return recordfields::write(*this, kDurationRangeFields);
}

std::optional<ConfigurationURL> decodeHTTPSURL(const JSONValue::Object *object, QStringView key)
{
    return httpsAddress(tolerantString(object, key));
}

// Never fails: an element that is not an object gives a card with all four members absent.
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

// Unusable elements stay in the list as empty cards, so it is as long as the JSON array. Anything
// but an array gives an empty list, which toJSON writes back as an empty array.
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
        // Cards without media are stepped over, so of two cards with the same id, the first bare
        // and the second with a loop, the second is returned. An absent id equals no text, not
        // even an empty one.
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

// Built on the first call and shared afterwards, so callers may keep the reference.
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

// Members are read in the order written here, and the first strict one at fault throws, so no
// partly filled configuration is returned.
StudioUIConfiguration StudioUIConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    StudioUIConfiguration c;
    c.enabledCreationKinds = r.array(u"enabledCreationKinds", creationKindFromJSON);
    c.aspectRatios = r.stringArray(u"aspectRatios");
    c.imageAspectRatios = r.optionalStringArray(u"imageAspectRatios");
    // The reader calls this with the element and its path, so a fault in the second entry is
    // reported under a path like "imageQualities[1].label".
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
    // Both are kept as raw JSON, of whatever type, so toJSON writes them back whole, including
    // parts that the item reader would drop.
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
    // These records go through their own toJSON and so stand outside the chain above. An absent
    // one is left out altogether, and reads back as absent.
    if (homeCards)
        w.set(QStringLiteral("homeCards"), homeCards->toJSON());
    if (welcomeReel)
        w.set(QStringLiteral("welcomeReel"), welcomeReel->toJSON());
    if (connectorsCatalog)
        w.set(QStringLiteral("connectorsCatalog"), connectorsCatalog->toJSON());
    return w;
}

// The map is keyed by the kind's raw value, the same text that toJSON writes for
// enabledCreationKinds.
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

// Parses the raw member anew on each call, which is why showcaseItems caches the result. A
// showcase that is no object, or whose sections hold no readable item, gives none just like a
// missing one.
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

// Keeps only the latest parse, so switching back and forth between two configurations reads the
// sections each time. The cached Read also remembers that there were no sections, which spares a
// configuration without a showcase from repeated parsing.
std::vector<ShowcaseItem> showcaseItems(const QString &revision, const StudioUIConfiguration &ui,
    const QString &section, const QString &language)
{
    struct Read {
        QString revision;
        std::optional<JSONValue> showcase;
        std::optional<ShowcaseItem::Sections> sections;
    };
    static std::optional<Read> last;
    // The revision is compared first, so the deep comparison of the JSON runs only when the
    // revisions agree.
    if (!last || last->revision != revision || last->showcase != ui.showcase)
        last = Read{revision, ui.showcase, ui.showcaseSections()};
    // The pointer refers into the static cache, but items() returns copies, so the result outlives
    // a later replacement of `last`.
    return ShowcaseItem::items(section, last->sections ? &*last->sections : nullptr, language);
}

// Shared by the read and the write below, like kDurationRangeFields; a new switch needs an entry
// here as well as a member.
constexpr std::tuple kFeatureFields{
    field(u"customProviders", &FeatureConfiguration::customProviders),
    field(u"referenceImages", &FeatureConfiguration::referenceImages),
    field(u"videoFirstLastFrames", &FeatureConfiguration::videoFirstLastFrames),
    field(u"creditConfirmation", &FeatureConfiguration::creditConfirmation)};

FeatureConfiguration FeatureConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<FeatureConfiguration>(json, path, kFeatureFields);
}

JSONValue FeatureConfiguration::toJSON() const
{
    return recordfields::write(*this, kFeatureFields);
}

} // namespace tessary
