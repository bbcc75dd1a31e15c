/*
 * Takes the first choices tag out of a message and returns the remaining text with the answers the
 * tag listed.
 */
#include "Tessary/storychat/workspace/StoryChatMessageText.h"

#include <QRegularExpression>

namespace tessary {

StoryChatChoices parseChoices(const QString &content)
{
    static const QRegularExpression tag(QStringLiteral(R"(\[\s*choices\s*:\s*([^\]]+)\])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tag.match(content);
    if (!match.hasMatch())
        return StoryChatChoices{content, {}};
    // The tag without its brackets, after its first colon.
    const QString inside = match.captured(0).mid(1, match.capturedLength(0) - 2);
    // Cutting at the first colon keeps later ones: "[choices: 9:30 | noon]" gives "9:30" and
    // "noon".
    const qsizetype colon = inside.indexOf(u':');
    const QString listed = colon < 0 || colon + 1 >= inside.size() ? inside : inside.mid(colon + 1);
    StoryChatChoices choices;
    for (const QString &piece : listed.split(u'|', Qt::SkipEmptyParts)) {
        const QString answer = piece.trimmed();
        // Tested after trimming, since SkipEmptyParts lets a piece made of spaces through: "a | |
        // b" gives two answers.
        if (!answer.isEmpty())
            choices.answers << answer;
    }
    QString text = content;
    text.remove(match.capturedStart(0), match.capturedLength(0));
    choices.text = text.trimmed();
    return choices;
}

} // namespace tessary
