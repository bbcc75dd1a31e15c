#pragma once

#include "Tessary/media/FilmstripCache.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenecard/CutStripInteraction.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;

namespace tessary {

// The filmstrip of a scene's clip with its kept windows, dropped pieces, cursor and picked piece; it turns the pointer
// into strip coordinates for its interaction and paints with the shared cut-strip drawing.
class CutStripWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;
    static constexpr int kExpandedHeight = 110;

    CutStripWidget(CutStripInteraction &interaction, QWidget *parent = nullptr);

    void setFrames(QList<QImage> frames);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The interaction changed through the pointer.
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CutStripInteraction &m_interaction;
    QList<QImage> m_frames;
    bool m_expanded = false;
    std::optional<double> m_pressX;
};

// The compact clip editor inside a scene card: a 10-frame filmstrip on which the person splits the clip, removes and
// restores pieces, drags window edges, undoes and redoes, and saves the normalised kept windows through `save`.
// Nothing is re-encoded.
class SceneInlineCuts final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrameCount = 10;

    struct Hooks {
        std::function<QCoro::Task<std::optional<FilmstripCache::Strip>>(QUrl url, int count)> loadStrip;
        // Told the clip's length once per successful load.
        std::function<void(double)> onDuration;
        // Opens the larger cut editor; its button shows only when given.
        std::function<void()> openEditor;
        // (the cuts last known to be saved, the new cuts) → none on success, else the message.
        std::function<QCoro::Task<std::optional<QString>>(std::vector<StoryboardCut>, std::vector<StoryboardCut>)> save;
    };

    SceneInlineCuts(StoryboardScene scene, Hooks hooks, QWidget *parent = nullptr);

    // Asks the filmstrip for the scene's clip; a newer load replaces an older one still running.
    QCoro::Task<> load();
    QCoro::Task<> saveTrim();
    void splitAtCursor();
    void removePiece();

    [[nodiscard]] CutStripInteraction &interaction() { return m_interaction; }
    [[nodiscard]] CutStripWidget *strip() const { return m_strip; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] QPushButton *splitButton() const { return m_split; }
    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }
    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *editorButton() const { return m_editor; }
    [[nodiscard]] QString keptText() const;
    [[nodiscard]] QShortcut *deleteShortcut() const { return m_delete; }

    void retranslate();
    // Redraws the strip and the buttons from the interaction (after it was driven directly).
    void refresh();

private:
    void build();

    StoryboardScene m_scene;
    Hooks m_hooks;
    CutStripInteraction m_interaction;
    bool m_saving = false;
    std::optional<QString> m_error;
    int m_loadGeneration = 0;

    QWidget *m_loading = nullptr;
    QWidget *m_editorPane = nullptr;
    QLabel *m_heading = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QToolButton *m_expand = nullptr;
    CutStripWidget *m_strip = nullptr;
    QPushButton *m_split = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_editor = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_kept = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_savingIndicator = nullptr;
    QLabel *m_errorLabel = nullptr;
    QShortcut *m_delete = nullptr;
    QShortcut *m_backspace = nullptr;
};

} // namespace tessary
