#pragma once

#include "Tessary/model/AppModelTypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace tessary {

class ProviderBarChoiceChip;
class ProviderBarOptionCard;
class ProviderBarState;
class ProviderBarSwitchCard;

// What the IMAGE MODEL column shows, read from the model and the bar.
struct ImageColumnInputs {
    std::vector<SceneImageEngine> models;
    std::optional<QString> currentModel;
    std::map<QString, double> rates;
    std::optional<QString> busyKey;
    JSONValue::Object metadata;
    // The film's style as the service holds it (none without a film).
    std::optional<QString> filmStyle;
    bool operator==(const ImageColumnInputs &) const = default;
};

// The IMAGE MODEL column of the open provider bar: one option card per image model with its price per picture (the
// current one marked), the Seedream tier and picture resolution rows, the variant row of gpt_image_2_5, and the STYLE
// field, saved on Return and when it loses focus once its text was edited. The bar disables the column while any
// setting is being written.
class ProviderBarImageColumn final : public QWidget {
public:
    ProviderBarImageColumn(ProviderBarState &state, QWidget *parent = nullptr);

    void show(const ImageColumnInputs &inputs);

    [[nodiscard]] const std::vector<ProviderBarOptionCard *> &modelCards() const { return m_cards; }
    // The chips of the row writing `key` ("seedream_tier", "seedream_resolution", "gpt_image_2_5_variant").
    [[nodiscard]] std::vector<ProviderBarChoiceChip *> chips(const QString &key) const;
    [[nodiscard]] QLineEdit *styleField() const { return m_style; }

private:
    void rebuild();

    ProviderBarState &m_state;
    std::optional<ImageColumnInputs> m_shown;
    QVBoxLayout *m_layout;
    QVBoxLayout *m_rows;
    std::vector<ProviderBarOptionCard *> m_cards;
    std::map<QString, std::vector<ProviderBarChoiceChip *>> m_chips;
    std::vector<QWidget *> m_pieces;
    QLineEdit *m_style;
};

// What the FORMAT column shows, read from the model and the bar.
struct FormatColumnInputs {
    QStringList aspects;
    QString currentAspect;
    bool hasGeneratedMedia = false;
    QStringList resolutions;
    std::optional<QString> currentResolution;
    std::map<QString, double> resolutionRates;
    std::optional<QString> busyKey;
    bool showsMusic = true;
    bool musicOn = false;
    std::optional<QString> lighting;
    bool showsSeamless = false;
    bool seamless = false;
    qsizetype scenes = 0;
    bool showsAnimation = false;
    QString animation;
    double animationSpeed = 0.3;
    bool operator==(const FormatColumnInputs &) const = default;
};

// The FORMAT column of the open provider bar: the aspect ratios (confirmed first while the film has pictures or
// clips), the resolutions with their credits a second, music, lighting (toggles of which at most one is on), seamless
// frames for films shot from first and last frames, and the image animation with its speed for voice-over films.
class ProviderBarFormatColumn final : public QWidget {
public:
    ProviderBarFormatColumn(ProviderBarState &state, QWidget *parent = nullptr);

    void show(const FormatColumnInputs &inputs);

    [[nodiscard]] std::vector<ProviderBarChoiceChip *> chips(const QString &key) const;
    [[nodiscard]] const std::vector<ProviderBarOptionCard *> &resolutionCards() const { return m_resolutions; }
    [[nodiscard]] ProviderBarSwitchCard *musicSwitch() const { return m_music; }
    [[nodiscard]] ProviderBarSwitchCard *seamlessSwitch() const { return m_seamless; }
    [[nodiscard]] QSlider *speedSlider() const { return m_speed; }

private:
    void rebuild();
    QWidget *chipRow(const QString &key, const QStringList &values, const QStringList &labels,
        const std::optional<QString> &current, const QColor &tint, bool flow);

    ProviderBarState &m_state;
    std::optional<FormatColumnInputs> m_shown;
    QVBoxLayout *m_layout;
    std::vector<ProviderBarOptionCard *> m_resolutions;
    std::map<QString, std::vector<ProviderBarChoiceChip *>> m_chips;
    ProviderBarSwitchCard *m_music = nullptr;
    ProviderBarSwitchCard *m_seamless = nullptr;
    QSlider *m_speed = nullptr;
    std::vector<QWidget *> m_pieces;
};

} // namespace tessary
