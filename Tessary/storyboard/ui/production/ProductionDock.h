#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QVariantAnimation;

namespace tessary {

class GenerationSourceMenu;
class TessaryButton;

// What the production dock shows, with its texts already in the interface language.
struct ProductionDockModel {
    QString stepTitle;
    bool collapsed = false;
    QString sourceTitle;
    QString sourceSymbol;
    std::vector<GenerationSourceOption> sources;
    QString selection;
    QString aspectRatio;
    // The snapshot's resolution, trimmed; none when there is none.
    std::optional<QString> resolution;
    // Queued items of the running batch (0: none runs).
    qsizetype remaining = 0;
    QString remainingText;
    QString batchSymbol;
    // The title followed by the price when the step is priced.
    QString batchLabel;
    QString batchHint;
    bool batchDisabled = true;
    QString expandHint;
    QString collapseHint;
    QString cancelHint;
};

// The production dock inside the rail form's floating frame: a header (a coral dot, "Production dock", the step's
// title and the toggle), and unless collapsed the source menu with the film's aspect and resolution chips, then the
// running batch's progress, its remaining count and Cancel, and the batch button. It keeps nothing: the view gives
// it the model each time and follows its signals. Collapsing and expanding move the settings' height with a slight
// overshoot while shown (at once while hidden); the settings are hidden once collapsed.
class ProductionDock final : public QWidget {
    Q_OBJECT

public:
    // `lookup` gives the interface language's text of the sources' titles and labels (the application's own
    // texts by default).
    explicit ProductionDock(QWidget *parent = nullptr, std::function<QString(const QString &)> lookup = {});

    void setModel(const ProductionDockModel &model);
    [[nodiscard]] const ProductionDockModel &model() const { return m_model; }

    [[nodiscard]] QLabel *stepTitleLabel() const { return m_stepTitle; }
    [[nodiscard]] TessaryButton *toggleButton() const { return m_toggle; }
    [[nodiscard]] QWidget *settingsArea() const { return m_settings; }
    [[nodiscard]] GenerationSourceMenu *sourceMenu() const { return m_sourceMenu; }
    [[nodiscard]] QLabel *aspectChip() const { return m_aspect; }
    [[nodiscard]] QLabel *resolutionChip() const { return m_resolution; }
    [[nodiscard]] QProgressBar *progress() const { return m_progress; }
    [[nodiscard]] QLabel *remainingLabel() const { return m_remaining; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] TessaryButton *batchButton() const { return m_batch; }
    // The collapse or expansion still moving.
    [[nodiscard]] bool isAnimating() const;

Q_SIGNALS:
    void toggleRequested();
    void sourceChosen(const QString &key);
    void cancelRequested();
    void batchRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void reveal(bool expanded);
    void placeSettings();

    ProductionDockModel m_model;
    QLabel *m_dot;
    QLabel *m_stepTitle;
    TessaryButton *m_toggle;
    // The settings lie in a clip whose height moves when the dock collapses or expands.
    QWidget *m_clip;
    QWidget *m_settings;
    QVariantAnimation *m_height;
    bool m_expanded = true;
    GenerationSourceMenu *m_sourceMenu;
    QLabel *m_aspect;
    QLabel *m_resolution;
    QProgressBar *m_progress;
    QLabel *m_remaining;
    TessaryButton *m_cancel;
    TessaryButton *m_batch;
};

} // namespace tessary
