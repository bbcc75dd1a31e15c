#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/projects/ClipTitles.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <string_view>
#include <cmath>
#include <functional>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using editlab::EditLabTexts;
namespace lanes = editlab::lanes;

namespace {

using Kind = TimelineLayout::Kind;
using Lane = TimelineLayout::Lane;

template<typename Item>
const QList<Item> &listOf(const std::optional<QList<Item>> &list)
{
    static const QList<Item> none;
    return list ? *list : none;
}

// The distinct lane numbers of a family: few and mostly small, so those from 0 to 63 are bits of a mask and any
// others are kept in a short sorted list.
class Numbers {
public:
    // Numbers from 0 up to this one, not included, are the mask's.
    static constexpr qint64 kSmall = 64;

    void add(qint64 number)
    {
        if (number >= 0 && number < kSmall) {
            m_small |= quint64(1) << number;
            return;
        }
        if (std::find(m_others.cbegin(), m_others.cend(), number) == m_others.cend())
            m_others.insert(std::lower_bound(m_others.begin(), m_others.end(), number), number);
    }

    [[nodiscard]] qsizetype size() const { return std::popcount(m_small) + m_others.size(); }

    // How many of the numbers are lower than `number`.
    [[nodiscard]] qsizetype rank(qint64 number) const
    {
        const quint64 below = number <= 0 ? 0 : number >= kSmall ? ~quint64(0) : (quint64(1) << number) - 1;
        qsizetype rank = std::popcount(m_small & below);
        for (const qint64 other : m_others)
            rank += other < number ? 1 : 0;
        return rank;
    }

    // Calls `visit` with every number, from the lowest.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        const auto large = std::lower_bound(m_others.cbegin(), m_others.cend(), 0);
        for (auto number = m_others.cbegin(); number != large; ++number)
            visit(*number);
        for (quint64 bits = m_small; bits != 0; bits &= bits - 1)
            visit(qint64(std::countr_zero(bits)));
        for (auto number = large; number != m_others.cend(); ++number)
            visit(*number);
    }

private:
    quint64 m_small = 0;
    QVarLengthArray<qint64, 4> m_others;
};

template<typename Item>
Numbers numbersOf(const QList<Item> &items)
{
    Numbers numbers;
    for (const Item &item : items)
        numbers.add(lanes::laneNumber(item));
    return numbers;
}

// The lanes of a recipe: the distinct lane numbers of each family and where each kind's lanes begin in the list, so
// that an element's lane is found from its number without a search.
class LanePlan {
public:
    explicit LanePlan(const EditRecipe &recipe) : m_music(recipe.music.has_value())
    {
        for (const EditRecipe::Overlay &overlay : listOf(recipe.overlays)) {
            if (overlay.isCaption())
                m_captions = true;
            else
                m_numbers[std::size_t(Kind::text)].add(lanes::laneNumber(overlay));
        }
        m_numbers[std::size_t(Kind::effect)] = numbersOf(listOf(recipe.effects));
        m_numbers[std::size_t(Kind::filter)] = numbersOf(listOf(recipe.adjustments));
        m_numbers[std::size_t(Kind::layer)] = numbersOf(listOf(recipe.layers));
        m_numbers[std::size_t(Kind::audio)] = numbersOf(listOf(recipe.audio));
        qsizetype next = 0;
        for (std::size_t kind = 0; kind < kKinds; ++kind) {
            m_first[kind] = next;
            next += count(Kind(kind));
            if (!numbered(Kind(kind)))
                continue;
            // The lanes of the usual numbers are looked up, not counted out: only the entries of numbers in use are
            // set, and only those are read.
            const qsizetype last = next - 1;
            qsizetype rank = 0;
            m_numbers[kind].forEach([&](qint64 number) {
                if (number >= 0 && number < Numbers::kSmall) {
                    m_smallPositions[kind][std::size_t(number)] =
                        qint32(highestFirst(Kind(kind)) ? last - rank : m_first[kind] + rank);
                }
                ++rank;
            });
        }
        m_size = next;
    }

    // Captions, text tracks from the highest, effect, filter and layer tracks from the highest, the main lane (always),
    // sound tracks from the lowest, the music lane.
    [[nodiscard]] QList<Lane> lanes() const
    {
        QList<Lane> out;
        out.reserve(m_size);
        for (std::size_t kind = 0; kind < kKinds; ++kind) {
            if (!numbered(Kind(kind))) {
                if (count(Kind(kind)) > 0)
                    out.append(Lane{Kind(kind), 0});
                continue;
            }
            const qsizetype first = out.size();
            m_numbers[kind].forEach([&](qint64 number) { out.append(Lane{Kind(kind), number}); });
            if (highestFirst(Kind(kind)))
                std::reverse(out.begin() + first, out.end());
        }
        return out;
    }

    [[nodiscard]] qsizetype size() const { return m_size; }

    // Where in `lanes()` the lane of `kind` numbered `number` is; the lane must exist.
    [[nodiscard]] qsizetype position(Kind kind, qint64 number) const
    {
        const std::size_t k = std::size_t(kind);
        if (!numbered(kind))
            return m_first[k];
        if (number >= 0 && number < Numbers::kSmall)
            return m_smallPositions[k][std::size_t(number)];
        const qsizetype rank = m_numbers[k].rank(number);
        return m_first[k] + (highestFirst(kind) ? m_numbers[k].size() - 1 - rank : rank);
    }

    [[nodiscard]] qsizetype position(const EditRecipe::Overlay &overlay) const
    {
        return overlay.isCaption() ? m_first[std::size_t(Kind::caption)]
                                   : position(Kind::text, lanes::laneNumber(overlay));
    }

private:
    static constexpr std::size_t kKinds = std::size_t(Kind::music) + 1;

    static bool numbered(Kind kind) { return kind != Kind::caption && kind != Kind::main && kind != Kind::music; }
    static bool highestFirst(Kind kind) { return kind != Kind::audio; }

    // How many lanes of `kind` there are.
    [[nodiscard]] qsizetype count(Kind kind) const
    {
        switch (kind) {
        case Kind::caption: return m_captions ? 1 : 0;
        case Kind::main: return 1;
        case Kind::music: return m_music ? 1 : 0;
        default: return m_numbers[std::size_t(kind)].size();
        }
    }

    bool m_captions = false;
    bool m_music = false;
    // Of the numbered kinds; empty for the others.
    std::array<Numbers, kKinds> m_numbers;
    std::array<qsizetype, kKinds> m_first{};
    // The positions of the lanes numbered from 0 to 63 of each numbered kind, set for the numbers in use.
    std::array<std::array<qint32, Numbers::kSmall>, kKinds> m_smallPositions;
    qsizetype m_size = 0;
};

// An item with the neutral values, which new items are copied from: made in place they would be value-initialised,
// which clears the whole item with one slow block store before its fields are set.
const TimelineItem &blankItem()
{
    static const TimelineItem blank;
    return blank;
}

// A new item at the end of `lane`, with the neutral values.
TimelineItem &newItem(QList<TimelineItem> &lane)
{
    return lane.emplaceBack(blankItem());
}

// Whether the main lane shows the clips: not while the placements have not caught up with them (they would put clips
// in the wrong places).
bool mainShown(const EditLabDocument &document)
{
    return document.placements().size() == document.recipe().segments.size();
}

// Whether the music lane shows the bed: not while the film has no length.
bool musicShown(const EditLabDocument &document)
{
    return document.recipe().music && document.totalDuration() > 0;
}

// Fills the fields every clip and sound has; the label of one whose file is not there says so.
void fillMedia(TimelineItem &item, EditLabSelection selection, double start, double length, const QString &file,
               const QString &label, const EditLabDocument &document)
{
    item.selection = selection;
    item.start = start;
    item.length = length;
    item.label = document.missingMedia().contains(file)
        ? label + QStringLiteral(" · ") + EditLabTexts::localized(QStringLiteral("Missing"))
        : label;
    item.file = file;
}

} // namespace

QString TimelineLayout::Lane::id() const
{
    switch (kind) {
    case Kind::caption: return QString::fromLatin1(lanes::kCaption);
    case Kind::text: return lanes::numberedLaneKey(lanes::kText, index);
    case Kind::effect: return lanes::numberedLaneKey(lanes::kEffect, index);
    case Kind::filter: return lanes::numberedLaneKey(lanes::kFilter, index);
    case Kind::layer: return lanes::numberedLaneKey(lanes::kLayer, index);
    case Kind::main: return QString::fromLatin1(lanes::kMain);
    case Kind::audio: return lanes::numberedLaneKey(lanes::kAudio, index);
    case Kind::music: return QString::fromLatin1(lanes::kMusic);
    }
    return {};
}

QString TimelineLayout::Lane::title() const
{
    switch (kind) {
    case Kind::caption: return QStringLiteral("Captions");
    case Kind::text: return EditLabTexts::format(QStringLiteral("Text %lld"), {index + 1});
    case Kind::effect: return EditLabTexts::format(QStringLiteral("Effect %lld"), {index + 1});
    case Kind::filter: return EditLabTexts::format(QStringLiteral("Filter %lld"), {index + 1});
    // Layer tracks count from 1.
    case Kind::layer: return EditLabTexts::format(QStringLiteral("Overlay %lld"), {index});
    case Kind::main: return QStringLiteral("Main");
    case Kind::audio: return EditLabTexts::format(QStringLiteral("Audio %lld"), {index + 1});
    case Kind::music: return QStringLiteral("Music");
    }
    return {};
}

QList<TimelineLayout::Lane> TimelineLayout::lanes(const EditRecipe &recipe)
{
    return LanePlan(recipe).lanes();
}

namespace {

// The items of one document: each made from its recipe element into the blank item given, in its place in its lane's
// list. Clips and sounds come with their titles.
class ItemMaker {
public:
    explicit ItemMaker(const EditLabDocument &document) : m_document(document) {}

    void overlay(TimelineItem &item, qsizetype i, const EditRecipe::Overlay &overlay) const
    {
        item.selection = EditLabSelection::overlay(i);
        item.start = overlay.start;
        item.length = overlay.duration;
        item.label = TimelineLayout::overlayLabel(overlay);
    }

    void effect(TimelineItem &item, qsizetype i, const EditRecipe::Effect &effect)
    {
        item.selection = EditLabSelection::effect(i);
        item.start = effect.at;
        item.length = effect.duration;
        item.label = effectName(effect.kind);
    }

    void adjustment(TimelineItem &item, qsizetype i, const EditRecipe::Adjustment &adjustment) const
    {
        item.selection = EditLabSelection::adjustment(i);
        item.start = adjustment.at;
        item.length = adjustment.duration;
        item.label = adjustment.name.value_or(QStringLiteral("Adjustment"));
    }

    void layer(TimelineItem &item, qsizetype i, const EditRecipe::Layer &layer, const QString &title)
    {
        fillMedia(item, EditLabSelection::layer(i), layer.at, m_document.layerLength(layer), layer.file, title,
                  m_document);
        item.sourceStart = layer.start.value_or(0);
        item.speed = TimelineLayout::clampedSpeed(layer.speed, TimelineLayout::kClipSpeedMin,
                                                  TimelineLayout::kClipSpeedMax);
        item.fadeIn = layer.fadeIn.value_or(0);
        item.fadeOut = layer.fadeOut.value_or(0);
        item.muted = layer.mute.value_or(false);
        item.badge = badge(layer.speed, TimelineLayout::kClipSpeedMin, TimelineLayout::kClipSpeedMax);
    }

    void segment(TimelineItem &item, qsizetype i, const EditRecipe::Segment &segment,
                 const EditRecipe::Placement &placement, const QString &title)
    {
        fillMedia(item, EditLabSelection::segment(i), placement.start, placement.duration, segment.file, title,
                  m_document);
        item.sourceStart = segment.start.value_or(0);
        item.speed = TimelineLayout::clampedSpeed(segment.speed, TimelineLayout::kClipSpeedMin,
                                                  TimelineLayout::kClipSpeedMax);
        item.fadeIn = segment.fadeIn.value_or(0);
        item.fadeOut = segment.fadeOut.value_or(0);
        item.muted = segment.mute.value_or(false);
        item.badge = badge(segment.speed, TimelineLayout::kClipSpeedMin, TimelineLayout::kClipSpeedMax);
    }

    void cue(TimelineItem &item, qsizetype i, const EditRecipe::AudioCue &cue, const QString &title)
    {
        fillMedia(item, EditLabSelection::cue(i), cue.at, m_document.cueLength(cue), cue.file, title, m_document);
        item.sourceStart = cue.start.value_or(0);
        item.speed = TimelineLayout::clampedSpeed(cue.speed, TimelineLayout::kSoundSpeedMin,
                                                  TimelineLayout::kSoundSpeedMax);
        item.fadeIn = cue.fadeIn.value_or(0);
        item.fadeOut = cue.fadeOut.value_or(0);
        item.badge = badge(cue.speed, TimelineLayout::kSoundSpeedMin, TimelineLayout::kSoundSpeedMax);
    }

    // The music bed over the whole film.
    void music(TimelineItem &item, const QString &title) const
    {
        const EditRecipe::Music &music = *m_document.recipe().music;
        fillMedia(item, EditLabSelection::music(), 0, m_document.totalDuration(), music.file, title, m_document);
        item.fadeIn = music.fadeIn.value_or(TimelineLayout::kMusicFadeIn);
        item.fadeOut = music.fadeOut.value_or(TimelineLayout::kMusicFadeOut);
    }

private:
    // TimelineLayout::badge, the last text kept for the next element at the same speed (the clips of a film that are
    // sped up mostly share their speed).
    std::optional<QString> badge(std::optional<double> speed, double lower, double upper)
    {
        if (!speed)
            return std::nullopt;
        if (m_badge && m_badge->speed == *speed && m_badge->lower == lower && m_badge->upper == upper)
            return m_badge->text;
        std::optional<QString> text = TimelineLayout::badge(speed, lower, upper);
        if (text)
            m_badge = Badge{*speed, lower, upper, *text};
        return text;
    }

    // The effect's name, the last one kept for the next effect of the same kind (a film's effects repeat a few kinds).
    QString effectName(const QString &kind)
    {
        if (!m_effect || m_effect->first != kind)
            m_effect.emplace(kind, editlab::EditLabEffects::effectName(kind));
        return m_effect->second;
    }

    struct Badge {
        double speed;
        double lower;
        double upper;
        QString text;
    };

    const EditLabDocument &m_document;
    std::optional<Badge> m_badge;
    std::optional<std::pair<QString, QString>> m_effect;
};

} // namespace

TimelineItem TimelineLayout::segmentItem(qsizetype index, const EditRecipe::Segment &segment,
                                         const EditRecipe::Placement &placement, const EditLabDocument &document)
{
    TimelineItem item;
    ItemMaker(document).segment(item, index, segment, placement, ClipTitles(document).title(segment.file));
    return item;
}

QList<TimelineItem> TimelineLayout::items(const Lane &lane, const EditLabDocument &document)
{
    const EditRecipe &recipe = document.recipe();
    ClipTitles titles(document);
    ItemMaker make(document);
    QList<TimelineItem> out;
    switch (lane.kind) {
    case Kind::caption:
    case Kind::text: {
        const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
        for (qsizetype i = 0; i < overlays.size(); ++i) {
            const EditRecipe::Overlay &overlay = overlays[i];
            const bool kept = lane.kind == Kind::caption
                ? overlay.isCaption()
                : !overlay.isCaption() && lanes::laneNumber(overlay) == lane.index;
            if (kept)
                make.overlay(newItem(out), i, overlay);
        }
        break;
    }
    case Kind::effect: {
        const QList<EditRecipe::Effect> &effects = listOf(recipe.effects);
        for (qsizetype i = 0; i < effects.size(); ++i) {
            if (lanes::laneNumber(effects[i]) == lane.index)
                make.effect(newItem(out), i, effects[i]);
        }
        break;
    }
    case Kind::filter: {
        const QList<EditRecipe::Adjustment> &adjustments = listOf(recipe.adjustments);
        for (qsizetype i = 0; i < adjustments.size(); ++i) {
            if (lanes::laneNumber(adjustments[i]) == lane.index)
                make.adjustment(newItem(out), i, adjustments[i]);
        }
        break;
    }
    case Kind::layer: {
        const QList<EditRecipe::Layer> &layers = listOf(recipe.layers);
        for (qsizetype i = 0; i < layers.size(); ++i) {
            if (lanes::laneNumber(layers[i]) == lane.index)
                make.layer(newItem(out), i, layers[i], titles.title(layers[i].file));
        }
        break;
    }
    case Kind::main: {
        if (!mainShown(document))
            break;
        const QList<EditRecipe::Placement> &placements = document.placements();
        for (qsizetype i = 0; i < recipe.segments.size(); ++i)
            make.segment(newItem(out), i, recipe.segments[i], placements[i], titles.title(recipe.segments[i].file));
        break;
    }
    case Kind::audio: {
        const QList<EditRecipe::AudioCue> &cues = listOf(recipe.audio);
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (lanes::laneNumber(cues[i]) == lane.index)
                make.cue(newItem(out), i, cues[i], titles.title(cues[i].file));
        }
        break;
    }
    case Kind::music:
        if (musicShown(document))
            make.music(newItem(out), titles.title(recipe.music->file));
        break;
    }
    return out;
}

TimelineLayout::Layout TimelineLayout::layout(const EditLabDocument &document)
{
    ClipTitles titles(document);
    return layout(document, titles);
}

TimelineLayout::Layout TimelineLayout::layout(const EditLabDocument &document, ClipTitles &titles)
{
    const EditRecipe &recipe = document.recipe();
    const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
    const QList<EditRecipe::Effect> &effects = listOf(recipe.effects);
    const QList<EditRecipe::Adjustment> &adjustments = listOf(recipe.adjustments);
    const QList<EditRecipe::Layer> &layers = listOf(recipe.layers);
    const QList<EditRecipe::AudioCue> &cues = listOf(recipe.audio);
    const bool main = mainShown(document);
    const bool music = musicShown(document);
    const LanePlan plan(recipe);
    Layout out;
    out.lanes = plan.lanes();

    // First the lane of every element (in the order their items are made below) and how many items each lane gets:
    // each lane's list is then made once at its size, of blank items filled in place (growing the lists item by item
    // cost as much as filling the items).
    QVarLengthArray<qint32, 256> where;
    where.reserve(overlays.size() + effects.size() + adjustments.size() + layers.size() + cues.size());
    QVarLengthArray<qsizetype, 32> counts(plan.size());
    std::fill(counts.begin(), counts.end(), 0);
    const auto place = [&](qsizetype lane) {
        where.append(qint32(lane));
        ++counts[lane];
    };
    for (const EditRecipe::Overlay &overlay : overlays)
        place(plan.position(overlay));
    for (const EditRecipe::Effect &effect : effects)
        place(plan.position(Kind::effect, lanes::laneNumber(effect)));
    for (const EditRecipe::Adjustment &adjustment : adjustments)
        place(plan.position(Kind::filter, lanes::laneNumber(adjustment)));
    for (const EditRecipe::Layer &layer : layers)
        place(plan.position(Kind::layer, lanes::laneNumber(layer)));
    for (const EditRecipe::AudioCue &cue : cues)
        place(plan.position(Kind::audio, lanes::laneNumber(cue)));
    if (main)
        counts[plan.position(Kind::main, 0)] = recipe.segments.size();
    if (music)
        counts[plan.position(Kind::music, 0)] = 1;

    // The next blank item of each lane.
    QVarLengthArray<TimelineItem *, 32> next(plan.size());
    out.items.reserve(plan.size());
    for (qsizetype i = 0; i < plan.size(); ++i)
        next[i] = out.items.emplaceBack(counts[i], blankItem()).data();
    const qint32 *lane = where.constData();
    const auto nextItem = [&]() -> TimelineItem & { return *next[*lane++]++; };

    ItemMaker make(document);
    for (qsizetype i = 0; i < overlays.size(); ++i)
        make.overlay(nextItem(), i, overlays[i]);
    for (qsizetype i = 0; i < effects.size(); ++i)
        make.effect(nextItem(), i, effects[i]);
    for (qsizetype i = 0; i < adjustments.size(); ++i)
        make.adjustment(nextItem(), i, adjustments[i]);
    const QList<QString> &layerTitles = titles.titles(layers);
    for (qsizetype i = 0; i < layers.size(); ++i)
        make.layer(nextItem(), i, layers[i], layerTitles[i]);
    const QList<QString> &cueTitles = titles.titles(cues);
    for (qsizetype i = 0; i < cues.size(); ++i)
        make.cue(nextItem(), i, cues[i], cueTitles[i]);
    if (main) {
        const QList<EditRecipe::Placement> &placements = document.placements();
        const QList<QString> &clipTitles = titles.titles(recipe.segments);
        TimelineItem *clips = next[plan.position(Kind::main, 0)];
        for (qsizetype i = 0; i < recipe.segments.size(); ++i)
            make.segment(clips[i], i, recipe.segments[i], placements[i], clipTitles[i]);
    }
    if (music)
        make.music(*next[plan.position(Kind::music, 0)], titles.title(recipe.music->file));
    return out;
}

double TimelineLayout::clampedSpeed(std::optional<double> speed, double lower, double upper)
{
    if (!speed)
        return 1;
    if (std::isnan(*speed))
        return lower;
    return std::clamp(*speed, lower, upper);
}

std::optional<QString> TimelineLayout::badge(std::optional<double> speed, double lower, double upper)
{
    if (!speed)
        return std::nullopt;
    if (*speed > upper)
        return speedBadge(upper);
    if (*speed == 1)
        return std::nullopt;
    return speedBadge(clampedSpeed(speed, lower, upper));
}

QString TimelineLayout::speedBadge(double speed)
{
    // Two decimals as printf writes them, in the C locale whatever the interface language.
    std::array<char, 64> digits{};
    const auto [end, failed] = std::to_chars(digits.data(), digits.data() + digits.size() - 1, speed,
                                             std::chars_format::fixed, 2);
    std::string_view text(digits.data(), failed == std::errc() ? std::size_t(end - digits.data()) : 0);
    if (text.find('.') != std::string_view::npos) {
        while (text.ends_with('0'))
            text.remove_suffix(1);
        if (text.ends_with('.'))
            text.remove_suffix(1);
    }
    // The text was written and trimmed in place, before the last byte kept free: the "x" goes right after it.
    digits[text.size()] = 'x';
    return QString::fromLatin1(digits.data(), qsizetype(text.size() + 1));
}

QString TimelineLayout::overlayLabel(const EditRecipe::Overlay &overlay)
{
    if (overlay.symbol)
        return QStringLiteral("\u25C6 ") + stickerSymbolName(*overlay.symbol);
    if (overlay.text) {
        // Titles are short: a plain look for the line break costs less than the general search's set-up.
        const QChar *begin = overlay.text->constData();
        const QChar *end = begin + overlay.text->size();
        const QChar *lineBreak = std::find(begin, end, QLatin1Char('\n'));
        return lineBreak == end ? *overlay.text : overlay.text->left(lineBreak - begin);
    }
    return QStringLiteral("Text");
}

} // namespace tessary::editstudio
