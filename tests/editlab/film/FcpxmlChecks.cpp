/*
 * Checks exported FCPXML and describes what is wrong as a list of texts, where an empty list means
 * that the check passed. One check hands a file to xmllint, with or without the schema; another
 * reads the text itself and tests what ties its elements together: identifiers, references, times
 * and a spine without gaps. The latter collects facts in a single pass and compares offsets and
 * lengths once the reader has stopped. A last helper returns the clip names, so that a test can
 * compare their order.
 */
#include "tests/editlab/film/FcpxmlChecks.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cmath>

namespace tessary::test {

namespace {

// A time text as seconds; none when it is not one.
std::optional<double> seconds(const QString &time, QStringList &problems)
{
    // Only `0s` and fractions of whole numbers are accepted, such as `1001/30000s`, which gives
    // about 0.0334. `3s`, `1.5s` and negative times are problems, and so is the empty text of a
    // missing attribute.
    static const QRegularExpression form(QStringLiteral("^(0|([0-9]+)/([0-9]+))s$"));
    const QRegularExpressionMatch match = form.match(time);
    if (!match.hasMatch()) {
        problems.append(QStringLiteral("not a time: ") + time);
        return std::nullopt;
    }
    if (match.captured(1) == QStringLiteral("0"))
        return 0.0;
    return match.captured(2).toDouble() / match.captured(3).toDouble();
}

} // namespace

QStringList xmllintProblems(const QString &file, bool schema)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // A missing tool is reported as a problem, so the check cannot pass without having run.
    if (tool.isEmpty())
        return {QStringLiteral("xmllint is not installed (scripts/packages.txt lists libxml2-utils)")};
    QStringList arguments{QStringLiteral("--noout")};
    if (schema)
        arguments += {QStringLiteral("--relaxng"), QStringLiteral(TESSARY_FCPXML_SCHEMA)};
    arguments.append(file);
    QProcess process;
    process.start(tool, arguments);
    // A tool that does not start, takes longer than 60 s, crashes or returns an error code ends
    // here. The list then has one entry even if the tool printed nothing, so test whether the list
    // is empty, not its text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {QString::fromUtf8(process.readAllStandardError())};
    return {};
}

// References are checked while reading, so a format must stand before the assets and the sequence
// that use it, and an asset before its clips.
QStringList structuralProblems(const QString &text)
{
    QStringList problems;
    QXmlStreamReader reader(text);
    QSet<QString> ids;
    QHash<QString, double> formatFrames;
    QHash<QString, double> assetLengths;
    QString sequenceFormat;
    // No spine ends at -1, so a missing or unreadable sequence duration always shows up in the
    // final comparison.
    double sequenceDuration = -1;
    struct Item {
        double offset = 0;
        double length = 0;
    };
    QList<Item> spine;
    bool inAudition = false;
    struct Use {
        QString ref;
        double start = 0;
        double duration = 0;
    };
    QList<Use> uses;
    // The names of the open elements, outermost first. An empty element also produces an end
    // event, so every append is matched by one removal.
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            if (reader.name() == u"audition")
                inAudition = false;
            path.removeLast();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        const QXmlStreamAttributes a = reader.attributes();
        const QString parent = path.isEmpty() ? QString() : path.last();
        path.append(name);
        // This pass tests only the form of the times and drops the values. A bad time that is also
        // read further down is therefore listed more than once.
        for (const char *timeAttribute : {"start", "duration", "offset", "frameDuration", "tcStart"}) {
            if (a.hasAttribute(QLatin1StringView(timeAttribute)))
                seconds(a.value(QLatin1StringView(timeAttribute)).toString(), problems);
        }
        if (name == u"format" || name == u"asset") {
            const QString id = a.value(QLatin1StringView("id")).toString();
            // Formats and assets share one set, so an asset may not reuse the identifier of a
            // format.
            if (ids.contains(id))
                problems.append(QStringLiteral("id twice: ") + id);
            ids.insert(id);
            if (name == u"format") {
                formatFrames.insert(id, seconds(a.value(QLatin1StringView("frameDuration")).toString(), problems).value_or(0));
            } else {
                if (!formatFrames.contains(a.value(QLatin1StringView("format")).toString()))
                    problems.append(QStringLiteral("asset without its format: ") + id);
                assetLengths.insert(id, seconds(a.value(QLatin1StringView("duration")).toString(), problems).value_or(0));
            }
        } else if (name == u"sequence") {
            sequenceFormat = a.value(QLatin1StringView("format")).toString();
            if (!formatFrames.contains(sequenceFormat))
                problems.append(QStringLiteral("sequence without its format"));
            sequenceDuration = seconds(a.value(QLatin1StringView("duration")).toString(), problems).value_or(-1);
        } else if (name == u"audition") {
            inAudition = true;
            // An audition takes one place in the spine however many clips it offers. Its length
            // stays at -1 until its first clip is read.
            spine.append(Item{seconds(a.value(QLatin1StringView("offset")).toString(), problems).value_or(-1), -1});
        } else if (name == u"asset-clip") {
            const QString ref = a.value(QLatin1StringView("ref")).toString();
            if (!assetLengths.contains(ref))
                problems.append(QStringLiteral("clip of no asset: ") + ref);
            // A clip nested in another element only has its reference checked; it takes no time in
            // the spine.
            if (parent == u"spine" || parent == u"audition") {
                const double offset = seconds(a.value(QLatin1StringView("offset")).toString(), problems).value_or(-1);
                const double start = seconds(a.value(QLatin1StringView("start")).toString(), problems).value_or(0);
                const double duration = seconds(a.value(QLatin1StringView("duration")).toString(), problems).value_or(0);
                uses.append({ref, start, duration});
                if (!inAudition) {
                    spine.append(Item{offset, duration});
                } else {
                    // The alternatives all start where the audition starts, and the first one sets
                    // its length. With clips of 3 s and 5 s at 4 s, the next spine item is
                    // expected at 7 s.
                    if (std::abs(offset - spine.last().offset) > 1e-9)
                        problems.append(QStringLiteral("audition clip away from its audition"));
                    if (spine.last().length < 0)
                        spine.last().length = duration;
                }
            }
        }
    }
    // A syntax error also ends the loop, so the checks below still run on what was read up to that
    // point.
    if (reader.hasError())
        problems.append(QStringLiteral("not well-formed: ") + reader.errorString());
    const double frame = formatFrames.value(sequenceFormat, 0);
    double position = 0;
    for (const Item &item : spine) {
        if (std::abs(item.offset - position) > 1e-9)
            problems.append(QStringLiteral("spine item at %1 s, expected %2 s").arg(item.offset).arg(position));
        // Continuing from the item's own offset reports a gap once instead of at every later item.
        // For items at 0 s (4 s long), 5 s (3 s) and 8 s, only the second is a problem.
        position = item.offset + item.length;
    }
    if (std::abs(sequenceDuration - position) > 1e-9)
        problems.append(QStringLiteral("sequence lasts %1 s, its spine %2 s").arg(sequenceDuration).arg(position));
    for (const Use &use : uses) {
        // A clip may run over the end of its asset by one frame of the sequence. At 1/25 s, a use
        // from 1 s of a 2 s asset may last 1.04 s but not 1.08 s; the tiny extra absorbs rounding
        // in the divisions.
        if (use.start + use.duration > assetLengths.value(use.ref) + frame + 1e-9)
            problems.append(QStringLiteral("clip of %1 runs past its asset").arg(use.ref));
    }
    return problems;
}

// Names come in document order and include every alternative of an audition, not just the first.
QStringList spineClipNames(const QString &text)
{
    QStringList names;
    QXmlStreamReader reader(text);
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            path.removeLast();
        if (!reader.isStartElement())
            continue;
        // The parent is looked up before the element itself is put on the path; the other way
        // round, each clip would be its own parent and none would match.
        if (reader.name() == u"asset-clip" && !path.isEmpty() && (path.last() == u"spine" || path.last() == u"audition"))
            names.append(reader.attributes().value(QLatin1StringView("name")).toString());
        path.append(reader.name().toString());
    }
    return names;
}

} // namespace tessary::test
