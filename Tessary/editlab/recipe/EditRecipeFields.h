/*
 * Ties each recipe record to a compile-time tuple of key and member pointer pairs, so generic code
 * can walk a record without knowing its type. A specialisation of Fields holds the tuple, the
 * Recorded concept tells whether a type has one, and forEachField and allFields unpack it into
 * calls of a visitor. The visitor gets the pair, not a value, and applies the member pointer to
 * whichever record it works on. A member left out of its tuple still compiles but goes unseen by
 * these walks.
 */
#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <concepts>
#include <tuple>

// The one list of each record's members: its JSON key and the member, in declaration order. Reading, writing and
// equality all walk these lists, so a member added to a record and to its list is read, written and compared alike.
// Internal to the recipe library.
namespace tessary::recipe_fields {

// One key and its member pointer. The member's type is part of the Field type, which lets a
// visitor choose its handling at compile time, such as optional against required.
template<typename Record, typename Member>
struct Field {
    // Points to a string literal, so it stays valid for the whole run and is not owned.
    const char *key;
    Member Record::*member;
};

// Deduces both template arguments from the member pointer, so the lists below need not spell out
// any member type.
template<typename Record, typename Member>
constexpr Field<Record, Member> field(const char *key, Member Record::*member)
{
    return {key, member};
}

// Left undefined on purpose: a type without a specialisation has no list to fall back on, so using
// it as a record fails to compile.
template<typename Record>
struct Fields;

// For a type without a specialisation the expression is simply invalid, which makes the concept
// false instead of an error. This keeps the record overloads of the reader and writer away from
// strings, numbers, lists and maps. A new specialisation must come before the first use of the
// concept on its type.
template<typename T>
concept Recorded = requires { Fields<T>::list; };

using R = EditRecipe;

// In this and the following lists each key is spelled like its member. The key is what stands in
// saved files, so a member can be renamed freely in C++, but a changed key no longer finds the
// values already saved.
template<>
struct Fields<R::Look> {
    using L = R::Look;
    static constexpr auto list = std::make_tuple(field("preset", &L::preset), field("exposure", &L::exposure),
        field("contrast", &L::contrast), field("saturation", &L::saturation), field("warmth", &L::warmth),
        field("tint", &L::tint), field("lut", &L::lut), field("lutAmount", &L::lutAmount), field("gain", &L::gain),
        field("brightness", &L::brightness), field("highlights", &L::highlights), field("shadows", &L::shadows),
        field("hue", &L::hue), field("fade", &L::fade), field("vignette", &L::vignette),
        field("sharpen", &L::sharpen), field("grain", &L::grain), field("style", &L::style));
};

template<>
struct Fields<R::Mask> {
    using M = R::Mask;
    static constexpr auto list = std::make_tuple(field("kind", &M::kind), field("x", &M::x), field("y", &M::y),
        field("width", &M::width), field("height", &M::height), field("rotation", &M::rotation),
        field("feather", &M::feather), field("invert", &M::invert));
};

template<>
struct Fields<R::Chroma> {
    using C = R::Chroma;
    static constexpr auto list =
        std::make_tuple(field("color", &C::color), field("intensity", &C::intensity), field("shadow", &C::shadow));
};

template<>
struct Fields<R::Keyframe> {
    using K = R::Keyframe;
    static constexpr auto list = std::make_tuple(field("t", &K::t), field("scale", &K::scale), field("x", &K::x),
        field("y", &K::y), field("rotation", &K::rotation), field("opacity", &K::opacity),
        field("volume", &K::volume));
};

template<>
struct Fields<R::Transform> {
    using T = R::Transform;
    static constexpr auto list = std::make_tuple(field("scale", &T::scale), field("x", &T::x), field("y", &T::y),
        field("rotation", &T::rotation), field("flipX", &T::flipX), field("flipY", &T::flipY),
        field("opacity", &T::opacity), field("fit", &T::fit), field("blend", &T::blend), field("crop", &T::crop),
        field("mask", &T::mask), field("chroma", &T::chroma), field("cutout", &T::cutout));
};

template<>
struct Fields<R::Transition> {
    using T = R::Transition;
    static constexpr auto list = std::make_tuple(field("kind", &T::kind), field("duration", &T::duration));
};

// `start` and `duration` are plain numbers, so the reader insists on them: an overlay without a
// start is refused with "overlays[0].start: is missing". Members held as std::optional, such as
// `animIn`, may be left out.
template<>
struct Fields<R::Overlay> {
    using O = R::Overlay;
    static constexpr auto list = std::make_tuple(field("text", &O::text), field("image", &O::image),
        field("start", &O::start), field("duration", &O::duration), field("x", &O::x), field("y", &O::y),
        field("size", &O::size), field("color", &O::color), field("fade", &O::fade), field("kind", &O::kind),
        field("track", &O::track), field("font", &O::font), field("bold", &O::bold), field("italic", &O::italic),
        field("underline", &O::underline), field("align", &O::align), field("stroke", &O::stroke),
        field("strokeWidth", &O::strokeWidth), field("background", &O::background), field("shadow", &O::shadow),
        field("letterSpacing", &O::letterSpacing), field("rotation", &O::rotation), field("opacity", &O::opacity),
        field("symbol", &O::symbol), field("animIn", &O::animIn), field("animOut", &O::animOut),
        field("animLoop", &O::animLoop), field("keyframes", &O::keyframes));
};

// `start` and `duration` are optional here, unlike those of an overlay. When unset they write no
// key, and the cutting code then counts the start as 0 and a still's duration as
// kDefaultLayerLength.
template<>
struct Fields<R::Layer> {
    using L = R::Layer;
    static constexpr auto list = std::make_tuple(field("file", &L::file), field("at", &L::at),
        field("start", &L::start), field("end", &L::end), field("duration", &L::duration), field("speed", &L::speed),
        field("track", &L::track), field("transform", &L::transform), field("look", &L::look),
        field("gainDB", &L::gainDB), field("mute", &L::mute), field("fadeIn", &L::fadeIn),
        field("fadeOut", &L::fadeOut), field("animIn", &L::animIn), field("animOut", &L::animOut),
        field("animLoop", &L::animLoop), field("keyframes", &L::keyframes));
};

// `at` and `duration` are plain numbers and so required, which lets the shared split and trim
// templates work on effects through a member pointer.
template<>
struct Fields<R::Effect> {
    using E = R::Effect;
    static constexpr auto list = std::make_tuple(field("kind", &E::kind), field("at", &E::at),
        field("duration", &E::duration), field("intensity", &E::intensity), field("track", &E::track));
};

// Has the same required `at` and `duration` as an effect, and is split and trimmed by the same
// templates.
template<>
struct Fields<R::Adjustment> {
    using A = R::Adjustment;
    static constexpr auto list = std::make_tuple(field("name", &A::name), field("at", &A::at),
        field("duration", &A::duration), field("look", &A::look), field("track", &A::track));
};

template<>
struct Fields<R::Output> {
    using O = R::Output;
    static constexpr auto list = std::make_tuple(field("width", &O::width), field("height", &O::height),
        field("fps", &O::fps), field("file", &O::file));
};

template<>
struct Fields<R::Segment> {
    using S = R::Segment;
    static constexpr auto list = std::make_tuple(field("file", &S::file), field("start", &S::start),
        field("end", &S::end), field("speed", &S::speed), field("gainDB", &S::gainDB),
        field("duckUnder", &S::duckUnder), field("mute", &S::mute), field("role", &S::role), field("look", &S::look),
        field("transform", &S::transform), field("transition", &S::transition),
        field("reversedFrom", &S::reversedFrom), field("scene", &S::scene), field("fadeIn", &S::fadeIn),
        field("fadeOut", &S::fadeOut), field("animIn", &S::animIn), field("animOut", &S::animOut),
        field("animLoop", &S::animLoop), field("keyframes", &S::keyframes));
};

// detachSound fills these members from a segment, except `leadsDuck`, which keeps its default. A
// member added here may need a value there too.
template<>
struct Fields<R::AudioCue> {
    using A = R::AudioCue;
    static constexpr auto list = std::make_tuple(field("file", &A::file), field("at", &A::at),
        field("gainDB", &A::gainDB), field("role", &A::role), field("start", &A::start), field("end", &A::end),
        field("fadeIn", &A::fadeIn), field("fadeOut", &A::fadeOut), field("track", &A::track),
        field("speed", &A::speed), field("leadsDuck", &A::leadsDuck));
};

template<>
struct Fields<R::Music> {
    using M = R::Music;
    static constexpr auto list = std::make_tuple(field("file", &M::file), field("gainDB", &M::gainDB),
        field("duckDB", &M::duckDB), field("fadeIn", &M::fadeIn), field("fadeOut", &M::fadeOut));
};

template<>
struct Fields<R::TrackState> {
    using T = R::TrackState;
    static constexpr auto list =
        std::make_tuple(field("locked", &T::locked), field("hidden", &T::hidden), field("muted", &T::muted));
};

template<>
struct Fields<R::SyncedVoice> {
    using S = R::SyncedVoice;
    static constexpr auto list = std::make_tuple(field("offset", &S::offset), field("url", &S::url));
};

// The whole project. `segments` is a plain list, so a file must have the key, though the list may
// be empty. `layers`, `overlays`, `audio`, `effects` and `adjustments` are optional lists, where
// an absent key and an empty list stay distinct through reading and writing.
template<>
struct Fields<R> {
    static constexpr auto list = std::make_tuple(field("output", &R::output), field("segments", &R::segments),
        field("overlays", &R::overlays), field("audio", &R::audio), field("music", &R::music),
        field("loudness", &R::loudness), field("look", &R::look), field("layers", &R::layers),
        field("effects", &R::effects), field("adjustments", &R::adjustments), field("media", &R::media),
        field("tracks", &R::tracks), field("background", &R::background),
        field("captionsLinked", &R::captionsLinked), field("markers", &R::markers),
        field("storyboard", &R::storyboard), field("title", &R::title), field("syncedCuts", &R::syncedCuts),
        field("syncedNarration", &R::syncedNarration), field("mediaLengths", &R::mediaLengths));
};

// Calls `visit(field)` for each field of the record, in declaration order.
template<Recorded Record, typename Visit>
void forEachField(Visit &&visit)
{
    // The comma fold runs the visits from left to right, so with several bad members the reader
    // reports the one listed first. Each call gets a Field of a different type, so the visitor has
    // to be generic. Its results are dropped; only an exception ends the walk early.
    std::apply([&](const auto &...fields) { (visit(fields), ...); }, Fields<Record>::list);
}

// Whether `visit(field)` holds for every field, stopping at the first that does not.
template<Recorded Record, typename Visit>
bool allFields(Visit &&visit)
{
    // The && fold gives the early stop, so the visitor must not count on being called for later
    // fields. It yields true for an empty list.
    return std::apply([&](const auto &...fields) { return (visit(fields) && ...); }, Fields<Record>::list);
}

} // namespace tessary::recipe_fields
