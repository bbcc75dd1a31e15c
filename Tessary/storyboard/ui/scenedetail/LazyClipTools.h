#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

namespace tessary {

// The collapsed "Clip tools" section of a shot scene's card: its content (the scene's clip tools, made by `makeTools`)
// exists only while the section is open, so the tools' own start-up work (asking the server what they offer) runs
// when the person opens it, and again each time it is opened anew. Closed, no tools view exists.
class LazyClipTools final : public QWidget {
    Q_OBJECT

public:
    using MakeTools = std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)>;

    // Gap between the label and the tools.
    static constexpr int kToolsSpacing = 6;

    LazyClipTools(StoryboardScene scene, MakeTools makeTools, QWidget *parent = nullptr);

    // Only a scene with a clip gets the section.
    [[nodiscard]] static bool offeredFor(const StoryboardScene &scene);

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    // The scene as the film holds it now: the tools made at the next opening take it.
    void setScene(StoryboardScene scene) { m_scene = std::move(scene); }
    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The tools while open, else none.
    [[nodiscard]] QWidget *tools() const { return m_tools; }
    [[nodiscard]] QToolButton *toggle() const { return m_toggle; }

    void retranslate();

private:
    StoryboardScene m_scene;
    MakeTools m_makeTools;
    bool m_open = false;
    QToolButton *m_toggle = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_tools;
};

} // namespace tessary
