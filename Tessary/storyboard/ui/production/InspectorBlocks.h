#pragma once

#include "Tessary/media/CachedImageView.h"
#include "Tessary/ui/OneLineLabel.h"

#include <QLabel>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace tessary {

class SpinnerView;

// The small pieces every inspector of the production view is made of, so that all of them have the same head, the
// same stepping between neighbours, the same label and value lines and the same picture box. None keeps state of
// its own beyond what it shows; what their buttons do is the inspector's.

// Where a pager step goes: the index plus the step, none without an index or past either end.
[[nodiscard]] std::optional<qsizetype> steppedIndex(std::optional<qsizetype> index, int step, qsizetype count);

// The id of the subject a pager step goes to from `current` in `subjects` (steppedIndex over its place there; none
// when `current` is none or not listed). `id` reads a subject's id.
template<typename Subject, typename ID>
[[nodiscard]] std::optional<QString> steppedSubjectID(const std::vector<Subject> &subjects,
    const std::optional<Subject> &current, int step, ID id)
{
    const auto at = std::find_if(subjects.begin(), subjects.end(),
        [&](const Subject &each) { return current && id(each) == id(*current); });
    const std::optional<qsizetype> index
        = at == subjects.end() ? std::nullopt : std::optional<qsizetype>(at - subjects.begin());
    const std::optional<qsizetype> next = steppedIndex(index, step, qsizetype(subjects.size()));
    if (!next)
        return std::nullopt;
    return id(subjects[std::size_t(*next)]);
}

// An inspector's head: the short upper-case eyebrow, the title on one line and the subtitle on one line (none when
// it is empty). The texts are shown as given.
class InspectorHeader final : public QWidget {
    Q_OBJECT

public:
    explicit InspectorHeader(QWidget *parent = nullptr);
    void setTexts(const QString &eyebrow, const QString &title, const QString &subtitle);
    [[nodiscard]] QLabel *eyebrowLabel() const { return m_eyebrow; }
    [[nodiscard]] OneLineLabel *titleLabel() const { return m_title; }
    [[nodiscard]] OneLineLabel *subtitleLabel() const { return m_subtitle; }

private:
    void recolour();

    QLabel *m_eyebrow;
    OneLineLabel *m_title;
    OneLineLabel *m_subtitle;
};

// "‹ 2 of 5 ›": steps to the neighbouring subject (-1, +1); the ends' buttons are disabled. The inspectors show it
// only when the subject has a place in a list of two or more.
class InspectorPager final : public QWidget {
    Q_OBJECT

public:
    explicit InspectorPager(std::function<void(int step)> step, QWidget *parent = nullptr);
    void setPosition(qsizetype index, qsizetype count);
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QToolButton *forwardButton() const { return m_forward; }
    [[nodiscard]] QString positionText() const;

private:
    void recolour();

    QToolButton *m_back;
    QLabel *m_position;
    QToolButton *m_forward;
};

// One label and value line: the label in the quiet colour, at least 8 px free, the value wrapping at the trailing
// edge. Both are shown as given.
class InspectorFactRow final : public QWidget {
    Q_OBJECT

public:
    explicit InspectorFactRow(QWidget *parent = nullptr);
    InspectorFactRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &value);
    [[nodiscard]] QLabel *label() const { return m_label; }
    [[nodiscard]] QLabel *value() const { return m_value; }

private:
    void recolour();

    QLabel *m_label;
    QLabel *m_value;
};

// The picture box: a faint tint on a rounded rectangle; without a picture address the placeholder text over it,
// with one a small spinner until the picture is there, then the picture fitted whole (tint at its sides). A picture
// that does not load leaves the tint alone. The caller gives it its height.
class InspectorPictureBox final : public QWidget {
    Q_OBJECT

public:
    explicit InspectorPictureBox(QWidget *parent = nullptr);
    void setPicture(const std::optional<QUrl> &url, const QString &placeholder);
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    [[nodiscard]] QLabel *placeholderLabel() const { return m_placeholder; }
    [[nodiscard]] QWidget *spinner() const;
    [[nodiscard]] bool hasImage() const { return !m_pixmap.isNull(); }
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restart();
    void place();
    void recolour();

    std::optional<QUrl> m_url;
    QPixmap m_pixmap;
    bool m_failed = false;
    QLabel *m_placeholder;
    SpinnerView *m_spinner;
    CachedImageLoad m_load;
    // A picture already there stays; one still missing loads while the box is shown.
    ShowingWatch m_showing;
};

// A box of an inspector: the primary colour at 4 % on a rounded rectangle of radius 10, under its content.
[[nodiscard]] QWidget *inspectorBox(QWidget *parent);

// The inspectors' hide button: the "xmark" symbol in 24 px, "Hide inspector (Ctrl+Alt+I)", running `hide`.
[[nodiscard]] QToolButton *inspectorHideButton(std::function<void()> hide, QWidget *parent);

// An inspector's head row, added to the top of its column: the header taking the width, then, 4 px on, the pager
// (only for an inspector that steps through a list: `step` given) and the hide button, all at the top.
struct InspectorHead {
    InspectorHeader *header;
    InspectorPager *pager; // none without `step`
    QToolButton *hide;
};
[[nodiscard]] InspectorHead addInspectorHead(QVBoxLayout *column, QWidget *owner, std::function<void(int step)> step,
    std::function<void()> hide);

// The head row of an inspector over a list of subjects: a pager step shows the subject `neighbour` names through the
// inspector's `inspect` action; the hide button runs its `hide` action. `actions` are the owner's own, read at each
// press (either action may be empty).
template<typename Actions>
[[nodiscard]] InspectorHead addListInspectorHead(QVBoxLayout *column, QWidget *owner, const Actions &actions,
    std::function<std::optional<QString>(int step)> neighbour)
{
    return addInspectorHead(column, owner,
        [&actions, neighbour = std::move(neighbour)](int step) {
            if (const std::optional<QString> next = neighbour(step); next && actions.inspect)
                actions.inspect(*next);
        },
        [&actions] {
            if (actions.hide)
                actions.hide();
        });
}

} // namespace tessary
