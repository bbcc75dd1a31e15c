/*
 * Turns JSON entries into director records and showcase cards, and supplies built-in cards where a
 * director brings none. Reading is strict about identity and name, where a gap rejects the whole
 * record, and lenient elsewhere, where an unusable member is left out. A record without its own
 * card gets one through resolvedShowcase, chosen by its task and lock state. The ordering
 * functions work on finished records and return copies, leaving their input unchanged.
 */
#include "Tessary/directors/AccountDirector.h"

#include "Tessary/directors/DirectorValues.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <cmath>

namespace tessary {

namespace {

// A missing text and a text that httpsURL refuses both end as none, so callers need no separate
// error path.
std::optional<QUrl> memberURL(const JSONValue &object, const char *key)
{
    const auto text = directorvalues::memberText(object, key);
    return text ? httpsURL(*text) : std::nullopt;
}

// A count: an array's length, a number's integer part, or a text read in full as a decimal number.
std::optional<qint64> count(const JSONValue &object, const char *key)
{
    const JSONValue *member = object.find(key);
    if (!member)
        return std::nullopt;
    // An array is counted by its elements, so three listed rules and the number 3 give the same
    // result.
    if (const JSONValue::Array *elements = member->asArray())
        return qint64(elements->size());
    return directorvalues::wholeNumber(*member);
}

// Folds an empty text into none, so later code can test presence alone, as the lock and task
// checks do.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QUrl contentURL(const char *path)
{
    // The first content host serves the built-in media. The emptiness check is needed because
    // first() must not be called on an empty list.
    const QStringList &hosts = ContentStorage::service().contentHosts;
    return QUrl(QStringLiteral("https://") + (hosts.isEmpty() ? QString() : hosts.first()) + QString::fromLatin1(path));
}

// Builds the part the built-in cards share: translated texts and a single example of kind
// "result". Portrait and defaults stay unset; personaShowcase adds the former and the "ad" card
// the latter.
AgentShowcase builtInCard(const char *tagline, const char *intro, std::initializer_list<const char *> promises,
    const char *video, const char *poster, double aspect)
{
    AgentShowcase card;
    card.tagline = mcp::clientText(tagline);
    card.intro = mcp::clientText(intro);
    for (const char *promise : promises)
        card.promises << mcp::clientText(promise);
    AgentShowcase::Example example;
    example.kind = QStringLiteral("result");
    example.videoURL = contentURL(video);
    example.posterURL = contentURL(poster);
    example.aspect = aspect;
    card.examples.push_back(std::move(example));
    return card;
}

// This one test decides both who leads the showcase order and who stays in the offered list, so a
// change here affects both.
bool isLockedWithoutTask(const AccountDirector &director)
{
    return director.locked && !director.task;
}

} // namespace

std::optional<AgentShowcase::Example> AgentShowcase::Example::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Example example;
    example.videoURL = memberURL(value, "video_url");
    example.posterURL = memberURL(value, "poster_url");
    // One address is enough: a poster without a video still makes an example, and the reverse.
    if (!example.videoURL && !example.posterURL)
        return std::nullopt;
    example.kind = directorvalues::memberText(value, "kind").value_or(QString());
    // A missing or unreadable ratio does not reject the example; it falls back to 16 ÷ 9.
    example.aspect = aspectRatioValue(directorvalues::memberText(value, "aspect_ratio"));
    if (const JSONValue *duration = value.find("duration"))
        example.duration = directorvalues::decimalNumber(*duration);
    return example;
}

std::optional<AgentShowcase::Defaults> AgentShowcase::Defaults::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Defaults defaults;
    if (const JSONValue *duration = value.find("target_duration"))
        defaults.targetDuration = directorvalues::wholeNumber(*duration);
    // The ratio text is kept as received, without checking that it has the "w:h" form.
    defaults.aspectRatio = directorvalues::memberText(value, "aspect_ratio");
    if (!defaults.targetDuration && !defaults.aspectRatio)
        return std::nullopt;
    return defaults;
}

std::optional<AgentShowcase> AgentShowcase::fromJSON(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    AgentShowcase card;
    card.tagline = directorvalues::memberText(value, "tagline").value_or(QString());
    card.intro = directorvalues::memberText(value, "intro").value_or(QString());
    if (const JSONValue::Array *promises = value["promises"].asArray()) {
        for (const JSONValue &promise : *promises) {
            // Entries without a plain text, or with an empty one, are skipped, which keeps the
            // promise list free of blanks.
            const auto text = promise.plainText();
            if (text && !text->isEmpty())
                card.promises << *text;
        }
    }
    card.portraitURL = memberURL(value, "portrait_url");
    if (const JSONValue::Array *examples = value["examples"].asArray()) {
        for (const JSONValue &entry : *examples) {
            // An example that cannot be used is dropped alone; the rest of the card survives.
            if (auto example = Example::fromJSON(entry))
                card.examples.push_back(std::move(*example));
        }
    }
    card.defaults = Defaults::fromJSON(value["defaults"]);
    // Tested after reading, so a card whose only content was unusable examples counts as empty
    // too. Returning none matters because resolvedShowcase would otherwise prefer the blank card
    // to a built-in one.
    if (card.tagline.isEmpty() && card.intro.isEmpty() && card.promises.isEmpty() && card.examples.empty()
        && !card.portraitURL && !card.defaults)
        return std::nullopt;
    return card;
}

std::optional<AccountDirector> AccountDirector::fromJSON(const JSONValue &value, bool available)
{
    if (!value.isObject())
        return std::nullopt;
    AccountDirector director;
    director.task = nonEmpty(directorvalues::memberText(value, "task"));
    // An offered director gets its id from its task, "ad" becoming "task:ad", and an "id" member
    // in the entry is ignored. An own director must bring a non-empty id, while its task is
    // optional.
    if (available) {
        if (!director.task)
            return std::nullopt;
        director.id = QStringLiteral("task:") + *director.task;
    } else {
        const auto id = directorvalues::memberText(value, "id");
        if (!id || id->isEmpty())
            return std::nullopt;
        director.id = *id;
    }
    // Just a missing name rejects the entry; an empty one is accepted.
    const auto name = directorvalues::memberText(value, "name");
    if (!name)
        return std::nullopt;
    director.name = *name;
    director.isAvailable = available;
    // An empty manner stays present instead of becoming none, so AccountAgentCatalogue takes it as
    // known and sends no read_agent for it.
    director.manner = directorvalues::memberText(value, "manner");
    director.coverURL = memberURL(value, "cover_url");
    // An avatar_url with a text wins even when that text is empty (then there is no avatar).
    const auto avatarURL = directorvalues::memberText(value, "avatar_url");
    director.avatar = nonEmpty(avatarURL ? avatarURL : directorvalues::memberText(value, "avatar"));
    // Comparing with true makes a missing or non-boolean member read as false; the same holds for
    // the lock below.
    director.isDefault = value["default"].asBool() == true;
    director.locked = value["locked"].asBool() == true;
    // A missing count stays none and is not turned into 0, so the two can be told apart.
    director.rules = count(value, "rules");
    director.lessons = count(value, "lessons");
    director.films = count(value, "films");
    director.showcase = AgentShowcase::fromJSON(value["showcase"]);
    return director;
}

std::optional<AgentShowcase> AccountDirector::resolvedShowcase() const
{
    // The order decides the card: an own showcase wins, then the task, and the lock counts just
    // when there is no task. A locked director with the task "cartoon" therefore gets the cartoon
    // card, and one with an unknown task gets none.
    if (showcase)
        return showcase;
    if (!task)
        return locked ? std::optional(personaShowcase()) : std::nullopt;
    return taskShowcase(*task);
}

std::optional<QUrl> AccountDirector::avatarURL(const std::optional<QUrl> &base) const
{
    return accountDirectorAvatarURL(avatar, base);
}

double aspectRatioValue(const std::optional<QString> &text)
{
    std::vector<double> numbers;
    // Empty pieces and pieces that are no number are left out before counting. "9:16" gives
    // 0.5625, and "4:3:2" has three numbers and falls back.
    for (const QString &piece : text.value_or(QString()).split(u':', Qt::SkipEmptyParts)) {
        if (const auto number = directorvalues::decimalNumber(JSONValue(piece)))
            numbers.push_back(*number);
    }
    // Requiring both numbers to be positive also rules out a division by zero, as in "16:0".
    if (numbers.size() == 2 && numbers[0] > 0 && numbers[1] > 0)
        return numbers[0] / numbers[1];
    return 16.0 / 9.0;
}

// The texts are keys for mcp::clientText, so changing the wording here also changes what is looked
// up.
AgentShowcase personaShowcase()
{
    AgentShowcase card = builtInCard("Short films people watch to the end",
        "Hi, I'm Mirel. Give me one sentence and I'll turn it into a short film: a story people already love, "
        "something happening in every shot, and characters who keep their faces from the first scene to the last.",
        {"A familiar story, told in one place", "An event in every shot, no standing around",
            "Faces and costumes stay the same in every scene"},
        "/styles/v1/live-action-cinema.mp4", "/styles/v1/live-action-cinema.jpg", 16.0 / 9.0);
    card.portraitURL = contentURL("/images/agents/showcase/mirel_portrait_2d.jpg");
    return card;
}

std::optional<AgentShowcase> taskShowcase(const QString &task)
{
    // The comparison is exact and case-sensitive, so "Ad" finds no card.
    if (task == QLatin1String("ad")) {
        AgentShowcase card = builtInCard("15-second ads that stop the scroll",
            "I make short commercials. The first second is a hook, not a logo; your product is in use by the fifth, "
            "and the last frame tells people what to do.",
            {"A hook in the first second", "Your product in action, not on a shelf", "Vertical or horizontal, ready to post"},
            "/video/agents/showcase/ad_watch.mp4", "/video/agents/showcase/ad_watch.jpg", 9.0 / 14.0);
        // These defaults are separate from the example's shape: the clip is laid out at 9 ÷ 14,
        // about 0.64, while a brief takes over 9:16 and 15 seconds.
        card.defaults = AgentShowcase::Defaults{15, QStringLiteral("9:16")};
        return card;
    }
    if (task == QLatin1String("cartoon")) {
        return builtInCard("Animated stories your hero stays true to",
            "I make animated stories for kids and grown-ups. Your hero keeps the same shape and colors from the first "
            "frame to the last, and every scene moves the story on.",
            {"One look for your hero in every scene", "Clear, simple story beats", "Bright, friendly animation"},
            "/styles/v1/3d-pixar.mp4", "/styles/v1/3d-pixar.jpg", 16.0 / 9.0);
    }
    if (task == QLatin1String("music_video")) {
        return builtInCard("Every beat gets its own shot",
            "I cut to your track. Shots change on the beat, one strong image keeps coming back, and the video builds "
            "with the song.",
            {"Cuts land on the beat", "One image the video returns to", "Built around your track"},
            "/styles/v1/y2k-retro.mp4", "/styles/v1/y2k-retro.jpg", 16.0 / 9.0);
    }
    // A task without a built-in card yields none, which resolvedShowcase passes on to its caller.
    return std::nullopt;
}

// Three passes copy three groups that do not overlap and together cover the input, so no director
// is lost or doubled and the order inside a group is kept. An own A, an offered B and a locked C
// without a task come out as C, B, A.
std::vector<AccountDirector> orderedDirectors(const std::vector<AccountDirector> &directors)
{
    std::vector<AccountDirector> ordered;
    for (const auto &director : directors) {
        if (isLockedWithoutTask(director))
            ordered.push_back(director);
    }
    for (const auto &director : directors) {
        if (!isLockedWithoutTask(director) && director.isAvailable)
            ordered.push_back(director);
    }
    for (const auto &director : directors) {
        if (!isLockedWithoutTask(director) && !director.isAvailable)
            ordered.push_back(director);
    }
    return ordered;
}

std::vector<AccountDirector> filterOfferedDirectors(const std::vector<AccountDirector> &directors)
{
    std::vector<AccountDirector> kept;
    for (const auto &director : directors) {
        // Own directors drop out here unless they are locked and have no task; a locked one with a
        // task is dropped as well.
        if (director.isAvailable || isLockedWithoutTask(director))
            kept.push_back(director);
    }
    return orderedDirectors(kept);
}

} // namespace tessary
