/*
 * Builds the two settings columns of the open provider bar and turns clicks, typing and slider
 * moves into calls on ProviderBarState. The caller hands a column a plain inputs struct through
 * show(); when it differs from the last one, rebuild() deletes the old cards, chips and switches
 * and makes new ones from it. Handlers therefore capture the values shown when their widget was
 * built, and a written setting becomes visible here when it comes back in new inputs. The style
 * field stands outside this cycle: it is made once and kept in step with the state's style in both
 * directions.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsColumns.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace tessary {

namespace {

// How long a slider moved by the keyboard rests before its value is written.
constexpr int kSpeedRestMilliseconds = 500;

// The small title over a group of a column.
QLabel *sectionTitle(const QString &key, QWidget *parent)
{
    auto *title = new QLabel(applicationText(key, AppLanguage::current()), parent);
    title->setObjectName(QStringLiteral("providerBarSectionTitle"));
    QFont font = uiFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    title->setContentsMargins(0, 6, 0, 0);
    // A palette role instead of a fixed color, so the title follows a palette change without being
    // rebuilt.
    title->setForegroundRole(QPalette::PlaceholderText);
    return title;
}

} // namespace

// --- IMAGE MODEL

ProviderBarImageColumn::ProviderBarImageColumn(ProviderBarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_layout(new QVBoxLayout(this))
    , m_rows(new QVBoxLayout)
    , m_style(new QLineEdit(this))
{
    setObjectName(QStringLiteral("providerBarImageColumn"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    // The nested layout goes in before the STYLE title. rebuild() adds to m_rows only, so cards
    // and chip rows made much later still land above the style field.
    m_layout->addLayout(m_rows);
    m_layout->addWidget(sectionTitle(QStringLiteral("STYLE"), this));
    m_style->setObjectName(QStringLiteral("providerBarStyleField"));
    m_style->setPlaceholderText(applicationText(QStringLiteral("3D animated style"), AppLanguage::current()));
    m_style->setAccessibleName(applicationText(QStringLiteral("Style"), AppLanguage::current()));
    // The field takes far more than is stored: styleToSave() cuts the text to 200 characters
    // before it is sent.
    m_style->setMaxLength(2000);
    // Filled before textChanged is connected, so showing the current style does not count as an
    // edit and starts no save.
    m_style->setText(m_state.style());
    m_layout->addWidget(new ProviderBarFieldBox(m_style, this));
    // The style counts as it changes, by keys, the text interface (a screen reader, dictation) or a paste: saved as
    // it is, one save at a time; a change that leaves it the film's style saves nothing.
    connect(m_style, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.editStyle(text, m_shown ? m_shown->filmStyle : std::nullopt);
    });
    // The way back from the state. After typing, the texts are already equal and nothing happens,
    // which keeps the cursor in place, since setText() would move it to the end. For a style set
    // from elsewhere the blocker holds back textChanged, which would otherwise send the new text
    // to editStyle() as if the user had typed it.
    connect(&m_state, &ProviderBarState::styleChanged, this, [this] {
        if (m_style->text() != m_state.style()) {
            const QSignalBlocker quiet(m_style);
            m_style->setText(m_state.style());
        }
    });
}

void ProviderBarImageColumn::show(const ImageColumnInputs &inputs)
{
    // Equal inputs must not rebuild: that would destroy widgets the user may be pressing or have
    // focused. Before the first call m_shown is empty and equals no inputs, so the first call
    // builds.
    if (m_shown == inputs)
        return;
    m_shown = inputs;
    rebuild();
}

// The pointers are good until the next rebuild(), which deletes the chips.
std::vector<ProviderBarChoiceChip *> ProviderBarImageColumn::chips(const QString &key) const
{
    return rowChips(m_chips, key);
}

void ProviderBarImageColumn::rebuild()
{
    // m_pieces lists the widgets placed directly in m_rows. Deleting one takes it out of the
    // layout and deletes its children, so chips go with their row. m_cards and m_chips merely
    // point at the same widgets and have to be emptied along with it.
    for (QWidget *piece : m_pieces)
        delete piece;
    m_pieces.clear();
    m_cards.clear();
    m_chips.clear();
    if (!m_shown)
        return;
    const ImageColumnInputs &inputs = *m_shown;
    // The handlers outlive this call, so they hold a guarded pointer and do nothing once the state
    // is gone.
    const QPointer<ProviderBarState> state(&m_state);

    for (const SceneImageEngine &model : inputs.models) {
        const bool selected = inputs.currentModel && *inputs.currentModel == model.value;
        // The busy key names the setting being written, not the chosen value, so the flag is the
        // same for all model cards.
        const bool busy = inputs.busyKey && *inputs.busyKey == u"image_provider";
        const auto rate = inputs.rates.find(model.value);
        // A model without a known rate gets no price at all, which differs from a price of 0.
        const std::optional<double> price = rate == inputs.rates.end() ? std::nullopt : std::optional(rate->second);
        auto *card = new ProviderBarOptionCard(model.label, std::nullopt, busy, selected, price, QStringLiteral("cr"),
            providerbar::imageModelTint(model.value), this);
        card->setObjectName(QStringLiteral("providerBarImageModel.") + model.value);
        const QString value = model.value;
        // The model in effect is written again when picked: the service may have lost it.
        connect(card, &QAbstractButton::clicked, this, [state, value] {
            if (state)
                state->writeSetting(QStringLiteral("image_provider"), JSONValue(value));
        });
        m_rows->addWidget(card);
        m_cards.push_back(card);
        m_pieces.push_back(card);
    }

    // Captures by reference, which is fine because it runs only inside this call. The chosen
    // handler below is kept by the chips and so copies what it needs.
    const auto addRow = [&](const QString &key, const QStringList &values, const QStringList &labels,
                            const std::optional<QString> &current, const QColor &tint) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("providerBarChoices.") + key);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        std::vector<ProviderBarChoiceChip *> &made = m_chips[key];
        const auto chosen = [state, key](const QString &value, bool active) {
            // Picking the chip already in effect writes nothing, unlike a model card, which writes
            // again.
            if (state && !active)
                state->writeSetting(key, JSONValue(value));
        };
        for (ProviderBarChoiceChip *chip :
            makeChoiceChips(values, labels, current, tint, QStringLiteral("providerBarChoice."), line, chosen)) {
            row->addWidget(chip, 1);
            made.push_back(chip);
        }
        m_rows->addWidget(line);
        m_pieces.push_back(line);
    };
    const QColor seedream = StoryboardPalette::amber();
    // The resolution row depends on the tier row. With a stored tier of "pro" both show; with
    // "lite", or with no tier stored, only the tier row does, and in the latter case no tier value
    // is passed as current.
    if (providerbar::showsSeedreamTier(inputs.currentModel)) {
        const QString tier = QStringLiteral("seedream_tier");
        addRow(tier, {QStringLiteral("lite"), QStringLiteral("pro")}, {QStringLiteral("Lite"), QStringLiteral("Pro")},
            providerbar::settingText(inputs.metadata, tier), seedream);
        if (providerbar::showsSeedreamResolution(inputs.currentModel, inputs.metadata)) {
            const QString resolution = QStringLiteral("seedream_resolution");
            addRow(resolution, {QStringLiteral("1K"), QStringLiteral("2K")}, {QStringLiteral("1K"), QStringLiteral("2K")},
                providerbar::settingText(inputs.metadata, resolution), seedream);
        }
    }
    // With nothing stored, currentImageVariant() answers "flare", so this row has a current value
    // even before the first choice.
    if (providerbar::showsImageVariant(inputs.currentModel)) {
        addRow(QStringLiteral("gpt_image_2_5_variant"), {QStringLiteral("flare"), QStringLiteral("sunburst")},
            {QStringLiteral("Flare"), QStringLiteral("Sunburst")}, providerbar::currentImageVariant(inputs.metadata),
            providerbar::providerBarColor(providerbar::ProviderBarColor::cyan));
    }
}

// --- FORMAT

ProviderBarFormatColumn::ProviderBarFormatColumn(ProviderBarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("providerBarFormatColumn"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void ProviderBarFormatColumn::show(const FormatColumnInputs &inputs)
{
    if (m_shown == inputs)
        return;
    // Stored before rebuild(), because both rebuild() and chipRow() read the inputs from m_shown.
    m_shown = inputs;
    rebuild();
}

std::vector<ProviderBarChoiceChip *> ProviderBarFormatColumn::chips(const QString &key) const
{
    return rowChips(m_chips, key);
}

QWidget *ProviderBarFormatColumn::chipRow(const QString &key, const QStringList &values, const QStringList &labels,
    const std::optional<QString> &current, const QColor &tint, bool flow)
{
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("providerBarChoices.") + key);
    QLayout *row = nullptr;
    if (flow) {
        row = new FlowLayout(6, line);
    } else {
        auto *box = new QHBoxLayout(line);
        box->setSpacing(8);
        row = box;
    }
    row->setContentsMargins(0, 0, 0, 0);
    const QPointer<ProviderBarState> state(&m_state);
    // Fixed at build time. It cannot go stale while the chips live, since a change of
    // hasGeneratedMedia makes the inputs differ and show() rebuilds the row.
    const bool media = m_shown && m_shown->hasGeneratedMedia;
    std::vector<ProviderBarChoiceChip *> &made = m_chips[key];
    // One handler serves the three keys rebuild() passes, and they treat a click on the active
    // chip differently: the aspect ratio ignores it, lighting switches off, and the animation move
    // is written again.
    const auto chosen = [state, key, media](const QString &value, bool active) {
        if (!state)
            return;
        if (key == u"aspect_ratio") {
            if (!active)
                state->chooseAspect(value, media);
        } else if (key == u"default_lighting") {
            // The presets are toggles: the one on goes off, any other comes on.
            state->writeSetting(key, JSONValue(active ? QString() : value));
        } else {
            state->writeSetting(key, JSONValue(value));
        }
    };
    for (ProviderBarChoiceChip *chip :
        makeChoiceChips(values, labels, current, tint, QStringLiteral("providerBarChoice."), line, chosen)) {
        row->addWidget(chip);
        made.push_back(chip);
    }
    m_layout->addWidget(line);
    m_pieces.push_back(line);
    return line;
}

void ProviderBarFormatColumn::rebuild()
{
    // The same widgets are also reachable through m_resolutions, m_chips and the three named
    // pointers, so these are reset together with m_pieces.
    for (QWidget *piece : m_pieces)
        delete piece;
    m_pieces.clear();
    m_resolutions.clear();
    m_chips.clear();
    // These stay null when their group is not shown, so callers of musicSwitch(), seamlessSwitch()
    // and speedSlider() must expect null.
    m_music = nullptr;
    m_seamless = nullptr;
    m_speed = nullptr;
    if (!m_shown)
        return;
    const FormatColumnInputs &inputs = *m_shown;
    const QString language = AppLanguage::current();
    const QPointer<ProviderBarState> state(&m_state);
    const auto title = [&](const char *key) {
        QLabel *label = sectionTitle(QString::fromLatin1(key), this);
        m_layout->addWidget(label);
        m_pieces.push_back(label);
    };

    chipRow(QStringLiteral("aspect_ratio"), inputs.aspects, inputs.aspects, inputs.currentAspect,
        StoryboardPalette::orange(), false);

    // An empty list drops the title as well as the row.
    if (!inputs.resolutions.isEmpty()) {
        title("RESOLUTION");
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("providerBarResolutions"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (const QString &resolution : inputs.resolutions) {
            const bool selected = inputs.currentResolution && *inputs.currentResolution == resolution;
            const auto rate = inputs.resolutionRates.find(resolution);
            const std::optional<double> price =
                rate == inputs.resolutionRates.end() ? std::nullopt : std::optional(rate->second);
            auto *card = new ProviderBarOptionCard(resolution, std::nullopt, false, selected, price,
                QStringLiteral("cr/s"), StoryboardPalette::indigo(), line);
            card->setObjectName(QStringLiteral("providerBarResolution.") + resolution);
            // Both values are copied: the loop variable is gone by the time of the click. The
            // current resolution is not sent again.
            connect(card, &QAbstractButton::clicked, this, [state, resolution, selected] {
                if (state && !selected)
                    state->setResolution(resolution);
            });
            row->addWidget(card, 1);
            m_resolutions.push_back(card);
        }
        m_layout->addWidget(line);
        m_pieces.push_back(line);
    }

    if (inputs.showsMusic) {
        title("MUSIC");
        // The handler writes the opposite of the state shown here: a card built with music on
        // writes false. The card is not flipped locally; the next inputs rebuild it.
        const bool on = inputs.musicOn;
        m_music = new ProviderBarSwitchCard(applicationText(on ? QStringLiteral("With Music") : QStringLiteral("No Music"),
                                                language),
            inputs.busyKey && *inputs.busyKey == u"background_music", on, StoryboardPalette::purple(), this);
        m_music->setObjectName(QStringLiteral("providerBarMusic"));
        connect(m_music, &QAbstractButton::clicked, this, [state, on] {
            if (state)
                state->writeSetting(QStringLiteral("background_music"), JSONValue(!on));
        });
        m_layout->addWidget(m_music);
        m_pieces.push_back(m_music);
    }

    title("LIGHTING");
    QStringList presets;
    QStringList presetLabels;
    for (const providerbar::ProviderBarOption &preset : providerbar::lightingPresets()) {
        presets << preset.id;
        presetLabels << providerbar::lightingLabel(preset.id, language);
    }
    // No stored lighting means no preset is current. Clicking the one that is on writes an empty
    // text, which is how the toggle is switched off.
    chipRow(QStringLiteral("default_lighting"), presets, presetLabels, inputs.lighting, StoryboardPalette::amber(), true);

    if (inputs.showsSeamless) {
        title("SEAMLESS FRAMES");
        const bool on = inputs.seamless;
        m_seamless = new ProviderBarSwitchCard(applicationText(QStringLiteral("Seamless"), language),
            inputs.busyKey && *inputs.busyKey == u"seamless_frames", on, StoryboardPalette::pink(), this);
        m_seamless->setObjectName(QStringLiteral("providerBarSeamless"));
        connect(m_seamless, &QAbstractButton::clicked, this, [state, on] {
            if (state)
                state->writeSetting(QStringLiteral("seamless_frames"), JSONValue(!on));
        });
        m_layout->addWidget(m_seamless);
        m_pieces.push_back(m_seamless);
        // For 5 scenes this reads 6 frames with seamless on and 10 with it off.
        auto *caption = new QLabel(applicationText(QStringLiteral("%1 frames for %2 scenes"), language)
                                       .arg(providerbar::frameCount(inputs.scenes, on))
                                       .arg(inputs.scenes),
            this);
        caption->setObjectName(QStringLiteral("providerBarFrameCount"));
        caption->setFont(uiFont(10.5));
        caption->setForegroundRole(QPalette::PlaceholderText);
        m_layout->addWidget(caption);
        m_pieces.push_back(caption);
    }

    if (inputs.showsAnimation) {
        title("IMAGE ANIMATION");
        QStringList moves;
        QStringList moveLabels;
        for (const providerbar::ProviderBarOption &move : providerbar::animationMoves()) {
            moves << move.id;
            moveLabels << providerbar::animationLabel(move.id, language);
        }
        chipRow(QStringLiteral("image_animation"), moves, moveLabels, inputs.animation, StoryboardPalette::purple(), true);
        // Any move other than "none" gets a slider, including a stored one that is not among the
        // offered moves.
        if (inputs.animation != u"none") {
            m_speed = new QSlider(Qt::Horizontal, this);
            m_speed->setObjectName(QStringLiteral("providerBarAnimationSpeed"));
            m_speed->setRange(1, 10);
            // The slider counts in tenths: a speed of 0.3 stands at 3, and 3 is written back as
            // 0.3. Rounding, not truncation, guards against a product just below the whole number.
            // QSlider keeps the value within the range set above, so a stored 1.5 stands at 10.
            // Both calls come before the connections, so building the slider writes nothing.
            m_speed->setValue(int(std::lround(inputs.animationSpeed * 10.0)));
            m_speed->setAccessibleName(applicationText(QStringLiteral("Animation speed"), language));
            // Only a released slider writes: the moves on the way are not choices. Keys, the wheel and clicks on
            // the groove move it step by step without a release, so their value is written once it has rested
            // for a moment (one write for a run of presses, not one per step).
            const QPointer<QSlider> slider(m_speed);
            // A child of the slider, so a rebuild deletes the timer with it and no timeout can
            // fire for a slider that is gone.
            auto *rest = new QTimer(m_speed);
            rest->setObjectName(QStringLiteral("providerBarAnimationSpeedRest"));
            rest->setSingleShot(true);
            rest->setInterval(kSpeedRestMilliseconds);
            // Shared by the release and the timeout. Stopping the timer first means that a release
            // shortly after a key press gives one write, not a second one when the rest time runs
            // out.
            const auto write = [state, slider, rest] {
                rest->stop();
                if (state && slider)
                    state->writeAnimationSpeed(slider->value() / 10.0);
            };
            connect(m_speed, &QSlider::sliderReleased, this, write);
            connect(rest, &QTimer::timeout, this, write);
            // Restarting the timer on each step pushes the write back: five presses 100 ms apart
            // lead to one write, 500 ms after the last. While the handle is held down the timer is
            // not started, and the release does the writing.
            connect(m_speed, &QSlider::valueChanged, rest, [slider, rest] {
                if (slider && !slider->isSliderDown())
                    rest->start();
            });
            m_layout->addWidget(m_speed);
            m_pieces.push_back(m_speed);
        }
    }
}

} // namespace tessary
