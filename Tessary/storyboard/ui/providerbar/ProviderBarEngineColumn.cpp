/*
 * Turns a set of inputs into the stacked cards, audio switch and chip rows of the engine column,
 * and sends clicks back to the bar's state. show() compares the inputs with the last ones and, on
 * a difference, rebuild() deletes every piece and makes new ones. Clicks do not alter the widgets
 * themselves: they call the state, and the column changes when show() is given new inputs.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineColumn.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <QBoxLayout>
#include <QPointer>

namespace tessary {

ProviderBarEngineColumn::ProviderBarEngineColumn(ProviderBarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("providerBarEngineColumn"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void ProviderBarEngineColumn::show(const EngineColumnInputs &inputs)
{
    // An empty m_shown equals no inputs, so the first call always builds. Equal inputs keep the
    // widgets, and with them the keyboard focus.
    if (m_shown == inputs)
        return;
    m_shown = inputs;
    rebuild();
}

std::vector<ProviderBarChoiceChip *> ProviderBarEngineColumn::modeChips(const QString &key) const
{
    return rowChips(m_chips, key);
}

void ProviderBarEngineColumn::rebuild()
{
    // m_pieces holds just the direct children. The chips belong to their line and die with it, so
    // they must not be listed here or they would be deleted twice. The other members point into
    // the same widgets and are emptied along with the list.
    for (QWidget *piece : m_pieces)
        delete piece;
    m_pieces.clear();
    m_cards.clear();
    m_chips.clear();
    m_audio = nullptr;
    if (!m_shown)
        return;
    const EngineColumnInputs &inputs = *m_shown;
    const QString language = AppLanguage::current();
    const QPointer<ProviderBarState> state(&m_state);

    const QString loneNote = applicationText(QStringLiteral("This server does not list other engines yet."), language);
    for (const providerbar::EngineRow &row : providerbar::engineRows(inputs.video, inputs.currentEngine, inputs.rates,
             inputs.currentRate, inputs.busyKey, loneNote)) {
        auto *card = new ProviderBarOptionCard(row.engine.label, row.engine.note, row.busy, row.selected,
            row.creditsPerSecond, QStringLiteral("cr/s"), StoryboardPalette::purple(), this);
        card->setObjectName(QStringLiteral("providerBarEngine.") + row.engine.value);
        // The lone card stands for the engine already in use, so it gets no click handler.
        if (!row.lone) {
            // Copies, because the click comes after `row` is gone. The state thus compares the
            // pick with the engine and settings this card was built from.
            const VideoEngineChoice engine = row.engine;
            const ProjectVideoSettings video = inputs.video;
            const std::optional<QString> current = inputs.currentEngine;
            connect(card, &QAbstractButton::clicked, this, [state, engine, video, current] {
                if (state)
                    state->chooseEngine(engine, current, video);
            });
        }
        m_layout->addWidget(card);
        m_cards.push_back(card);
        m_pieces.push_back(card);
    }

    // No value means that audio cannot be switched, so the switch is left out and m_audio stays
    // null.
    if (inputs.modes.audio) {
        const bool on = *inputs.modes.audio;
        const bool busy = inputs.busyKey && *inputs.busyKey == u"audio";
        m_audio = new ProviderBarSwitchCard(applicationText(QStringLiteral("Generate Audio"), language), busy, on,
            StoryboardPalette::purple(), this);
        m_audio->setObjectName(QStringLiteral("providerBarAudio"));
        // Sends the opposite of the value shown, not of whatever the state holds at the click.
        connect(m_audio, &QAbstractButton::clicked, this, [state, on] {
            if (state)
                state->setAudio(!on);
        });
        m_layout->addWidget(m_audio);
        m_pieces.push_back(m_audio);
    }

    for (const providerbar::ModeRow &row : inputs.modes.rows) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("providerBarMode.") + row.key);
        line->setToolTip(row.tooltip);
        auto *chips = new QHBoxLayout(line);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        // A reference into a std::map stays valid while other keys are added. The chips are stored
        // in display order for modeChips().
        std::vector<ProviderBarChoiceChip *> &made = m_chips[row.key];
        const auto chosen = [state, key = row.key](const QString &value, bool active) {
            // The choice in effect is chosen already.
            if (state && !active)
                state->chooseMode(key, value);
        };
        for (ProviderBarChoiceChip *chip : makeChoiceChips(
                 row.values, row.labels, row.current, row.tint, QStringLiteral("providerBarModeChoice."), line, chosen)) {
            // Equal stretch lets the chips share the width: three chips in a row of 300 px, less
            // two gaps of 6, get 96 px each.
            chips->addWidget(chip, 1);
            made.push_back(chip);
        }
        m_layout->addWidget(line);
        m_pieces.push_back(line);
    }
}

} // namespace tessary
