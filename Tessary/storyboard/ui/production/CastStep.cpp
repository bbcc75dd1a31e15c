/*
 * Draws the cast of one film as a grid of clickable cards and sends what a person does there to
 * the shared production state. The constructor builds one of two pages: the embedded one has
 * filter chips, the other has headings, a library button and a review row. refresh() reads the
 * open storyboard, updates the counts and makes the cards again; it runs at the end of
 * construction, after a filter click and when the open storyboard changes. A click on a card goes
 * through open(), which shows the character in a sheet or, when embedded, in the inspector.
 */
#include "Tessary/storyboard/ui/production/CastStep.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/cast/CharacterStageReadiness.h"
#include "Tessary/storyboard/ui/production/CastStepRules.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The card and the "Add character" tile share this size, so the tile fills a place in the grid
// like one more card.
constexpr int kCardWidth = 200;
constexpr int kCardHeight = 286;
// Leaves 118 px of the card's height for the texts, 94 px once their margins of 12 are taken off.
constexpr int kPictureHeight = 168;

} // namespace

StepCardGround::StepCardGround(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void StepCardGround::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    QPainterPath shape;
    // The outline is 1 px wide and centred on its path. Moving the path in by half a pixel keeps
    // the whole line inside the widget: at a width of 200 it runs from 0.5 to 199.5 and the line
    // covers 0 to 200.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    painter.strokePath(shape, QPen(withOpacity(primaryColor(scheme), 0.065), 1));
}

// The whole card is one button; its labels and picture are plain children laid out on top. The
// texts start empty and are filled by setCharacter() at the end.
CastCard::CastCard(const StoryboardCharacter &character, std::optional<QUrl> picture, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("castCard"));
    setFixedSize(kCardWidth, kCardHeight);
    setCursor(Qt::PointingHandCursor);
    // Lets the card be reached by the Tab key as well as by a click; paintEvent() shows the focus
    // with a stronger outline.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_picture = new CachedImageView(640, this);
    m_picture->setFixedHeight(kPictureHeight);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholder = new QLabel;
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(symbolIcon(QStringLiteral("person.crop.rectangle.stack"), StoryboardPalette::coral()).pixmap(38, 38));
    m_picture->setPlaceholder(placeholder);
    column->addWidget(m_picture);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 12, 12, 12);
    texts->setSpacing(5);
    m_name = stepCardLabel(QString(), 13, QFont::DemiBold, this);
    texts->addWidget(m_name);
    m_appearance = stepCardLabel(QString(), 10, QFont::Normal, this, true);
    m_appearance->setWordWrap(true);
    // Room for two lines and 2 px: at a line spacing of 13 that is 28 px. The card's height is
    // fixed, so without the cap a long description would squeeze the readiness and the strip below
    // it.
    m_appearance->setMaximumHeight(m_appearance->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(m_appearance);
    texts->addStretch(1);
    m_readiness = new CharacterStageReadiness(character, this);
    texts->addWidget(m_readiness);
    auto *openLine = stepCardLabel(QString(), 11, QFont::Medium, this);
    // setCharacter() and paintEvent() find this label by its object name and skip it silently when
    // it is not found, so the name must be the same in all three places.
    openLine->setObjectName(QStringLiteral("castCardOpen"));
    openLine->setAlignment(Qt::AlignCenter);
    openLine->setFixedHeight(30);
    texts->addWidget(openLine);
    column->addLayout(texts, 1);
    // Lets clicks on a label or the picture reach the card. The search also covers nested
    // children, but only those that exist now, so it has to come after the last child is made.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Has to come last, as it writes to the labels made above and looks one of them up by name.
    setCharacter(character, std::move(picture));
}

// Replaces the character in place; the widgets and the size of the card stay the same.
void CastCard::setCharacter(const StoryboardCharacter &character, std::optional<QUrl> picture)
{
    m_character = character;
    m_name->setText(character.name);
    m_appearance->setText(character.appearanceSummary());
    m_readiness->setCharacter(character);
    m_picture->setURL(picture);
    // The card holds no model, so this text comes from the client's own table and not through a
    // model's lookup.
    if (auto *open = findChild<QLabel *>(QStringLiteral("castCardOpen")))
        open->setText(mcp::clientText("Open character"));
    // The button has no text of its own, since the name is in a child label; this is what a screen
    // reader reads out.
    setAccessibleName(character.name);
}

// Paints the ground, outline and strip; the child widgets then draw themselves on top.
void CastCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    // The outline is about three times as strong, 0.2 against 0.065, while the card has the focus
    // or the pointer is over it.
    painter.strokePath(shape, QPen(withOpacity(primaryColor(scheme), hasFocus() || underMouse() ? 0.2 : 0.065), 1));
    // The "Open character" strip.
    if (auto *open = findChild<QLabel *>(QStringLiteral("castCardOpen"))) {
        // The label is a direct child of the card, so its geometry is already in the card's
        // coordinates and needs no mapping. The strip is drawn behind the label's text.
        QPainterPath strip;
        strip.addRoundedRect(QRectF(open->geometry()), 7, 7);
        painter.fillPath(strip, withOpacity(primaryColor(scheme), 0.07));
    }
}

// `embedded` is fixed for the life of the step: it decides which controls exist, which picture a
// card gets and where a character opens. `goToStage` may be empty.
CastStep::CastStep(AppModel &model, ProductionState &state, StoryboardProject project, bool embedded,
    std::function<void(const QString &stage)> goToStage, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(state)
    , m_project(std::move(project))
    , m_embedded(embedded)
    , m_goToStage(std::move(goToStage))
{
    setObjectName(QStringLiteral("castStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (!embedded) {
        auto *eyebrow = stepCardLabel(text("CAST & CONTINUITY"), 11, QFont::DemiBold, this, true);
        column->addWidget(eyebrow);
        column->addWidget(stepCardLabel(text("Who appears in the story"), 22, QFont::DemiBold, this));
        column->addWidget(stepCardLabel(text("Keep faces, wardrobe and voices consistent across every scene."), 13,
            QFont::Normal, this, true));
        auto *library = new TessaryButton(ButtonKind::secondary, text("Take a character from another film"), this);
        library->setObjectName(QStringLiteral("castStepLibrary"));
        connect(library, &QPushButton::clicked, this, [this] {
            // The step opens no sheet itself; it sets a flag in the shared state.
            m_state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingCastLibrary = true; });
        });
        column->addWidget(library, 0, Qt::AlignLeft);
    } else {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        // These keys are at once the map keys of the chips and the values stored as the cast
        // filter, and refresh() repeats them in its own list. A new filter has to be added in both
        // places.
        for (const char *key : {"all", "speaking", "silent"}) {
            auto *chip = new TessaryButton(ButtonKind::quiet, this);
            chip->setObjectName(QStringLiteral("castFilterChip"));
            chip->setFixedHeight(30);
            chip->setToolTip(text("Speaking: has a line in at least one scene of the film."));
            const QString id = QString::fromLatin1(key);
            connect(chip, &QPushButton::clicked, this, [this, id] {
                // Takes the current inspector values, changes one field and writes them back, so
                // that the other fields, such as the inspected character, are kept.
                ProductionState::Inspector inspector = m_state.inspector();
                inspector.castFilter = id;
                m_state.setInspector(std::move(inspector));
                // Called directly because the step connects only to changes of the open
                // storyboard, and a changed filter is not one of those.
                refresh();
            });
            m_chips[id] = chip;
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    // The narrator card.
    m_narrator = new StepCardGround(12, this);
    m_narrator->setObjectName(QStringLiteral("castNarratorCard"));
    m_narrator->setMaximumWidth(620);
    auto *narrator = new QHBoxLayout(m_narrator);
    narrator->setContentsMargins(14, 10, 14, 10);
    narrator->setSpacing(11);
    auto *wave = new QLabel(m_narrator);
    wave->setPixmap(symbolIcon(QStringLiteral("waveform.circle.fill"), StoryboardPalette::violet()).pixmap(22, 22));
    narrator->addWidget(wave);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(stepCardLabel(text("Narrator"), 13, QFont::DemiBold, m_narrator));
    names->addWidget(stepCardLabel(text("Voice & story guidance"), 10, QFont::Normal, m_narrator, true));
    narrator->addLayout(names);
    narrator->addStretch(1);
    // Stays empty here; refresh() writes the number of voiced scenes into it.
    m_voiced = stepCardLabel(QString(), 10, QFont::Medium, m_narrator);
    setTextColor(m_voiced, StoryboardPalette::violet());
    narrator->addWidget(m_voiced);
    column->addWidget(m_narrator, 0, Qt::AlignLeft);
    // The grid: as many 200-point columns as fit.
    m_grid = new QWidget(this);
    m_flow = new FlowLayout(13, m_grid);
    m_flow->setContentsMargins(0, 2, 0, 2);
    column->addWidget(m_grid);
    // A child of the grid, but not yet in its layout: refresh() adds it behind the cards.
    auto *tile = new QPushButton(m_grid);
    tile->setObjectName(QStringLiteral("castAddTile"));
    tile->setFixedSize(kCardWidth, kCardHeight);
    tile->setFlat(true);
    tile->setCursor(Qt::PointingHandCursor);
    auto *tileColumn = new QVBoxLayout(tile);
    tileColumn->addStretch(1);
    auto *plus = new QLabel(tile);
    plus->setPixmap(symbolIcon(QStringLiteral("person.crop.circle.badge.plus"), StoryboardPalette::coral()).pixmap(32, 32));
    plus->setAlignment(Qt::AlignCenter);
    tileColumn->addWidget(plus);
    auto *tileTitle = stepCardLabel(text("Add character"), 13, QFont::DemiBold, tile);
    tileTitle->setAlignment(Qt::AlignCenter);
    tileColumn->addWidget(tileTitle);
    // The tile's visible text is in a child label, so the button needs this name for screen
    // readers.
    tile->setAccessibleName(tileTitle->text());
    m_addSubtitle = stepCardLabel(QString(), 10, QFont::Normal, tile, true);
    m_addSubtitle->setAlignment(Qt::AlignCenter);
    tileColumn->addWidget(m_addSubtitle);
    tileColumn->addStretch(1);
    // As on the cards, the plus symbol and the labels must let the click through to the tile.
    for (QWidget *child : tile->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(tile, &QPushButton::clicked, this, [this] {
        m_state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingAddCharacter = true; });
    });
    m_addTile = tile;
    if (!embedded) {
        column->addWidget(stepCardLabel(text("Portrait generation is charged immediately after you confirm the server price."),
            11, QFont::Normal, this, true));
        auto *review = new QHBoxLayout;
        auto *accept = new TessaryButton(ButtonKind::primary, text("Accept all"), this);
        accept->setObjectName(QStringLiteral("castAcceptAll"));
        // Changes nothing in the cast: the button only moves on to the "references" stage, and
        // does nothing when no callback was given.
        connect(accept, &QPushButton::clicked, this, [this] {
            if (m_goToStage)
                m_goToStage(QStringLiteral("references"));
        });
        review->addWidget(accept);
        m_change = new TessaryButton(ButtonKind::secondary, text("Something to change"), this);
        m_change->setObjectName(QStringLiteral("castSomethingToChange"));
        // Starts empty; refresh() fills it with one entry for each character.
        m_change->setMenu(new QMenu(m_change));
        review->addWidget(m_change);
        review->addStretch(1);
        column->addLayout(review);
    }
    column->addStretch(1);
    // Without a projects object there is nothing to listen to, and refresh() returns early as
    // well. With `this` as the receiver the connection ends together with the step.
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &CastStep::refresh);
    refresh();
}

QString CastStep::text(const char *english) const
{
    // `english` is read as UTF-8 and serves as the lookup key; without a model it is shown
    // untranslated.
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

TessaryButton *CastStep::chip(const QString &key) const
{
    // Gives null for an unknown key, and for every key on the page that is not embedded, where no
    // chips are made.
    const auto found = m_chips.find(key);
    return found == m_chips.end() ? nullptr : found->second;
}

// Two ways to show a character: the separate page puts a copy into the sheet state, the embedded
// one passes only the id to the inspector.
void CastStep::open(const StoryboardCharacter &character)
{
    if (!m_embedded) {
        m_state.editSheets([&character](ProductionState::Sheets &sheets) { sheets.presentedCharacter = character; });
        return;
    }
    ProductionState::Inspector inspector = m_state.inspector();
    inspector.inspectedCharacterID = character.id;
    // Set back together with the id, so that the view chosen for the previous character does not
    // carry over to this one.
    inspector.characterView = 0;
    m_state.setInspector(std::move(inspector));
    // The choice is already stored at this point; without a model or shell requests the inspector
    // is just not asked to show itself.
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setInspectorVisible(true);
}

// Brings the whole step up to date. Without a model or projects object it leaves everything as it
// was.
void CastStep::refresh()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    // The projects object holds whichever storyboard is open, which need not be the film of this
    // step. For another film both lists are empty, so the step shows counts of zero and no cards
    // instead of a foreign cast.
    const bool ownFilm = projects->selectedStoryboardID() == m_project.id;
    const std::vector<StoryboardCharacter> characters = ownFilm ? projects->storyboardCharacters() : std::vector<StoryboardCharacter>{};
    const std::vector<StoryboardScene> scenes = ownFilm ? projects->storyboardScenes() : std::vector<StoryboardScene>{};
    const QString filter = m_state.inspector().castFilter;
    // Counted over the whole cast, before the filter, so each chip keeps its own number whichever
    // one is chosen.
    const CastCounts counts = castCounts(characters, scenes);
    const std::pair<const char *, qint64> chipTexts[] = {
        {"All %lld", counts.all}, {"Speaking %lld", counts.speaking}, {"Silent %lld", counts.silent}};
    // Matched by position with the texts above, so both lists must keep the same order.
    const char *keys[] = {"all", "speaking", "silent"};
    for (int index = 0; index < 3; ++index) {
        // Null on the page without chips, which then skips the texts, fonts and selection.
        if (TessaryButton *button = chip(QString::fromLatin1(keys[index]))) {
            button->setText(mcp::fillFormat(text(chipTexts[index].first), {QString::number(chipTexts[index].second)}));
            button->setFont(uiFont(12, filter == QLatin1String(keys[index]) ? QFont::DemiBold : QFont::Normal));
            button->setProperty(kButtonSelectedProperty, filter == QLatin1String(keys[index]));
        }
    }
    m_narrator->setVisible(showsNarratorCard(filter));
    // Zero for another film, and also while there is no snapshot to read the number from.
    const qint64 voiced = ownFilm && projects->storyboardSnapshot() ? projects->storyboardSnapshot()->audioCount : 0;
    m_voiced->setText(mcp::fillFormat(text("%lld voiced scenes"), {QString::number(voiced)}));
    // The cards, made again for the filtered cast (a handful), then the add tile last.
    for (CastCard *card : m_cards) {
        // deleteLater() leaves the card alive until control is back in the event loop, so it would
        // still hold its place; taking it out of the layout first frees that place for the new
        // cards.
        m_flow->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    // The tile is kept, not remade. Taking it out here and adding it again after the loop keeps it
    // last: with three cards the order is card, card, card, tile.
    m_flow->removeWidget(m_addTile);
    for (const StoryboardCharacter &character : filteredCast(characters, scenes, filter)) {
        auto *card = new CastCard(character, castCardPicture(character, m_embedded), m_grid);
        // The handler holds its own copy of the character, because the list it comes from ends
        // with this call. A click therefore opens the character as it was at the last refresh.
        connect(card, &QAbstractButton::clicked, this, [this, character] { open(character); });
        m_flow->addWidget(card);
        m_cards.push_back(card);
    }
    m_flow->addWidget(m_addTile);
    const bool canAdd = projects->storyboardHasTool(QStringLiteral("addCharacter"), QStringLiteral("add_character"));
    m_addSubtitle->setText(canAdd ? text("Create a new cast member") : text("Not available on this service"));
    if (m_change) {
        // The menu lists the whole cast, whatever the filter. Clearing it also deletes the old
        // entries, which belong to the menu, and their handlers with them.
        QMenu *menu = m_change->menu();
        menu->clear();
        for (const StoryboardCharacter &character : characters) {
            menu->addAction(character.name, this, [this, character] {
                m_state.editSheets([&character](ProductionState::Sheets &sheets) { sheets.presentedCharacter = character; });
            });
        }
        // Without characters the menu would be empty, so the button is switched off.
        m_change->setEnabled(!characters.empty());
    }
}

} // namespace tessary
