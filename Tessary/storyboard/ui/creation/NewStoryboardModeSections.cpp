/*
 * Builds two collapsible wizard sections as views over one shared NewStoryboardState. A click on a
 * card, row or switch, or a move of the slider, writes an answer into the state, and its
 * answersChanged signal brings each section back to sync, which redraws the header and then calls
 * the subclass's syncBody. The base class makes the header and an empty body; a subclass
 * constructor fills that body and calls sync as its last step. Options are copied at construction,
 * and widgets are matched to them by index afterwards.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardModeSections.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutButton.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShapePainting.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr qreal kSectionRadius = 20;

// Mouse events skip the label and go to the button under it, so text and icons don't break up the
// tile's single click target.
QLabel *passThrough(const QString &text, QFont font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Falls back to the text as given once the model is gone, since callers pass a QPointer that may
// have become null.
QString localizedText(const AppModel *model, const QString &text)
{
    return model ? model->localized(text) : text;
}

// The section's header: a plain button over the whole row.
QAbstractButton *headerRow(QWidget *parent)
{
    const LayoutButton::Ring ring{[] { return QPen(withOpacity(StoryboardPalette::coral(), 0.7), 1.5); }, 1, 8};
    auto *row = new LayoutButton(ring, QSize(200, 24), QSize(), parent);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

// Replaces the label's whole stylesheet, so it suits labels whose only style rule is their colour.
void setInk(QLabel *label, const QColor &color)
{
    label->setStyleSheet(textColorRule(color));
}

} // namespace

// --- The frame

NewStoryboardDisclosureSection::NewStoryboardDisclosureSection(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QString symbol, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_field(std::move(field))
    , m_symbol(std::move(symbol))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    m_header = headerRow(this);
    m_header->setObjectName(QStringLiteral("newStoryboardSectionHeader-") + m_field.id);
    m_header->setAccessibleName(model.localized(m_field.label));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_symbolLabel = passThrough(QString(), QFont(), m_header);
    m_symbolLabel->setFixedSize(16, 16);
    row->addWidget(m_symbolLabel);
    row->addWidget(passThrough(model.localized(m_field.label), uiFont(14, QFont::Bold), m_header));
    m_chosen = passThrough(QString(), uiFont(11, QFont::DemiBold), m_header);
    m_chosen->setObjectName(QStringLiteral("newStoryboardSectionChoice"));
    m_chosen->setContentsMargins(8, 3, 8, 3);
    row->addWidget(m_chosen);
    row->addStretch(1);
    m_chevron = passThrough(QString(), QFont(), m_header);
    m_chevron->setFixedSize(14, 14);
    row->addWidget(m_chevron);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(8);
    // Matches m_open starting as false; setOpen returns early on an equal value and would not hide
    // the body itself.
    m_body->hide();
    column->addWidget(m_body);
    // Both signals lead to sync, which calls the pure virtual tint and syncBody. The first sync is
    // therefore left to the subclass constructors: called from here, it would run before the
    // subclass part exists.
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardDisclosureSection::sync);
    connect(&state, &NewStoryboardState::uploadChanged, this, &NewStoryboardDisclosureSection::sync);
}

void NewStoryboardDisclosureSection::setOpen(bool open)
{
    if (open == m_open)
        return;
    // Set before sync, which picks the chevron's direction from it.
    m_open = open;
    m_body->setVisible(open);
    sync();
}

void NewStoryboardDisclosureSection::sync()
{
    // The state is held by a QPointer; once it is destroyed the section keeps its last look.
    if (!m_state)
        return;
    const QColor color = tint();
    const ColorScheme scheme = colorSchemeOf(this);
    m_symbolLabel->setPixmap(symbolIcon(m_symbol, color).pixmap(16, 16));
    const JSONValue answer = m_state->answer(m_field.id);
    QString chosen;
    // Looks up the label of the chosen option, the first match winning. The check on answers()
    // matters because answer() yields a value even for a field without an entry, and that value
    // alone must not make an option look chosen.
    for (const StoryboardCreationOption &option : m_field.options.value_or(std::vector<StoryboardCreationOption>{})) {
        if (option.value == answer && m_state->answers().count(m_field.id)) {
            chosen = localizedText(m_model, option.label);
            break;
        }
    }
    m_chosen->setText(chosen);
    // The margins and background would still show as a small coloured blob around an empty text,
    // so the capsule is hidden when nothing is chosen.
    m_chosen->setVisible(!chosen.isEmpty());
    // Text colour and background go into one stylesheet because a second setStyleSheet call would
    // replace the first. HexArgb keeps the alpha in the colour's name; the default form of name()
    // would drop it and give a solid capsule.
    m_chosen->setStyleSheet(textColorRule(color) + QStringLiteral("background: %1; border-radius: 9px;")
                                                       .arg(withOpacity(color, 0.14).name(QColor::HexArgb)));
    m_chevron->setPixmap(symbolIcon(m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        secondaryColor(scheme))
                             .pixmap(14, 14));
    // Runs for a closed section too, so the body is already up to date when it opens.
    syncBody();
    update();
}

void NewStoryboardDisclosureSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The half-pixel inset keeps a one-pixel outline centred on the rectangle inside the widget:
    // at a width of 400 it runs from 0.5 to 399.5 and is not cut off at the edges.
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSectionRadius, colorSchemeOf(this));
}

// --- The script writer

NewStoryboardModelSection::NewStoryboardModelSection(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : NewStoryboardDisclosureSection(model, state, std::move(field), QStringLiteral("sparkles"), parent)
{
    setObjectName(QStringLiteral("newStoryboardModelSection"));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // Read from m_field because the field argument has been moved into the base. The index of an
    // option here is also the index of its card in m_cards and of its price line in m_prices, so
    // each pass of the loop must add exactly one of both.
    m_options = m_field.options.value_or(std::vector<StoryboardCreationOption>{});
    int index = 0;
    for (const StoryboardCreationOption &option : m_options) {
        const QString text = creationOptionText(option);
        // Colour, maker and tag come from the option's value text, not from its label, so a
        // renamed or translated label leaves them alone.
        const ChatModelBadge badge = chatModelBadge(text);
        auto *card = new CreationOptionTile(badge.color, 14, this);
        card->setObjectName(QStringLiteral("newStoryboardModel-") + option.id);
        card->setChosenLook(0.10, 0.55, false);
        card->setMinimumWidth(200);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        card->content()->setContentsMargins(12, 12, 12, 12);
        card->content()->setSpacing(12);
        card->content()->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        auto *icon = passThrough(QString(), QFont(), card);
        icon->setPixmap(symbolIcon(QStringLiteral("sparkles"), badge.color).pixmap(20, 20));
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        card->content()->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(passThrough(model.localized(option.label), uiFont(14, QFont::Black), card));
        if (!badge.vendor.isEmpty()) {
            QLabel *vendor = passThrough(badge.vendor, uiFont(11), card);
            vendor->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(vendor);
        }
        // Made for each card even though no price is known yet: syncBody fills it by index, and a
        // skipped one would shift the prices onto the wrong cards. The maker and the tag are not
        // looked up later, so those may be left out.
        QLabel *price = passThrough(QString(), monospaceFont(11), card);
        price->setObjectName(QStringLiteral("newStoryboardModelPrice"));
        price->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(price);
        m_prices.push_back(price);
        if (!badge.tag.isEmpty()) {
            QLabel *tag = passThrough(badge.tag.toUpper(), uiFont(10, QFont::Bold), card);
            setInk(tag, badge.color);
            texts->addWidget(tag, 0, Qt::AlignLeading);
        }
        card->content()->addLayout(texts, 1);
        card->setAccessibleName(model.localized(option.label));
        const JSONValue value = option.value;
        // The click only stores the answer. The card's chosen look follows from syncBody, so it
        // also stays right when the answer is changed from elsewhere.
        connect(card, &QAbstractButton::clicked, this, [this, value] {
            if (m_state)
                m_state->setAnswer(m_field.id, value);
        });
        // Two cards to a row: index 3 lands in row 1, column 1, and with five options the last
        // stands alone in row 2, column 0.
        grid->addWidget(card, index / 2, index % 2);
        m_cards.push_back(card);
        ++index;
    }
    // The cards were created as children of the section. Adding the grid to the body's layout
    // makes them children of the body widget, so they open and close with it.
    body()->addLayout(grid);
    m_note = new QLabel(model.localized(QStringLiteral("Only Gemini models can watch a reference video.")), this);
    m_note->setObjectName(QStringLiteral("newStoryboardModelNote"));
    m_note->setFont(uiFont(11));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    body()->addWidget(m_note);
    // The prices can arrive or change after the section is built; this signal makes syncBody read
    // them again.
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::creationOptionsChanged, this, &NewStoryboardModelSection::sync);
    // Must stay last, as syncBody uses the cards, the price lines and the note.
    sync();
}

// Without a state this is the colour chatModelBadge gives for an empty text.
QColor NewStoryboardModelSection::tint() const
{
    return chatModelBadge(m_state ? creationValueText(m_state->answer(m_field.id)) : QString()).color;
}

void NewStoryboardModelSection::syncBody()
{
    const bool uploaded = m_state && m_state->hasUploadedVideo();
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const JSONValue answer = m_state ? m_state->answer(m_field.id) : JSONValue();
    for (size_t index = 0; index < m_cards.size(); ++index) {
        const QString text = creationOptionText(m_options[index]);
        CreationOptionTile *card = m_cards[index];
        card->setChosen(m_state && m_state->answers().count(m_field.id) && m_options[index].value == answer);
        // The prefix test is case-sensitive. A refused card is disabled but keeps its chosen mark
        // if it holds the current answer; the answer itself is not changed here.
        const bool refused = uploaded && !text.startsWith(QLatin1String("gemini"));
        card->setEnabled(!refused);
        QString line;
        if (projects) {
            // Prices are looked up by the option's value text. A model without an entry, without a
            // typical price or with a non-finite one leaves the line empty, and it is then hidden.
            const auto found = projects->scriptModelPrices().find(text);
            if (found != projects->scriptModelPrices().end() && found->second.typical
                && std::isfinite(*found->second.typical))
                line = localizedText(m_model, QStringLiteral("≈%1 cr per script"))
                           .arg(formatCredits(*found->second.typical, AppLanguage::current()));
        }
        m_prices[index]->setText(line);
        m_prices[index]->setVisible(!line.isEmpty());
    }
    m_note->setVisible(uploaded);
}

// --- The kind of film

NewStoryboardOutputModeSection::NewStoryboardOutputModeSection(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : NewStoryboardDisclosureSection(model, state, std::move(field), QStringLiteral("square.stack.3d.up.fill"), parent)
{
    setObjectName(QStringLiteral("newStoryboardOutputModeSection"));
    // Indexes run parallel to m_rows; syncBody relies on that to mark the chosen row.
    m_options = m_field.options.value_or(std::vector<StoryboardCreationOption>{});
    for (const StoryboardCreationOption &option : m_options) {
        const QColor color = voiceModeColor(creationOptionText(option));
        auto *row = new CreationOptionTile(color, 12, this);
        row->setObjectName(QStringLiteral("newStoryboardMode-") + option.id);
        row->setChosenLook(0.10, 0.45, false);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->content()->setContentsMargins(10, 10, 10, 10);
        row->content()->setSpacing(12);
        row->content()->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto *icon = passThrough(QString(), QFont(), row);
        icon->setPixmap(symbolIcon(option.symbol.value_or(QStringLiteral("film")), color).pixmap(18, 18));
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        row->content()->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(passThrough(model.localized(option.label), uiFont(13, QFont::Bold), row));
        if (option.detail && !option.detail->isEmpty()) {
            QLabel *detail = passThrough(model.localized(*option.detail), uiFont(11), row);
            detail->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(detail);
        }
        row->content()->addLayout(texts, 1);
        row->setAccessibleName(model.localized(option.label));
        const JSONValue value = option.value;
        connect(row, &QAbstractButton::clicked, this, [this, value] {
            if (m_state)
                m_state->setAnswer(m_field.id, value);
        });
        body()->addWidget(row);
        m_rows.push_back(row);
    }
    auto *switches = new QHBoxLayout;
    switches->setSpacing(8);
    // A switch the configuration lacks is skipped, while one that is merely hidden by its
    // condition still gets a chip, since a later answer may reveal it. Chip and field id are
    // pushed together so that both lists share an index.
    for (const char *id : {"seamless_frames", "scene_continuity"}) {
        const StoryboardCreationField *switchField = state.field(QString::fromLatin1(id));
        if (!switchField)
            continue;
        const QColor color = QLatin1String(id) == QLatin1String("seamless_frames") ? StoryboardPalette::pink()
                                                                                   : StoryboardPalette::emerald();
        auto *chip = new CreationOptionTile(color, 14, this);
        chip->setObjectName(QStringLiteral("newStoryboardSwitch-") + switchField->id);
        chip->setChosenLook(0.14, 0.5, false);
        chip->setFixedHeight(30);
        chip->content()->setContentsMargins(10, 0, 10, 0);
        chip->content()->setSpacing(6);
        // The order of these two labels matters: syncBody takes the chip's first label for the
        // checkbox symbol and the second for the text.
        chip->content()->addWidget(passThrough(QString(), QFont(), chip));
        chip->content()->addWidget(passThrough(model.localized(switchField->label), uiFont(12, QFont::DemiBold), chip));
        chip->setToolTip(switchField->help ? model.localized(*switchField->help) : QString());
        chip->setAccessibleName(model.localized(switchField->label));
        // The id is kept rather than the field pointer, and syncBody looks the field up again by
        // id on each pass.
        const QString switchID = switchField->id;
        connect(chip, &QAbstractButton::clicked, this, [this, switchID] {
            // Anything but JSON true counts as off, so a click on false, on a missing answer or on
            // the text "true" stores true, and the next click stores false.
            if (m_state)
                m_state->setAnswer(switchID, JSONValue(!(m_state->answer(switchID) == JSONValue(true))));
        });
        switches->addWidget(chip);
        m_switches.push_back(chip);
        m_switchFields.push_back(switchField->id);
    }
    switches->addStretch(1);
    body()->addLayout(switches);

    // Without this field the block, the slider and the seconds label stay null, and syncBody
    // returns before it reaches them.
    if (const StoryboardCreationField *seconds = state.field(u"image_scene_duration")) {
        m_pictureBlock = new QWidget(this);
        m_pictureBlock->setObjectName(QStringLiteral("newStoryboardPictureScene"));
        auto *block = new QVBoxLayout(m_pictureBlock);
        block->setContentsMargins(0, 4, 0, 0);
        block->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->addWidget(passThrough(model.localized(seconds->label), uiFont(12, QFont::DemiBold), m_pictureBlock));
        top->addStretch(1);
        m_seconds = passThrough(QString(), monospaceFont(12, QFont::Bold), m_pictureBlock);
        m_seconds->setObjectName(QStringLiteral("newStoryboardPictureSeconds"));
        setInk(m_seconds, StoryboardPalette::purple());
        top->addWidget(m_seconds);
        block->addLayout(top);
        m_slider = new QSlider(Qt::Horizontal, m_pictureBlock);
        m_slider->setObjectName(QStringLiteral("newStoryboardPictureSlider"));
        m_slider->setSingleStep(1);
        m_slider->setAccessibleName(model.localized(seconds->label));
        connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
            // syncBody also moves the slider, and valueChanged can't tell that from the person's
            // hand; m_syncing does.
            if (m_syncing || !m_state)
                return;
            // Set before the answer is stored: setAnswer can lead back into syncBody, which would
            // otherwise still take the slider as untouched and put the suggestion over the
            // person's value. Nothing in this class clears it again, so the suggestion stays off
            // from then on.
            m_touched = true;
            m_state->setAnswer(QStringLiteral("image_scene_duration"), JSONValue(double(value)));
        });
        block->addWidget(m_slider);
        QLabel *note = passThrough(model.localized(QStringLiteral("Max duration for slideshow scenes with voiceover")),
            uiFont(11), m_pictureBlock);
        note->setForegroundRole(QPalette::PlaceholderText);
        block->addWidget(note);
        body()->addWidget(m_pictureBlock);
    }
    // Last, because syncBody needs all the widgets above. This first pass may already store the
    // suggested seconds in the state.
    sync();
}

// Follows the configuration and not the current visibility: a switch or seconds field hidden by
// its condition is still listed, an unconfigured one is not.
QStringList NewStoryboardOutputModeSection::fieldIDs() const
{
    QStringList ids{m_field.id};
    for (const QString &id : m_switchFields)
        ids << id;
    if (m_pictureBlock)
        ids << QStringLiteral("image_scene_duration");
    return ids;
}

QColor NewStoryboardOutputModeSection::tint() const
{
    return voiceModeColor(m_state ? creationValueText(m_state->answer(m_field.id)) : QString());
}

// May itself write to the state at its end, which can call it again through answersChanged. That
// settles as soon as the stored seconds equal the suggestion, because the write is then skipped.
void NewStoryboardOutputModeSection::syncBody()
{
    if (!m_state)
        return;
    const JSONValue answer = m_state->answer(m_field.id);
    for (size_t index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setChosen(m_state->answers().count(m_field.id) && m_options[index].value == answer);
    const ColorScheme scheme = colorSchemeOf(this);
    for (size_t index = 0; index < m_switches.size(); ++index) {
        const StoryboardCreationField *switchField = m_state->field(m_switchFields[index]);
        CreationOptionTile *chip = m_switches[index];
        chip->setVisible(switchField && m_state->isVisible(*switchField));
        const bool on = m_state->answer(m_switchFields[index]) == JSONValue(true);
        chip->setChosen(on);
        // The index alone does not identify a switch: without "seamless_frames" in the
        // configuration, "scene_continuity" sits at index 0 and must still be drawn in emerald.
        const QColor ink = on ? (index == 0 && m_switchFields[index] == QLatin1String("seamless_frames")
                                        ? StoryboardPalette::pink()
                                        : StoryboardPalette::emerald())
                              : secondaryColor(scheme);
        const QList<QLabel *> labels = chip->findChildren<QLabel *>();
        // Skips the recolouring if the chip does not hold exactly the symbol and text labels set
        // up in the constructor.
        if (labels.size() == 2) {
            labels[0]->setPixmap(
                symbolIcon(on ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), ink).pixmap(14, 14));
            setInk(labels[1], ink);
        }
    }
    if (!m_pictureBlock)
        return;
    const StoryboardCreationField *seconds = m_state->field(u"image_scene_duration");
    const bool shown = seconds && m_state->isVisible(*seconds);
    m_pictureBlock->setVisible(shown);
    if (!seconds)
        return;
    const double suggested = suggestedImageSceneDuration(*seconds, m_state->answers());
    // Until the slider is moved the suggestion is recomputed from the answers on each pass;
    // afterwards the stored answer is shown.
    const double value = m_touched ? creationNumberValue(*seconds, m_state->answers()) : suggested;
    m_seconds->setText(QStringLiteral("%1s").arg(qint64(std::trunc(value))));
    {
        // Covers setRange as well as setValue. A new slider stands at 0, so a range starting at 5
        // already pushes it to 5 and emits valueChanged, which would otherwise count as the
        // person's move.
        m_syncing = true;
        // The range goes first because setValue clamps to the current one. The top is at least 60
        // and leaves ten seconds above a long suggestion: 30 gives 60, 55 gives 65. Without a
        // configured minimum the bottom is 5.
        m_slider->setRange(int(seconds->minimum.value_or(5)), int(std::max(suggested + 10, 60.0)));
        m_slider->setValue(int(std::llround(value)));
        m_syncing = false;
    }
    // Until the person moves the slider the stored seconds are the ones shown, so the creation sends what is seen.
    if (shown && !m_touched && !(m_state->answer(seconds->id) == JSONValue(suggested)))
        m_state->setAnswer(seconds->id, JSONValue(suggested));
}

} // namespace tessary
