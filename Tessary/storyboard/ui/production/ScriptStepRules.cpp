/*
 * Holds the script step's decisions as functions of their arguments, with no state kept between
 * calls. The four guard functions take the guards by value and hand back the updated set, which
 * the caller must store; they share their logic through opensceneguard under the kScript key. The
 * rest work out a row's position, moves, number, role and summary from the scenes.
 */
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"

#include "Tessary/storyboard/ui/production/OpenSceneGuard.h"

#include <algorithm>

namespace tessary {

ProductionState::Guards requestScriptScene(ProductionState::Guards guards, const std::optional<QString> &target)
{
    return opensceneguard::request(std::move(guards), opensceneguard::kScript, target);
}

ProductionState::Guards discardScriptEdits(ProductionState::Guards guards)
{
    return opensceneguard::discard(std::move(guards), opensceneguard::kScript);
}

ProductionState::Guards keepScriptEdits(ProductionState::Guards guards)
{
    return opensceneguard::keep(std::move(guards), opensceneguard::kScript);
}

ProductionState::Guards closeScriptScene(ProductionState::Guards guards)
{
    return opensceneguard::close(std::move(guards), opensceneguard::kScript);
}

qsizetype scriptRowIndex(const std::vector<StoryboardScene> &scenes, const QString &id)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&id](const StoryboardScene &scene) { return scene.id == id; });
    // An unknown id gives the same answer as the first row, so 0 does not prove a match.
    return found == scenes.end() ? 0 : qsizetype(found - scenes.begin());
}

bool moveUpEnabled(qsizetype index, bool open)
{
    return !open && index > 0;
}

bool moveDownEnabled(qsizetype index, qsizetype count, bool open)
{
    // With 3 rows, index 1 may move down and index 2 may not; an empty list offers nothing.
    return !open && index < count - 1;
}

std::optional<StoryboardScene> insertBeforePredecessor(const std::vector<StoryboardScene> &scenes, qsizetype index)
{
    // An index equal to the size is allowed and yields the last scene, as for an insertion at the
    // end.
    if (index < 1 || index > qsizetype(scenes.size()))
        return std::nullopt;
    return scenes[std::size_t(index - 1)];
}

QString scriptSceneNumberText(qint64 position)
{
    return QStringLiteral("%1").arg(sceneNumber(position), 2, 10, QLatin1Char('0'));
}

ScriptRole scriptRole(const StoryboardScene &scene, const QString &name)
{
    const bool speaking = scene.speakers.contains(name);
    // Passive wins the word, yet the speaking flag is passed on.
    if (scene.passive.contains(name))
        return {"passive", speaking};
    return {speaking ? "speaking" : "acting", speaking};
}

bool scriptSceneOutOfFilm(const StoryboardScene &scene)
{
    const auto found = scene.cardFields.find(QStringLiteral("in_film"));
    return found != scene.cardFields.end() && found->second.asBool() == false;
}

QString scriptSceneSummary(const StoryboardScene &scene, const QString &sceneWord)
{
    const QString text = (scene.imagePrompt.isEmpty() ? scene.promptPreview : scene.imagePrompt).simplified();
    if (text.isEmpty()) {
        for (const StoryboardDialogueLine &line : scene.dialogue) {
            // A dialogue line is returned whole, without the sentence cut or length limit below.
            if (!line.text.isEmpty())
                return line.text;
        }
        return sceneWord;
    }
    QString sentence = text;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar mark = text.at(at);
        // The mark needs white space or the end after it, so "3.5" does not end a sentence.
        if ((mark == u'.' || mark == u'!' || mark == u'?') && (at + 1 == text.size() || text.at(at + 1).isSpace())) {
            sentence = text.left(at + 1);
            break;
        }
    }
    sentence = sentence.trimmed();
    if (sentence.size() < 85)
        return sentence;
    // Trimming again avoids a space before the ellipsis when the cut falls after a word.
    return sentence.left(84).trimmed() + QStringLiteral("…");
}

} // namespace tessary
