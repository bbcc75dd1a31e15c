/*
 * Reads story chat's JSON into conversations and messages, searches and splits conversation lists,
 * and tracks which film and stage are open. The fromJSON readers check identity first and give
 * nothing without it; later fields are filled one by one and may stay empty. internetDateTime
 * serves both the messages' creation times and the recent/older split. In the navigation state,
 * open and reset both go through navigate, which renews the generation, so an endLoading that
 * carries an earlier generation changes nothing.
 */
#include "Tessary/storychat/StoryChatValues.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tessary {

namespace sj = storyboardjson;

namespace {

struct StageRow {
    StoryChatStage stage;
    const char *rawValue;
    const char *title;
};

// The rows must stand in the order of the enum, because stageRow uses the enum's number as the
// index: filmBoard is 7 and finds the eighth row. A stage added or moved in one place only would
// get another stage's name or read past the array.
constexpr std::array<StageRow, 8> kStageRows{{
    {StoryChatStage::idea, "idea", "Idea"},
    {StoryChatStage::scenes, "scenes", "Script"},
    {StoryChatStage::characters, "characters", "Characters"},
    {StoryChatStage::references, "references", "References"},
    {StoryChatStage::frames, "frames", "Frames"},
    {StoryChatStage::video, "video", "Video"},
    {StoryChatStage::assembly, "assembly", "Assembly"},
    {StoryChatStage::filmBoard, "filmBoard", "Film board"},
}};

const StageRow &stageRow(StoryChatStage stage)
{
    return kStageRows[static_cast<size_t>(stage)];
}

// Seven days: 7 × 86400 seconds.
constexpr qint64 kRecentSeconds = 604800;

} // namespace

const std::array<StoryChatStage, 8> &allStoryChatStages()
{
    // Built on the first call and shared afterwards. It is taken from the table, so both keep one
    // order.
    static const std::array<StoryChatStage, 8> stages = [] {
        std::array<StoryChatStage, 8> result{};
        for (size_t i = 0; i < kStageRows.size(); ++i)
            result[i] = kStageRows[i].stage;
        return result;
    }();
    return stages;
}

QString storyChatStageRawValue(StoryChatStage stage)
{
    return QString::fromLatin1(stageRow(stage).rawValue);
}

std::optional<StoryChatStage> storyChatStageFromRawValue(QStringView rawValue)
{
    for (const StageRow &row : kStageRows) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.stage;
    }
    return std::nullopt;
}

QString storyChatStageTitle(StoryChatStage stage)
{
    return applicationText(QString::fromLatin1(stageRow(stage).title));
}

// Reads by pattern, then checks the ranges, then converts to UTC. "2024-05-01T10:00:00.5+02:00"
// gives 08:00:00.500 UTC when fractions are allowed and nothing when they are not.
std::optional<QDateTime> internetDateTime(QStringView text, bool allowFraction)
{
    // Qt's ISO reader also takes dates without a zone (local time) and other shapes; the service's times are
    // always RFC 3339, and a time without a zone would shift with the machine's clock settings.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(7) && !allowFraction)
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        // Padded with zeros, then cut to three digits: ".5" becomes "500", while ".123456" becomes
        // "123", cut and not rounded.
        const QString digits = QString(match.captured(7).mid(1) + QStringLiteral("00")).left(3);
        milliseconds = digits.toInt();
    }
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(), match.capturedView(6).toInt(),
        milliseconds);
    // The pattern only counts digits, so February 30 or hour 25 gets as far as this check.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QStringView zone = match.capturedView(8);
    int offsetSeconds = 0;
    // "Z" is one character and leaves the offset at zero. "+05:30" has six and gives 5 × 3600 + 30
    // × 60 = 19800 seconds; a minus sign turns the sum negative.
    if (zone.size() == 6) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.front() == u'-' ? -1 : 1);
    }
    // An offset can pass the hour check and still be wider than QTimeZone supports, such as
    // +23:00; the result is then invalid and refused below.
    QDateTime result(date, time, offsetSeconds == 0 ? QTimeZone::utc() : QTimeZone(offsetSeconds));
    if (!result.isValid())
        return std::nullopt;
    return result.toUTC();
}

std::optional<qint64> storyChatOffset(const JSONValue *value)
{
    // A null pointer stands for an absent member and gives none.
    if (!value)
        return std::nullopt;
    const auto number = sj::number(*value);
    return number ? sj::truncatedInteger64(*number) : std::nullopt;
}

// MARK: conversations

std::optional<StoryChatConversation> StoryChatConversation::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto threadID = sj::text(*object, u"thread_id");
    if (!threadID || threadID->isEmpty())
        return std::nullopt;
    // The project is read from the same object as the thread, not from a nested one.
    auto project = StoryboardProject::fromJSON(value);
    if (!project)
        return std::nullopt;
    // Only gaps are filled from the thread: an origin or thread id that the project names itself
    // is kept, even if it differs from the entry's.
    if (!project->origin)
        project->origin = ProjectOrigin::storychat;
    if (!project->storychatThreadID)
        project->storychatThreadID = *threadID;

    StoryChatConversation conversation;
    conversation.id = *threadID;
    conversation.project = std::move(*project);
    if (const auto cover = sj::text(*object, u"cover_url"))
        conversation.coverURL = httpsURL(*cover);
    conversation.coverSource = sj::text(*object, u"cover_source");
    // A length of zero or less counts as unknown.
    if (const auto length = sj::integer(*object, u"total_duration"); length && *length > 0)
        conversation.totalDuration = *length;
    return conversation;
}

std::optional<quint32> objectIDCreationSeconds(QStringView id)
{
    // All 24 characters are checked, not just the eight that are read, so that another kind of id
    // never passes for a time. "65a0c000" followed by 16 hex digits gives 1705033728.
    if (id.size() != 24)
        return std::nullopt;
    for (QChar c : id) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    bool ok = false;
    const uint seconds = id.left(8).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(seconds) : std::nullopt;
}

std::optional<StoryChatConversation> StoryChatConversation::newestCreated(
    const std::vector<StoryChatConversation> &list)
{
    const StoryChatConversation *newest = nullptr;
    quint32 newestSeconds = 0;
    for (const StoryChatConversation &conversation : list) {
        const auto seconds = objectIDCreationSeconds(conversation.project.id);
        if (!seconds)
            continue;
        // The first readable id is taken whatever its time, even zero; after that only a strictly
        // later one replaces it, which keeps the first of equals.
        if (!newest || *seconds > newestSeconds) {
            newest = &conversation;
            newestSeconds = *seconds;
        }
    }
    return newest ? std::optional<StoryChatConversation>(*newest) : std::nullopt;
}

StoryChatConversation::Matches StoryChatConversation::matching(const std::vector<StoryChatConversation> &list,
    const QString &query, const QDateTime &now)
{
    const QString trimmed = query.trimmed();
    const QString needle = searchFolded(trimmed);
    // The limit itself still counts as recent, since the comparison below is >=.
    const QDateTime cutOff = now.addSecs(-kRecentSeconds);
    Matches matches;
    for (const StoryChatConversation &conversation : list) {
        if (!trimmed.isEmpty() && !searchFolded(conversation.project.title).contains(needle))
            continue;
        // A missing or unreadable update time leaves this empty, and the film goes to the older
        // ones instead of being dropped.
        std::optional<QDateTime> active;
        if (conversation.project.updatedAt)
            active = internetDateTime(*conversation.project.updatedAt, true);
        if (active && *active >= cutOff)
            matches.recent.push_back(conversation);
        else
            matches.older.push_back(conversation);
    }
    return matches;
}

// MARK: messages

std::optional<StoryChatMessage::UploadedImage> StoryChatMessage::UploadedImage::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto urlText = sj::text(*object, u"url");
    if (!urlText)
        return std::nullopt;
    // An address that httpsURL refuses costs the whole image, since the url is the one part
    // without a fallback.
    const auto url = httpsURL(*urlText);
    if (!url)
        return std::nullopt;
    UploadedImage image;
    image.url = *url;
    image.name = sj::text(*object, u"name").value_or(url->fileName());
    image.id = sj::text(*object, u"id").value_or(*urlText);
    return image;
}

std::optional<StoryChatMessage> StoryChatMessage::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = sj::text(*object, u"id");
    if (!id || id->isEmpty())
        return std::nullopt;
    // Other roles yield no message at all, so code that reads a message has just two cases to tell
    // apart.
    const auto role = sj::text(*object, u"role");
    if (!role || (*role != u"user" && *role != u"assistant"))
        return std::nullopt;

    StoryChatMessage message;
    message.id = *id;
    message.role = *role;
    message.content = sj::text(*object, u"content").value_or(QString());
    message.nextOffset = storyChatOffset(sj::member(*object, u"next_offset"));
    message.cardType = sj::text(*object, u"card_type");
    // Strict form: a time with fractional seconds leaves createdAt empty, but the message itself
    // is kept.
    if (const auto created = sj::text(*object, u"created_at"))
        message.createdAt = internetDateTime(*created, false);

    const JSONValue::Array *images = nullptr;
    if (const JSONValue::Object *metadata = sj::objectMember(*object, u"metadata"))
        images = sj::arrayMember(*metadata, u"uploaded_images");
    // The list in the metadata wins; the one on the message itself is read only when the metadata
    // gives none. The two are never merged.
    if (!images)
        images = sj::arrayMember(*object, u"uploaded_images");
    if (images) {
        for (const JSONValue &entry : *images) {
            if (auto image = UploadedImage::fromJSON(entry))
                message.uploadedImages.push_back(std::move(*image));
        }
    }
    return message;
}

// MARK: navigation

StoryChatNavigationState::StoryChatNavigationState(QObject *parent) : QObject(parent) {}

void StoryChatNavigationState::open(const QString &threadID, StoryChatStage stage)
{
    navigate(threadID, stage);
}

void StoryChatNavigationState::reset()
{
    navigate(std::nullopt, StoryChatStage::idea);
}

// The generation is renewed even when thread and stage stay the same, so reopening the same film
// also cuts off its earlier readers. Each signal is sent only on a real change. The stage is set
// last: a listener of threadIDChanged still reads the former stage.
void StoryChatNavigationState::navigate(std::optional<QString> threadID, StoryChatStage stage)
{
    m_generation = QUuid::createUuid();
    if (!m_loading.isEmpty()) {
        m_loading.clear();
        emit loadingChanged();
    }
    if (m_threadID != threadID) {
        m_threadID = std::move(threadID);
        emit threadIDChanged();
    }
    if (m_stage != stage) {
        m_stage = stage;
        emit stageChanged();
    }
}

QUuid StoryChatNavigationState::beginLoading(StoryChatStage stage)
{
    return beginLoading(storyChatStageRawValue(stage));
}

void StoryChatNavigationState::endLoading(StoryChatStage stage, const QUuid &generation)
{
    endLoading(storyChatStageRawValue(stage), generation);
}

QUuid StoryChatNavigationState::beginLoading(const QString &name)
{
    // The set holds a name once. Two begins for "agent" send one signal, and the first matching
    // end takes the name out.
    if (!m_loading.contains(name)) {
        m_loading.insert(name);
        emit loadingChanged();
    }
    return m_generation;
}

void StoryChatNavigationState::endLoading(const QString &name, const QUuid &generation)
{
    // The reader began before a navigation: the set has been emptied since, and an equal name in
    // it now belongs to a newer reader.
    if (generation != m_generation)
        return;
    if (m_loading.remove(name))
        emit loadingChanged();
}

} // namespace tessary
