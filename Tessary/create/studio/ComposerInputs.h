#pragma once

#include "Tessary/generation/data/GenerationDraft.h"

#include <QAbstractButton>
#include <QDialog>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <variant>

class QLabel;
class QToolButton;

namespace tessary {

class CachedImageView;
class PlayerEngine;
class TessaryVideoPlayer;

// A player for the preview sheet's clips and sounds (none given: the platform's).
using MakePreviewPlayer = std::function<std::unique_ptr<PlayerEngine>()>;

// Where a previewed input lives: one of the draft's references, one angle (or the clip) of an element, one voice.
struct ReferencePreviewOrigin {
    enum class Case { reference, element, voice };
    Case which = Case::reference;
    QUuid id;        // the reference's, the element's or the voice's
    QUuid reference; // element: the angle's
    bool operator==(const ReferencePreviewOrigin &) const = default;
};

// What the preview sheet shows: a fresh id per request, the input, its title and where it lives.
struct ReferencePreviewSelection {
    QUuid id = QUuid::createUuid();
    ReferenceAsset reference;
    QString title;
    ReferencePreviewOrigin origin;
    bool operator==(const ReferencePreviewSelection &) const = default;
};

// Whether a file is a picture the pipeline can show (by its extension).
[[nodiscard]] bool isPictureReference(const ReferenceAsset &reference);
// What the preview sheet shows of an input: a sound (the sound roles, or a sound file whatever its role), a clip
// (the clip roles, or a clip file), a picture, or "Preview unavailable". The roles decide before the extensions,
// and sound before clip.
enum class ReferencePreviewContent { sound, clip, picture, unavailable };
[[nodiscard]] ReferencePreviewContent referencePreviewContent(const ReferenceAsset &reference);
// A file's name as shown: its last path component without the extension.
[[nodiscard]] QString referenceDisplayName(const ReferenceAsset &reference);

// One attached file: its thumbnail (a click previews it; the tooltip names the file) and a remove button.
class ReferenceChip final : public QWidget {
    Q_OBJECT

public:
    ReferenceChip(const ReferenceAsset &reference, std::function<void()> preview, std::function<void()> remove,
        QWidget *parent = nullptr);

    [[nodiscard]] const ReferenceAsset &reference() const { return m_reference; }
    [[nodiscard]] QAbstractButton *previewButton() const { return m_preview; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }

private:
    ReferenceAsset m_reference;
    QAbstractButton *m_preview;
    QAbstractButton *m_remove;
};

// A tile that adds files of a role: the role's symbol, its title and the detail ("2/4", "Start"), as given.
class VideoInputSlot final : public QAbstractButton {
    Q_OBJECT

public:
    VideoInputSlot(ReferenceRole role, const QString &title, const QString &detail, QWidget *parent = nullptr);

    [[nodiscard]] ReferenceRole role() const { return m_role; }
    [[nodiscard]] const QString &detail() const { return m_detail; }
    // Wide enough for its title and detail (at least 118 px).
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReferenceRole m_role;
    QString m_detail;
};

// One element of the request: its number, its angles (or clip) as chips, "Add angles" while it holds fewer than
// the most pictures and no clip, and a menu with "Remove element".
class KlingElementCard final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> addAngles;
        std::function<void(const ReferenceAsset &)> preview;
        std::function<void(const ReferenceAsset &)> removeReference;
        std::function<void()> remove;
    };
    KlingElementCard(const KlingElementDraft &element, std::size_t index, qint64 maximumImages, Actions actions,
        const std::function<QString(const QString &)> &texts, QWidget *parent = nullptr);

    [[nodiscard]] QList<ReferenceChip *> chips() const;
    // None once the element is full.
    [[nodiscard]] QAbstractButton *addAnglesButton() const { return m_addAngles; }
    [[nodiscard]] QToolButton *menuButton() const { return m_menu; }
    // Runs "Remove element" (the menu's only item).
    void removeElement();

private:
    Actions m_actions;
    QAbstractButton *m_addAngles = nullptr;
    QToolButton *m_menu;
};

// One voice sample: a play control (the preview), its name and a remove button.
class KlingVoiceCard final : public QWidget {
    Q_OBJECT

public:
    KlingVoiceCard(const ReferenceAsset &voice, std::function<void()> preview, std::function<void()> remove,
        QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *playButton() const { return m_play; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }

private:
    QAbstractButton *m_play;
    QAbstractButton *m_remove;
};

// The sound of the preview sheet: a waveform and "Play voice sample" / "Pause". The player is made on the first
// press and kept while the sheet shows; a second play resumes where it paused; it pauses when the view goes.
class AudioReferencePreview final : public QWidget {
    Q_OBJECT

public:
    AudioReferencePreview(const QUrl &url, MakePreviewPlayer makePlayer,
        const std::function<QString(const QString &)> &texts, QWidget *parent = nullptr);
    ~AudioReferencePreview() override;

    [[nodiscard]] QAbstractButton *playButton() const { return m_button; }
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] PlayerEngine *player() const { return m_player.get(); }
    void togglePlayback();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showState();

    QUrl m_url;
    MakePreviewPlayer m_makePlayer;
    std::function<QString(const QString &)> m_texts;
    std::unique_ptr<PlayerEngine> m_player;
    QAbstractButton *m_button;
    bool m_playing = false;
};

// The sheet of one input: its title and file name over the input shown large (a sound to play, a clip in the full
// player, a picture through the image pipeline, or "Preview unavailable" with the file's name); "Remove" runs
// `remove` (the caller closes the sheet), "Done" or Escape closes it.
class ReferencePreviewSheet final : public QDialog {
    Q_OBJECT

public:
    ReferencePreviewSheet(const ReferencePreviewSelection &selection, std::function<void()> remove,
        const std::function<QString(const QString &)> &texts, QWidget *parent = nullptr,
        MakePreviewPlayer makePlayer = {});

    [[nodiscard]] const ReferencePreviewSelection &selection() const { return m_selection; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }
    [[nodiscard]] QAbstractButton *doneButton() const { return m_done; }
    [[nodiscard]] QLabel *unavailableLabel() const { return m_unavailable; }
    [[nodiscard]] AudioReferencePreview *soundPreview() const { return m_sound; }
    [[nodiscard]] TessaryVideoPlayer *clipPlayer() const { return m_clip; }
    [[nodiscard]] QSize sizeHint() const override { return {820, 620}; }

private:
    ReferencePreviewSelection m_selection;
    QAbstractButton *m_remove;
    QAbstractButton *m_done;
    QLabel *m_unavailable = nullptr;
    AudioReferencePreview *m_sound = nullptr;
    TessaryVideoPlayer *m_clip = nullptr;
};

} // namespace tessary
