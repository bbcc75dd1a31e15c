#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/MusicValues.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QStackedLayout;

namespace tessary {

class AppModel;

// One inspiration of the music draft as a chip: a thumbnail (the preview, or the kind's symbol), the title, the
// state (a spinner while it uploads, a warning mark when the upload failed, nothing once it has its address) and a
// remove button. Its tooltip is the failure, else the title. Parts: "MusicInspoChip.state.uploading",
// ".state.failed", ".remove".
class MusicInspoChip final : public QWidget {
    Q_OBJECT

public:
    explicit MusicInspoChip(const MusicInspo &inspo, QWidget *parent = nullptr);

    [[nodiscard]] const MusicInspo &inspo() const { return m_inspo; }

Q_SIGNALS:
    void removeRequested(const MusicInspo &inspo);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MusicInspo m_inspo;
};

// The sheet in which a person chooses one of their own pictures or videos as an inspiration: the pieces of My work
// that have an https address, as tiles in the library's order; a video longer than 241 s is shown greyed and cannot
// be chosen. When My work is empty as the sheet opens, the library is loaded; the tiles follow it. It never closes
// itself: the form closes it when told the choice (none for Cancel). Parts: "MusicInspoLibraryPicker.cancel",
// ".empty", ".tile.<n>".
class MusicInspoLibraryPicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 520;

    explicit MusicInspoLibraryPicker(AppModel &model, QWidget *parent = nullptr);

    // The pieces shown now.
    [[nodiscard]] const std::vector<GeneratedAsset> &candidates() const { return m_candidates; }

Q_SIGNALS:
    void picked(const std::optional<GeneratedAsset> &asset);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void rebuild();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    std::vector<GeneratedAsset> m_candidates;
    std::optional<std::vector<GeneratedAsset>> m_shown;
    QStackedLayout *m_stack;
    QLabel *m_empty;
    QWidget *m_grid;
    QGridLayout *m_tiles;
    bool m_loadedOnce = false;
};

} // namespace tessary
