// The library cache read straight into its snapshot must read every document as the value tree and
// RemoteLibraryCacheSnapshot::fromJSON read it: the same snapshot, or a refusal (with the same message for a
// faulty asset).
#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/model/RemoteLibraryCacheReading.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/TextForms.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <string>
#include <variant>

using namespace tessary;

namespace {

// The snapshot, or the message it was refused with.
using Outcome = std::variant<RemoteLibraryCacheSnapshot, std::string>;

// The reference side: the whole text becomes a value tree before any member is looked at. Other
// exceptions than JSONDecodeError are not caught and fail the test.
Outcome throughTheTree(const QByteArray &text)
{
    try {
        return RemoteLibraryCacheSnapshot::fromJSON(JSONValue::parse(text));
    } catch (const JSONDecodeError &error) {
        return std::string(error.what());
    }
}

// The side under test, with the same catch as the reference, so that both end in comparable
// outcomes.
Outcome straight(const QByteArray &text)
{
    try {
        return readRemoteLibraryCache(text);
    } catch (const JSONDecodeError &error) {
        return std::string(error.what());
    }
}

// Recognises a fault of the text by the start of its message, since an outcome keeps nothing else
// of the exception. A change to that wording has to be made here too.
bool isFaultOfTheText(const std::string &message)
{
    return message.starts_with("The JSON text could not be read");
}

// `sameMessage`: an asset's fault is named as the tree's reader names it; faults of the text itself are worded by
// each parser in its own way.
void expectReadAsTheTreeReads(const QByteArray &text, bool sameMessage)
{
    const Outcome expected = throughTheTree(text);
    const Outcome read = straight(text);
    // Has to be an assertion that ends the function: the std::get calls below throw when the two
    // outcomes hold different alternatives. The message is built only on a mismatch, and then the
    // side it asks for a refusal is the one that has it.
    ASSERT_EQ(read.index(), expected.index())
        << (read.index() == 0 ? "read, but refused by the tree: " + std::get<1>(expected)
                              : "refused (" + std::get<1>(read) + "), but read by the tree");
    // Messages are compared only if neither side blames the text. The tree finds a text fault
    // before it looks at any member, so for a document with both kinds of fault the two readers
    // may name different ones.
    if (read.index() == 0)
        EXPECT_EQ(std::get<0>(read), std::get<0>(expected));
    else if (sameMessage && !isFaultOfTheText(std::get<1>(expected)) && !isFaultOfTheText(std::get<1>(read)))
        EXPECT_EQ(std::get<1>(read), std::get<1>(expected));
}

const char *const kProvider = "11111111-2222-3333-4444-555555555555";

// An asset with every member, each given once; `extra` goes in before its end.
QByteArray fullAsset(const QByteArray &extra = {})
{
    // The extra text must begin with a comma. It comes last, so a member repeated in it follows
    // the first one and tests which of the two counts. The title is written with JSON escapes and
    // the prompt with plain UTF-8, to cover both ways of storing a character.
    return R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 780000000.25,
        "generationID": "aaaaaaaa-2222-3333-4444-555555555555", "sourceProviderID": ")" + QByteArray(kProvider) + R"(",
        "remoteID": "r-1", "kind": "video", "title": "Sc\u00e8ne \u2014 the harbour", "prompt": "Dolly shot, «soft» haze",
        "sourceURL": "https://cdn.example.test/a/1.mp4", "thumbnailURL": "https://cdn.example.test/t/1.png?w=320&h=180",
        "downloadURL": "https://cdn.example.test/a/1.mp4?download=1", "localURL": "file:///home/someone/Media/1.mp4",
        "providerName": "Studio", "modelName": "studio-v3", "status": "done", "duration": 12.5,
        "aspectRatio": "16:9", "pixelWidth": 1920, "pixelHeight": 1080, "favorite": true)" + extra + "}";
}

// The assets are the list's content without brackets, already joined by commas. A case that
// replaces the rest must give accounts and totals itself, or it tests their absence.
QByteArray document(const QByteArray &assets, const QByteArray &rest = R"("accounts": [], "totals": [])")
{
    return R"({"assets": [)" + assets + "], " + rest + "}";
}

} // namespace

TEST(RemoteLibraryCacheReading, ReadsEveryDocumentAsTheValueTreeReadsIt)
{
    // Left open on purpose, without its closing brace: a case appends further members, or none,
    // and then the brace. Since kind, title and others are already present, a case that names them
    // again also tests repetition.
    const QByteArray minimal = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 1, "kind": "image",
        "title": "", "providerName": "P", "prompt": "p")";
    struct Case {
        const char *what;
        QByteArray text;
    };
    // No case states a result: whatever the tree does with the text is the expectation, including
    // refusals. Accounts and totals appear in both stored forms, as a flat list alternating id and
    // value, such as a provider followed by 7, and as an object keyed by id. The case with a kind
    // of 5 followed by "audio" shows that a faulty value cannot be reported at once, because a
    // later member of the same name may replace it.
    const Case cases[] = {
        {"every member of an asset, the sync time, accounts and totals",
            document(fullAsset() + "," + minimal + "}",
                QByteArray(R"("accounts": [")") + kProvider + R"(", {"providerID": ")" + kProvider
                    + R"(", "providerName": "P", "email": "a@b"}], "totals": [")" + kProvider
                    + R"(", 7], "syncedAt": 1000.5)")},
        {"the earlier build's objects keyed by id",
            document(minimal + "}", QByteArray(R"("accounts": {}, "totals": {")") + kProvider + R"(": 3})")},
        {"no assets", R"({"accounts": [], "totals": []})"},
        {"assets that are no list", R"({"assets": {}, "accounts": [], "totals": []})"},
        {"an asset that is no object", document("[]")},
        {"no totals", R"({"assets": [], "accounts": []})"},
        {"a repeated name counts with its last value",
            document(fullAsset(R"(, "title": "second", "remoteID": null, "favorite": false, "duration": null)"))},
        {"an earlier faulty member put right by a later one",
            document(minimal + R"(, "kind": 5, "kind": "audio", "sourceURL": "", "sourceURL": "https://a.test/x")" + "}")},
        {"a later faulty member", document(minimal + R"(, "kind": "audio", "kind": "gif"})")},
        {"assets given twice, the second not a list", R"({"assets": [], "accounts": [], "totals": [], "assets": 1})"},
        {"assets given twice, the second a list", R"({"assets": 1, "accounts": [], "totals": [], "assets": []})"},
        {"a name written with escapes", document(minimal + R"(, "ti\u0074le": "escaped", "\u0066avorite": true})")},
        {"members nobody reads, of every kind",
            document(minimal + R"(, "tags": ["a", {"b": [null, 1e5]}], "n": -0, "big": 123456789012345678901234567890})",
                R"("accounts": [], "totals": [], "next": {"cursor": "c-1"})")},
        {"a fault inside a member nobody reads", document(minimal + R"(, "tags": [tru]})")},
        {"a fault inside a top-level member nobody reads", document(minimal + "}", R"("accounts": [], "totals": [], "x": [1,])")},
        {"a number where a text belongs", document(minimal + R"(, "title": 1})")},
        {"null where a text is required", document(minimal + R"(, "prompt": null})")},
        {"null where a date is required", document(minimal + R"(, "createdAt": null})")},
        {"a date that is text", document(minimal + R"(, "createdAt": "today"})")},
        {"a huge date", document(minimal + R"(, "createdAt": 1e300})")},
        {"an id that is no UUID", document(minimal + R"(, "id": "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})")},
        {"a generation id that is no UUID", document(minimal + R"(, "generationID": "x"})")},
        {"a URL that is empty", document(minimal + R"(, "thumbnailURL": ""})")},
        {"a URL QUrl's strict mode refuses", document(minimal + R"(, "sourceURL": "https://a b.test/%zz"})")},
        {"a URL with a port and odd characters", document(minimal + R"(, "sourceURL": "https://a.test:8443/x%20y/ü?q=1"})")},
        {"a flag that is a number", document(minimal + R"(, "favorite": 1})")},
        {"a width that is text", document(minimal + R"(, "pixelWidth": "1920"})")},
        {"a kind of no case", document(minimal + R"(, "kind": "Video"})")},
        {"every required member missing", document("{}")},
        {"the root is a list", "[]"},
        {"the root is text", R"("assets")"},
        {"a lone surrogate in a title", document(minimal + R"(, "title": "\ud800"})")},
        {"invalid UTF-8 in a title", document(minimal + ", \"title\": \"\xC3\x28\"}")},
        {"a control character in a prompt", document(minimal + ", \"prompt\": \"a\x01\"}")},
        {"more after the document", document(minimal + "}") + " {}"},
        {"nested too deeply", document(minimal + ", \"x\": " + QByteArray(1100, '[') + QByteArray(1100, ']') + "}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The messages must agree too, since a case is mostly built around a single fault.
        expectReadAsTheTreeReads(c.text, true);
    }
}

TEST(RemoteLibraryCacheReading, LinksAreTheTreesURLsAndAreWrittenBackAsTheTreeWritesThem)
{
    // Links whose start QUrl writes otherwise (case, port, address and host forms), links the JSON text escapes, and
    // links of servers met again: the straight read keeps their texts alone, which must stand for the tree's URLs.
    const char *const links[] = {
        "https://cdn.example.test/a/1.mp4",
        "HTTPS://CDN.Example.TEST/a/1.mp4",
        "https://cdn.example.test:00443/t/1.png?w=320&h=180",
        "http://0x7f.1/a/2.mp4",
        "https://xn--bcher-kva.example/a/3.mp4",
        "https:\\/\\/cdn.example.test\\/a\\/4.mp4",
        "https://cdn.example.test/a/%C3%A4.mp4",
        "file:///home/someone/Media/1.mp4",
        "file:/home/someone/Media/1.mp4",
        "FILE://server/share/1.mp4",
    };
    QByteArray assets;
    // Gives each asset its own creation date. Everything else but the link is the same, so this is
    // what would expose assets read in the wrong order.
    int number = 0;
    for (const char *link : links) {
        // One link in one member per asset: ten links in four members make 40 assets. The index in
        // a failure names both, as at / 4 is the link and at % 4 the member; index 5 is the second
        // link as a thumbnailURL.
        for (const char *member : {"sourceURL", "thumbnailURL", "downloadURL", "localURL"}) {
            if (!assets.isEmpty())
                assets += ",";
            // The link is pasted into the JSON without escaping, so the one written with
            // backslashes arrives as escaped slashes, which the reader must decode before keeping
            // the text.
            assets += R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": )" + QByteArray::number(++number)
                + R"(, "kind": "image", "title": "", "providerName": "P", "prompt": "p", ")" + member + R"(": ")" + link
                + R"("})";
        }
    }
    const QByteArray text = document(assets);
    // Neither reading is caught here: all of these links must be readable, and a refusal by either
    // side fails the test.
    const RemoteLibraryCacheSnapshot tree = RemoteLibraryCacheSnapshot::fromJSON(JSONValue::parse(text));
    const RemoteLibraryCacheSnapshot read = readRemoteLibraryCache(text);
    // The loop indexes both lists with one counter, so unequal lengths must end the test first.
    ASSERT_EQ(read.assets.size(), tree.assets.size());
    for (std::size_t at = 0; at < read.assets.size(); ++at) {
        const GeneratedAsset &asset = read.assets[at], &expected = tree.assets[at];
        SCOPED_TRACE(at);
        EXPECT_EQ(asset, expected);
        // Equal assets are not enough, since the cache is written again from them: the JSON given
        // out must match as well.
        EXPECT_EQ(asset.toJSON(), expected.toJSON());
        for (const auto &[link, url] : {std::pair(asset.sourceURL, expected.sourceURL),
                 std::pair(asset.thumbnailURL, expected.thumbnailURL), std::pair(asset.downloadURL, expected.downloadURL),
                 std::pair(asset.localURL, expected.localURL)}) {
            // Guards the use of both optionals below: once they agree, checking one of them is
            // enough.
            ASSERT_EQ(link.has_value(), url.has_value());
            if (link) {
                EXPECT_EQ(link->url(), url->url());
                EXPECT_EQ(link->text(), url->url().toString(QUrl::FullyEncoded));
            }
        }
    }
    EXPECT_EQ(read.toJSON(), tree.toJSON());
}

TEST(RemoteLibraryCacheReading, CutAndDamagedDocumentsReadAsTheTreeReadsThem)
{
    // Two assets, the second with a repeated kind and a member nobody reads, followed by accounts
    // and totals, so that cuts and damage fall on each part of the format. The last total is 2^64.
    const QByteArray whole = document(fullAsset() + ", " + fullAsset(R"(, "kind": "audio", "x": [1, {"y": null}])"),
        QByteArray(R"("accounts": [")") + kProvider + R"(", {"providerID": ")" + kProvider
            + R"(", "providerName": "P"}], "totals": [")" + kProvider + R"(", 18446744073709551616], "syncedAt": 5)");
    ASSERT_EQ(straight(whole).index(), 1u) << "a total beyond 2^53 is refused";
    // Runs from the empty text to the whole one, both included. The cuts count bytes, so some fall
    // inside an escape or between the two bytes of a character such as «. Messages are not
    // compared here, just whether both read or both refuse and, if read, the snapshots.
    for (qsizetype size = 0; size <= whole.size(); ++size)
        expectReadAsTheTreeReads(whole.left(size), false);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator random(2790);
    // Mostly characters with a meaning in JSON: quotes, brackets, separators, the start of an
    // escape, a number or null. The byte 0x80 is invalid UTF-8 when it stands alone.
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '1', '-', 'n', '\x80', ' '};
    for (int round = 0; round < 2000; ++round) {
        // Starts from the undamaged document each round, so a round changes at most one byte.
        // Writing into the copy detaches it and leaves the shared original as it was.
        QByteArray text = whole;
        text[random.bounded(int(text.size()))] = replacements[random.bounded(int(std::size(replacements)))];
        expectReadAsTheTreeReads(text, false);
    }
}

TEST(RemoteLibraryCacheReading, AFileIsReadWithRoomAfterItForTheReader)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("library.json"));
    const QByteArray text = document(fullAsset());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out the buffered bytes; without it the file opened by path below could still
    // be short or empty.
    file.close();
    // The third argument asks for spare room behind the content, as the pull reader's padding
    // constant suggests by its use here.
    const std::optional<QByteArray> bytes = storefiles::readBytes(path, RemoteLibraryStore::kLargestFileBytes, json::PullReader::kPadding);
    ASSERT_TRUE(bytes);
    // The room must not show up as content: size and bytes are those of the file.
    EXPECT_EQ(*bytes, text);
    // Capacity beyond the size is what provides the room, so a copy that shrinks or reallocates
    // the array would not be sure to keep it.
    EXPECT_GE(bytes->capacity() - bytes->size(), json::PullReader::kPadding);
    EXPECT_EQ(straight(*bytes).index(), 0u);
    // A missing file gives an empty optional and not an empty array. The room is left out of this
    // call, so it is an optional request.
    EXPECT_FALSE(storefiles::readBytes(folder.filePath(QStringLiteral("none.json")), RemoteLibraryStore::kLargestFileBytes));
}
