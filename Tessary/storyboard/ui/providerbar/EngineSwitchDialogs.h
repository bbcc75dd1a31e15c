#pragma once

#include "Tessary/model/AppModelTypes.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMessageBox;
class QWidget;

namespace tessary {

class ProviderBarState;

// The questions of a film's engine switch, shown window-modal over `host`'s window while the state holds what they
// ask about: the switch confirmation (pendingEngine), the Russian-speech alert (pendingRussianEngine) and the shorten
// alert (pendingClamp). Any close of a dialog, by a button, Escape or the window manager, clears its value; a value
// that goes closes its dialog. Shared by the provider bar and the production view's step bars. Main thread only.
class EngineSwitchDialogs final : public QObject {
    Q_OBJECT

public:
    enum class Dialog { engineSwitch, russianSpeech, shorten };

    // `video` reads the film's video settings now (the Grok label, the engine settings a switch keeps).
    EngineSwitchDialogs(ProviderBarState *state, QWidget *host, std::function<ProjectVideoSettings()> video);
    ~EngineSwitchDialogs() override;

    // A dialog while it is shown; none otherwise.
    [[nodiscard]] QMessageBox *dialog(Dialog which) const;
    // Opens the dialog of each pending value that has none yet and closes those whose value went (the state's
    // pendingChanged calls it).
    void present();

private:
    QPointer<ProviderBarState> m_state;
    QPointer<QWidget> m_host;
    std::function<ProjectVideoSettings()> m_video;
    QPointer<QMessageBox> m_dialogs[3];
};

// One of the bar's window-modal questions over `host`'s window: plain text, the title repeated as its text, deleted
// on close. The caller adds the buttons and opens it.
[[nodiscard]] QMessageBox *openEngineDialog(QWidget *host, const QString &title, const QString &message);

} // namespace tessary
