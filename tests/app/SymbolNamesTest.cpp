// Every symbol name the program names, in its sources and its resources, is in the icon map: none of them falls
// back to the placeholder picture. The names come from the tables the program walks at run time (the view
// catalogue, the destinations, the reference roles, the Studio's effects and transitions, the configuration that
// ships with it) and from a reading of the sources: a name given to a function or constructor named after symbols,
// icons or glyphs, a name set to a member or variable so named, and a name in the symbol column of a table whose
// row type is declared beside it.
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace tessary;

namespace {

// Where each name was met (the first place is enough to find it).
using Found = std::map<QString, QString>;

void note(Found &found, const QString &name, const QString &where)
{
    found.emplace(name, where);
}

QString sourceRoot()
{
    return qEnvironmentVariable("TESSARY_SOURCE_DIR");
}

// The text without its comments; string and character literals stay as written.
QString withoutComments(const QString &source)
{
    QString out;
    out.reserve(source.size());
    const qsizetype size = source.size();
    const QStringView view(source);
    for (qsizetype at = 0; at < size;) {
        const QStringView two = view.mid(at, 2);
        if (two == QLatin1String("//")) {
            const qsizetype end = source.indexOf(u'\n', at);
            at = end < 0 ? size : end;
        } else if (two == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? size : end + 2;
        } else if (source[at] == u'"' || source[at] == u'\'') {
            const QChar quote = source[at];
            qsizetype end = at + 1;
            while (end < size && source[end] != quote)
                end += source[end] == u'\\' ? 2 : 1;
            out += view.mid(at, end + 1 - at);
            at = end + 1;
        } else {
            out += source[at++];
        }
    }
    return out;
}

bool isOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool isClosing(QChar c)
{
    return c == u')' || c == u']' || c == u'}';
}

// The bracket that encloses `at`, searching backwards within the statement; -1 when none does.
qsizetype enclosingOpening(const QString &text, qsizetype at)
{
    int depth = 0;
    for (qsizetype index = at; index >= 0; --index) {
        const QChar c = text[index];
        if (isClosing(c)) {
            ++depth;
        } else if (isOpening(c)) {
            if (depth == 0)
                return index;
            --depth;
        } else if (c == u';' && depth == 0) {
            return -1;
        }
    }
    return -1;
}

// The bracket that closes the one opened at `opening`.
qsizetype matchingClosing(const QString &text, qsizetype opening)
{
    int depth = 0;
    for (qsizetype index = opening + 1; index < text.size(); ++index) {
        const QChar c = text[index];
        if (isOpening(c)) {
            ++depth;
        } else if (isClosing(c)) {
            if (depth == 0)
                return index;
            --depth;
        }
    }
    return text.size();
}

// The identifier just before `at` (a callee before its parenthesis).
QString wordBefore(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && text[end - 1].isSpace())
        --end;
    qsizetype begin = end;
    while (begin > 0 && (text[begin - 1].isLetterOrNumber() || text[begin - 1] == u'_'))
        --begin;
    return text.mid(begin, end - begin);
}

// How many items of a bracketed list lie before `at` (commas at the list's own depth).
int itemIndex(const QString &text, qsizetype opening, qsizetype at)
{
    int index = 0;
    int depth = 0;
    for (qsizetype position = opening + 1; position < at; ++position) {
        const QChar c = text[position];
        if (isOpening(c))
            ++depth;
        else if (isClosing(c))
            --depth;
        else if (c == u',' && depth == 0)
            ++index;
    }
    return index;
}

const QRegularExpression &symbolWord()
{
    static const QRegularExpression word(QStringLiteral("symbol|icon|glyph"),
        QRegularExpression::CaseInsensitiveOption);
    return word;
}

// Row types declared in a file with a member named after symbols: the member's place and the number of members.
struct RowType {
    int symbolMember = -1;
    int members = 0;
};

std::vector<RowType> rowTypes(const QString &text)
{
    std::vector<RowType> types;
    static const QRegularExpression structHead(QStringLiteral("\\bstruct\\s+\\w+\\s*(?:final\\s*)?\\{"));
    static const QRegularExpression words(QStringLiteral("\\w+"));
    for (auto match = structHead.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch head = match.next();
        const qsizetype opening = head.capturedEnd() - 1;
        const QString body = text.mid(opening + 1, matchingClosing(text, opening) - opening - 1);
        RowType type;
        for (const QString &part : body.split(u';')) {
            const QString declaration = part.trimmed();
            if (declaration.isEmpty() || declaration.contains(u'(') || declaration.contains(u'{')
                || declaration.startsWith(QLatin1String("static")) || declaration.startsWith(QLatin1String("using"))
                || declaration.startsWith(QLatin1String("enum")) || declaration.startsWith(QLatin1String("friend")))
                continue;
            QStringList names;
            for (auto word = words.globalMatch(declaration.section(u'=', 0, 0)); word.hasNext();)
                names << word.next().captured();
            if (names.size() < 2)
                continue;
            if (symbolWord().match(names.last()).hasMatch())
                type.symbolMember = type.members;
            ++type.members;
        }
        if (type.symbolMember >= 0)
            types.push_back(type);
    }
    return types;
}

// The symbol names one source file gives, by the three readings of the header comment.
void readSource(const QString &path, const QString &source, Found &found)
{
    const QString text = withoutComments(source);
    const std::vector<RowType> types = rowTypes(text);
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression assigned(QStringLiteral("\\b\\w*(?:symbol|icon|glyph)\\w*\\s*(?:=(?!=)|\\{|\\?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const std::set<QString> stringMakers{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
        QStringLiteral("fromLatin1"), QStringLiteral("fromUtf8"), QStringLiteral("QString"), QStringLiteral("value_or")};
    for (auto match = literal.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch literalMatch = match.next();
        const QString name = literalMatch.captured(1);
        // The literal together with the calls that only make it a string.
        qsizetype start = literalMatch.capturedStart();
        qsizetype opening = enclosingOpening(text, start - 1);
        while (opening >= 0 && text[opening] == u'(' && stringMakers.count(wordBefore(text, opening))) {
            start = opening - wordBefore(text, opening).size();
            opening = enclosingOpening(text, opening - 1);
        }
        const QString where = path + QStringLiteral(": ") + name;
        if (opening >= 0 && text[opening] == u'(') {
            if (symbolWord().match(wordBefore(text, opening)).hasMatch())
                note(found, name, where);
            continue;
        }
        if (opening >= 0 && text[opening] == u'{') {
            const int item = itemIndex(text, opening, start);
            const int items = itemIndex(text, opening, matchingClosing(text, opening)) + 1;
            const bool inSymbolColumn = std::any_of(types.begin(), types.end(),
                [&](const RowType &type) { return type.symbolMember == item && type.members == items; });
            if (inSymbolColumn) {
                note(found, name, where);
                continue;
            }
        }
        const qsizetype statement = std::max({text.lastIndexOf(u';', start), text.lastIndexOf(u'}', start),
            text.lastIndexOf(QLatin1String("{\n"), start)});
        const QString prefix = text.mid(statement + 1, start - statement - 1).trimmed();
        // A comparison's operand is not what the name is set to.
        if (prefix.endsWith(QLatin1String("==")) || prefix.endsWith(QLatin1String("!=")))
            continue;
        if (assigned.match(prefix).hasMatch())
            note(found, name, where);
    }
}

void readJson(const QJsonValue &value, const QString &path, Found &found)
{
    if (value.isArray()) {
        for (const QJsonValue &each : value.toArray())
            readJson(each, path, found);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member.value().isString() && (member.key() == QLatin1String("symbol") || member.key() == QLatin1String("icon")))
                note(found, member.value().toString(), path + QStringLiteral(": ") + member.key());
            else
                readJson(member.value(), path, found);
        }
    }
}

Found namesInSources()
{
    Found found;
    const QString root = sourceRoot();
    for (QDirIterator files(root + QStringLiteral("/Tessary"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
             QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            readSource(file.fileName().mid(root.size() + 1), QString::fromUtf8(file.readAll()), found);
    }
    for (QDirIterator files(root + QStringLiteral("/Resources"), {QStringLiteral("*.json")}, QDir::Files,
             QDirIterator::Subdirectories);
         files.hasNext();) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            readJson(QJsonDocument::fromJson(file.readAll()).object(), file.fileName().mid(root.size() + 1), found);
    }
    return found;
}

Found namesInTables()
{
    Found found;
    for (const ViewSlot &slot : viewCatalog())
        note(found, slot.symbol, QStringLiteral("view catalogue: ") + slot.id);
    for (const AppTool tool : kAllAppTools)
        note(found, appToolSymbol(tool), QStringLiteral("destination ") + rawValue(tool));
    for (const ReferenceRole role : kAllReferenceRoles)
        note(found, symbolName(role), QStringLiteral("reference role ") + rawValue(role));
    for (const auto *catalogue : {&editlab::EditLabEffects::effects(), &editlab::EditLabEffects::transitions()}) {
        for (const auto &category : *catalogue) {
            for (const auto &entry : category.entries)
                note(found, entry.symbol, QStringLiteral("Studio effect ") + entry.id);
        }
    }
    return found;
}

} // namespace

TEST(SymbolNames, TheReadingFindsNamesInEachOfItsForms)
{
    Found found;
    readSource(QStringLiteral("sample.cpp"), QStringLiteral(R"(
        struct Row { const char *title; const char *symbol; };
        constexpr Row rows[]{{"Copy", "doc.on.doc"}, {"Cut", "scissors"}};
        // symbolIcon(QStringLiteral("in.a.comment"));
        button->setIcon(symbolIcon(QStringLiteral("plus"), SymbolTone::secondary));
        auto *glyph = new ToolbarGlyphButton(QString::fromLatin1("chevron.down"), this);
        tool.icon = plainMember(entry, "icon").value_or(QStringLiteral("wand.and.stars"));
        const QString symbol = kind == QLatin1String("video") ? QStringLiteral("film") : QStringLiteral("photo");
        setObjectName(QStringLiteral("top.bar"));
        settings.setValue(QStringLiteral("library.tile"), 300);
    )"), found);
    std::set<QString> names;
    for (const auto &[name, where] : found)
        names.insert(name);
    const std::set<QString> expected{QStringLiteral("doc.on.doc"), QStringLiteral("scissors"), QStringLiteral("plus"),
        QStringLiteral("chevron.down"), QStringLiteral("wand.and.stars"), QStringLiteral("film"),
        QStringLiteral("photo")};
    EXPECT_EQ(names, expected);
}

TEST(SymbolNames, EveryNameTheProgramUsesIsMapped)
{
    ASSERT_FALSE(sourceRoot().isEmpty()) << "TESSARY_SOURCE_DIR names the source tree";
    const Found fromSources = namesInSources();
    const Found fromTables = namesInTables();
    // The reading reaches the places it is meant for: the shell's bar, the catalogue's sheets, the effects table and
    // the shipped configuration.
    for (const char *known : {"sidebar.left", "chevron.backward", "drop", "rectangle.grid.2x2"})
        EXPECT_TRUE(fromSources.count(QString::fromLatin1(known))) << known;
    EXPECT_GT(fromSources.size(), 100u);

    Found all = fromTables;
    all.insert(fromSources.begin(), fromSources.end());
    for (const auto &[name, where] : all) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(hasSymbol(name)) << name.toStdString() << " falls back to the placeholder picture";
        EXPECT_NE(name, QString::fromLatin1(kMissingSymbolName));
    }
}
