// The named changes as undo steps: each runs its pure change on the transaction's copy under the key its callers
// use; the change functions hold the rules.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/recipe/EditRecipeOperations.h"

namespace tessary::editlab {

namespace {

// Gives each item a key of its own, so that edits of item 3 and item 4 are not filed under one:
// the prefix "placed-" with index 3 becomes "placed-3". The returned string owns its text, so the
// prefix view need not outlive the call.
QString indexedKey(QStringView prefix, qsizetype index)
{
    return prefix + QString::number(index);
}

} // namespace

// The index goes to the change function unchecked, as it does in the other methods here that take
// one. Each call is an edit of its own; items that must go together belong in one change passed to
// removeItems.
void EditLabDocument::removeSegment(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeSegment(recipe, index); });
}

void EditLabDocument::removeLayer(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeLayer(recipe, index); });
}

void EditLabDocument::removeOverlay(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeOverlay(recipe, index); });
}

void EditLabDocument::removeCue(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeCue(recipe, index); });
}

void EditLabDocument::removeEffect(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeEffect(recipe, index); });
}

void EditLabDocument::removeAdjustment(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::removeAdjustment(recipe, index); });
}

void EditLabDocument::moveSegment(qsizetype from, qsizetype to)
{
    edit([from, to](EditRecipe &recipe) { ops::moveSegment(recipe, from, to); });
}

void EditLabDocument::duplicateSegment(qsizetype index)
{
    edit([index](EditRecipe &recipe) { ops::duplicateSegment(recipe, index); });
}

void EditLabDocument::trimSegment(qsizetype index, bool start, double sourceTime)
{
    edit([=](EditRecipe &recipe) { ops::trimSegment(recipe, index, start, sourceTime); });
}

void EditLabDocument::trimCue(qsizetype index, bool start, double sourceTime, double timelineTime)
{
    edit([=](EditRecipe &recipe) { ops::trimCue(recipe, index, start, sourceTime, timelineTime); });
}

// The index says nothing without kind, which tells the change what sort of item is being counted.
// An empty track is handed on as empty; no default is put in its place here.
void EditLabDocument::moveItem(qsizetype index, double time, std::optional<qint64> track, EditLabSelection::Kind kind)
{
    edit([=](EditRecipe &recipe) { ops::moveItem(recipe, index, time, track, kind); });
}

void EditLabDocument::setKeyframe(const EditRecipe::Keyframe &keyframe, bool remove, double localTime,
                                  double tolerance, const EditLabSelection &item)
{
    // Captures by reference, since keyframe and item belong to the caller and nothing here keeps
    // them alive. The change must therefore have run by the time edit returns; the same goes for
    // the other changes below that capture by reference.
    edit([&](EditRecipe &recipe) { ops::setKeyframe(recipe, keyframe, remove, localTime, tolerance, item); });
}

void EditLabDocument::placeOverlay(qsizetype index, double x, double y)
{
    // The index is part of the key, so placing overlay 2 and then overlay 5 uses "placed-2" and
    // "placed-5". Both coordinates go into one change, so no step holds a new x with an old y.
    edit(indexedKey(u"placed-", index), [=](EditRecipe &recipe) { ops::placeOverlay(recipe, index, x, y); });
}

void EditLabDocument::setDuckUnder(double value, qsizetype segment)
{
    // One key serves whichever segment is meant, unlike the indexed keys of placeOverlay and
    // applyTransition. It also differs from "m-duck", which keeps this value apart from the
    // music's own.
    edit(QStringLiteral("duck"), [=](EditRecipe &recipe) { ops::setDuckUnder(recipe, value, segment); });
}

// One edit covers all the clips, so a single undo takes the speed change back as a whole.
void EditLabDocument::applySpeedToAllClips(double speed)
{
    edit([speed](EditRecipe &recipe) { ops::applySpeedToAllClips(recipe, speed); });
}

void EditLabDocument::toggleMarker(double time)
{
    edit([time](EditRecipe &recipe) { ops::toggleMarker(recipe, time); });
}

void EditLabDocument::clearMarkers()
{
    edit([](EditRecipe &recipe) { ops::clearMarkers(recipe); });
}

void EditLabDocument::setAdjustmentDuration(double value, qsizetype index)
{
    edit(QStringLiteral("adj-dur"), [=](EditRecipe &recipe) { ops::setAdjustmentDuration(recipe, value, index); });
}

void EditLabDocument::setCaptionsLinked(bool linked)
{
    edit([linked](EditRecipe &recipe) { ops::setCaptionsLinked(recipe, linked); });
}

void EditLabDocument::setMusicGain(double value)
{
    // Each music setting has its own key, so a gain change followed by a fade change is not filed
    // under one key.
    edit(QStringLiteral("m-gain"), [value](EditRecipe &recipe) { ops::setMusicGain(recipe, value); });
}

void EditLabDocument::setMusicDuck(double value)
{
    edit(QStringLiteral("m-duck"), [value](EditRecipe &recipe) { ops::setMusicDuck(recipe, value); });
}

void EditLabDocument::setMusicFadeIn(double value)
{
    edit(QStringLiteral("m-in"), [value](EditRecipe &recipe) { ops::setMusicFadeIn(recipe, value); });
}

void EditLabDocument::setMusicFadeOut(double value)
{
    edit(QStringLiteral("m-out"), [value](EditRecipe &recipe) { ops::setMusicFadeOut(recipe, value); });
}

void EditLabDocument::removeMusic()
{
    edit([](EditRecipe &recipe) { ops::removeMusic(recipe); });
}

// Width and height travel in one edit; two separate ones would leave an undo step with the new
// width and the old height.
void EditLabDocument::setOutputSize(qint64 width, qint64 height)
{
    edit([=](EditRecipe &recipe) { ops::setOutputSize(recipe, width, height); });
}

void EditLabDocument::setOutputFrameRate(qint64 fps)
{
    edit([fps](EditRecipe &recipe) { ops::setOutputFrameRate(recipe, fps); });
}

void EditLabDocument::setLoudnessTarget(double target)
{
    edit([target](EditRecipe &recipe) { ops::setLoudnessTarget(recipe, target); });
}

// The caller chooses the key, or passes none, and supplies the change itself. That function
// receives the look by mutable reference and edits it in place, inside the transaction's copy
// rather than in the live recipe.
void EditLabDocument::editFilmLook(const std::optional<QString> &key,
                                   const std::function<void(EditRecipe::Look &)> &change)
{
    edit(key, [&change](EditRecipe &recipe) { ops::editFilmLook(recipe, change); });
}

void EditLabDocument::resetFilmLook()
{
    edit([](EditRecipe &recipe) { ops::resetFilmLook(recipe); });
}

void EditLabDocument::removeFilmLUT()
{
    edit([](EditRecipe &recipe) { ops::removeFilmLUT(recipe); });
}

// Here segment is an index, not a clip. reverseSegment passes the path stored in reversedFrom and
// calls this before its own length check, so duration is 0 when the reversed clip's length is not
// known yet.
void EditLabDocument::restoreSourceClip(const QString &path, double duration, qsizetype segment)
{
    edit([&](EditRecipe &recipe) { ops::restoreSourceClip(recipe, path, duration, segment); });
}

// Nothing here checks that the index still holds source. reverseSegment does that after its job:
// if the clip moved from 2 to 0 meanwhile, it finds the single equal clip and passes 0; if the
// clip is gone, or was moved or edited so that no single match remains, it does not call this at
// all.
void EditLabDocument::adoptReversedClip(const QString &path, double duration, qsizetype segment,
                                        const EditRecipe::Segment &source)
{
    edit([&](EditRecipe &recipe) { ops::adoptReversedClip(recipe, path, duration, segment, source); });
}

// The path is stored as given, without the conversion that addMediaPaths does, so it must already
// be in the form the recipe keeps.
void EditLabDocument::appendCue(const QString &path, const QString &role, double time, qint64 track)
{
    edit([&](EditRecipe &recipe) { ops::appendCue(recipe, path, role, time, track); });
}

void EditLabDocument::addMediaPaths(const QList<QString> &files)
{
    QList<QString> paths;
    paths.reserve(files.size());
    // Converted before the edit starts: relative to the project's folder where possible once the
    // project has a file, else only cleaned. The order of the files is kept and duplicates are not
    // dropped here.
    for (const QString &file : files)
        paths.append(recipePathFor(file));
    // All the files go in with one change, so one undo removes the whole batch.
    edit([&paths](EditRecipe &recipe) { ops::addMediaPaths(recipe, paths); });
}

void EditLabDocument::appendOverlay(const EditRecipe::Overlay &overlay)
{
    edit([&overlay](EditRecipe &recipe) { ops::appendOverlay(recipe, overlay); });
}

void EditLabDocument::appendEffect(const QString &kind, double time, qint64 track)
{
    edit([&](EditRecipe &recipe) { ops::appendEffect(recipe, kind, time, track); });
}

void EditLabDocument::appendAdjustment(const std::optional<QString> &name, const EditRecipe::Look &look, double time,
                                       qint64 track)
{
    edit([&](EditRecipe &recipe) { ops::appendAdjustment(recipe, name, look, time, track); });
}

// An empty kind or duration is passed on as empty for the change to interpret. The key names the
// index, so adjusting the transitions at 1 and 2 gives "transition-1" and "transition-2".
void EditLabDocument::applyTransition(qsizetype index, const std::optional<QString> &kind,
                                      std::optional<double> duration)
{
    edit(indexedKey(u"transition-", index),
         [&](EditRecipe &recipe) { ops::applyTransition(recipe, index, kind, duration); });
}

// The only paste method that takes an index; the others hand over just the item.
void EditLabDocument::pasteSegment(const EditRecipe::Segment &segment, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::pasteSegment(recipe, segment, index); });
}

void EditLabDocument::pasteLayer(const EditRecipe::Layer &layer)
{
    edit([&layer](EditRecipe &recipe) { ops::pasteLayer(recipe, layer); });
}

void EditLabDocument::pasteOverlay(const EditRecipe::Overlay &overlay)
{
    edit([&overlay](EditRecipe &recipe) { ops::pasteOverlay(recipe, overlay); });
}

void EditLabDocument::pasteCue(const EditRecipe::AudioCue &cue)
{
    edit([&cue](EditRecipe &recipe) { ops::pasteCue(recipe, cue); });
}

void EditLabDocument::pasteEffect(const EditRecipe::Effect &effect)
{
    edit([&effect](EditRecipe &recipe) { ops::pasteEffect(recipe, effect); });
}

void EditLabDocument::pasteAdjustment(const EditRecipe::Adjustment &adjustment)
{
    edit([&adjustment](EditRecipe &recipe) { ops::pasteAdjustment(recipe, adjustment); });
}

// The caller supplies both the clip as it read it and its index. They must describe the same
// moment, because no comparison with the recipe is made here.
void EditLabDocument::splitSegment(const EditRecipe::Segment &segment, qsizetype index, double sourceTime)
{
    edit([&](EditRecipe &recipe) { ops::splitSegment(recipe, segment, index, sourceTime); });
}

// Offset comes before time, as in trimLayer. Both are doubles, so the compiler does not notice if
// they are swapped.
void EditLabDocument::splitLayer(const EditRecipe::Layer &layer, qsizetype index, double offset, double time)
{
    edit([&](EditRecipe &recipe) { ops::splitLayer(recipe, layer, index, offset, time); });
}

void EditLabDocument::splitOverlay(const EditRecipe::Overlay &overlay, qsizetype index, double time)
{
    edit([&](EditRecipe &recipe) { ops::splitOverlay(recipe, overlay, index, time); });
}

void EditLabDocument::splitCue(const EditRecipe::AudioCue &cue, qsizetype index, double sourceTime, double time)
{
    edit([&](EditRecipe &recipe) { ops::splitCue(recipe, cue, index, sourceTime, time); });
}

void EditLabDocument::splitEffect(const EditRecipe::Effect &effect, qsizetype index, double time)
{
    edit([&](EditRecipe &recipe) { ops::splitEffect(recipe, effect, index, time); });
}

void EditLabDocument::splitAdjustment(const EditRecipe::Adjustment &adjustment, qsizetype index, double time)
{
    edit([&](EditRecipe &recipe) { ops::splitAdjustment(recipe, adjustment, index, time); });
}

void EditLabDocument::trimLayer(const EditRecipe::Layer &layer, bool start, qsizetype index, double offset,
                                double time)
{
    edit([&](EditRecipe &recipe) { ops::trimLayer(recipe, layer, start, index, offset, time); });
}

// Here start comes before index, while trimSegment and trimCue take the index first. Bool and
// integer convert silently: the arguments (3, true) would compile and mean start = true, index =
// 1.
void EditLabDocument::trimOverlay(bool start, qsizetype index, const EditRecipe::Overlay &overlay, double time)
{
    edit([&](EditRecipe &recipe) { ops::trimOverlay(recipe, start, index, overlay, time); });
}

// Takes the effect's at and duration as plain numbers instead of the effect, so the change copies
// all it needs. Three doubles follow one another, and their order is the caller's to get right.
void EditLabDocument::trimEffect(bool start, qsizetype index, double time, double at, double duration)
{
    edit([=](EditRecipe &recipe) { ops::trimEffect(recipe, start, index, time, at, duration); });
}

void EditLabDocument::trimAdjustment(bool start, qsizetype index, const EditRecipe::Adjustment &adjustment,
                                     double time)
{
    edit([&](EditRecipe &recipe) { ops::trimAdjustment(recipe, start, index, adjustment, time); });
}

void EditLabDocument::detachSound(qsizetype index, const EditRecipe::Segment &segment, qint64 track, double time)
{
    edit([&](EditRecipe &recipe) { ops::detachSound(recipe, index, segment, track, time); });
}

// The new segment lands behind the given index, as freezeFrame relies on: after splitting clip 2
// it inserts the still with index 2 and then selects segment 3, between the two halves.
void EditLabDocument::insertSegment(const std::optional<QString> &key, const EditRecipe::Segment &segment,
                                    qsizetype index)
{
    edit(key, [&](EditRecipe &recipe) { ops::insertSegment(recipe, segment, index); });
}

// The caller builds the whole removal, so items of several kinds can leave in one undo step.
// Within such a change, removing from a list shifts the indices behind the removed item, so higher
// indices should go first.
void EditLabDocument::removeItems(const Change &removal)
{
    edit(removal);
}

} // namespace tessary::editlab
