#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <tuple>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace tessary {

class AppModel;
class EngineSwitchDialogs;
class ProviderBarEngineColumn;
class ProviderBarFormatColumn;
class ProviderBarImageColumn;
class ProviderBarState;
class RussianSpeechBanner;
class SpinnerView;

// One chip of the provider bar: the text in 12 px semibold on one line, in the tint when active (the secondary text
// colour otherwise), on a rounded rectangle filled with the tint at 12 % and outlined at 40 % when active, with the
// primary colour at 4 % otherwise. A chip given a widest width cuts its text with an ellipsis.
class ProviderBarChip final : public QWidget {
public:
    ProviderBarChip(QString text, QColor tint, bool active, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const QColor &tint() const { return m_tint; }
    [[nodiscard]] bool isActive() const { return m_active; }
    void setWidest(int width);
    // The text centred in a chip stretched wider than it (a choice of a row of choices).
    void setCentred(bool centred);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_tint;
    bool m_active;
    int m_widest = 0;
    bool m_centred = false;
};

// The per-project engine and settings bar of the storyboard editor, above its web-style layout. Closed it is one
// clickable row summing up the film (engine, image model, format, resolution, music, style, lighting, seamless
// frames, with "+N" markers where more can be chosen) and the server's price of the scenes still to shoot; open it
// adds the panel of three columns (VIDEO PROVIDER, IMAGE MODEL, FORMAT), whose contents the engine list, the image
// model section and the format section put in their column. Under them: the slot of the Russian-speech advice and
// the error line. Its state (ProviderBarState) is keyed by the project's id; the bar reads the model and calls it
// only through that state.
class StoryboardProviderBar final : public QWidget {
    Q_OBJECT

public:
    enum class Column { videoProvider, imageModel, format };
    // The bar's dialogs, in the order they are attached: the engine switch confirmation, the Russian-speech alert,
    // the shorten alert and the aspect confirmation.
    enum class Dialog { engineSwitch, russianSpeech, shorten, aspect };

    StoryboardProviderBar(AppModel *model, StoryboardProject project, QWidget *parent = nullptr);
    ~StoryboardProviderBar() override;

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    // Another project (or the same read again): a new id restarts the bar's work for it.
    void setProject(const StoryboardProject &project);
    [[nodiscard]] ProviderBarState &state() const { return *m_state; }

    // What the bar shows, from the model and the state.
    [[nodiscard]] providerbar::SummaryInputs summaryInputs() const;
    [[nodiscard]] std::optional<double> priceStillToShoot() const;

    // The pieces (tests, the gallery and the parts that fill the panel).
    [[nodiscard]] QAbstractButton *toggleButton() const { return m_toggle; }
    [[nodiscard]] QWidget *summaryRow() const { return m_row; }
    [[nodiscard]] const std::vector<QWidget *> &summaryItems() const { return m_items; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QWidget *pricingSpinner() const;
    [[nodiscard]] QWidget *panel() const { return m_panel; }
    [[nodiscard]] QLabel *columnTitle(Column column) const;
    // The column's body, under its title, where its section goes; disabled while a setting is being written.
    [[nodiscard]] QVBoxLayout *columnBody(Column column) const;
    [[nodiscard]] QWidget *columnBodyWidget(Column column) const { return m_bodyWidgets[int(column)]; }
    // The slot of the Russian-speech advice, and the advice while it is shown.
    [[nodiscard]] QVBoxLayout *bannerSlot() const { return m_bannerSlot; }
    [[nodiscard]] RussianSpeechBanner *russianBanner() const { return m_banner; }
    // The VIDEO PROVIDER column's engine list and modes.
    [[nodiscard]] ProviderBarEngineColumn *engineColumn() const { return m_engineColumn; }
    // The IMAGE MODEL column's models, choices and style field; the FORMAT column's groups.
    [[nodiscard]] ProviderBarImageColumn *imageColumn() const { return m_imageColumn; }
    [[nodiscard]] ProviderBarFormatColumn *formatColumn() const { return m_formatColumn; }
    // A dialog while it is shown (window-modal over the bar's window); none otherwise.
    [[nodiscard]] QMessageBox *dialog(Dialog which) const;
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    // Reads the model and the state again (their signals call it).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void follow();
    void rebuildRow();
    void refreshPanelLayout();
    void retranslate();
    void startRefresh();
    void startRates();
    void refreshEngineColumn(const providerbar::SummaryInputs &inputs);
    void refreshSettingsColumns(const providerbar::SummaryInputs &inputs);
    void refreshBanner(const providerbar::SummaryInputs &inputs);
    // Opens the dialog of each pending value that has none yet and closes those whose value went.
    void presentDialogs();
    [[nodiscard]] JSONValue::Object engineSettings() const;

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    ProviderBarState *m_state;
    QAbstractButton *m_toggle = nullptr;
    QLabel *m_gear = nullptr;
    QWidget *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    std::vector<QWidget *> m_items;
    std::vector<providerbar::SummaryItem> m_shownItems;
    QLabel *m_price = nullptr;
    SpinnerView *m_spinner = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_columns = nullptr;
    QLabel *m_titles[3] = {};
    QVBoxLayout *m_bodies[3] = {};
    QWidget *m_bodyWidgets[3] = {};
    QVBoxLayout *m_bannerSlot = nullptr;
    RussianSpeechBanner *m_banner = nullptr;
    // What the advice shows (its engine label, the Grok label, busy), none while hidden.
    std::optional<std::tuple<QString, QString, bool>> m_bannerShown;
    ProviderBarEngineColumn *m_engineColumn = nullptr;
    ProviderBarImageColumn *m_imageColumn = nullptr;
    ProviderBarFormatColumn *m_formatColumn = nullptr;
    EngineSwitchDialogs *m_switchDialogs = nullptr;
    QPointer<QMessageBox> m_aspectDialog;
    QLabel *m_error = nullptr;
    // The project's settings task (once per project shown) and the rates task of the open panel (again when the
    // project, the offered engines or image models or the number of scenes change).
    KeyedTaskSlot<QString> m_settingsTask;
    KeyedTaskSlot<QString> m_ratesTask;
    // The resolutions' rates task of the open panel (again when the offered resolutions change).
    KeyedTaskSlot<QString> m_resolutionRatesTask;
};

} // namespace tessary
