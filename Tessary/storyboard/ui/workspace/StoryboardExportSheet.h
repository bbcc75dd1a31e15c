#pragma once

#include "Tessary/storyboard/ui/workspace/ExportSheetController.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h" // SpinnerView

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

class QLabel;

namespace tessary {

class AppModel;
class TessaryButton;

// The loudness switch: a 40 × 24 capsule, green when on, with its white knob.
class ExportLoudnessSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit ExportLoudnessSwitch(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return QSize(40, 24); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Export Final Video": white bold 13 px on a capsule of the storyboard green to sRGB 76/175/80, the dialog's
// default button (Return).
class ExportFilmButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ExportFilmButton(QWidget *parent = nullptr);
    void setShownOpacity(qreal opacity);
    [[nodiscard]] qreal shownOpacity() const { return m_opacity; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity = 1.0;
};

// A small spinner beside the export button while the export runs.
class ExportSpinner final : public SpinnerView {
    Q_OBJECT

public:
    explicit ExportSpinner(QWidget *parent = nullptr);
    void setRunning(bool running);
    [[nodiscard]] QSize sizeHint() const override { return QSize(MiniSpinner::kSide, MiniSpinner::kSide); }
};

// The film export sheet, 440 px wide: "Export Settings", the loudness switch, the price line, the error line, the
// started notice, and "Cancel" (or "Close" once the export started) beside "Export Final Video". Showing it prices
// the export; leaving drops that pricing. Return exports, Escape cancels (as the dialog it sits in).
class StoryboardExportSheet final : public QWidget {
    Q_OBJECT

public:
    StoryboardExportSheet(ExportSheetController &controller, QWidget *parent = nullptr);

    // A sheet over its own controller, which outlives the sheet until an export started from it has ended.
    [[nodiscard]] static StoryboardExportSheet *make(AppModel &model, StoryboardProject project,
        QWidget *parent = nullptr);

    [[nodiscard]] ExportSheetController &controller() const { return *m_controller; }
    [[nodiscard]] ExportLoudnessSwitch *loudnessSwitch() const { return m_switch; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QWidget *startedNotice() const { return m_started; }
    [[nodiscard]] TessaryButton *dismissButton() const { return m_dismiss; }
    [[nodiscard]] ExportFilmButton *exportButton() const { return m_export; }
    [[nodiscard]] ExportSpinner *spinner() const { return m_spinner; }

    static constexpr int kWidth = 440;

    // The natural height at the sheet's fixed width, wrapped lines included.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // "Cancel" or "Close" was pressed (the dialog around the sheet is closed as well).
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    void retranslate();

    QPointer<ExportSheetController> m_controller;
    QLabel *m_titleIcon;
    QLabel *m_title;
    QLabel *m_switchTitle;
    QLabel *m_switchDetail;
    ExportLoudnessSwitch *m_switch;
    QLabel *m_price;
    QLabel *m_error;
    QWidget *m_started;
    QLabel *m_startedIcon;
    QLabel *m_startedText;
    TessaryButton *m_dismiss;
    ExportSpinner *m_spinner;
    ExportFilmButton *m_export;
};

} // namespace tessary
