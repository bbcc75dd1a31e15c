#pragma once

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h" // MiniSpinner

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFont;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QVBoxLayout;

namespace tessary {

class SentTextCount;

class CachedImageView;

// The small parts every film sheet is made of. They hold nothing but what their callers give them.

// A rounded surface: `fill` and `outline` are asked at each paint, so they follow the appearance.
class SheetSurface : public QWidget {
    Q_OBJECT

public:
    explicit SheetSurface(qreal radius, QWidget *parent = nullptr);
    void setFill(std::function<QColor()> fill);
    void setOutline(std::function<QColor()> outline);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_outline;
};

// The platform's indeterminate progress at a control size: mini 10 px, small 14 px.
class SheetSpinner final : public QWidget {
    Q_OBJECT

public:
    enum class Size { mini, small };
    explicit SheetSpinner(Size size, QWidget *parent = nullptr);
    // None: the secondary colour of the appearance.
    void setTint(std::optional<QColor> tint);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Size m_size;
    std::optional<QColor> m_tint;
    MiniSpinner m_spinner;
};

// A circular "xmark" badge in white on black at 72 %, `size` px wide, the mark `symbolSize` px in bold.
class RemoveBadge final : public QAbstractButton {
    Q_OBJECT

public:
    RemoveBadge(int size, int symbolSize, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    int m_symbolSize;
};

// A caption (10 px semibold, secondary; looked up in the application's tables) over a one-line field whose
// placeholder is the caption verbatim: 38 px high on the primary colour at 5 %, radius 10.
class LabeledTextField final : public QWidget {
    Q_OBJECT

public:
    explicit LabeledTextField(const QString &caption, QWidget *parent = nullptr);
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QString text() const;
    // Quiet: only the person's text (typed, or set through the text interface) is announced.
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QLineEdit *m_field;
};

// A caption over a multi-line editor of 12 px text, exactly `height` px high, padded 9, on the primary colour at
// 5 %, radius 10.
class LabeledTextEditor final : public QWidget {
    Q_OBJECT

public:
    LabeledTextEditor(const QString &caption, int height, QWidget *parent = nullptr);
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] QString text() const;
    // Leaves the cursor alone when the text is already this; quiet, as the field's is.
    void setText(const QString &text);
    // The text within the program's limit of a text it sends (kMaxPromptLength): its count shows under the field
    // from four fifths of it on, and over it the sentence that holds it back (what is pasted is held to twice it).
    [[nodiscard]] bool holds() const;
    [[nodiscard]] SentTextCount *count() const { return m_count; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QPlainTextEdit *m_editor;
    SentTextCount *m_count;
};

// A sheet's own text: `english` looked up in the application's tables for the interface language.
[[nodiscard]] QString sheetText(const char *english);
// A plain-text label in `font`; a secondary one in the placeholder colour.
[[nodiscard]] QLabel *sheetLabel(const QFont &font, QWidget *parent, bool secondary = false);
// A reference's picture, `height` px high and filling its width (a dark ground until it loads), letting the pointer
// through to the tile it sits on.
[[nodiscard]] CachedImageView *referencePicture(const std::optional<QUrl> &url, int height, QWidget *parent);

// A preview pane's ground: black at `alpha` (of 255) over the whole widget.
[[nodiscard]] QWidget *previewGround(int alpha, QWidget *parent);

// A titled full-width column: the title (12 px semibold, looked up) over the content, 11 px apart.
class SheetSection final : public QWidget {
    Q_OBJECT

public:
    SheetSection(const QString &title, QWidget *content, QWidget *parent = nullptr);
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }

private:
    QLabel *m_title;
};

// A segmented picker: one checkable segment per entry, the chosen one raised; `segmentWidth` 0 sizes each segment
// to its text.
class SheetSegmentedPicker final : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString value;
        QString title;
    };
    explicit SheetSegmentedPicker(const QString &accessibleName, QWidget *parent = nullptr);
    void setSegments(const std::vector<Segment> &segments);
    // A value no segment has leaves none chosen.
    void setValue(const QString &value);
    [[nodiscard]] QString value() const { return m_value; }
    [[nodiscard]] int count() const { return int(m_buttons.size()); }
    [[nodiscard]] QAbstractButton *segment(int index) const { return m_buttons.at(size_t(index)); }

Q_SIGNALS:
    // The person chose another segment.
    void picked(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::vector<QAbstractButton *> m_buttons;
    std::vector<Segment> m_segments;
    QString m_value;
};

// A menu button choosing a generation source: the symbol in coral, the title over "<provider> · <label>" (or
// "Connect a compatible MCP", disabled, without sources), the up-down chevron; 46 px high on the primary colour at
// 5.5 %, radius 11. The menu has one section per provider name. Only a choice in the menu changes the selection.
class StoryboardSourcePicker final : public QAbstractButton {
    Q_OBJECT

public:
    StoryboardSourcePicker(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    void setSources(std::vector<GenerationSourceOption> sources);
    void setSelection(const QString &selection);
    [[nodiscard]] const QString &selection() const { return m_selection; }
    [[nodiscard]] const SourcePickerMenu &menuModel() const { return m_menuModel; }
    // The menu as it would open now.
    [[nodiscard]] QMenu *buildMenu(QWidget *parent) const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return QSize(160, 46); }

Q_SIGNALS:
    // The person chose the source with this id (already the selection).
    void selectionChanged(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();
    void refresh();

    QString m_title;
    QString m_symbol;
    std::vector<GenerationSourceOption> m_sources;
    QString m_selection;
    SourcePickerMenu m_menuModel;
};

// A reference file as a 52 px chip: a 40 px thumbnail by role (a play mark for clips, a waveform for sounds, the
// picture otherwise), the role's title over the file's name, and a remove badge over the top-trailing corner.
// Pressing the chip opens the file as referenceOpening() says.
class StoryboardReferenceChip final : public QWidget {
    Q_OBJECT

public:
    // How the chip opens what it shows; the program's own by default, replaced by tests.
    struct Openers {
        std::function<void(const QUrl &url)> openBrowser;
        std::function<void(const QString &path, QWidget *over)> showPreview;
        static Openers program();
    };

    explicit StoryboardReferenceChip(ReferenceAsset reference, QWidget *parent = nullptr,
        Openers openers = Openers::program());

    [[nodiscard]] const ReferenceAsset &reference() const { return m_reference; }
    [[nodiscard]] ReferenceThumbnail thumbnail() const { return referenceThumbnail(m_reference.role); }
    [[nodiscard]] QAbstractButton *chipButton() const { return m_chip; }
    [[nodiscard]] RemoveBadge *removeButton() const { return m_remove; }
    [[nodiscard]] CachedImageView *picture() const { return m_picture; }
    [[nodiscard]] QString captionText() const;
    [[nodiscard]] QString fileText() const;

    // Opens `url` as the chip does: the browser, the program's preview, or nothing (one log line).
    static ReferenceOpening::Way openReferenceURL(const QUrl &url, QWidget *over, const Openers &openers);

Q_SIGNALS:
    void removeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ReferenceAsset m_reference;
    Openers m_openers;
    QAbstractButton *m_chip;
    RemoveBadge *m_remove;
    CachedImageView *m_picture = nullptr;
    QLabel *m_caption;
    QLabel *m_file;
};

} // namespace tessary
