/*
 * Shows a scene card's buttons and its "⋯" menu and passes each choice on to the card's handlers.
 * Input and context go through sceneCardActionRow to give a row model, from which rebuild makes
 * the widgets and menuItems the menu. Buttons and entries carry just an id, which press and choose
 * map to a handler in m_actions at the moment of use. A handler that is not set is skipped. One
 * button first asks for a missing frame in a message box.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tessary {

namespace {

QString text(const QString &english)
{
    return applicationText(english);
}

QString text(const char *english)
{
    // Decoded as UTF-8 because some of the literals hold characters outside ASCII, such as the "…"
    // in the drawing label.
    return applicationText(QString::fromUtf8(english));
}

} // namespace

SceneCardActionRow::SceneCardActionRow(SceneCardInput input, SceneCardContext context, SceneCardActions actions,
    QWidget *parent)
    : QWidget(parent)
    , m_input(std::move(input))
    , m_context(std::move(context))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneCardActionRow"));
    m_flow = new FlowLayout(8, FlowLineAlignment::centre, this);
    m_flow->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("⋯"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(uiFont(15, QFont::DemiBold));
    label->setFixedSize(30, 28);
    // The menu gets a callback rather than a list, so its items are read from the m_row current at
    // the time of the call.
    m_menu = new PopoverMenu([this] { return menuItems(); }, label, this);
    m_menu->setObjectName(QStringLiteral("sceneCardMoreMenu"));
    m_flow->addWidget(m_menu);
    // Comes last because rebuild uses both m_flow and m_menu. With no buttons and no drawing label
    // yet, it cannot take its early return.
    rebuild();
}

void SceneCardActionRow::setValues(SceneCardInput input, SceneCardContext context)
{
    if (input == m_input && context == m_context)
        return;
    m_input = std::move(input);
    m_context = std::move(context);
    rebuild();
}

void SceneCardActionRow::setActions(SceneCardActions actions)
{
    // Buttons already shown use the new handlers at once, since press and choose look them up in
    // m_actions when they run.
    m_actions = std::move(actions);
}

TessaryButton *SceneCardActionRow::button(SceneCardButton::Id id) const
{
    for (const auto &[each, button] : m_buttons) {
        if (each == id)
            return button;
    }
    // Null when the current row has no such button. A pointer returned earlier does not outlive
    // the next rebuild, which replaces the buttons.
    return nullptr;
}

void SceneCardActionRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The row model holds the untranslated texts, so it would compare equal after a language
        // switch and rebuild would return early. Clearing the remembered row and price makes the
        // comparison fail.
        m_shownPrice.clear();
        m_row = {};
        rebuild();
    }
}

void SceneCardActionRow::rebuild()
{
    // The model is told whether these two handlers are set, because the row it gives may depend on
    // them.
    SceneCardActionRowModel row = sceneCardActionRow(m_input, m_context, bool(m_actions.editClip),
        bool(m_actions.shootAnyway));
    const QString price = storyboardPriceSuffix(m_input.price, m_context.pricingLoading, interfaceLocale());
    // Equal content keeps the widgets, so a press under way or the keyboard focus is not lost to
    // new buttons. The price is compared on its own because it can change while the row stays the
    // same, for example when pricing finishes loading.
    if (row == m_row && price == m_shownPrice && (!m_buttons.empty() || m_drawing))
        return;
    m_row = std::move(row);
    m_shownPrice = price;
    // Taken out of the layout and hidden now but deleted later: a handler called from a button's
    // own clicked signal may lead back here, and deleting the sender at once would leave that
    // signal running on a destroyed object.
    for (auto &[id, button] : m_buttons) {
        m_flow->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    if (m_drawing) {
        m_flow->removeWidget(m_drawing);
        m_drawing->hide();
        m_drawing->deleteLater();
        m_drawing = nullptr;
    }
    // The menu stays last; everything else goes in front of it, in order.
    m_flow->removeWidget(m_menu);
    const auto add = [this](const SceneCardButton &spec, bool primary) {
        // The accent needs all three: a place in the primary group, a price and the firstAction
        // mark. A priced button in the secondary group stays plain.
        const bool accent = primary && spec.priced && spec.firstAction;
        auto *button = new TessaryButton(accent ? ButtonKind::primary : ButtonKind::secondary, this);
        button->setObjectName(QStringLiteral("sceneCardAction"));
        button->setFont(uiFont(primary ? 12.5 : 11.5, primary ? QFont::DemiBold : QFont::Medium));
        button->setIcon(symbolIcon(spec.symbol));
        const QString title = text(spec.title);
        // The price suffix is added after translation, so the lookup uses the bare title; the
        // accessible name leaves the price out.
        button->setText(spec.priced ? title + m_shownPrice : title);
        button->setAccessibleName(title);
        if (!spec.toolTip.isEmpty())
            button->setToolTip(text(spec.toolTip));
        button->setEnabled(spec.enabled);
        // Copied for the lambda, since spec refers into m_row, which a later rebuild replaces.
        const SceneCardButton::Id id = spec.id;
        connect(button, &QPushButton::clicked, this, [this, id] { press(id); });
        m_flow->addWidget(button);
        button->show();
        m_buttons.emplace_back(spec.id, button);
    };
    // Stands before the buttons and takes no clicks. It also counts as shown content in the early
    // return above, so a row with this label and no buttons is not rebuilt for nothing.
    if (m_row.drawingFrame) {
        m_drawing = new QLabel(this);
        m_drawing->setObjectName(QStringLiteral("sceneCardDrawingFrame"));
        m_drawing->setText(QStringLiteral("◌ ") + text("Drawing the frame…"));
        m_drawing->setFont(uiFont(11.5, QFont::Medium));
        m_drawing->setContentsMargins(10, 4, 10, 4);
        setTextColor(m_drawing, secondaryColor(currentColorScheme()));
        m_flow->addWidget(m_drawing);
        m_drawing->show();
    }
    for (const SceneCardButton &spec : m_row.primary)
        add(spec, true);
    for (const SceneCardButton &spec : m_row.secondary)
        add(spec, false);
    m_flow->addWidget(m_menu);
    m_menu->setToolTip(text("Move, delete, make a continuation"));
    m_menu->setAccessibleName(text("Move, delete, make a continuation"));
    updateGeometry();
    // The new buttons take their places now, not at the next layout pass: the menu never stands over a button.
    m_flow->activate();
}

QList<PopoverMenuItem> SceneCardActionRow::menuItems() const
{
    QList<PopoverMenuItem> items;
    for (const SceneCardMenuEntry &entry : m_row.menu) {
        PopoverMenuItem item;
        // The number goes in after translation, written in the interface locale, so the translated
        // title must keep its placeholder.
        item.title = entry.number ? text(entry.title).arg(interfaceLocale().toString(*entry.number)) : text(entry.title);
        item.disabled = entry.disabled;
        item.divider = entry.divider;
        item.destructive = entry.destructive;
        const SceneCardMenuEntry::Id id = entry.id;
        // The action may be called after the row is gone, so it holds a QPointer and then does
        // nothing. The pointer is const because menuItems is const, while choose is not, hence the
        // cast.
        item.action = [self = QPointer<const SceneCardActionRow>(this), id] {
            if (self)
                const_cast<SceneCardActionRow *>(self.data())->choose(id);
        };
        items.append(std::move(item));
    }
    return items;
}

void SceneCardActionRow::press(SceneCardButton::Id id)
{
    using Id = SceneCardButton::Id;
    const auto call = [](const SceneCardActions::Action &action) {
        if (action)
            action();
    };
    switch (id) {
    case Id::stop: call(m_actions.stop); break;
    // Both ids lead to the same generate handler; which of the two the button shows is settled by
    // the row model.
    case Id::drawFrame:
    case Id::shoot: call(m_actions.generate); break;
    case Id::uploadFrame: call(m_actions.uploadFrame); break;
    case Id::drawEnding: call(m_actions.drawEnding); break;
    // Opens the question instead of calling a handler; drawFrame or uploadFrame follows from the
    // answer.
    case Id::redoNeedsFrame: askForFrame(); break;
    case Id::drawFrameFirst: call(m_actions.drawFrame); break;
    case Id::editClip: call(m_actions.editClip); break;
    case Id::openFrame: call(m_actions.openFrame); break;
    case Id::details: call(m_actions.toggleDetails); break;
    case Id::preparation: call(m_actions.report); break;
    }
}

// The menu's counterpart of press. Three entries share the reference handler and differ in the
// action name they pass, so those strings must match what that handler expects.
void SceneCardActionRow::choose(SceneCardMenuEntry::Id id)
{
    using Id = SceneCardMenuEntry::Id;
    const auto call = [](const SceneCardActions::Action &action) {
        if (action)
            action();
    };
    const auto reference = [this](const char *action) {
        if (m_actions.reference)
            m_actions.reference(QString::fromLatin1(action));
    };
    switch (id) {
    case Id::uploadFrame: call(m_actions.uploadFrame); break;
    case Id::uploadClip: call(m_actions.uploadClip); break;
    case Id::referenceFromClip: reference("grab_video_reference"); break;
    case Id::referenceFromFrame: reference("create_reference"); break;
    case Id::pinFrame: reference("film_board_entity_save"); break;
    case Id::report: call(m_actions.report); break;
    case Id::shootAnyway: call(m_actions.shootAnyway); break;
    case Id::continuation: call(m_actions.makeFollowingContinuation); break;
    case Id::insertBefore: call(m_actions.insertBefore); break;
    case Id::insertAfter: call(m_actions.insertAfter); break;
    case Id::deleteScene: call(m_actions.deleteScene); break;
    }
}

void SceneCardActionRow::askForFrame()
{
    // One question at a time: m_question is set when the box opens and cleared when it finishes.
    if (m_question)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("sceneCardFrameQuestion"));
    // The box frees itself once closed, so nothing here deletes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The title goes in the body too: window managers do not always show a sheet's title.
    box->setWindowTitle(text("This engine shoots again from the scene's first frame"));
    box->setText(text("This engine shoots again from the scene's first frame"));
    box->setInformativeText(text("The scene has no frame yet. Draw one (the server shows its price first) or upload "
                                 "your own, then redo the clip."));
    QPushButton *draw = box->addButton(text("Draw the frame"), QMessageBox::AcceptRole);
    draw->setObjectName(QStringLiteral("drawTheFrame"));
    QPushButton *upload = box->addButton(text("Upload frame"), QMessageBox::ActionRole);
    upload->setObjectName(QStringLiteral("uploadFrame"));
    QPushButton *cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Escape and Enter both land on Cancel, so neither key starts a drawing or an upload by
    // accident.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    // The buttons are compared by pointer because the choice is between particular buttons, not
    // roles. Cancel matches neither branch and so does nothing.
    connect(box, &QMessageBox::finished, this, [this, box, draw, upload] {
        QAbstractButton *clicked = box->clickedButton();
        // Cleared before the handlers run, so one that leads to another press of the button can
        // open a new question.
        m_question = nullptr;
        if (clicked == draw && m_actions.drawFrame)
            m_actions.drawFrame();
        else if (clicked == upload && m_actions.uploadFrame)
            m_actions.uploadFrame();
    });
    m_question = box;
    // Returns at once instead of blocking as exec would; the answer arrives through finished.
    box->open();
}

} // namespace tessary
