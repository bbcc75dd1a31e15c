// Local-server templates as the catalogue reads them, the command the card shows and copies, and the terminal the
// card opens.
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/tools/connections/ConnectionHandoffRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Builds a valid local-server template with one member changed: a null value removes the key, any
// other value replaces or adds it. The rest stays valid, so a rejection in a test can be put down
// to that member alone.
JSONValue withMember(const char *key, JSONValue value)
{
    // The base carries no port_default, so a row that leaves the port alone reads back as 8765. It
    // is copied into a local object because the parsed value is a temporary that ends with this
    // statement.
    JSONValue::Object object = *JSONValue::parse(QByteArray(R"({"kind": "local", "id": "srv", "name": "Server",
        "run": "srv --port {port} --token {token}", "check": {"tool": "ping", "arguments": {}}})")).asObject();
    if (value.isNull())
        object.erase(QString::fromLatin1(key));
    else
        object.insert_or_assign(QString::fromLatin1(key), std::move(value));
    return JSONValue(object);
}

// 48 lowercase hexadecimal digits, the form localServerCommand accepts. The refused tokens further
// down are mostly made from it by one change: a semicolon in front, capitals, or a 49th digit.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");

} // namespace

TEST(LocalServerTemplateReading, RulesOfTheCatalogue)
{
    // U+202E makes the text after it display in reverse order, so the command on the card would
    // look different from the one that is copied. Both strings still hold the two placeholders, so
    // the hidden character is the only reason to refuse them.
    const QString rtlOverride = QString::fromUcs4(U"srv --port {port} --token {token} \u202Egpj.exe");
    const QString zeroWidth = QString::fromUcs4(U"srv --port {port}\u200B --token {token}");
    const struct {
        const char *what;
        const char *key;
        JSONValue value; // null: the member left out
        // A whole number outside the range rejects the template (80 and 70000 fail, 1024 and 65535
        // pass), while a port given as text falls back to 8765.
        std::optional<qint64> port; // none: the template is rejected
        // True by default because the base holds a usable check. A malformed check costs only the
        // check: the template is still read, with its port.
        bool check = true;
    } cases[] = {
        {"as given", "kind", "local", 8765},
        {"kind with blanks", "kind", " local\n", 8765},
        {"kind capitalised", "kind", "Local", std::nullopt},
        {"kind capitalised with a blank", "kind", "Local ", std::nullopt},
        {"no kind", "kind", nullptr, std::nullopt},
        {"run without {token}", "run", "srv --port {port}", std::nullopt},
        {"placeholder in capitals", "run", "srv --port {port} --token {TOKEN}", std::nullopt},
        {"id of spaces", "id", "   ", std::nullopt},
        {"port 80", "port_default", 80, std::nullopt},
        {"port 1024", "port_default", 1024, 1024},
        {"port 65535", "port_default", 65535, 65535},
        {"port 70000", "port_default", 70000, std::nullopt},
        {"port as text", "port_default", "9000", 8765},
        {"port with a fraction", "port_default", 8765.5, 8765},
        {"port under the name the program writes", "portDefault", 9100, 9100},
        {"check without arguments object", "check", JSONValue::object({{"tool", "ping"}, {"arguments", 3}}), 8765, false},
        {"check without tool", "check", JSONValue::object({{"arguments", JSONValue::object({})}}), 8765, false},
        {"line break in run", "run", "srv --port {port}\nrm -rf ~ --token {token}", std::nullopt},
        {"bidi override in run", "run", JSONValue(rtlOverride), std::nullopt},
        {"zero-width space in run", "run", JSONValue(zeroWidth), std::nullopt},
        {"control character in install", "install", "pip install srv\x1b[8m", std::nullopt},
        {"bidi isolate in the maker", "by", JSONValue(QString::fromUcs4(U"Example \u2067Works")), std::nullopt},
        {"line breaks in the in-app text are fine", "in_app", "Open it.\nThen choose Scripts.", 8765},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const JSONValue source = withMember(c.key, c.value);
        if (!c.port) {
            EXPECT_THROW((void)LocalServerTemplate::fromJSON(source), ConfigurationDecodingError);
            // The catalogue drops it and keeps the rest.
            const auto catalogue = ConnectorsCatalogConfiguration::fromJSON(JSONValue(JSONValue::Array{source,
                JSONValue::parse(QByteArray(R"({"id": "n", "name": "N", "url": "https://n.example.com/mcp"})"))}));
            // The array holds the bad template and one remote server, so exactly that remote entry
            // has to survive.
            EXPECT_TRUE(catalogue.localServers.empty());
            EXPECT_EQ(catalogue.entries.size(), 1u);
            continue;
        }
        const LocalServerTemplate read = LocalServerTemplate::fromJSON(source);
        EXPECT_EQ(read.portDefault, *c.port);
        EXPECT_EQ(read.check.has_value(), c.check);
        // What toJSON writes must read back as an equal template, whichever spelling of a key the
        // source used.
        EXPECT_EQ(LocalServerTemplate::fromJSON(read.toJSON()), read);
    }
    // Optional texts are trimmed when asked for through localServerTemplateText. A number or a
    // blank text does not reject the template, it just yields no text.
    const LocalServerTemplate inApp = LocalServerTemplate::fromJSON(withMember("in_app", " Open it. "));
    EXPECT_EQ(localServerTemplateText(inApp.inApp), QStringLiteral("Open it."));
    EXPECT_EQ(localServerTemplateText(LocalServerTemplate::fromJSON(withMember("requires", 5)).requires_), std::nullopt);
    EXPECT_EQ(localServerTemplateText(LocalServerTemplate::fromJSON(withMember("requires", "  ")).requires_), std::nullopt);
}

TEST(LocalServerCommand, InstallThenRunWithEveryPlaceholderFilled)
{
    // Filled in by hand rather than through fromJSON, so localServerCommand is tested without the
    // catalogue's checks before it. {port} stands twice in the run text to show that both places
    // are filled.
    LocalServerTemplate made;
    made.id = QStringLiteral("srv");
    made.name = QStringLiteral("Server");
    made.run = QStringLiteral("srv --port {port} --token {token} --log /tmp/{port}.log");
    const LocalServerCredentials pair{9123, kToken};
    // Without an install text: the run text alone, after the leading space that keeps it out of the history.
    EXPECT_EQ(localServerCommand(made, pair),
        QStringLiteral(" srv --port 9123 --token ") + kToken + QStringLiteral(" --log /tmp/9123.log"));
    made.install = JSONValue(QStringLiteral(" pip install srv==1.0 "));
    EXPECT_EQ(localServerCommand(made, pair),
        QStringLiteral(" pip install srv==1.0 && srv --port 9123 --token ") + kToken + QStringLiteral(" --log /tmp/9123.log"));
    // An install that is no text counts as none.
    made.install = JSONValue(3);
    // Five characters cover the leading space, "srv" and the space after it, enough to show that
    // no install part or "&&" comes first.
    EXPECT_EQ(localServerCommand(made, pair)->left(5), QStringLiteral(" srv "));

    // Only digits and hexadecimal letters ever enter the command.
    for (const QString &token : QStringList{QStringLiteral("abc"), QString(kToken).replace(0, 1, QStringLiteral(";")),
             kToken.toUpper(), kToken + QStringLiteral("0")})
        EXPECT_EQ(localServerCommand(made, LocalServerCredentials{9123, token}), std::nullopt) << token.toStdString();
    // The token is good here, so the port alone causes the refusal: the command checks the range
    // itself and does not rely on the template having been read.
    EXPECT_EQ(localServerCommand(made, LocalServerCredentials{80, kToken}), std::nullopt);
}

TEST(Terminal, TheDesktopsChoiceFirstThenTheVariableThenTheUsualOnes)
{
    EXPECT_EQ(terminalCandidates(std::nullopt), (QStringList{QStringLiteral("x-terminal-emulator"),
        QStringLiteral("gnome-terminal"), QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("xterm")}));
    // The variable's value is trimmed and takes second place, right behind x-terminal-emulator.
    EXPECT_EQ(terminalCandidates(QStringLiteral(" kitty ")).at(1), QStringLiteral("kitty"));
    // Stands in for the program lookup: a full path when the name is in the list, an empty string
    // when it is not. The inner lambda captures the list by value because it outlives the outer
    // call.
    const auto installed = [](QStringList names) {
        return [names](const QString &name) { return names.contains(name) ? QStringLiteral("/usr/bin/") + name : QString(); };
    };
    // x-terminal-emulator is not installed here, so the choice moves on to the variable's kitty,
    // ahead of xterm.
    EXPECT_EQ(chooseTerminal(QStringLiteral("kitty"), installed({QStringLiteral("kitty"), QStringLiteral("xterm")})),
        QStringLiteral("/usr/bin/kitty"));
    EXPECT_EQ(chooseTerminal(QStringLiteral("kitty"), installed({QStringLiteral("x-terminal-emulator"), QStringLiteral("kitty")})),
        QStringLiteral("/usr/bin/x-terminal-emulator"));
    // Missing candidates are skipped in order: x-terminal-emulator and gnome-terminal are absent,
    // and konsole comes before xterm.
    EXPECT_EQ(chooseTerminal(std::nullopt, installed({QStringLiteral("konsole"), QStringLiteral("xterm")})),
        QStringLiteral("/usr/bin/konsole"));
    EXPECT_EQ(chooseTerminal(std::nullopt, installed({})), std::nullopt);
}
