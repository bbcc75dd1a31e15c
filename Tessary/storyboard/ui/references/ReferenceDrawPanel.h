#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class PaidProductionButton;
class Sleeper;

// How often and how long the draw panel looks for a drawn picture: 36 checks, 5 s apart (about three minutes).
inline constexpr int kReferencePictureChecks = 36;
inline constexpr std::chrono::milliseconds kReferencePictureInterval{5000};

// Waits for a drawn picture: up to kReferencePictureChecks times, sleeps kReferencePictureInterval, reloads and asks
// whether the picture is still to come; stops at the first check that finds it. Returns the checks made. Throws
// CancellationError when the token is cancelled (the wait stops at once).
QCoro::Task<int> awaitReferencePicture(Sleeper &sleeper, std::function<QCoro::Task<>()> reload,
    std::function<bool()> stillWaiting, CancellationToken token);

// The panel that draws one picture of a film's reference board: a proposal drawn for the first time, or a card
// drawn again over its picture. The person may pick the image model (not in the compact form), sees the price on
// the draw button (the shared paid-production button: confirmed unless a spend rule covers it), and the panel shows
// "Drawing…" until the picture is on the board. An upload button shows when the caller offers an upload.
class ReferenceDrawPanel final : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QString projectID;
        // {"name", "prompt", "asset_type"}: a board slot's JSON, or referenceSuggestion() of a card.
        JSONValue suggestion;
        // The card's current picture, for a redraw.
        std::optional<QUrl> replaceURL;
        std::function<void()> upload;
        bool compact = false;
    };

    ReferenceDrawPanel(AppModel &model, Setup setup, QWidget *parent = nullptr);
    ~ReferenceDrawPanel() override;

    [[nodiscard]] const Setup &setup() const { return m_setup; }
    [[nodiscard]] const std::optional<QString> &pickedProvider() const { return m_provider; }
    [[nodiscard]] std::optional<QString> chosenProvider() const;
    [[nodiscard]] JSONValue::Object drawParameters() const;
    [[nodiscard]] QString receiptKey() const;
    [[nodiscard]] bool drawing() const { return m_drawing; }
    [[nodiscard]] bool stillWaiting() const;
    // The checks of the last wait.
    [[nodiscard]] int checks() const { return m_checks; }

    // A model picked in the picker: a new draw button asks for a new price.
    void pickProvider(const QString &value);
    // What the draw button's start does: the panel waits for the picture.
    void setDrawing(bool drawing);

    // The parts, for tests and the gallery: none when not shown.
    [[nodiscard]] QComboBox *modelPicker() const { return m_picker; }
    [[nodiscard]] PaidProductionButton *drawButton() const { return m_draw; }
    [[nodiscard]] QPushButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QWidget *drawingRow() const { return m_drawingRow; }

Q_SIGNALS:
    void drawingChanged(bool drawing);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void rebuildDrawButton();
    void syncPicker();
    void retranslate();
    void startWaiting();
    void showDrawing(bool drawing);

    QPointer<AppModel> m_model;
    Setup m_setup;
    std::optional<QString> m_provider;
    bool m_drawing = false;
    int m_checks = 0;
    TaskSlot m_wait;

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QWidget *m_drawingRow = nullptr;
    QLabel *m_drawingLabel = nullptr;
    QWidget *m_actions = nullptr;
    QVBoxLayout *m_actionsLayout = nullptr;
    PaidProductionButton *m_draw = nullptr;
    QPushButton *m_upload = nullptr;
};

} // namespace tessary
