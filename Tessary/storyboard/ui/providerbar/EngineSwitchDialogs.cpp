/*
 * Asks the user to confirm an engine switch and passes the answer to the state as a request. A
 * change of the pending values runs present(), which closes the boxes whose value has gone and
 * opens one for each value that has none. An accepting button calls requestEngineSwitch() with the
 * engine settings read at that moment, and the end of a box clears its pending value in the state.
 * The array m_dialogs tracks the open boxes through guarded pointers, so a second present() does
 * not ask the same question twice.
 */
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace tessary {

namespace {

// Translates at the moment of the call, so an open box keeps the language it was opened in.
QString dialogText(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

} // namespace

QMessageBox *openEngineDialog(QWidget *host, const QString &title, const QString &message)
{
    // The parent is the top-level window, not `host`, so window modality blocks the whole window.
    // The box therefore does not die with `host`, and the destructor of EngineSwitchDialogs has to
    // delete it.
    auto *box = new QMessageBox(host ? host->window() : nullptr);
    box->setObjectName(QStringLiteral("providerBarDialog"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    box->setTextFormat(Qt::PlainText);
    return box;
}

EngineSwitchDialogs::EngineSwitchDialogs(ProviderBarState *state, QWidget *host,
    std::function<ProjectVideoSettings()> video)
    : QObject(host)
    , m_state(state)
    , m_host(host)
    , m_video(std::move(video))
{
    // Nothing is opened here: a value already pending waits for the next pendingChanged or for a
    // direct call of present().
    if (state)
        connect(state, &ProviderBarState::pendingChanged, this, &EngineSwitchDialogs::present);
}

EngineSwitchDialogs::~EngineSwitchDialogs()
{
    // The dialogs live on the window; none outlives the view that asks.
    for (const QPointer<QMessageBox> &box : m_dialogs) {
        // A closed box deletes itself through WA_DeleteOnClose, and its guarded pointer is null by
        // then, so only boxes still alive are deleted here.
        if (box)
            delete box.data();
    }
}

QMessageBox *EngineSwitchDialogs::dialog(Dialog which) const
{
    return m_dialogs[int(which)].data();
}

void EngineSwitchDialogs::present()
{
    if (!m_state)
        return;
    const QString language = AppLanguage::current();
    // The lambdas below hold this guarded pointer rather than `this`, so a button pressed after
    // the state is destroyed does nothing.
    const QPointer<ProviderBarState> state(m_state);
    // The order must match the enum Dialog, since the same index picks both the value and its box:
    // 0 engineSwitch, 1 russianSpeech, 2 shorten.
    const bool sources[3] = {state->pendingEngine().has_value(), state->pendingRussianEngine().has_value(),
        state->pendingClamp().has_value()};
    for (int index = 0; index < 3; ++index) {
        if (!sources[index] && m_dialogs[index])
            m_dialogs[index]->close();
    }
    // Ties the end of a box to the clear method of its own pending value. QDialog::finished comes
    // after a button, Escape or close(), so one connection covers them all. The state is the
    // context object, which drops the connection when the state goes.
    const auto clearing = [state](QMessageBox *box, void (ProviderBarState::*clear)()) {
        QObject::connect(box, &QDialog::finished, state, [state, clear] {
            if (state)
                (state.data()->*clear)();
        });
    };
    const std::function<ProjectVideoSettings()> video = m_video;
    // A switch keeps the engine settings the film has when the button is pressed.
    const auto request = [state, video](QString engine, QString label, bool clamp) {
        if (state)
            state->requestEngineSwitch(std::move(engine), std::move(label), clamp,
                video ? video().engineSettings : JSONValue::Object());
    };

    // The three blocks are independent: if several values are pending, one call opens a box for
    // each.
    if (const std::optional<VideoEngineChoice> &engine = state->pendingEngine();
        engine && !m_dialogs[int(Dialog::engineSwitch)]) {
        QMessageBox *box = openEngineDialog(m_host, dialogText("Shoot this film with another engine?"),
            providerbar::engineSwitchMessage(*engine, language));
        m_dialogs[int(Dialog::engineSwitch)] = box;
        QPushButton *go = box->addButton(switchToEngineButton(engine->label, language), QMessageBox::AcceptRole);
        go->setObjectName(QStringLiteral("providerBarDialogAccept"));
        QPushButton *cancel = box->addButton(dialogText("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(go);
        // QMessageBox ignores Escape and close() when it has no escape button, and present()
        // itself relies on close() to take a box away.
        box->setEscapeButton(cancel);
        // Copied because the click comes long after `engine` has left scope, and closing the box
        // clears the pending value.
        const VideoEngineChoice picked = *engine;
        connect(go, &QPushButton::clicked, this, [request, picked] { request(picked.value, picked.label, false); });
        clearing(box, &ProviderBarState::clearPendingEngine);
        box->open();
    }
    if (const std::optional<VideoEngineChoice> &engine = state->pendingRussianEngine();
        engine && !m_dialogs[int(Dialog::russianSpeech)]) {
        // This label is fixed when the box opens, while the engine settings in the request are
        // read again on the click.
        const QString grok = grokEngineLabel(video ? video() : ProjectVideoSettings{});
        QMessageBox *box = openEngineDialog(m_host, dialogText("Grok speaks Russian best"),
            russianAlertMessage(engine->label, language));
        m_dialogs[int(Dialog::russianSpeech)] = box;
        QPushButton *choose = box->addButton(chooseEngineButton(grok, language), QMessageBox::AcceptRole);
        choose->setObjectName(QStringLiteral("providerBarDialogAccept"));
        QPushButton *keep = box->addButton(keepEngineButton(engine->label, language), QMessageBox::ActionRole);
        keep->setObjectName(QStringLiteral("providerBarDialogKeep"));
        QPushButton *cancel = box->addButton(dialogText("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(choose);
        box->setEscapeButton(cancel);
        const VideoEngineChoice picked = *engine;
        connect(choose, &QPushButton::clicked, this, [request, grok] { request(QStringLiteral("grok"), grok, false); });
        // The picked engine at once, without a second question.
        connect(keep, &QPushButton::clicked, this, [request, picked] { request(picked.value, picked.label, false); });
        clearing(box, &ProviderBarState::clearPendingRussianEngine);
        box->open();
    }
    if (const std::optional<EngineSwitcher::Clamp> &clamp = state->pendingClamp();
        clamp && !m_dialogs[int(Dialog::shorten)]) {
        QMessageBox *box = openEngineDialog(m_host, dialogText("Shorten the long scenes?"),
            EngineSwitcher::shortenMessage(*clamp, language));
        m_dialogs[int(Dialog::shorten)] = box;
        QPushButton *shorten = box->addButton(dialogText("Shorten"), QMessageBox::AcceptRole);
        shorten->setObjectName(QStringLiteral("providerBarDialogAccept"));
        QPushButton *cancel = box->addButton(dialogText("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(shorten);
        box->setEscapeButton(cancel);
        const EngineSwitcher::Clamp asked = *clamp;
        // The one request with `clamp` true. It carries the engine and label stored in the clamp,
        // so the same switch is asked for again, this time with the shortening agreed.
        connect(shorten, &QPushButton::clicked, this, [request, asked] { request(asked.engine, asked.label, true); });
        clearing(box, &ProviderBarState::clearPendingClamp);
        box->open();
    }
}

} // namespace tessary
