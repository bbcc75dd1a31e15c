/*
 * Reads one page of a scene listing and appends its scenes to the caller's list.
 * StoryboardScenePage::read picks the route: an answer that carries an object goes to readJSON, a
 * text answer to readText, where SceneReader turns the members it knows into Members and hands
 * them to readScene. On the text route SceneLinkMemo can supply links already parsed for the
 * previous list. The readers here do not call beginList, so whoever gathers the pages calls it
 * before each new list, not before each page.
 */
#include "Tessary/storyboard/data/StoryboardScenePage.h"

#include "Tessary/mcp/JSONDocument.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/storyboard/data/SceneMembers.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tessary {

namespace {

bool isLinkKey(scenemembers::Key key)
{
    using namespace scenemembers;
    return key == imageURL || key == videoURL || key == audioURL || key == narrationURL;
}

// Reads scene objects of one document, keeping the values of the members a record reads and passing over the
// others. Its slots are reused from scene to scene.
class SceneReader {
public:
    // The document and the memo are borrowed and must outlive the reader; a null memo sends links
    // through the ordinary value path.
    SceneReader(JSONDocument &document, SceneLinkMemo *links) : m_document(document), m_links(links) {}

    void read(simdjson::dom::object object, StoryboardScene &scene)
    {
        // Members is new for each scene, so values left in the reused slots by the scene before
        // cannot show through.
        scenemembers::Members members;
        for (const simdjson::dom::key_value_pair member : object) {
            const scenemembers::Key key = scenemembers::keyOf(member.key);
            if (key == scenemembers::keyCount)
                continue;
            // A name met again replaces the earlier value, as it does when the text is parsed into an object.
            std::string_view link;
            // A string link goes to the memo as raw UTF-8 without becoming a JSON value; a link
            // member of another type takes a slot like the rest.
            if (m_links && isLinkKey(key) && member.value.get(link) == simdjson::SUCCESS) {
                members.setLink(key, m_links->link(QByteArrayView(link.data(), qsizetype(link.size()))));
                continue;
            }
            auto &slot = m_slots[std::size_t(key)];
            slot.first = scenemembers::keyName(key);
            slot.second = m_document.value(member.value);
            members.set(key, &slot);
        }
        scenemembers::readScene(members, scene);
    }

private:
    JSONDocument &m_document;
    SceneLinkMemo *m_links;
    std::array<scenemembers::Members::Member, scenemembers::keyCount> m_slots;
};

} // namespace

std::optional<QUrl> SceneLinkMemo::link(QByteArrayView utf8)
{
    // Both paths append exactly one entry, which keeps the size of m_current equal to the place of
    // the next link; previous depends on that.
    if (const Link *kept = previous(utf8)) {
        m_current.push_back(*kept);
        return kept->url;
    }
    std::optional<QUrl> url = httpsURL(QString::fromUtf8(utf8));
    m_current.push_back(Link{utf8.toByteArray(), url});
    return url;
}

const SceneLinkMemo::Link *SceneLinkMemo::previous(QByteArrayView utf8)
{
    const std::size_t place = m_current.size();
    if (place < m_previous.size() && m_previous[place].text == utf8)
        return &m_previous[place];
    if (m_previous.empty())
        return nullptr;
    // Built at the first miss by place, so a list whose links stayed put does not pay for it.
    if (m_previousByText.isEmpty()) {
        m_previousByText.reserve(qsizetype(m_previous.size()));
        for (std::size_t at = 0; at < m_previous.size(); ++at)
            m_previousByText.insert(m_previous[at].text, at);
    }
    const auto found = m_previousByText.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    return found != m_previousByText.cend() ? &m_previous[*found] : nullptr;
}

void SceneLinkMemo::beginList()
{
    // A second call with no links read in between keeps the previous list.
    if (m_current.empty())
        return;
    m_previous = std::move(m_current);
    m_current.clear();
    m_current.reserve(m_previous.size());
    // The index holds places in the list just replaced, so it is dropped here and rebuilt on
    // demand.
    m_previousByText.clear();
}

StoryboardScenePage StoryboardScenePage::read(const MCPCallResult &result, std::vector<StoryboardScene> &scenes,
                                              SceneLinkMemo *links)
{
    if (const JSONValue::Object *object = storyboardPayloadObject(result))
        return readJSON(*object, scenes);
    try {
        return readText(storyboardText(result), scenes, links);
    } catch (const JSONDecodeError &) {
        throw unreadableStoryboardResponse();
    }
}

StoryboardScenePage StoryboardScenePage::readText(QByteArrayView utf8, std::vector<StoryboardScene> &scenes,
                                                  SceneLinkMemo *links)
{
    JSONDocument document(utf8);
    simdjson::dom::object object;
    if (document.root().get(object) != simdjson::SUCCESS)
        throw JSONDecodeError("The JSON text is not an object");
    StoryboardScenePage page;
    std::optional<JSONDocument::Element> listed;
    for (const simdjson::dom::key_value_pair member : object) {
        if (member.key == std::string_view("scenes"))
            listed = member.value; // the last of repeated names counts
        else
            page.otherMembers.insert_or_assign(document.name(member.key), document.value(member.value));
    }
    // A page without a scenes array is not an error: it comes back with a count of 0 and its other
    // members.
    simdjson::dom::array elements;
    if (!listed || listed->get(elements) != simdjson::SUCCESS)
        return page;
    SceneReader reader(document, links);
    // Grown as push_back would grow it (an exact reserve per page would move the whole list every page).
    if (const std::size_t needed = scenes.size() + elements.size(); needed > scenes.capacity())
        scenes.reserve(std::max(needed, 2 * scenes.capacity()));
    for (const JSONDocument::Element element : elements) {
        // Counted before the type check: an object, a null and another object give a count of 3
        // and two records.
        ++page.listedCount;
        simdjson::dom::object scene;
        if (element.get(scene) == simdjson::SUCCESS)
            reader.read(scene, scenes.emplace_back());
    }
    return page;
}

StoryboardScenePage StoryboardScenePage::readJSON(const JSONValue::Object &object, std::vector<StoryboardScene> &scenes)
{
    StoryboardScenePage page;
    JSONValue::Object::Storage others;
    others.reserve(object.size());
    for (const auto &member : object) {
        if (member.first != QLatin1String("scenes"))
            others.push_back(member);
    }
    // Leaving out one member does not disturb the order of the rest, so the result is still
    // sorted.
    page.otherMembers = JSONValue::Object::fromSorted(std::move(others));
    if (const JSONValue::Array *elements = storyboardjson::arrayMember(object, u"scenes")) {
        page.listedCount = qsizetype(elements->size());
        for (const JSONValue &element : *elements) {
            if (const JSONValue::Object *scene = element.asObject())
                scenemembers::readScene(scenemembers::Members::of(*scene), scenes.emplace_back());
        }
    }
    return page;
}

} // namespace tessary
