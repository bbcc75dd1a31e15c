#pragma once

#include "Tessary/generation/data/GenerationDraft.h"

#include <QAbstractButton>
#include <QDialog>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <variant>

class QLabel;
class QToolButton;

namespace tessary {

class CachedImageView;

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
    [[nodiscard]] QSize sizeHint() const override { return {118, 44}; }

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

// The sheet of one input: the picture (through the image pipeline), or the file's name with "Preview unavailable"
// for what it cannot show; "Remove" runs `remove` (the caller closes the sheet), "Done" or Escape closes it.
class ReferencePreviewSheet final : public QDialog {
    Q_OBJECT

public:
    ReferencePreviewSheet(const ReferencePreviewSelection &selection, std::function<void()> remove,
        const std::function<QString(const QString &)> &texts, QWidget *parent = nullptr);

    [[nodiscard]] const ReferencePreviewSelection &selection() const { return m_selection; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }
    [[nodiscard]] QAbstractButton *doneButton() const { return m_done; }
    [[nodiscard]] QLabel *unavailableLabel() const { return m_unavailable; }

private:
    ReferencePreviewSelection m_selection;
    QAbstractButton *m_remove;
    QAbstractButton *m_done;
    QLabel *m_unavailable = nullptr;
};

} // namespace tessary
