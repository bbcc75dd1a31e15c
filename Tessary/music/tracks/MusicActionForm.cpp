/*
 * Decides what a form for an action on a music track asks for, whether its values are complete,
 * which arguments go to the tool, and how the resulting files are named. One table of required and
 * optional fields per action feeds the form's field order, the completeness check and the
 * arguments, so the three agree. Values stay as typed text until the check and the arguments read
 * them, both through the same number reader. musicActionMissingField belongs before
 * musicActionArguments, which silently leaves out what is blank or unreadable. The labels are
 * English texts that a caller may translate.
 */
#include "Tessary/music/tracks/MusicActionForm.h"

#include "Tessary/media/MediaDownload.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/platform/TextForms.h"

#include <cmath>

namespace tessary {

namespace {

using Field = MusicActionField;

// The order inside the lists matters: required fields come before optional ones in the form, and
// the first required field found missing is the one reported.
struct FieldLists {
    std::vector<Field> required;
    std::vector<Field> optional;
};

// The tables are function statics, so the references handed out here and by the two public
// accessors stay valid until the program ends. An action without a table gets the shared empty
// one.
const FieldLists &fieldLists(MusicTrackAction action)
{
    static const FieldLists cover{{Field::prompt}, {Field::style, Field::title}};
    static const FieldLists extend{{Field::prompt}, {Field::continueAt, Field::style}};
    static const FieldLists mashup{{Field::secondTrack, Field::prompt}, {Field::style, Field::title}};
    static const FieldLists useVoice{{Field::voice, Field::prompt}, {}};
    static const FieldLists replaceSection{
        {Field::section, Field::prompt, Field::style, Field::title, Field::fullLyrics}, {}};
    static const FieldLists addVocals{{Field::prompt, Field::style, Field::title}, {}};
    static const FieldLists addInstrumental{{Field::style, Field::title}, {}};
    static const FieldLists none;
    switch (action.value()) {
    case MusicTrackAction::cover:
        return cover;
    case MusicTrackAction::extend:
        return extend;
    case MusicTrackAction::mashup:
        return mashup;
    case MusicTrackAction::useVoice:
        return useVoice;
    case MusicTrackAction::replaceSection:
        return replaceSection;
    case MusicTrackAction::addVocals:
        return addVocals;
    case MusicTrackAction::addInstrumental:
        return addInstrumental;
    // These actions ask for nothing, so track_id is their whole argument list; musicActionFileNote
    // has a sentence for each of them instead.
    case MusicTrackAction::stems:
    case MusicTrackAction::stemsSplit:
    case MusicTrackAction::wav:
    case MusicTrackAction::midi:
    case MusicTrackAction::musicVideo:
    case MusicTrackAction::albumArt:
        break;
    }
    return none;
}

// Keeps values of fields the action doesn't have out of its arguments, for instance a title still
// held in the values when the action is extend.
bool shows(MusicTrackAction action, Field field)
{
    const std::vector<Field> fields = musicActionFields(action);
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// A trimmed text under `key`, only when something remains.
void putText(JSONValue::Object &arguments, const char *key, const QString &value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        arguments[QString::fromLatin1(key)] = JSONValue(trimmed);
}

// Accepts one to ten ASCII letters or digits. The test below 128 is needed because
// isLetterOrNumber also accepts letters and digits of other scripts.
bool isSafeExtension(const QString &extension)
{
    if (extension.isEmpty() || extension.size() > 10)
        return false;
    return std::all_of(extension.begin(), extension.end(),
        [](QChar character) { return character.isLetterOrNumber() && character.unicode() < 128; });
}

} // namespace

const std::vector<MusicActionField> &musicActionRequiredFields(MusicTrackAction action)
{
    return fieldLists(action).required;
}

const std::vector<MusicActionField> &musicActionOptionalFields(MusicTrackAction action)
{
    return fieldLists(action).optional;
}

// Returns a new list, required fields first, which the caller may change without touching the
// tables.
std::vector<MusicActionField> musicActionFields(MusicTrackAction action)
{
    std::vector<Field> fields = musicActionRequiredFields(action);
    const std::vector<Field> &optional = musicActionOptionalFields(action);
    fields.insert(fields.end(), optional.begin(), optional.end());
    return fields;
}

bool isRequiredMusicField(MusicTrackAction action, MusicActionField field)
{
    const std::vector<Field> &required = musicActionRequiredFields(action);
    return std::find(required.begin(), required.end(), field) != required.end();
}

// Cover and mashup take the default wording.
QString musicActionPromptLabel(MusicTrackAction action)
{
    switch (action.value()) {
    case MusicTrackAction::extend:
        return QStringLiteral("Lyrics or direction for the continuation");
    case MusicTrackAction::useVoice:
        return QStringLiteral("Lyrics or direction for the new version");
    case MusicTrackAction::replaceSection:
        return QStringLiteral("New words or direction for this part");
    case MusicTrackAction::addVocals:
        return QStringLiteral("Lyrics to sing");
    default:
        return QStringLiteral("Direction");
    }
}

// The wording depends on the action only for the prompt. The switch names each field without a
// default, and the empty text after it is reached only by a value outside the enumeration.
QString musicActionFieldLabel(MusicTrackAction action, MusicActionField field)
{
    switch (field) {
    case Field::prompt:
        return musicActionPromptLabel(action);
    case Field::style:
        return QStringLiteral("Styles");
    case Field::title:
        return QStringLiteral("Title");
    case Field::fullLyrics:
        return QStringLiteral("Full lyrics with the new part");
    case Field::section:
        return QStringLiteral("Section (seconds)");
    case Field::continueAt:
        return QStringLiteral("Continue from (seconds)");
    case Field::secondTrack:
        return QStringLiteral("Second track");
    case Field::voice:
        return QStringLiteral("Voice");
    }
    return QString();
}

QString musicActionFileNote(MusicTrackAction action)
{
    switch (action.value()) {
    case MusicTrackAction::stems:
        return QStringLiteral("Vocals and music as two files.");
    case MusicTrackAction::stemsSplit:
        return QStringLiteral("Every instrument as its own file.");
    case MusicTrackAction::wav:
        return QStringLiteral("The same song as a lossless WAV file.");
    case MusicTrackAction::midi:
        return QStringLiteral("The notes as a MIDI file.");
    case MusicTrackAction::musicVideo:
        return QStringLiteral("A video with the cover and the song.");
    case MusicTrackAction::albumArt:
        return QStringLiteral("New cover art for the song.");
    default:
        return QString();
    }
}

// Limits count user-perceived characters, not UTF-16 units. The second track and the voice have
// none because they hold a chosen id rather than typed text. Six characters leave room for seconds
// such as 123.45.
std::optional<qsizetype> musicFieldLimit(MusicActionField field)
{
    switch (field) {
    case Field::prompt:
    case Field::fullLyrics:
        return 5000;
    case Field::style:
        return 1000;
    case Field::title:
        return 80;
    case Field::section:
    case Field::continueAt:
        return 6;
    case Field::secondTrack:
    case Field::voice:
        return std::nullopt;
    }
    return std::nullopt;
}

// Cuts on whole user-perceived characters, so an emoji or an accented letter built from several
// code units is never split. A title of 83 characters keeps its first 80; text within the limit
// comes back unchanged.
QString limitedMusicFieldText(MusicActionField field, const QString &typed)
{
    const std::optional<qsizetype> limit = musicFieldLimit(field);
    if (!limit || graphemeCount(typed) <= *limit)
        return typed;
    return graphemePrefix(typed, *limit);
}

// Gives none both for blank and for unreadable text; a caller that must tell them apart tests for
// blank itself, as the continueAt check does. Negative numbers are not refused here, so range
// checks belong to the caller.
std::optional<double> readMusicSeconds(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Lets a decimal comma through: "12,5" is read as 12.5.
    text.replace(u',', u'.');
    const std::optional<double> value = JSONValue(text).doubleValue();
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Rounds down so that the suggested second never lies past the end of the track: 187.9 gives
// "187". An unknown, negative or non-finite length gives no placeholder.
std::optional<QString> continueAtPlaceholder(const std::optional<double> &duration)
{
    // The upper bound keeps the conversion to a 64-bit integer within range; converting a larger
    // floating value could be undefined.
    if (!duration || !std::isfinite(*duration) || *duration < 0 || *duration > 1e15)
        return std::nullopt;
    return QString::number(qint64(std::floor(*duration)));
}

// Returns the label of the first field that stops the form from being sent, or none when it is
// complete. Texts count as missing when only white space is left, matching the trimming in
// putText.
std::optional<QString> musicActionMissingField(MusicTrackAction action, const MusicActionFormValues &values,
    const std::optional<double> &duration, const MusicFormText &text)
{
    // The translating function may be empty, in which case the English label is returned.
    const auto label = [&](Field field) {
        const QString english = musicActionFieldLabel(action, field);
        return text ? text(english) : english;
    };
    for (const Field field : musicActionRequiredFields(action)) {
        bool missing = false;
        switch (field) {
        case Field::prompt:
            missing = values.prompt.trimmed().isEmpty();
            break;
        case Field::style:
            missing = values.style.trimmed().isEmpty();
            break;
        case Field::title:
            missing = values.title.trimmed().isEmpty();
            break;
        case Field::fullLyrics:
            missing = values.fullLyrics.trimmed().isEmpty();
            break;
        case Field::section: {
            const std::optional<double> start = readMusicSeconds(values.start);
            const std::optional<double> end = readMusicSeconds(values.end);
            // The section must start at zero or later and end after its start. The half second of
            // slack allows for an end rounded up: with a length of 180, an end of 180.5 passes and
            // 180.6 doesn't. When the length is unknown, the end has no upper bound.
            missing = !start || !end || *start < 0 || *end <= *start || (duration && *end > *duration + 0.5);
            break;
        }
        case Field::secondTrack:
            missing = values.secondTrackID.isEmpty();
            break;
        case Field::voice:
            missing = values.voiceID.isEmpty();
            break;
        // No action requires this field, so it is never missing; its text is checked after the
        // loop.
        case Field::continueAt:
            break;
        }
        if (missing)
            return label(field);
    }
    // Blank is fine for an optional field, but text that can't be read as a number is reported,
    // because musicActionArguments would otherwise drop it without a word.
    if (!values.continueAt.trimmed().isEmpty() && !readMusicSeconds(values.continueAt))
        return label(Field::continueAt);
    return std::nullopt;
}

// Builds the tool's arguments from the fields the action has. Blank texts and unchosen ids leave
// their key out altogether instead of sending an empty value.
JSONValue::Object musicActionArguments(MusicTrackAction action, const MusicActionFormValues &values,
    const std::optional<QString> &trackRemoteID)
{
    JSONValue::Object arguments{{QStringLiteral("track_id"), JSONValue(trackRemoteID.value_or(QString()))}};
    if (shows(action, Field::prompt))
        putText(arguments, "prompt", values.prompt);
    if (shows(action, Field::style))
        putText(arguments, "style", values.style);
    if (shows(action, Field::title))
        putText(arguments, "title", values.title);
    if (shows(action, Field::fullLyrics))
        putText(arguments, "full_lyrics", values.fullLyrics);
    if (shows(action, Field::section)) {
        const std::optional<double> start = readMusicSeconds(values.start);
        const std::optional<double> end = readMusicSeconds(values.end);
        // Both ends go in or neither does, so the tool never gets half a section. "12,5" and "30"
        // become 12.5 and 30.
        if (start && end) {
            arguments[QStringLiteral("start_s")] = JSONValue(*start);
            arguments[QStringLiteral("end_s")] = JSONValue(*end);
        }
    }
    if (shows(action, Field::continueAt)) {
        if (const std::optional<double> at = readMusicSeconds(values.continueAt))
            arguments[QStringLiteral("continue_at")] = JSONValue(*at);
    }
    if (shows(action, Field::secondTrack) && !values.secondTrackID.isEmpty())
        arguments[QStringLiteral("track_id_b")] = JSONValue(values.secondTrackID);
    if (shows(action, Field::voice) && !values.voiceID.isEmpty())
        arguments[QStringLiteral("persona_id")] = JSONValue(values.voiceID);
    return arguments;
}

// Singing in another voice is sent as a cover; what sets it apart is the persona_id that
// musicActionArguments adds, since only useVoice has the voice field.
QString musicActionServerName(MusicTrackAction action)
{
    return action == MusicTrackAction::useVoice ? MusicTrackAction(MusicTrackAction::cover).rawValue()
                                                : action.rawValue();
}

// Keeps the order of the given tracks and leaves out the track itself, tracks without a remote id
// and those made by other engines. A track that has no remote id of its own excludes none of the
// others by identity.
std::vector<GeneratedAsset> secondTrackCandidates(const GeneratedAsset &track, const std::vector<GeneratedAsset> &tracks)
{
    std::vector<GeneratedAsset> candidates;
    for (const GeneratedAsset &other : tracks) {
        if (!other.remoteID)
            continue;
        const MusicEngineParts parts = musicEngineParts(other);
        // Either sign is enough, the family or the engine's prefix, so a track that carries just
        // one of them still qualifies.
        const bool musicService = parts.family == std::optional<QString>(QStringLiteral("kie"))
            || (parts.engine && parts.engine->startsWith(QLatin1String("kie-")));
        if (!musicService || (track.remoteID && *track.remoteID == *other.remoteID))
            continue;
        candidates.push_back(other);
    }
    return candidates;
}

// Bad elements are skipped one by one, so the result can be shorter than the reply's list and
// positions in the two need not match. A missing list, or one that is no array, gives an empty
// result.
std::vector<QUrl> musicResultURLs(const JSONValue &reply)
{
    std::vector<QUrl> urls;
    const JSONValue *list = reply.find("urls");
    if (!list || !list->asArray())
        return urls;
    for (const JSONValue &element : *list->asArray()) {
        const std::optional<QString> text = element.asString();
        if (!text)
            continue;
        const QUrl url(*text, QUrl::StrictMode);
        // Only https addresses that name a host get through; strict parsing refuses malformed text
        // instead of repairing it.
        if (url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
            urls.push_back(url);
    }
    return urls;
}

// Turns the last part of the address into a plain name of at most 80 user-perceived characters. A
// decoded "..\song.mp3" first becomes "..-song.mp3" and then, without its leading dots,
// "-song.mp3".
QString musicResultBaseName(const QUrl &url)
{
    QString name = url.fileName(QUrl::FullyDecoded);
    // Decoding can bring out separators and control characters that were percent-encoded in the
    // address, so they are replaced after it.
    for (QChar &character : name) {
        if (character == u'/' || character == u'\\' || character.category() == QChar::Other_Control)
            character = u'-';
    }
    qsizetype skip = 0;
    while (skip < name.size() && (name.at(skip) == u'.' || name.at(skip).isSpace()))
        ++skip;
    name = name.mid(skip).trimmed();
    // Trimmed again because the cut may fall right after a space.
    if (graphemeCount(name) > 80)
        name = graphemePrefix(name, 80).trimmed();
    return name.isEmpty() ? QStringLiteral("file") : name;
}

QString musicResultFileName(const GeneratedAsset &track, MusicTrackAction action, const QUrl &url)
{
    const QString component = musicResultBaseName(url);
    const qsizetype dot = component.lastIndexOf(u'.');
    // A dot in first place doesn't count as the start of an extension. With several dots the last
    // one decides: "song.tar.gz" gives the base "song.tar" and the extension "gz".
    QString extension = dot > 0 ? component.mid(dot + 1).toLower() : QString();
    const QString base = dot > 0 ? component.left(dot) : component;
    if (!isSafeExtension(extension))
        extension = QStringLiteral("bin");
    // A base of up to 24 characters is kept, which tells apart several files from one action, such
    // as "vocals" and "drums"; a longer one gives way to the action's title.
    const QString part = graphemeCount(base) <= 24 ? base : action.title();
    return suggestedFileName(trackTitle(track) + u' ' + part, extension);
}

} // namespace tessary
