#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/editlab/render/RenderSize.h"
#include "Tessary/editlab/render/TitleRenderer.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary::editlab {

// What every frame of a timeline shows at one render size: the main-track and layer pictures with their
// orientation into the frame, the timed looks and effects, the titles, the background and the film's look. Images
// are y-down: a title's centre is (x·W, y·H).
class EditLabFramePlan final {
public:
    // One main-track or layer picture.
    struct Picture {
        TickRange range;
        // The timeline visual's id (0 for a still) by which the frame sources know its clip.
        int visualId = 0;
        QImage still;
        // Source frame → render frame: the stored rotation, moved to the origin, scaled to fit or fill, centred.
        QTransform orient;
        bool fit = false;
        std::optional<EditRecipe::Look> look;
        std::optional<EditRecipe::Transform> transform;
        std::optional<EditRecipe::Animation> animIn;
        std::optional<EditRecipe::Animation> animOut;
        std::optional<EditRecipe::Animation> animLoop;
        // The kind of the transition into the next main picture; none for layers.
        std::optional<QString> transition;
        double overlap = 0;
        std::optional<QList<EditRecipe::Keyframe>> keyframes;
    };

    struct Filter {
        double start = 0;
        double duration = 0;
        EditRecipe::Look look;
    };

    struct Effect {
        QString kind;
        double start = 0;
        double duration = 0;
        double intensity = 0.6;
    };

    struct Title {
        double start = 0;
        double duration = 0;
        double fade = 0;
        // Drawn when a frame first shows the title; a title whose picture cannot be drawn is left out of the frame.
        std::shared_ptr<const TitlePicture> picture;
        QPointF centre;
        double rotation = 0;
        double opacity = 1;
        std::optional<EditRecipe::Animation> animIn;
        std::optional<EditRecipe::Animation> animOut;
        std::optional<EditRecipe::Animation> animLoop;
        std::optional<QList<EditRecipe::Keyframe>> keyframes;
        // The overlay's index in the recipe's list the plan was built from.
        qsizetype overlayIndex = -1;
    };

    // Everything a frame draws. Never changed once made: a live plan swaps whole snapshots, so a frame that read
    // one snapshot draws from it alone.
    struct Content {
        QList<Picture> main;
        QList<Picture> layers;
        QList<Filter> filters;
        QList<Effect> effects;
        QList<Title> titles;
        std::optional<QString> background;
        std::optional<EditRecipe::Look> look;
    };

    EditLabFramePlan(RenderSize render, int frameRate, QString baseFolder, std::shared_ptr<const Content> content,
                     bool timelineLags = false);

    [[nodiscard]] RenderSize render() const { return m_render; }
    [[nodiscard]] int frameRate() const { return m_frameRate; }
    [[nodiscard]] const QString &baseFolder() const { return m_baseFolder; }
    // The timeline named segments or layers the recipe no longer has: they were left out, and the caller should
    // rebuild the timeline at once.
    [[nodiscard]] bool timelineLags() const { return m_timelineLags; }

    // The current snapshot; read it once per frame. Any thread.
    [[nodiscard]] std::shared_ptr<const Content> content() const;
    // Takes the fresh plan's content; render size, frame rate and base folder stay. Any thread.
    void adopt(const EditLabFramePlan &fresh);

    // Set by the preview while paused: intros hold their first frame.
    [[nodiscard]] bool holdIntros() const { return m_holdIntros.load(std::memory_order_relaxed); }
    void setHoldIntros(bool hold) { m_holdIntros.store(hold, std::memory_order_relaxed); }

private:
    const RenderSize m_render;
    const int m_frameRate;
    const QString m_baseFolder;
    const bool m_timelineLags;
    mutable std::mutex m_mutex;
    std::shared_ptr<const Content> m_content;
    std::atomic<bool> m_holdIntros{false};
};

// The titles of the renderer's overlays in drawing order: lanes ascending (captions last), recipe order within a
// lane; overlays on hidden lanes and overlays that are neither sticker, text nor picture are left out. Nothing is
// drawn here: each title's picture is drawn when a frame first shows it.
// With `previous` (the content of the plan being replaced), titles whose style, render size and file are unchanged
// share the previous title's picture, so a gesture step that moves a title draws and looks up nothing.
[[nodiscard]] QList<EditLabFramePlan::Title> titlesOf(const EditRenderer &renderer, RenderSize render,
                                                      const EditLabFramePlan::Content *previous = nullptr);

// Source frame → render frame for a picture of `size` stored with `transform`: fitted inside (the smaller scale) or
// filling (the larger), centred. A picture whose turned rectangle is empty keeps its own transform.
[[nodiscard]] QTransform orientation(QSize size, const QTransform &transform, RenderSize render, bool fit);

} // namespace tessary::editlab
