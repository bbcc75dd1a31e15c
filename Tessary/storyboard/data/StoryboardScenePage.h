#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The media links of the scene list last read, by their text. The list is read again after every change and while
// scenes render, mostly with the same links in the same places: each is then taken from here instead of being
// parsed again (parsing links was the largest cost of reading a scene), and the new records share it with the old.
// Holds the links of at most two lists, whose records hold the same URLs anyway.
class SceneLinkMemo {
public:
    // httpsURL of the text (UTF-8), kept for the list being read.
    [[nodiscard]] std::optional<QUrl> link(QByteArrayView utf8);
    // A new list starts: the links of the one read before it are kept, older ones dropped.
    void beginList();

private:
    struct Link {
        QByteArray text;
        std::optional<QUrl> url;
    };
    // The link the last list had with this text: mostly at the same place, else found by its text.
    [[nodiscard]] const Link *previous(QByteArrayView utf8);

    std::vector<Link> m_previous;
    std::vector<Link> m_current;
    QHash<QByteArray, std::size_t> m_previousByText; // made at the first link found out of place
};

// One page of a scene listing, besides its scene records: how many elements its "scenes" held and its other
// members (its "next_offset").
struct StoryboardScenePage {
    qsizetype listedCount = 0; // the elements of "scenes", objects or not
    JSONValue::Object otherMembers; // every member but "scenes"

    // Each reader appends the records of the objects of the page's "scenes" to `scenes` (where the pages of a list
    // are gathered), in order, and `links`, when given, gives the media links.
    //
    // The page a storyboard tool answered with, read as storyboardObject reads the answer (and refused with the
    // same error). A text answer is read in place: only the members a record keeps become values, where building
    // the whole reply first cost several times as much.
    static StoryboardScenePage read(const MCPCallResult &result, std::vector<StoryboardScene> &scenes,
                                    SceneLinkMemo *links = nullptr);
    // The page from its JSON text, which must be an object; throws JSONDecodeError.
    static StoryboardScenePage readText(QByteArrayView utf8, std::vector<StoryboardScene> &scenes,
                                        SceneLinkMemo *links = nullptr);
    // The page from its value, every link parsed (the answers that come as values are few).
    static StoryboardScenePage readJSON(const JSONValue::Object &page, std::vector<StoryboardScene> &scenes);

    bool operator==(const StoryboardScenePage &) const = default;
};

} // namespace tessary
