// Reading providers' library list answers: where the page's fields are found, how values are converted, which
// items and links are kept, the account profile and the asset ids that must not change between fetches.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ProviderLibraryParser.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

using namespace tessary;

namespace {

// Fixed, because asset ids are derived from it: the known id checked further down holds for this
// value alone.
const QUuid kParserProvider = QUuid::fromString(QStringLiteral("{0f0e0d0c-0b0a-0908-0706-050403020100}"));

// Builds the list of candidate names for one field. The order is kept, and it matters where a
// field has more than one candidate.
QStringList parserNames(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// Returns a fresh parser on each call, so a test can change its copy without touching the others.
// The provider can be replaced to show that the same remote id gives a different asset id under
// another provider.
ProviderLibraryParser libraryParser(QUuid provider = kParserProvider)
{
    ProviderLibraryParser parser;
    parser.providerID = provider;
    parser.providerName = QStringLiteral("Studio");
    auto &names = parser.configuration.result;
    names.items = parserNames({"items"});
    // The one field with two candidates. When an answer has both, cursor wins even if next stands
    // first in the text.
    names.nextCursor = parserNames({"cursor", "next"});
    names.hasMore = parserNames({"has_more"});
    names.totalCount = parserNames({"total"});
    names.account = parserNames({"account"});
    names.id = parserNames({"id"});
    names.kind = parserNames({"kind"});
    names.title = parserNames({"title"});
    names.mediaURL = parserNames({"url"});
    names.thumbnailURL = parserNames({"thumb"});
    names.downloadURL = parserNames({"download"});
    names.prompt = parserNames({"prompt"});
    names.provider = parserNames({"vendor"});
    names.model = parserNames({"model"});
    names.status = parserNames({"status"});
    names.duration = parserNames({"seconds"});
    names.aspectRatio = parserNames({"aspect"});
    names.createdAt = parserNames({"created"});
    names.email = parserNames({"email"});
    names.accountName = parserNames({"name"});
    names.avatarURL = parserNames({"avatar"});
    names.accountID = parserNames({"account_id"});
    // With https alone, the ftp and javascript addresses in the full item below must be left out.
    // The test of link schemes widens this set itself.
    parser.allowedSchemes = {QStringLiteral("https")};
    return parser;
}

// A result whose one text item holds `json`.
MCPCallResult parserTextResult(const char *json, bool isError = false)
{
    // The JSON is carried as a string inside the text item, so it has to be parsed a second time
    // to reach the page. Decoding as UTF-8 keeps names such as the one with a long s intact.
    return MCPCallResult{JSONValue::object({{"content",
        JSONValue::array({JSONValue::object({{"type", "text"}, {"text", QString::fromUtf8(json)}})})}}),
        isError};
}

// Keeps the page's order. An asset without a remote id shows up as a visible placeholder, so it
// breaks the comparison instead of vanishing from it.
std::vector<QString> parserRemoteIDs(const ProviderLibraryPage &page)
{
    std::vector<QString> ids;
    for (const auto &asset : page.assets)
        ids.push_back(asset.remoteID.value_or(QStringLiteral("<none>")));
    return ids;
}

// Reads a bare item, without the page and result around it. It throws when the item is refused, so
// a test that expects an asset fails there and never reads an empty optional.
GeneratedAsset parserReadItem(const char *json)
{
    const auto asset = libraryParser().asset(JSONValue::parse(QByteArray(json)));
    if (!asset)
        throw std::runtime_error("item not read");
    return *asset;
}

} // namespace

TEST(ProviderLibraryParser, FindsThePageFieldsInAnswersOfManyShapes)
{
    // Each case states all four values of the page, so what an answer does not contain is checked
    // to be absent too.
    struct Case {
        const char *what;
        MCPCallResult result;
        std::vector<QString> ids;
        std::optional<QString> cursor;
        bool hasMore;
        std::optional<qint64> total;
    };
    const auto ids = [](std::initializer_list<const char *> list) {
        std::vector<QString> out;
        for (const char *id : list)
            out.push_back(QString::fromLatin1(id));
        return out;
    };
    // The text item is prose that is no JSON, and the page sits in structuredContent beside it.
    // The page has no cursor member, so its cursor comes from the second candidate, next.
    const MCPCallResult structured{JSONValue::object({{"content", JSONValue::array({JSONValue::object(
        {{"type", "text"}, {"text", "Here is your library."}})})},
        {"structuredContent", JSONValue::object({{"items", JSONValue::array({JSONValue::object({{"id", "s1"}})})},
            {"has_more", true}, {"next", "s2"}})}}), false};
    const std::vector<Case> cases = {
        {"found deep", parserTextResult(R"({"data": {"items": [{"id": "a1"}], "next": "c2"}})"), ids({"a1"}), "c2", false, {}},
        {"earlier candidate wins", parserTextResult(R"({"next": "n", "items": [], "cursor": "c"})"), {}, "c", false, {}},
        {"names without case", parserTextResult(R"({"Items": [{"ID": "x"}], "HAS_MORE": true, "Cursor": "k"})"), ids({"x"}),
            "k", true, {}},
        {"names folded beyond ASCII", parserTextResult(R"({"items": [{"\u0130d": "no"}], "CURſOR": "f", "hAs_mORE": true})"),
            {}, "f", true, {}},
        {"bare array holding a page", parserTextResult(R"([{"meta": 1}, {"items": [{"id": "b"}]}])"), ids({"b"}), {}, false, {}},
        {"prose text, data in the payload", structured, ids({"s1"}), "s2", true, {}},
        {"numeric cursor in plain form", parserTextResult(R"({"items": [], "cursor": 12345, "total": "120"})"), {}, "12345",
            false, 120},
        {"boolean cursor", parserTextResult(R"({"items": [], "cursor": true, "total": 12.9})"), {}, "true", false, 12},
        {"cursor trimmed", parserTextResult(R"({"items": [], "cursor": "  c3 \n", "total": "1e3"})"), {}, "c3", false, 1000},
        {"blank cursor is none", parserTextResult(R"({"items": [], "cursor": "   ", "total": " 120"})"), {}, {}, false, {}},
        {"has_more as text is false", parserTextResult(R"({"items": [], "has_more": "true", "total": "0x10"})"), {}, {}, false,
            {}},
        {"total out of range", parserTextResult(R"({"items": [], "has_more": 1, "total": 1e300})"), {}, {}, false, {}},
        {"unreadable items dropped", parserTextResult(R"({"items": [{"id": ""}, 5, {"name": "x"}, {"id": 42}, {"id": "z"}]})"),
            ids({"42", "z"}), {}, false, {}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto page = libraryParser().parse(testCase.result);
        // Dropped items leave no gap: of the five in the last case, the empty id, the plain 5 and
        // the object without an id go, and 42 and z remain in their order.
        EXPECT_EQ(parserRemoteIDs(page), testCase.ids);
        EXPECT_EQ(page.nextCursor, testCase.cursor);
        // Not inferred from the cursor: the first case has the cursor c2 and still expects false,
        // because has_more is missing. The text "true" and the number 1 also count as false.
        EXPECT_EQ(page.hasMore, testCase.hasMore);
        EXPECT_EQ(page.totalCount, testCase.total);
    }
}

TEST(ProviderLibraryParser, RefusesErrorResultsAndAnswersWithoutItems)
{
    struct Case {
        const char *what;
        MCPCallResult result;
        MCPClientError::Case error;
        QString message;
    };
    // The first case holds a perfectly readable page, so the error flag must be looked at before
    // the content. The bare array of items is refused although a bare array holding a page is read
    // above: none of its elements has an items member. An items member that is an object is not
    // taken for a list of one.
    const std::vector<Case> cases = {
        {"error result holding a page", parserTextResult(R"({"items": [{"id": "a"}]})", true),
            MCPClientError::Case::transport, {}},
        {"error prose", parserTextResult("Quota exceeded", true), MCPClientError::Case::transport,
            QStringLiteral("Quota exceeded")},
        {"bare array of items", parserTextResult(R"([{"id": "a"}])"), MCPClientError::Case::invalidResponse, {}},
        {"items not an array", parserTextResult(R"({"items": {"id": "a"}})"), MCPClientError::Case::invalidResponse, {}},
        {"prose only", parserTextResult("nothing here"), MCPClientError::Case::invalidResponse, {}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Returning normally is the failure here. An exception of another type is not caught and
        // fails the test by itself.
        try {
            (void)libraryParser().parse(testCase.result);
            ADD_FAILURE() << "read";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), testCase.error);
            // An empty message means the case fixes the kind of error but not its wording.
            if (!testCase.message.isEmpty()) {
                EXPECT_EQ(error.message(), testCase.message);
            }
        }
    }
    // The payload of an error result is refused before anything is read from it.
    EXPECT_THROW((void)ProviderLibraryParser::payload(parserTextResult("{}", true)), MCPClientError);
}

TEST(ProviderLibraryParser, FillsAnAssetFromOneItem)
{
    // The literal needs the json delimiter: the download address ends in a closing parenthesis
    // followed by a quote, which would end a plain raw string in the middle of the item.
    const auto asset = parserReadItem(R"json({
        "id": "a1", "kind": "Picture", "title": "  Sunset \n", "url": " HTTPS://cdn.example/a1.png ",
        "thumb": "ftp://cdn.example/a1.jpg", "download": "javascript:alert(1)", "prompt": " a sunset ",
        "vendor": "Kling", "model": "kling", "status": " done", "seconds": "5.5", "aspect": "16:9",
        "width": 1920, "pixel_height": "1080", "favorite": true, "created": "2026-01-02T03:04:05.123+02:00"})json");
    // The id is a function of the provider and the remote id, so it can be computed here without
    // the parser instance.
    EXPECT_EQ(asset.id, ProviderLibraryParser::assetID(kParserProvider, QStringLiteral("a1")));
    EXPECT_EQ(asset.sourceProviderID, kParserProvider);
    EXPECT_EQ(asset.remoteID, QStringLiteral("a1"));
    EXPECT_EQ(asset.kind, MediaKind::image);
    // Titles are trimmed, but the prompt and the status below keep their blanks. Trimming all
    // texts alike would break those two checks.
    EXPECT_EQ(asset.title, QStringLiteral("Sunset"));
    // The blanks around the address and its capital HTTPS do not count against it: it must still
    // pass a set that holds https in lower case.
    ASSERT_TRUE(asset.sourceURL);
    EXPECT_EQ(asset.sourceURL->host(), QStringLiteral("cdn.example"));
    // A refused thumbnail or download address leaves its field empty and the item in place.
    EXPECT_EQ(asset.thumbnailURL, std::nullopt);
    EXPECT_EQ(asset.downloadURL, std::nullopt);
    EXPECT_EQ(asset.localURL, std::nullopt);
    EXPECT_EQ(asset.generationID, std::nullopt);
    EXPECT_EQ(asset.providerName, QStringLiteral("Studio"));
    EXPECT_EQ(asset.prompt, QStringLiteral(" a sunset "));
    // Vendor and model differ in case alone here, so the name appears once, in the vendor's
    // spelling, instead of being joined with itself.
    EXPECT_EQ(asset.modelName, QStringLiteral("Kling"));
    EXPECT_EQ(asset.status, QStringLiteral(" done"));
    // Numbers written as text are converted: "5.5" here and "1080" for the height, beside the
    // plain number 1920 for the width.
    EXPECT_EQ(asset.duration, 5.5);
    EXPECT_EQ(asset.aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(asset.pixelWidth, 1920);
    EXPECT_EQ(asset.pixelHeight, 1080);
    EXPECT_EQ(asset.favorite, true);
    // The time is stored in UTC: 03:04:05.123 at +02:00 is 01:04:05.123, with the milliseconds
    // kept.
    EXPECT_EQ(asset.createdAt, QDateTime(QDate(2026, 1, 2), QTime(1, 4, 5, 123), Qt::UTC));
    // An item of an unknown kind, dated in the distant past, is stored and read back unchanged.
    const auto unknown = parserReadItem(R"({"id": "u", "kind": "image/png", "Favorite": true})");
    EXPECT_EQ(GeneratedAsset::fromJSON(JSONValue::parse(unknown.toJSON().serialized())), unknown);
    // Unlike the configured names, which match without regard to case, Favorite with a capital F
    // is not taken for favorite.
    EXPECT_EQ(unknown.favorite, std::nullopt);
}

TEST(ProviderLibraryParser, ReadsKindsTitlesModelNamesAndDates)
{
    struct KindCase {
        const char *item;
        MediaKind kind;
        const char *title;
    };
    // Without a title, or with a blank one, the kind supplies it: "Voice over" gives audio and so
    // "Audio". A title of its own stays, as "Talk" does. A MIME type such as image/png is not
    // recognised as a kind, and unknown kinds are titled "Creation".
    const KindCase kinds[] = {
        {R"({"id": "1", "kind": "PICTURE"})", MediaKind::image, "Image"},
        {R"({"id": "1", "kind": "Voice over"})", MediaKind::audio, "Audio"},
        {R"({"id": "1", "kind": "MUSIC"})", MediaKind::audio, "Audio"},
        {R"({"id": "1", "kind": "lipsync"})", MediaKind::video, "Video"},
        {R"({"id": "1", "kind": "dialog", "title": "Talk"})", MediaKind::video, "Talk"},
        {R"({"id": "1", "kind": "image/png"})", MediaKind::unknown, "Creation"},
        {R"({"id": "1", "title": " "})", MediaKind::unknown, "Creation"},
    };
    for (const auto &testCase : kinds) {
        SCOPED_TRACE(testCase.item);
        const auto asset = parserReadItem(testCase.item);
        EXPECT_EQ(asset.kind, testCase.kind);
        EXPECT_EQ(asset.title, QString::fromLatin1(testCase.title));
    }

    struct ModelCase {
        const char *item;
        std::optional<QString> modelName;
    };
    // Blank parts count as missing, so no separator is left beside an empty vendor. With both
    // present they are trimmed and joined, and with neither there is no name at all rather than an
    // empty one.
    const ModelCase models[] = {
        {R"({"id": "1", "vendor": " ", "model": "v2"})", QStringLiteral("v2")},
        {R"({"id": "1", "vendor": "Kling", "model": "v2 "})", QStringLiteral("Kling · v2")},
        {R"({"id": "1", "vendor": "", "model": ""})", std::nullopt},
    };
    for (const auto &testCase : models) {
        SCOPED_TRACE(testCase.item);
        EXPECT_EQ(parserReadItem(testCase.item).modelName, testCase.modelName);
    }

    // The value for a missing or unreadable date. Such an item is kept and carries the first day
    // of year 1 in UTC.
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    struct DateCase {
        const char *item;
        QDateTime date;
    };
    // Accepted dates need a full date, a time and a zone, and are turned into UTC: 03:04:05.5 at
    // -01:30 becomes 04:34:05.500. A date alone, a time without a zone, the 30th of February and a
    // plain number fall back to the distant past. So does 24:00:00, which is not taken for the
    // next midnight.
    const DateCase dates[] = {
        {R"({"id": "1", "created": "2026-01-02T03:04:05Z"})", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {R"({"id": "1", "created": "2026-01-02t03:04:05.5-01:30"})",
            QDateTime(QDate(2026, 1, 2), QTime(4, 34, 5, 500), Qt::UTC)},
        {R"({"id": "1", "created": "2026-01-02"})", distantPast},
        {R"({"id": "1", "created": "2026-01-02T03:04:05"})", distantPast},
        {R"({"id": "1", "created": "2026-02-30T03:04:05Z"})", distantPast},
        {R"({"id": "1", "created": 1767323045})", distantPast},
        // Fractions past the millisecond are cut, not rounded; a zone across midnight moves the day.
        {R"({"id": "1", "created": "2026-12-31T23:59:59.9999+00:00"})",
            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
        {R"({"id": "1", "created": "2026-01-01T00:30:00+01:00"})", QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC)},
        // Near misses of the form: no fraction digits, digits of another script, a zone past 23:59, trailing text.
        {R"({"id": "1", "created": "2026-01-02T03:04:05.Z"})", distantPast},
        {"{\"id\": \"1\", \"created\": \"2026-01-02T03:04:0\u0665Z\"}", distantPast},
        {R"({"id": "1", "created": "2026-01-02T03:04:05+24:00"})", distantPast},
        {R"({"id": "1", "created": "2026-01-02T03:04:05Z "})", distantPast},
        {R"({"id": "1", "created": "2026-01-02T24:00:00Z"})", distantPast},
    };
    for (const auto &testCase : dates) {
        SCOPED_TRACE(testCase.item);
        // QDateTime compares moments, so this checks the instant and not how the zone is written.
        EXPECT_EQ(parserReadItem(testCase.item).createdAt, testCase.date);
    }
}

TEST(ProviderLibraryParser, KeepsOnlyLinksOfTheAllowedSchemes)
{
    auto parser = libraryParser();
    // Allows http as well, so that the refusals below are not merely the result of a set holding
    // https alone.
    parser.allowedSchemes = {QStringLiteral("https"), QStringLiteral("http")};
    // The last address has an allowed scheme but a blank inside its host, so a check of the scheme
    // is not enough. The one before it has no scheme at all.
    const char *refused[] = {"ftp://cdn.example/a", "file:///etc/passwd", "data:image/png;base64,AAAA",
        "javascript:alert(1)", "qrc:/a.png", "/relative/a.png", "https://exa mple.com/a"};
    for (const char *link : refused) {
        SCOPED_TRACE(link);
        // A thumbnail or download address of another scheme is left out; the item stays.
        const auto item = JSONValue::object({{"id", "a"}, {"url", "https://cdn.example/a"}, {"thumb", link}, {"download", link}});
        const auto asset = parser.asset(item);
        ASSERT_TRUE(asset);
        // The media address is a good one in this item, which shows that links are judged one by
        // one.
        EXPECT_TRUE(asset->sourceURL);
        EXPECT_EQ(asset->thumbnailURL, std::nullopt);
        EXPECT_EQ(asset->downloadURL, std::nullopt);
        // Media named at such an address leaves the whole item out.
        EXPECT_EQ(parser.asset(JSONValue::object({{"id", "a"}, {"url", link}, {"thumb", "https://cdn.example/t"}})),
            std::nullopt);
    }
    // An item without a media address is kept (it may still be in the making).
    EXPECT_TRUE(parser.asset(JSONValue::object({{"id", "a"}, {"url", " "}})));
    // The counterpart of the refusals: plain http passes because this parser allows it, and a
    // scheme in capitals passes too.
    const auto kept = parser.asset(JSONValue::object({{"id", "a"}, {"url", "http://cdn.example/a"},
        {"thumb", "HTTPS://cdn.example/t"}}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sourceURL, QUrl(QStringLiteral("http://cdn.example/a")));
    EXPECT_TRUE(kept->thumbnailURL);
}

TEST(ProviderLibraryParser, LinkSchemesAreTheConfiguredOnesWithoutLocalOrEmbeddedOnes)
{
    // Entries are trimmed and put in lower case before they are judged: " http " becomes http, and
    // Data is recognised as data and dropped. The schemes file, data and qrc are removed even when
    // configured, and so is the empty entry.
    EXPECT_EQ(ProviderLibraryParser::linkSchemes({QStringLiteral("HTTPS"), QStringLiteral(" http "),
                  QStringLiteral("file"), QStringLiteral("Data"), QStringLiteral("qrc"), QString()}),
        (QSet<QString>{QStringLiteral("https"), QStringLiteral("http")}));
    EXPECT_TRUE(ProviderLibraryParser::linkSchemes({}).isEmpty());
}

TEST(ProviderLibraryParser, AssetIDsStayTheSameAcrossFetchesAndLocales)
{
    // A known answer: SHA-256 of "0F0E0D0C-0B0A-0908-0706-050403020100:a1", first 16 bytes, version 5, RFC variant.
    const QUuid id = ProviderLibraryParser::assetID(kParserProvider, QStringLiteral("a1"));
    EXPECT_EQ(id, QUuid::fromString(QStringLiteral("{F0E09F0D-7CAA-5393-A024-F170CAE11BD8}")));
    // QUuid names version 5 after SHA-1, which the standard form uses. Here the name stands for
    // the version digit alone, as the bytes come from SHA-256.
    EXPECT_EQ(id.version(), QUuid::Sha1);
    EXPECT_EQ(id.variant(), QUuid::DCE);

    // The second id is a number because numbers depend on the locale when formatted for people:
    // German would group 12345 as 12.345, and the changed text would give another asset id.
    const auto page = parserTextResult(R"({"items": [{"id": "a1"}, {"id": 12345}]})");
    const auto first = libraryParser().parse(page);
    // Default construction copies the locale in force, to be put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto second = libraryParser().parse(page);
    // The default locale is shared by the whole process. It is restored before the checks, so that
    // an assertion ending the test early cannot leave later tests running in German.
    QLocale::setDefault(before);
    EXPECT_EQ(first, second);
    // Stops the test before the second asset is indexed if one is missing.
    ASSERT_EQ(second.assets.size(), 2u);
    EXPECT_EQ(second.assets[1].remoteID, QStringLiteral("12345"));

    const QUuid other = QUuid::fromString(QStringLiteral("{99999999-9999-4999-8999-999999999999}"));
    // Both providers list an item a1. The provider's id goes into the hash, so the two assets stay
    // apart.
    EXPECT_NE(libraryParser(other).parse(page).assets[0].id, first.assets[0].id);
}

TEST(ProviderLibraryParser, ReadsTheAccountProfile)
{
    const auto parser = libraryParser();
    struct Case {
        const char *what;
        const char *json;
        std::optional<ConnectedAccountProfile> profile;
    };
    // Fills in the provider's id and name, which every expected profile shares, so that the cases
    // state just what was read from the answer.
    const auto profile = [](std::optional<QString> id, std::optional<QString> email, std::optional<QString> name,
                             std::optional<QUrl> avatar) {
        return ConnectedAccountProfile{kParserProvider, QStringLiteral("Studio"), std::move(id), std::move(email),
            std::move(name), std::move(avatar)};
    };
    // A numeric account id becomes the text "7", and the email keeps its leading blank. The root
    // is searched when there is no account member, but an account that is text ends the search:
    // the email beside it is not used. An avatar with a refused scheme counts as nothing, and a
    // profile with nothing known is none.
    const std::vector<Case> cases = {
        {"account object found deep", R"({"data": {"account": {"account_id": 7, "email": " a@b.c", "avatar": "https://x.example/p.png"}}})",
            profile(QStringLiteral("7"), QStringLiteral(" a@b.c"), std::nullopt, QUrl(QStringLiteral("https://x.example/p.png")))},
        {"no account member: the root", R"({"items": [], "name": "Ann"})",
            profile(std::nullopt, std::nullopt, QStringLiteral("Ann"), std::nullopt)},
        {"account that is text", R"({"account": "Ann", "email": "a@b.c"})", std::nullopt},
        {"nothing known", R"({"account": {"avatar": "ftp://x.example/p.png"}})", std::nullopt},
        {"not an object", R"([1, 2])", std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_EQ(parser.profile(JSONValue::parse(QByteArray(testCase.json))), testCase.profile);
    }
    // The page carries the profile of its answer.
    EXPECT_EQ(parser.parse(parserTextResult(R"({"items": [], "account": {"email": "a@b.c"}})")).profile,
        profile(std::nullopt, QStringLiteral("a@b.c"), std::nullopt, std::nullopt));
}
