/*
 * Holds the rules for a film brief draft: how it is stored as JSON and read back, when it is
 * complete, and which director it is meant for. The duration stays as the typed text, and
 * seconds() turns it into a number through wholeDecimal() when one is needed. isComplete() builds
 * on seconds() and the aspect ratio check, which adoptDefaults() also uses before it replaces a
 * ratio. toJSON() and decode() mirror each other member by member, so a change to one needs the
 * same change in the other.
 */
#include "Tessary/directors/DirectorBrief.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include <limits>

namespace tessary {

// Accepts an optional sign and ASCII digits, nothing else: "+30" gives 30 and "-5" gives -5, while
// an empty text, a lone sign, "3.5" and " 30" give none. Callers trim first if they want to allow
// spaces.
std::optional<qint64> wholeDecimal(const QString &text)
{
    const qsizetype start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    // Checking each character also refuses a second sign. Without it "+-5" would pass "-5" on to
    // toLongLong and be read as a number.
    for (qsizetype index = start; index < text.size(); ++index) {
        if (text[index] < u'0' || text[index] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // The sign is left out here and applied at the end, so a number beyond the 64-bit range fails
    // the conversion and is not wrapped.
    const qint64 value = QStringView(text).mid(start).toLongLong(&ok);
    if (!ok) {
        // Only -2^63 does not fit without its sign.
        if (text == QLatin1String("-9223372036854775808"))
            return std::numeric_limits<qint64>::min();
        return std::nullopt;
    }
    return text.startsWith(u'-') ? -value : value;
}

JSONValue DirectorBriefDraft::ProductImage::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
    json::put(object, "url", url);
    return JSONValue(std::move(object));
}

DirectorBriefDraft::ProductImage DirectorBriefDraft::ProductImage::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "ProductImage");
    return ProductImage{reader.string("id"), reader.string("name"), reader.optionalString("url")};
}

JSONValue DirectorBriefDraft::toJSON() const
{
    // These four are written even when empty, because decode() reads them as required members.
    JSONValue::Object object{{QStringLiteral("idea"), idea}, {QStringLiteral("duration"), duration},
        {QStringLiteral("aspectRatio"), aspectRatio}, {QStringLiteral("language"), language}};
    json::put(object, "agentID", agentID);
    json::put(object, "agentTask", agentTask);
    json::put(object, "agentScope", agentScope);
    json::put(object, "script", script);
    if (chatHandoff)
        object.emplace(QStringLiteral("chatHandoff"), chatHandoff->toJSON());
    json::put(object, "title", title);
    if (pendingArguments)
        object.emplace(QStringLiteral("pendingArguments"), JSONValue(*pendingArguments));
    json::put(object, "operationID", operationID);
    json::put(object, "durationChosen", durationChosen);
    json::put(object, "aspectChosen", aspectChosen);
    json::putNumber(object, "choicesVersion", choicesVersion);
    // No list and an empty list stay distinct: the first writes no member, the second an empty
    // array.
    if (productImages) {
        JSONValue::Array images;
        for (const ProductImage &image : *productImages)
            images.push_back(image.toJSON());
        object.emplace(QStringLiteral("productImages"), JSONValue(std::move(images)));
    }
    json::put(object, "productRightsConfirmed", productRightsConfirmed);
    return JSONValue(std::move(object));
}

DirectorBriefDraft DirectorBriefDraft::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "DirectorBriefDraft");
    DirectorBriefDraft draft;
    draft.idea = reader.string("idea");
    draft.duration = reader.string("duration");
    draft.aspectRatio = reader.string("aspectRatio");
    draft.language = reader.string("language");
    draft.agentID = reader.optionalString("agentID");
    draft.agentTask = reader.optionalString("agentTask");
    draft.agentScope = reader.optionalString("agentScope");
    draft.script = reader.optionalString("script");
    if (const JSONValue *link = reader.optional("chatHandoff"))
        draft.chatHandoff = ChatHandoffLink::decode(*link);
    draft.title = reader.optionalString("title");
    if (const JSONValue *arguments = reader.optional("pendingArguments")) {
        // The check comes before the dereference below, which relies on fail() not returning.
        if (!arguments->isObject())
            reader.fail("pendingArguments", "is not an object");
        draft.pendingArguments = *arguments->asObject();
    }
    draft.operationID = reader.optionalString("operationID");
    draft.durationChosen = reader.optionalBoolean("durationChosen");
    draft.aspectChosen = reader.optionalBoolean("aspectChosen");
    draft.choicesVersion = json::optionalInteger(reader, "choicesVersion");
    if (const JSONValue *images = reader.optional("productImages")) {
        if (!images->isArray())
            reader.fail("productImages", "is not an array");
        // Collected in a local list first, so one image that fails to decode leaves no partial
        // list in the draft.
        std::vector<ProductImage> decoded;
        for (const JSONValue &image : *images->asArray())
            decoded.push_back(ProductImage::decode(image));
        draft.productImages = std::move(decoded);
    }
    draft.productRightsConfirmed = reader.optionalBoolean("productRightsConfirmed");
    return draft;
}

std::optional<DirectorBriefDraft> DirectorBriefDraft::fromJSON(const JSONValue &value)
{
    return decodedOrNone<DirectorBriefDraft>(value);
}

// Both bounds are allowed values. Text that is no whole number and a number out of range both give
// none, so callers cannot tell them apart.
std::optional<qint64> DirectorBriefDraft::seconds() const
{
    const auto value = wholeDecimal(duration.trimmed());
    if (!value || *value < kShortestSeconds || *value > kLongestSeconds)
        return std::nullopt;
    return value;
}

bool DirectorBriefDraft::isComplete() const
{
    // Spaces alone do not count as an idea, but the limit counts the untrimmed text, in characters
    // as the person sees them. The test on seconds() asks whether there is a value, not whether it
    // differs from zero.
    return !idea.trimmed().isEmpty() && graphemeCount(idea) <= kIdeaLimit && seconds() && isBriefAspectRatio(aspectRatio);
}

bool DirectorBriefDraft::needsRightsConfirmation() const
{
    // An answer never given counts like a refusal. isComplete() does not look at this, so a
    // complete draft may still need the confirmation.
    return productImages && !productImages->empty() && productRightsConfirmed != true;
}

std::vector<StoryChatIntent::BoardPicture> DirectorBriefDraft::productImageReferences() const
{
    std::vector<StoryChatIntent::BoardPicture> pictures;
    if (!productImages)
        return pictures;
    for (size_t index = 0; index < productImages->size(); ++index) {
        const ProductImage &image = (*productImages)[index];
        // The number is the image's place in the full list, not among those with an address. If
        // the second of three has none, the result is "Product 1" and "Product 3".
        if (image.url)
            pictures.push_back({*image.url, QStringLiteral("Product ") + QString::number(index + 1)});
    }
    return pictures;
}

// Replaces the values the person has not chosen and leaves the chosen flags alone, so later
// defaults can replace them again. The duration is taken without a range check, which is left to
// seconds().
void DirectorBriefDraft::adoptDefaults(const std::optional<AgentShowcase::Defaults> &defaults)
{
    if (!defaults)
        return;
    if (durationChosen != true && defaults->targetDuration)
        duration = QString::number(*defaults->targetDuration);
    if (aspectChosen != true && defaults->aspectRatio && isBriefAspectRatio(*defaults->aspectRatio))
        aspectRatio = *defaults->aspectRatio;
}

// An available director is matched by task, any other by id. A draft with neither matches an
// available director that has no task either, and a draft with both matches none, since each
// branch requires the other member to be absent.
bool DirectorBriefDraft::targets(const AccountDirector &director, const DirectorBriefDraft &draft)
{
    if (director.isAvailable) {
        if (!draft.agentTask && !director.task)
            return !draft.agentID;
        if (!draft.agentTask || !director.task)
            return false;
        return *draft.agentTask == *director.task && !draft.agentID;
    }
    return draft.agentID && *draft.agentID == director.id && !draft.agentTask;
}

// The comparison is exact, so "16:9 " with a trailing space or an equal ratio such as "32:18" is
// refused.
bool isBriefAspectRatio(const QString &text)
{
    return text == QLatin1String("9:16") || text == QLatin1String("16:9") || text == QLatin1String("1:1");
}

} // namespace tessary
