#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tessary {

class ProviderBarChoiceChip;
class ProviderBarOptionCard;
class ProviderBarState;
class ProviderBarSwitchCard;

// What the VIDEO PROVIDER column shows, read from the model and the bar.
struct EngineColumnInputs {
    ProjectVideoSettings video;
    std::optional<QString> currentEngine;
    std::map<QString, double> rates;
    std::optional<double> currentRate;
    std::optional<QString> busyKey;
    providerbar::EngineModes modes;
    bool operator==(const EngineColumnInputs &) const = default;
};

// The VIDEO PROVIDER column of the open provider bar: one option card per engine with its credits a second (the
// current one marked; a lone card when the server lists none), then the current engine's modes (the Generate Audio
// switch and the rows of choices). A picked engine goes to the bar's confirmations; a mode is written at once. The
// bar disables the column while any setting is being written.
class ProviderBarEngineColumn final : public QWidget {
public:
    ProviderBarEngineColumn(ProviderBarState &state, QWidget *parent = nullptr);

    // Shows these inputs (rebuilt only when they changed).
    void show(const EngineColumnInputs &inputs);

    [[nodiscard]] const std::vector<ProviderBarOptionCard *> &engineCards() const { return m_cards; }
    [[nodiscard]] ProviderBarSwitchCard *audioSwitch() const { return m_audio; }
    // The chips of the mode row writing `key`, in order; empty when the row is not shown.
    [[nodiscard]] std::vector<ProviderBarChoiceChip *> modeChips(const QString &key) const;

private:
    void rebuild();

    ProviderBarState &m_state;
    std::optional<EngineColumnInputs> m_shown;
    QVBoxLayout *m_layout;
    std::vector<ProviderBarOptionCard *> m_cards;
    ProviderBarSwitchCard *m_audio = nullptr;
    std::map<QString, std::vector<ProviderBarChoiceChip *>> m_chips;
    std::vector<QWidget *> m_pieces;
};

} // namespace tessary
