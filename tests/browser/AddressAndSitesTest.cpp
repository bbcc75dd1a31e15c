// What the address field makes of typed text, the recent sites list and the site keys of the allowed lists.
#include "Tessary/browser/AddressInput.h"
#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/RecentSites.h"
#include "Tessary/browser/SiteKey.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace tessary;

namespace {

const QUrl kSearch(QStringLiteral("https://search.example/find"));

// The search text of a search address, or none when `url` is no search.
std::optional<QString> searchedFor(const std::optional<QUrl> &url)
{
    if (!url || url->scheme() != QLatin1String("https") || url->host() != kSearch.host()
        || url->path() != kSearch.path())
        return std::nullopt;
    return QUrlQuery(*url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

QList<QUrl> urls(std::initializer_list<const char *> texts)
{
    QList<QUrl> list;
    for (const char *text : texts)
        list.append(QUrl(QString::fromLatin1(text)));
    return list;
}

} // namespace

TEST(AddressInput, AddressesLoadAsTypedOrOverTheirSchemeAndEverythingElseIsSearched)
{
    struct Case {
        const char *typed;
        const char *address; // nullptr: a search for the trimmed text
    };
    const Case cases[] = {
        {"  example.com  ", "https://example.com"},
        {"news.example.co.uk/a/b?c=1", "https://news.example.co.uk/a/b?c=1"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"localhost", "http://localhost"},
        {"192.168.1.1", "http://192.168.1.1"},
        {"10.0.0.2:3000/status", "http://10.0.0.2:3000/status"},
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"http://example.com", "http://example.com"},
        // Only http and https are opened as addresses; other schemes end as searches.
        {"ftp://x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        // The local pattern is case-sensitive and the text has no dot.
        {"LOCALHOST:8080", nullptr},
        {"LOCALHOST", nullptr},
        {"word", nullptr},
        {"hello world.com", nullptr},
        {"what is example.com", nullptr},
        {" two  words ", nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.typed);
        const std::optional<QUrl> parsed = parseAddressInput(QString::fromUtf8(test.typed), kSearch);
        ASSERT_TRUE(parsed.has_value());
        if (test.address) {
            EXPECT_EQ(*parsed, QUrl(QString::fromLatin1(test.address)));
        } else {
            EXPECT_EQ(searchedFor(parsed), QString::fromUtf8(test.typed).trimmed()) << parsed->toString().toStdString();
        }
    }
    EXPECT_EQ(parseAddressInput(QString(), kSearch), std::nullopt);
    EXPECT_EQ(parseAddressInput(QStringLiteral(" \n\t "), kSearch), std::nullopt);

    // The text reaches the search as itself: "+", "&" and "=" are encoded, not read as the query's own signs.
    const std::optional<QUrl> search = parseAddressInput(QStringLiteral("c++ & go=1"), kSearch);
    EXPECT_EQ(searchedFor(search), QStringLiteral("c++ & go=1"));
    const QString sent = search->toString(QUrl::FullyEncoded);
    EXPECT_TRUE(sent.contains(QLatin1String("%2B%2B"))) << sent.toStdString();
    EXPECT_EQ(QUrlQuery(*search).queryItems().size(), 1);
}

// The line under the field says what the typed text opens: a web page, a place on this computer or its network, or
// a search, and that addresses of other kinds do not open here (what Open Location… is given is never dropped
// without a word).
TEST(AddressInput, TheLineUnderTheFieldSaysWhatTheTextOpens)
{
    const QUrl search(QStringLiteral("https://www.search.example/find"));
    const struct {
        const char *typed;
        const char *line; // nullptr: none
    } cases[] = {
        {"news.example/today", "Opens news.example"},
        {"https://news.example/a?b=1", "Opens news.example"},
        {"192.168.1.1", "Opens 192.168.1.1 on this computer or its local network"},
        {"localhost:8080/x", "Opens localhost on this computer or its local network"},
        {"http://printer.local/", "Opens printer.local on this computer or its local network"},
        {"file:///etc/passwd", "Only web pages open here. Searches search.example for “file:///etc/passwd”"},
        {"javascript:alert(1)", "Only web pages open here. Searches search.example for “javascript:alert(1)”"},
        {"data:text/html,<b>hi</b>", "Only web pages open here. Searches search.example for “data:text/html,<b>hi</b>”"},
        {"about:blank", "Only web pages open here. Searches search.example for “about:blank”"},
        {"ftp://files.example/a", "Only web pages open here. Searches search.example for “ftp://files.example/a”"},
        {"rain at sea", "Searches search.example for “rain at sea”"},
        {"  word  ", "Searches search.example for “word”"},
        {"note: buy milk", "Searches search.example for “note: buy milk”"},
        {"LOCALHOST:8080", "Searches search.example for “LOCALHOST:8080”"},
        {"   ", nullptr},
        {"", nullptr},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.typed);
        const std::optional<QString> line = addressFieldLine(QString::fromUtf8(each.typed), search);
        if (each.line)
            EXPECT_EQ(line, std::optional(QString::fromUtf8(each.line)));
        else
            EXPECT_EQ(line, std::nullopt);
    }
    // A long text is cut in the line, not in the search.
    const QString words = QStringLiteral("lighthouse ").repeated(20).trimmed();
    const std::optional<QString> line = addressFieldLine(words, search);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->endsWith(QStringLiteral("…”")));
    EXPECT_LT(line->size(), 100);
}

TEST(AddressInput, TheSearchPageIsAStoredHttpsAddressOrTheDefault)
{
    MemoryDefaults defaults;
    const QString key = QString::fromLatin1(kChatBrowserSearchAddressKey);
    const QUrl fallback(QString::fromLatin1(kDefaultSearchAddress));
    EXPECT_EQ(searchPage(defaults), fallback);
    for (const char *unusable : {"http://search.example/", "https://", "not an address", "file:///tmp/x"}) {
        defaults.setValue(key, QString::fromLatin1(unusable));
        EXPECT_EQ(searchPage(defaults), fallback) << unusable;
    }
    defaults.setValue(key, QStringLiteral(" https://search.example/find?lang=en "));
    EXPECT_EQ(searchPage(defaults), QUrl(QStringLiteral("https://search.example/find?lang=en")));
    // The page's own query items stay beside "q".
    const std::optional<QUrl> search = parseAddressInput(QStringLiteral("word"), searchPage(defaults));
    ASSERT_TRUE(search.has_value());
    const QUrlQuery query(*search);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("en"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q")), QStringLiteral("word"));
}

TEST(RecentSites, OneEntryPerHostNewestFirstAtMostEightOnlyWebAddresses)
{
    QList<QUrl> recent;
    recent = rememberedSites(recent, QUrl(QStringLiteral("https://a.example/one")));
    recent = rememberedSites(recent, QUrl(QStringLiteral("https://b.example/")));
    recent = rememberedSites(recent, QUrl(QStringLiteral("http://a.example/two")));
    EXPECT_EQ(recent, urls({"http://a.example/two", "https://b.example/"}));

    // Nothing but http and https enters.
    for (const char *other : {"file:///etc/hosts", "about:blank", "ftp://c.example/", ""})
        EXPECT_EQ(rememberedSites(recent, QUrl(QString::fromLatin1(other))), recent) << other;

    // A ninth host pushes the oldest out.
    QList<QUrl> many;
    for (int host = 1; host <= 9; ++host)
        many = rememberedSites(many, QUrl(QStringLiteral("https://h%1.example/").arg(host)));
    ASSERT_EQ(many.size(), kRecentSitesLimit);
    EXPECT_EQ(many.front(), QUrl(QStringLiteral("https://h9.example/")));
    EXPECT_EQ(many.back(), QUrl(QStringLiteral("https://h2.example/")));
}

TEST(RecentSites, StoredListIsReadInOrderWithoutWhatIsNoWebAddress)
{
    MemoryDefaults defaults;
    EXPECT_TRUE(loadRecentSites(defaults).isEmpty());
    const QList<QUrl> stored = urls({"https://b.example/x?y=1", "http://a.example/"});
    storeRecentSites(defaults, stored);
    EXPECT_EQ(defaults.value(QString::fromLatin1(kChatBrowserRecentKey)).toStringList(),
        (QStringList{QStringLiteral("https://b.example/x?y=1"), QStringLiteral("http://a.example/")}));
    EXPECT_EQ(loadRecentSites(defaults), stored);

    // A damaged or foreign list: addresses that are not http or https with a host are left out, no limit applies.
    QStringList written{QStringLiteral("https://one.example/"), QStringLiteral("file:///etc/passwd"),
        QStringLiteral("http://exa mple.com/"), QStringLiteral("javascript:alert(1)"), QStringLiteral("https://")};
    for (int host = 2; host <= 10; ++host)
        written.append(QStringLiteral("https://h%1.example/").arg(host));
    defaults.setValue(QString::fromLatin1(kChatBrowserRecentKey), written);
    const QList<QUrl> read = loadRecentSites(defaults);
    ASSERT_EQ(read.size(), 10);
    EXPECT_EQ(read.front(), QUrl(QStringLiteral("https://one.example/")));
    defaults.setValue(QString::fromLatin1(kChatBrowserRecentKey), 42);
    EXPECT_TRUE(loadRecentSites(defaults).isEmpty());
}

TEST(SiteKey, RegistrableDomainOfThePublicSuffixListAndHostsThatAreTheirOwnKey)
{
    struct Case {
        const char *host;
        const char *key;
    };
    const Case cases[] = {
        {"a.b.co.uk", "b.co.uk"},
        {"www.example.com", "example.com"},
        {"deep.a.example.com", "example.com"},
        // Every subdomain of a hosting platform belongs to its own owner.
        {"x.github.io", "x.github.io"},
        {"y.x.github.io", "x.github.io"},
        // Multi-label suffixes that a short table would miss.
        {"shop.co.il", "shop.co.il"},
        {"www.shop.co.il", "shop.co.il"},
        {"x.com.pl", "x.com.pl"},
        // IP literals, single labels and public suffixes themselves are their own key.
        {"192.168.1.1", "192.168.1.1"},
        {"::1", "::1"},
        {"localhost", "localhost"},
        {"co.uk", "co.uk"},
        // Lower case, without empty labels.
        {"WWW.Example.COM", "example.com"},
        {"example.com.", "example.com"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(siteKey(QString::fromLatin1(test.host)), QString::fromLatin1(test.key)) << test.host;
}
