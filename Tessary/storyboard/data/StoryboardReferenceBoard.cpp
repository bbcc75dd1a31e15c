/*
 * Builds a reference board from the board tool's reply and converts its proposed slots to and from
 * JSON. A slot has two forms: the tool's, with snake_case keys and a lenient reading of kind and
 * scenes, and the stored one, with camelCase keys and a strict reading. The board reader drops
 * elements that yield no card or slot and keeps the rest. Separately, a card's purpose word is
 * turned into a title for display.
 */
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include "Tessary/storyboard/data/StoredRecordReading.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

namespace tessary {

using namespace storyboardjson;

QString StoryboardReferenceSlot::id() const
{
    // The NUL keeps the parts apart: without it, name "ab" with prompt "c" and name "a" with
    // prompt "bc" would share an id.
    return name + QChar(u'\0') + prompt;
}

std::optional<StoryboardReferenceSlot> StoryboardReferenceSlot::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const JSONValue *name = member(*object, u"name");
    const JSONValue *prompt = member(*object, u"prompt");
    // Tested with isString because text() would also accept a number or a bool. The test also
    // guarantees that the dereferences below find a value; either string may be empty.
    if (!name || !name->isString() || !prompt || !prompt->isString())
        return std::nullopt;
    StoryboardReferenceSlot slot;
    slot.name = *name->asString();
    slot.prompt = *prompt->asString();
    slot.assetType = text(*object, u"asset_type").value_or(QStringLiteral("general"));
    if (const JSONValue::Array *indices = arrayMember(*object, u"scene_indices")) {
        for (const JSONValue &index : *indices) {
            // Entries that do not read as integers are skipped without rejecting the slot; 2.9
            // counts as 2 and the text "3" as 3.
            if (const auto sceneIndex = integer(index))
                slot.sceneIndices.push_back(*sceneIndex);
        }
    }
    return slot;
}

namespace {

// Shared by both written forms, which therefore differ only in their keys.
JSONValue indicesJSON(const std::vector<qint64> &indices)
{
    JSONValue::Array array;
    array.reserve(indices.size());
    for (qint64 index : indices)
        array.emplace_back(index);
    return JSONValue(std::move(array));
}

} // namespace

JSONValue StoryboardReferenceSlot::jsonValue() const
{
    return JSONValue(JSONValue::Object{
        {QStringLiteral("name"), name},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("asset_type"), assetType},
        {QStringLiteral("scene_indices"), indicesJSON(sceneIndices)},
    });
}

std::optional<StoryboardReferenceSlot> StoryboardReferenceSlot::fromStoredJSON(const JSONValue &value)
{
    // The reader signals a bad member by throwing, and the catch turns that into none. One
    // unusable member thus rejects the whole slot, whereas fromJSON would fall back to "general"
    // or leave out an index.
    try {
        const json::MemberReader reader(value, "StoryboardReferenceSlot");
        StoryboardReferenceSlot slot;
        slot.name = reader.string("name");
        slot.prompt = reader.string("prompt");
        slot.assetType = reader.string("assetType");
        slot.sceneIndices = json::integerList(reader, "sceneIndices");
        return slot;
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

// The keys must stay the same as those fromStoredJSON asks for, or slots already stored can no
// longer be read.
JSONValue StoryboardReferenceSlot::storedJSON() const
{
    return JSONValue(JSONValue::Object{
        {QStringLiteral("name"), name},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("assetType"), assetType},
        {QStringLiteral("sceneIndices"), indicesJSON(sceneIndices)},
    });
}

StoryboardReferenceBoard StoryboardReferenceBoard::fromJSON(const JSONValue::Object &object)
{
    StoryboardReferenceBoard board;
    if (const JSONValue::Array *cards = arrayMember(object, u"cards")) {
        // Every element counts for the place, also those that give no card.
        for (size_t i = 0; i < cards->size(); ++i) {
            // If the second of three elements gives no card, the other two keep places 0 and 2.
            if (auto card = StoryboardReferenceCard::fromJSON((*cards)[i], qint64(i)))
                board.cards.push_back(std::move(*card));
        }
    }
    const JSONValue::Array *slotElements = arrayMember(object, u"slots");
    if (slotElements) {
        for (const JSONValue &element : *slotElements) {
            if (auto slot = StoryboardReferenceSlot::fromJSON(element))
                board.referenceSlots.push_back(std::move(*slot));
        }
    }
    // A stated total wins even when it differs from the list. Without one, the raw elements are
    // counted, including rejected ones: four elements with one unusable give a slotCount of 4 but
    // three referenceSlots. With neither, the count stays 0.
    if (const auto total = integer(object, u"total_slots"))
        board.slotCount = *total;
    else if (slotElements)
        board.slotCount = qint64(slotElements->size());
    board.analyzing = flag(object, u"analyzing").value_or(false);
    return board;
}

const StoryboardReferenceBoard &StoryboardReferenceBoard::empty()
{
    // Built once on first use and kept until the program ends, so callers may hold on to the
    // reference.
    static const StoryboardReferenceBoard board;
    return board;
}

QString referencePurposeTitle(const QString &purpose)
{
    // A missing purpose shares the title of "primary_environment". These comparisons are
    // case-sensitive: "Set_Detail" matches none of them and becomes "Set Detail" through the
    // rewriting below, without a localized title.
    if (purpose.isEmpty() || purpose == QLatin1String("primary_environment"))
        return storyboardLocalized(storyboardtext::purposeWhereSceneTakesPlace);
    if (purpose == QLatin1String("continuity_only"))
        return storyboardLocalized(storyboardtext::purposeKeepsThingsConsistent);
    if (purpose == QLatin1String("set_detail"))
        return storyboardLocalized(storyboardtext::purposeSetDetail);
    if (purpose == QLatin1String("style_only"))
        return storyboardLocalized(storyboardtext::purposeLookOnly);
    // Words of the service that have no title of their own: "light_source" becomes "Light Source".
    QString title = purpose;
    // Has to come before the loop, which recognizes a new word only by the white space in front of
    // it.
    title.replace(u'_', u' ');
    // Each word (a run between blanks, tabs or line ends) gets an upper-case first letter, the rest lower case.
    bool wordStart = true;
    for (QChar &c : title) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        // Whatever character comes first uses up the word start, even a digit: "2nd_VIEW" becomes
        // "2nd View".
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return title;
}

} // namespace tessary
