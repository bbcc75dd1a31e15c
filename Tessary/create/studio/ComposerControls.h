#pragma once

#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/create/studio/ComposerRules.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QSlider;
class QToolButton;

namespace tessary {

class ChipButton;
class Popover;
class TessaryButton;

// The composer rail's controls. Each shows the values it is given and says what the person chose; the rail writes
// the choice into the draft. The chips, the sound toggle and the stepper are 36 px high so that the rail lines up.
inline constexpr int kComposerControlHeight = 36;

// Sets the text and glyph colour of a label or button (disabled: at 40 %).
void setComposerInk(QWidget *widget, const QColor &color);

// A setting's face: an optional symbol, the title as given and, for a menu, the chevron.
[[nodiscard]] ChipButton *makeComposerSettingChip(QWidget *parent, const QString &icon, const QString &title);

// The sound switch of a video engine with native sound: "Sound" (waveform, accent) or "Silent" (speaker.slash);
// the tooltip says what is on now.
void showComposerAudioToggle(ChipButton *chip, bool on, const ComposerTexts &texts);

// The rows of an attach menu: each item's title in `texts` (a divider before it where the item asks for one); a row
// picks files for its item's target through `open`.
[[nodiscard]] QList<PopoverMenuItem> composerAttachRows(const std::vector<AttachItem> &attaches,
    const ComposerTexts &texts, const std::function<void(const ImportTarget &target)> &open);

// The 1 × 17 px rule between groups of controls.
class ComposerRailDivider final : public QWidget {
    Q_OBJECT

public:
    explicit ComposerRailDivider(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {1, 17}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A chip with a chevron that opens a popover of its own under it: a click toggles it; the content is made afresh
// at every opening.
class ComposerPopoverChip : public QWidget {
    Q_OBJECT

public:
    explicit ComposerPopoverChip(QWidget *parent = nullptr);

    [[nodiscard]] ChipButton *face() const { return m_face; }
    [[nodiscard]] bool isPresented() const;
    void setPresented(bool presented);
    [[nodiscard]] Popover *popover() const { return m_popover; }

protected:
    // Puts the popover's content in place (also while it is open, after a change of what it shows).
    virtual void rebuild() = 0;

    ChipButton *m_face;
    QPointer<Popover> m_popover;
};

// The length of a clip: a "timer" chip reading "8s" that opens a popover with the heading "Duration" and either one
// button per offered length (the current one primary; a click writes and closes) or a slider over the range (each
// move writes the nearest whole second and leaves the popover open).
class ComposerDurationMenu final : public ComposerPopoverChip {
    Q_OBJECT

public:
    ComposerDurationMenu(ComposerTexts texts, QWidget *parent = nullptr);

    void showValues(qint64 selection, std::vector<qint64> options, std::optional<DurationRangeConfiguration> range);
    // What the open popover holds (for tests and accessibility).
    [[nodiscard]] QList<TessaryButton *> optionButtons() const;
    [[nodiscard]] QSlider *slider() const { return m_slider; }

signals:
    void chosen(qint64 seconds);

protected:
    void rebuild() override;

private:
    ComposerTexts m_texts;
    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_value;
    qint64 m_selection = 0;
    std::vector<qint64> m_options;
    std::optional<DurationRangeConfiguration> m_range;
};

// The shape: the ratio's outline and text, opening a 184 px popover of the ratios (the current one marked); a
// click writes and closes.
class ComposerAspectRatioMenu final : public ComposerPopoverChip {
    Q_OBJECT

public:
    explicit ComposerAspectRatioMenu(QWidget *parent = nullptr);

    void showValues(const QString &selection, QStringList ratios);
    [[nodiscard]] QList<QToolButton *> rows() const;

signals:
    void chosen(const QString &ratio);

protected:
    void rebuild() override;

private:
    QString m_selection;
    QStringList m_ratios;
};

// The number of pictures: minus, "2/4", plus; never below 1 or above the maximum.
class ImageCountStepper final : public QWidget {
    Q_OBJECT

public:
    ImageCountStepper(const ComposerTexts &texts, QWidget *parent = nullptr);

    void showValues(qint64 count, qint64 maximum);
    [[nodiscard]] QToolButton *minusButton() const { return m_minus; }
    [[nodiscard]] QToolButton *plusButton() const { return m_plus; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }

signals:
    void countChosen(qint64 count);

private:
    QToolButton *m_minus;
    QLabel *m_count;
    QToolButton *m_plus;
    ComposerTexts m_texts;
    qint64 m_value = 1;
    qint64 m_maximum = 1;
};

} // namespace tessary
