/*
 * Builds the two side panels that show one subject of the reference board: an existing card, or a
 * proposed slot that has no picture yet. The constructors lay out fixed blocks once, and setCard
 * or setSlot then fills them, hides the blocks with nothing to show and stores the subject with
 * its list for the pager and button callbacks. Both keep a draw panel tied to an identity string
 * in m_drawFor, so refreshing the same subject leaves the existing panel in place. Board changes
 * go out through the Actions callbacks, and only the card's replace hands a result back, as
 * refusal text.
 */
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/workspace/RoundedGround.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The language is read at each call, so texts set in the constructors keep the language of that
// moment, while those set in setCard and setSlot follow the current one at the next refresh.
QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

QLabel *textLabel(qreal size, QWidget *parent, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    // Plain text keeps titles, prompts and descriptions literal: a "<b>" inside one is shown as
    // typed, not rendered as markup.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(size, weight));
    if (secondary)
        setTextColor(label, secondaryColor(currentColorScheme()));
    return label;
}

// The eyebrow, title and subtitle beside the pager and the hide button.
// The picture box at the inspectors' 300 px.
InspectorPictureBox *makePicture(QWidget *owner)
{
    auto *picture = new InspectorPictureBox(owner);
    picture->setFixedHeight(300);
    return picture;
}

} // namespace

// Skipped indices leave no gap or stray comma: [-1, 4] gives "5", and a list with nothing usable
// gives an empty string, which setSlot takes as the sign to hide the scenes row.
QString slotScenesText(const std::vector<qint64> &indices)
{
    QStringList numbers;
    for (const qint64 index : indices) {
        // The upper bound keeps index + 1 from overflowing a signed 64-bit integer.
        if (index >= 0 && index < std::numeric_limits<qint64>::max())
            numbers << QString::number(index + 1);
    }
    return numbers.join(QStringLiteral(", "));
}

// --- ReferenceCardInspector

ReferenceCardInspector::ReferenceCardInspector(AppModel *model, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("referenceCardInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // The callback reads m_cards and m_card when it is called, so it steps through whatever the
    // latest setCard stored, not the empty state present during construction.
    const InspectorHead head = addListInspectorHead(column, this, m_actions, [this](int step) {
        return steppedSubjectID(m_cards, m_card, step,
            [](const StoryboardReferenceCard &each) { return each.id; });
    });
    m_header = head.header;
    m_title = m_header->titleLabel();
    m_title->setObjectName(QStringLiteral("referenceInspectorTitle"));
    m_kind = m_header->subtitleLabel();
    m_pager = head.pager;
    m_picture = makePicture(this);
    column->addWidget(m_picture);
    m_description = textLabel(12, this);
    m_description->setObjectName(QStringLiteral("referenceInspectorDescription"));
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_description);
    m_purposeBlock = new QWidget(this);
    auto *purpose = new QVBoxLayout(m_purposeBlock);
    purpose->setContentsMargins(0, 0, 0, 0);
    purpose->setSpacing(4);
    QLabel *usedFor = textLabel(11, m_purposeBlock, QFont::Normal, true);
    usedFor->setText(text("Used for"));
    purpose->addWidget(usedFor);
    m_purpose = textLabel(12, m_purposeBlock);
    purpose->addWidget(m_purpose);
    column->addWidget(m_purposeBlock);
    // An empty layout holds the draw panel's place in the column, so each replacement panel lands
    // between the purpose and the refusal text.
    m_drawSlot = new QVBoxLayout;
    column->addLayout(m_drawSlot);
    m_uploadRefusal = textLabel(12, this);
    m_uploadRefusal->setObjectName(QStringLiteral("referenceInspectorUploadRefusal"));
    m_uploadRefusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_uploadRefusal, namedColor(NamedColor::appCoral));
    m_uploadRefusal->hide();
    column->addWidget(m_uploadRefusal);
    m_edit = new TessaryButton(ButtonKind::secondary, text("Edit reference"), this);
    m_edit->setObjectName(QStringLiteral("referenceInspectorEdit"));
    connect(m_edit, &QPushButton::clicked, this, [this] {
        // m_card is empty until the first setCard, and the action may be unset; in either case the
        // click does nothing.
        if (m_card && m_actions.edit)
            m_actions.edit(*m_card);
    });
    column->addWidget(m_edit);
    m_remove = new TessaryButton(ButtonKind::quiet, text("Remove from board"), this);
    m_remove->setObjectName(QStringLiteral("referenceInspectorRemove"));
    m_remove->setIcon(symbolIcon(QStringLiteral("trash"), SymbolTone::primary));
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_card && m_actions.remove)
            m_actions.remove(*m_card);
    });
    column->addWidget(m_remove);
    column->addStretch(1);
}

void ReferenceCardInspector::setCard(const StoryboardReferenceCard &card, const std::vector<StoryboardReferenceCard> &cards,
    const QString &projectID, bool canRemove, bool canReplace)
{
    m_card = card;
    m_cards = cards;
    m_header->setTexts(text("REFERENCE"), card.title, referenceCardKindLabel(card.kind));
    const auto at = std::find_if(cards.begin(), cards.end(), [&card](const StoryboardReferenceCard &each) { return each.id == card.id; });
    // The pager needs the card to be in the list and at least one other to step to. Positions
    // count from zero: the third of five cards gives setPosition(2, 5).
    m_pager->setVisible(at != cards.end() && cards.size() >= 2);
    if (at != cards.end())
        m_pager->setPosition(at - cards.begin(), qsizetype(cards.size()));
    m_picture->setPicture(card.imageURL, text("No picture yet."));
    m_description->setText(card.description);
    m_description->setVisible(!card.description.isEmpty());
    m_purpose->setText(referencePurposeTitle(card.purpose));
    m_purposeBlock->setVisible(!card.purpose.isEmpty());
    m_remove->setVisible(canRemove);
    // The draw panel is the card's own; another card (or a card that lost its picture) gets a fresh one.
    const QString identity = card.imageURL ? card.id + QLatin1Char('\n') + QString::number(canReplace) : QString();
    // The identity joins the id and the replace permission, so card "a" gives "a", a newline and
    // "1" when replacing is allowed, "0" when not. A changed permission therefore rebuilds the
    // panel, whose upload action is fixed at construction. A card without a picture has an empty
    // identity, equal to the initial m_drawFor, and gets no panel.
    if (identity != m_drawFor) {
        delete m_draw;
        // Cleared because the branch below may build no new panel, and drawPanel() must not return
        // the deleted one.
        m_draw = nullptr;
        m_drawFor = identity;
        m_uploadRefusal->hide();
        if (m_model && card.imageURL) {
            ReferenceDrawPanel::Setup setup;
            setup.projectID = projectID;
            setup.suggestion = referenceSuggestion(card);
            setup.replaceURL = card.imageURL;
            if (canReplace && m_actions.replace)
                setup.upload = [this, card] { (void)replace(card); };
            m_draw = new ReferenceDrawPanel(*m_model, std::move(setup), this);
            m_drawSlot->addWidget(m_draw);
        }
    }
}

// Takes the card by value so that the coroutine owns it across the suspension.
QCoro::Task<> ReferenceCardInspector::replace(StoryboardReferenceCard card)
{
    // The inspector can be destroyed while the action is awaited, so after the co_await members
    // are reached only through this guarded pointer.
    const QPointer<ReferenceCardInspector> self(this);
    if (!m_actions.replace)
        co_return;
    // Remembers which card the upload was started for; if setCard has moved on by the time the
    // answer comes, the refusal is dropped instead of appearing under another card.
    const QString shown = m_drawFor;
    m_uploadRefusal->hide();
    const std::optional<QString> refusal = co_await m_actions.replace(std::move(card));
    // Said where the file was chosen, while the inspector still shows that card.
    if (!self || self->m_drawFor != shown)
        co_return;
    self->m_uploadRefusal->setText(refusal.value_or(QString()));
    self->m_uploadRefusal->setVisible(refusal.has_value());
}

// --- ReferenceSlotInspector

ReferenceSlotInspector::ReferenceSlotInspector(AppModel *model, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("referenceSlotInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    const InspectorHead head = addListInspectorHead(column, this, m_actions, [this](int step) {
        return steppedSubjectID(m_slots, m_slot, step,
            [](const StoryboardReferenceSlot &each) { return each.id(); });
    });
    m_header = head.header;
    m_title = m_header->titleLabel();
    m_title->setObjectName(QStringLiteral("slotInspectorTitle"));
    m_kind = m_header->subtitleLabel();
    m_pager = head.pager;
    InspectorPictureBox *picture = makePicture(this);
    // Set once here and kept in a local variable, since setSlot never changes the picture.
    picture->setPicture(std::nullopt, text("Not drawn yet."));
    column->addWidget(picture);
    m_prompt = textLabel(12, this);
    m_prompt->setObjectName(QStringLiteral("slotInspectorPrompt"));
    m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_prompt);
    m_scenesRow = inspectorBox(this);
    auto *scenes = new QVBoxLayout(m_scenesRow);
    scenes->setContentsMargins(11, 11, 11, 11);
    m_scenesFact = new InspectorFactRow(text("Scenes"), QString(), m_scenesRow);
    m_scenes = m_scenesFact->value();
    m_scenes->setObjectName(QStringLiteral("slotInspectorScenes"));
    scenes->addWidget(m_scenesFact);
    column->addWidget(m_scenesRow);
    m_drawSlot = new QVBoxLayout;
    column->addLayout(m_drawSlot);
    column->addStretch(1);
}

void ReferenceSlotInspector::setSlot(const StoryboardReferenceSlot &slot, const std::vector<StoryboardReferenceSlot> &proposals,
    const QString &projectID)
{
    m_slot = slot;
    m_slots = proposals;
    m_header->setTexts(text("REFERENCE"), slot.name, text(proposedReferenceKind(slot.assetType).label));
    const auto at = std::find_if(proposals.begin(), proposals.end(),
        [&slot](const StoryboardReferenceSlot &each) { return each.id() == slot.id(); });
    m_pager->setVisible(at != proposals.end() && proposals.size() >= 2);
    if (at != proposals.end())
        m_pager->setPosition(at - proposals.begin(), qsizetype(proposals.size()));
    m_prompt->setText(slot.prompt);
    const QString scenes = slotScenesText(slot.sceneIndices);
    m_scenes->setText(scenes);
    m_scenesRow->setVisible(!scenes.isEmpty());
    // Without a model no panel is built and m_drawFor stays as it was.
    if (slot.id() != m_drawFor && m_model) {
        // Deleting null is harmless for the first slot, and the pointer needs no reset because a
        // new panel is assigned below.
        delete m_draw;
        m_drawFor = slot.id();
        ReferenceDrawPanel::Setup setup;
        setup.projectID = projectID;
        setup.suggestion = slot.jsonValue();
        // Unlike the card's upload, this one is set for every slot and checks for the action only
        // when it is called. The slot is copied into it because the reference ends with this call.
        setup.upload = [this, slot] {
            if (m_actions.upload)
                m_actions.upload(slot);
        };
        m_draw = new ReferenceDrawPanel(*m_model, std::move(setup), this);
        m_drawSlot->addWidget(m_draw);
    }
}

} // namespace tessary
