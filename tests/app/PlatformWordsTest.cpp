// No text of the program names another desktop platform or its parts: every string written in the sources (comments
// left out) and every text of the resources is read for the names the program must say in its own words on Linux
// ("this computer", "the file manager", "Ctrl+1").
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

QString platformSourceRoot()
{
    return qEnvironmentVariable("TESSARY_SOURCE_DIR");
}

// The string literals of a C++ source, in order; comments are skipped, raw strings read whole.
QStringList stringLiteralsOf(const QString &source)
{
    QStringList literals;
    const qsizetype size = source.size();
    for (qsizetype at = 0; at < size;) {
        const QChar c = source[at];
        if (c == u'/' && at + 1 < size && source[at + 1] == u'/') {
            const qsizetype end = source.indexOf(u'\n', at);
            at = end < 0 ? size : end;
        } else if (c == u'/' && at + 1 < size && source[at + 1] == u'*') {
            const qsizetype end = source.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? size : end + 2;
        } else if (c == u'R' && at + 2 < size && source[at + 1] == u'"') {
            const qsizetype open = source.indexOf(u'(', at + 2);
            if (open < 0)
                break;
            const QString closing = u')' + source.mid(at + 2, open - at - 2) + u'"';
            const qsizetype end = source.indexOf(closing, open);
            literals.append(source.mid(open + 1, (end < 0 ? size : end) - open - 1));
            at = end < 0 ? size : end + closing.size();
        } else if (c == u'\'' && at > 0 && source[at - 1].isLetterOrNumber()) {
            ++at; // a digit separator (86'400)
        } else if (c == u'"' || c == u'\'') {
            qsizetype end = at + 1;
            while (end < size && source[end] != c && source[end] != u'\n')
                end += source[end] == u'\\' ? 2 : 1;
            if (c == u'"')
                literals.append(source.mid(at + 1, end - at - 1));
            at = end + 1;
        } else {
            ++at;
        }
    }
    return literals;
}

} // namespace

TEST(PlatformWords, NoTextOfTheProgramNamesAnotherPlatform)
{
    const QString root = platformSourceRoot();
    ASSERT_FALSE(root.isEmpty());
    // The other platform by name, its file manager, its cloud, search and browser, and its key signs (Linux writes
    // "Ctrl" and "Delete").
    const QRegularExpression foreign(QStringLiteral(
        R"((\bMac\b|\bmacOS\b|\bOS X\b|\bFinder\b|\biCloud\b|\bSpotlight\b|\bSafari\b|[⌘⌥⌫⌦]))"));
    QStringList found;
    const auto check = [&](const QString &where, const QString &text) {
        const QRegularExpressionMatch match = foreign.match(text);
        if (match.hasMatch())
            found.append(where + QStringLiteral(": ") + text);
    };
    QDirIterator sources(root + QStringLiteral("/Tessary"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (sources.hasNext()) {
        const QString path = sources.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const QString &literal : stringLiteralsOf(QString::fromUtf8(file.readAll())))
            check(path.mid(root.size() + 1), literal);
    }
    EXPECT_GT(files, 500);
    QDirIterator resources(root + QStringLiteral("/Resources"), {QStringLiteral("*.json"), QStringLiteral("*.tsv")},
        QDir::Files, QDirIterator::Subdirectories);
    while (resources.hasNext()) {
        const QString path = resources.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype line = 0; line < lines.size(); ++line)
            check(QStringLiteral("%1:%2").arg(path.mid(root.size() + 1)).arg(line + 1), lines[line]);
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(PlatformWords, TheLiteralReaderSkipsCommentsAndReadsEscapesAndRawStrings)
{
    const QString source = QString::fromUtf8(
        "// \"on this Mac\" in a comment\n"
        "auto a = text(\"Saved on this \\\"computer\\\"\"); /* \"Finder\" */ char c = '\"';\n"
        "constexpr int d = 86'400; auto b = R\"x(raw \"text\")x\";\n");
    EXPECT_EQ(stringLiteralsOf(source),
        (QStringList{QStringLiteral("Saved on this \\\"computer\\\""), QStringLiteral("raw \"text\"")}));
}
