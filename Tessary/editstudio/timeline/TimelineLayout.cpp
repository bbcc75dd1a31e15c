#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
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
    static constexpr qint64 kSmall = 64;
    quint64 m_small = 0;
    QVarLengthArray<qint64, 4> m_others;
};

// One lane of `kind` per distinct number, highest first or lowest first.
void appendLanes(QList<Lane> &out, Kind kind, const Numbers &numbers, bool highestFirst)
{
    const qsizetype first = out.size();
    numbers.forEach([&](qint64 number) { out.append(Lane{kind, number}); });
    if (highestFirst)
        std::reverse(out.begin() + first, out.end());
}

template<typename Item>
Numbers numbersOf(const QList<Item> &items)
{
    Numbers numbers;
    for (const Item &item : items)
        numbers.add(lanes::laneNumber(item));
    return numbers;
}

// A new item at the end of `lane`, with the neutral values. Copied from a blank item: made in place it would be
// value-initialised, which clears the whole item with one slow block store before its fields are set (a seventh of
// a layout's time went there).
TimelineItem &newItem(QList<TimelineItem> &lane)
{
    static const TimelineItem blank;
    return lane.emplaceBack(blank);
}

// Fills the fields every clip and sound has.
void fillMedia(TimelineItem &item, EditLabSelection selection, double start, double length, const QString &file,
               const QString &label)
{
    item.selection = selection;
    item.start = start;
    item.length = length;
    item.label = label;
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
    QList<Lane> out;
    const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
    bool captions = false;
    Numbers texts;
    for (const EditRecipe::Overlay &overlay : overlays) {
        if (overlay.isCaption())
            captions = true;
        else
            texts.add(lanes::laneNumber(overlay));
    }
    const Numbers effects = numbersOf(listOf(recipe.effects));
    const Numbers filters = numbersOf(listOf(recipe.adjustments));
    const Numbers layers = numbersOf(listOf(recipe.layers));
    const Numbers sounds = numbersOf(listOf(recipe.audio));
    // Captions, main and music at most, and the numbered lanes.
    out.reserve(3 + texts.size() + effects.size() + filters.size() + layers.size() + sounds.size());
    if (captions)
        out.append(Lane{Kind::caption, 0});
    appendLanes(out, Kind::text, texts, true);
    appendLanes(out, Kind::effect, effects, true);
    appendLanes(out, Kind::filter, filters, true);
    appendLanes(out, Kind::layer, layers, true);
    out.append(Lane{Kind::main, 0});
    appendLanes(out, Kind::audio, sounds, false);
    if (recipe.music)
        out.append(Lane{Kind::music, 0});
    return out;
}

namespace {

// The items of one document: each made from its recipe element into the item given (a new one at the end of its lane's
// list, so that no finished item is moved). Clips and sounds come with their titles.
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
        fillMedia(item, EditLabSelection::layer(i), layer.at, m_document.layerLength(layer), layer.file, title);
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
        fillMedia(item, EditLabSelection::segment(i), placement.start, placement.duration, segment.file, title);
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
        fillMedia(item, EditLabSelection::cue(i), cue.at, m_document.cueLength(cue), cue.file, title);
        item.sourceStart = cue.start.value_or(0);
        item.speed = TimelineLayout::clampedSpeed(cue.speed, TimelineLayout::kSoundSpeedMin,
                                                  TimelineLayout::kSoundSpeedMax);
        item.fadeIn = cue.fadeIn.value_or(0);
        item.fadeOut = cue.fadeOut.value_or(0);
        item.badge = badge(cue.speed, TimelineLayout::kSoundSpeedMin, TimelineLayout::kSoundSpeedMax);
    }

    // The music bed over the whole film, added to `out`; none while the film has no length.
    void music(QList<TimelineItem> &out, ClipTitles &titles)
    {
        const EditRecipe &recipe = m_document.recipe();
        if (!recipe.music || !(m_document.totalDuration() > 0))
            return;
        const EditRecipe::Music &music = *recipe.music;
        TimelineItem &item = newItem(out);
        fillMedia(item, EditLabSelection::music(), 0, m_document.totalDuration(), music.file, titles.title(music.file));
        item.fadeIn = music.fadeIn.value_or(TimelineLayout::kMusicFadeIn);
        item.fadeOut = music.fadeOut.value_or(TimelineLayout::kMusicFadeOut);
    }

    // The main track's items, added to `out`; none while the placements have not caught up with the clips (they
    // would put clips in the wrong places).
    void mainTrack(QList<TimelineItem> &out, ClipTitles &titles)
    {
        const EditRecipe &recipe = m_document.recipe();
        const QList<EditRecipe::Placement> &placements = m_document.placements();
        if (placements.size() != recipe.segments.size())
            return;
        const QList<QString> &named = titles.titles(recipe.segments);
        out.reserve(out.size() + recipe.segments.size());
        for (qsizetype i = 0; i < recipe.segments.size(); ++i)
            segment(newItem(out), i, recipe.segments[i], placements[i], named[i]);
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
    case Kind::main: make.mainTrack(out, titles); break;
    case Kind::audio: {
        const QList<EditRecipe::AudioCue> &cues = listOf(recipe.audio);
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (lanes::laneNumber(cues[i]) == lane.index)
                make.cue(newItem(out), i, cues[i], titles.title(cues[i].file));
        }
        break;
    }
    case Kind::music: make.music(out, titles); break;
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
    Layout out;
    out.lanes = lanes(recipe);
    out.items.resize(out.lanes.size());
    // The lanes of a kind lie together in the list: the first of each kind, and room for as many items as its
    // family holds, so that no lane's list grows item by item.
    std::array<qsizetype, 8> firstOfKind;
    firstOfKind.fill(-1);
    const auto familySize = [&recipe](Kind kind) -> qsizetype {
        switch (kind) {
        case Kind::caption:
        case Kind::text: return listOf(recipe.overlays).size();
        case Kind::effect: return listOf(recipe.effects).size();
        case Kind::filter: return listOf(recipe.adjustments).size();
        case Kind::layer: return listOf(recipe.layers).size();
        case Kind::main: return recipe.segments.size();
        case Kind::audio: return listOf(recipe.audio).size();
        case Kind::music: return 1;
        }
        return 0;
    };
    for (qsizetype i = 0; i < out.lanes.size(); ++i) {
        qsizetype &first = firstOfKind[std::size_t(out.lanes[i].kind)];
        if (first < 0)
            first = i;
        out.items[i].reserve(familySize(out.lanes[i].kind));
    }
    const auto laneOf = [&](Kind kind, qint64 index) -> QList<TimelineItem> & {
        // Every element's lane exists: the lanes were made from the same numbers.
        qsizetype i = firstOfKind[std::size_t(kind)];
        while (i + 1 < out.lanes.size() && out.lanes[i].index != index)
            ++i;
        return out.items[i];
    };
    ItemMaker make(document);
    const QList<EditRecipe::Overlay> &overlays = listOf(recipe.overlays);
    for (qsizetype i = 0; i < overlays.size(); ++i) {
        const EditRecipe::Overlay &overlay = overlays[i];
        if (overlay.isCaption())
            make.overlay(newItem(laneOf(Kind::caption, 0)), i, overlay);
        else
            make.overlay(newItem(laneOf(Kind::text, lanes::laneNumber(overlay))), i, overlay);
    }
    const QList<EditRecipe::Effect> &effects = listOf(recipe.effects);
    for (qsizetype i = 0; i < effects.size(); ++i)
        make.effect(newItem(laneOf(Kind::effect, lanes::laneNumber(effects[i]))), i, effects[i]);
    const QList<EditRecipe::Adjustment> &adjustments = listOf(recipe.adjustments);
    for (qsizetype i = 0; i < adjustments.size(); ++i)
        make.adjustment(newItem(laneOf(Kind::filter, lanes::laneNumber(adjustments[i]))), i, adjustments[i]);
    const QList<EditRecipe::Layer> &layers = listOf(recipe.layers);
    const QList<QString> &layerTitles = titles.titles(layers);
    for (qsizetype i = 0; i < layers.size(); ++i)
        make.layer(newItem(laneOf(Kind::layer, lanes::laneNumber(layers[i]))), i, layers[i], layerTitles[i]);
    make.mainTrack(laneOf(Kind::main, 0), titles);
    const QList<EditRecipe::AudioCue> &cues = listOf(recipe.audio);
    const QList<QString> &cueTitles = titles.titles(cues);
    for (qsizetype i = 0; i < cues.size(); ++i)
        make.cue(newItem(laneOf(Kind::audio, lanes::laneNumber(cues[i]))), i, cues[i], cueTitles[i]);
    if (recipe.music)
        make.music(laneOf(Kind::music, 0), titles);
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
        return QStringLiteral("\u25C6 ") + *overlay.symbol;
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
