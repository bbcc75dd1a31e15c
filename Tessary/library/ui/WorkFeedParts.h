#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace tessary {

class AppModel;

// The parts that the Create screen's lists of the person's work (the gallery of pictures or clips, the list of
// sounds) share. Their object names start with the list's `prefix` ("<prefix>.title", ...).
namespace workfeedparts {

// A plain-text label in `font`, in the secondary text colour when `secondary`.
[[nodiscard]] QLabel *textLabel(const QFont &font, bool secondary, QWidget *parent);

// The headline row: the title at 15 px over the link "See all in My work →" in the accent colour, which switches
// the window to the library. The texts are the caller's to set.
struct Header {
    QHBoxLayout *row = nullptr;
    QLabel *title = nullptr;
    QPushButton *seeAll = nullptr;
};
[[nodiscard]] Header makeHeader(AppModel &model, const QString &prefix, QWidget *parent);

// The empty state: its headline over its hint and one chip per sample prompt, each handing its prompt to
// `usePrompt` (none: no chips). The texts are the caller's to set.
struct EmptyState {
    QWidget *widget = nullptr;
    QLabel *title = nullptr;
    QLabel *hint = nullptr;
    std::vector<QAbstractButton *> samples;
};
[[nodiscard]] EmptyState makeEmptyState(const QString &prefix, std::function<void(const QString &prompt)> usePrompt,
    QWidget *parent);

// The account whose library the lists show ("" when none).
[[nodiscard]] QString accountScope(const AppModel &model);

} // namespace workfeedparts

} // namespace tessary
