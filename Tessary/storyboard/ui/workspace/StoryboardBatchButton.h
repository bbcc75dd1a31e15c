#pragma once

#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h" // MiniSpinner

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QPointer>

class QGraphicsDropShadowEffect;

namespace tessary {

class AppModel;

// The button that starts one paid batch over the open film ("generate_all" of one type), drawn full or compact.
// Full: a 44 px pill (radius 14) of the colours' gradient from leading to trailing with the spinner or the
// symbol, the title and, once named, "· <n> cr", in white bold 14 px, casting a shadow of the first colour at 0.45
// (none while disabled). Compact: the symbol in the first colour on a 40 × 40 tile of it at 12 % (radius 12),
// the price only in its tooltip. Disabled dims it to 0.45; a running batch only makes it unpressable. The
// confirmation is a QMessageBox titled and worded by the placing view, with "Confirm · <n> cr" and "Cancel".
class StoryboardBatchButton final : public QAbstractButton {
    Q_OBJECT

public:
    struct Setup {
        BatchButtonController::Setup action;
        QString symbol;
        QList<QColor> colors;
        QString confirmTitle;
        QString confirmMessage;
    };

    StoryboardBatchButton(AppModel &model, Setup setup, QWidget *parent = nullptr);

    [[nodiscard]] BatchButtonController &controller() const { return *m_controller; }
    // The placing view's switch: dims the button and keeps it from being pressed; a full button still quotes.
    void setBatchDisabled(bool disabled);
    [[nodiscard]] bool isBatchDisabled() const { return m_disabled; }
    // Drawn as the compact icon: a compact button while no batch of its own is held (a held one shows its title
    // and Check again in full).
    [[nodiscard]] bool isCompact() const { return m_setup.action.compact && !m_controller->operation().lost(); }
    // What the full button shows after its title; empty without a named price.
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] bool showsSpinner() const;
    [[nodiscard]] qreal shownOpacity() const;
    // The shadow's colour as drawn now (transparent while disabled, for the compact button always).
    [[nodiscard]] QColor shadowColor() const;

    // The confirmation while it is open, and its button of that title.
    [[nodiscard]] QMessageBox *confirmationDialog() const { return m_dialog; }
    [[nodiscard]] QAbstractButton *dialogButton(const QString &title) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kFullHeight = 44;
    static constexpr int kCompactSide = 40;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    void syncDialog();
    void openDialog();
    [[nodiscard]] QColor firstColor(const QColor &fallback) const;

    Setup m_setup;
    BatchButtonController *m_controller;
    bool m_disabled = false;
    MiniSpinner m_spinner;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
    QPointer<QMessageBox> m_dialog;
};

} // namespace tessary
