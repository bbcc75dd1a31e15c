/*
 * Builds two cards for an answer in the chat, one for a proposed picture or video and one for a
 * film script. The cards hold no run state of their own: they read it from the chat controller and
 * refresh on its threadChanged signal. In a waiting ProposalCard a click changes m_choice,
 * rebuildChoices makes the choice widgets again and ends in syncRun, which sets the button from
 * the price and the run. requestRun then starts the run or hands it to the chat to ask first.
 * ScriptCard builds its widgets once, and sync updates the button, the busy label and the failure.
 */
#include "Tessary/chat/ui/ChatCards.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

QLabel *cardLabel(const QString &text, qreal size, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    return plainWrappedLabel(text, size, parent, weight);
}

void setInk(QLabel *label, const QColor &color)
{
    label->setStyleSheet(textColorRule(color));
}

QLabel *symbolLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol, tint).pixmap(size, size));
    // The label is 2 px larger than its picture both ways: size 11 gives a 13 by 13 label.
    label->setFixedSize(size + 2, size + 2);
    return label;
}

// Puts the written price in place of "%@". The format is copied first because replace edits the
// string it is called on. With "Create · %@ cr" and a price text of 12.4 the result is "Create ·
// 12.4 cr".
QString creditsText(const QString &format, double credits, const QString &language)
{
    QString filled = format;
    return filled.replace(QStringLiteral("%@"), paidPriceText(PaidCallQuote{credits}, language));
}

} // namespace

// --- ProposalCard ---

ProposalCard::ProposalCard(GeneralChatController &chat, QString messageID, Proposal proposal, QString statusLabel,
    ChatCardServices services, QWidget *parent)
    : QWidget(parent), m_chat(&chat), m_messageID(std::move(messageID)), m_proposal(std::move(proposal)),
      m_statusLabel(std::move(statusLabel)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("chat.thread.proposal"));
    const ColorScheme scheme = currentColorScheme();
    // A kind other than "video", an unknown one included, is drawn and titled as an image.
    const bool video = m_proposal.kind == u"video";
    auto *column = new QVBoxLayout(this);
    // A settled card returns before m_choices, m_create, m_failure and m_busy are made and before
    // threadChanged is connected. Those pointers stay null, which is why rebuildChoices and
    // syncRun test for null first.
    if (m_proposal.isSettled()) {
        // Settled: one line, the prompt as its help text.
        column->setContentsMargins(0, 0, 0, 0);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(symbolLabel(video ? QStringLiteral("play.rectangle") : QStringLiteral("photo"),
            secondaryColor(scheme), 11, this));
        m_summary = cardLabel(proposalSummaryLine(m_proposal, m_statusLabel, language(),
                                  [this](const QString &key) { return m_services.localized ? m_services.localized(key) : key; }),
            11.5, this);
        m_summary->setObjectName(QStringLiteral("chat.proposal.summary"));
        m_summary->setWordWrap(false);
        setInk(m_summary, secondaryColor(scheme));
        line->addWidget(m_summary, 1);
        column->addLayout(line);
        setToolTip(m_proposal.prompt);
        return;
    }
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(symbolLabel(video ? QStringLiteral("play.rectangle") : QStringLiteral("photo"),
        namedColor(NamedColor::appCoral, scheme), 14, this));
    QLabel *title = cardLabel(video ? text("Video") : text("Image"), 13, this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("chat.proposal.title"));
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);
    if (!m_proposal.prompt.isEmpty()) {
        QLabel *prompt = cardLabel(m_proposal.prompt, 12, this);
        prompt->setObjectName(QStringLiteral("chat.proposal.prompt"));
        setInk(prompt, secondaryColor(scheme));
        column->addWidget(prompt);
    }
    // With no engine for the proposal the card ends at its header and prompt. It has no button
    // then, and a later rebuildChoices or syncRun does nothing.
    if (!currentProvider(m_proposal, m_choice))
        return;
    // The defaults go into m_choice before the first rebuildChoices, which marks the selected
    // chips by comparing against it.
    applyDefaults(m_proposal, m_choice);
    // An empty widget that holds the place of the choices in the column; rebuildChoices swaps it
    // for a filled one.
    m_choices = new QWidget(this);
    column->addWidget(m_choices);

    auto *run = new QHBoxLayout;
    m_failure = cardLabel(QString(), 11, this);
    m_failure->setObjectName(QStringLiteral("chat.proposal.failure"));
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_failure, namedColor(NamedColor::appCoral, scheme));
    run->addWidget(m_failure, 1);
    // While the failure label is hidden, this stretch takes the free width and keeps the busy text
    // and the button at the right edge.
    run->addStretch(1);
    m_busy = cardLabel(text("Creating…"), 11, this);
    m_busy->setObjectName(QStringLiteral("chat.proposal.busy"));
    m_busy->setWordWrap(false);
    setInk(m_busy, secondaryColor(scheme));
    run->addWidget(m_busy);
    m_create = new TessaryButton(ButtonKind::primary, this);
    m_create->setObjectName(QStringLiteral("chat.proposal.create"));
    m_create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_create, &QAbstractButton::clicked, this, &ProposalCard::requestRun);
    run->addWidget(m_create);
    column->addLayout(run);
    // Comes after m_failure, m_busy and m_create are made, because it ends in syncRun, which
    // writes to them. This first call also gives the button its text.
    rebuildChoices();
    // The card is the receiver, so Qt drops the connection when the card is destroyed, even if the
    // chat lives on.
    connect(&chat, &GeneralChatController::threadChanged, this, &ProposalCard::syncRun);
}

// The key is read as UTF-8 because some keys hold characters such as "…" and "·". Without a
// localized service the key itself is shown.
QString ProposalCard::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_services.localized ? m_services.localized(raw) : raw;
}

QString ProposalCard::language() const
{
    return m_services.language ? m_services.language() : QStringLiteral("en");
}

// Follows the engine and the other choices in m_choice, so it can change with a click; nullopt
// means that no price is known, which is different from a price of 0.
std::optional<double> ProposalCard::price() const
{
    return proposalPrice(m_proposal, m_choice);
}

void ProposalCard::setStatusLabel(const QString &statusLabel)
{
    m_statusLabel = statusLabel;
    // A waiting card has no summary line, so there the label is just stored.
    if (m_summary)
        m_summary->setText(proposalSummaryLine(m_proposal, m_statusLabel, language(),
            [this](const QString &key) { return m_services.localized ? m_services.localized(key) : key; }));
}

// nullopt stands for the "Auto" row; an ID stands for the row of that engine.
void ProposalCard::chooseProvider(std::optional<QString> providerID)
{
    selectOption(m_proposal, m_choice, std::move(providerID));
    rebuildChoices();
}

void ProposalCard::chooseAspect(const QString &aspect)
{
    setAspect(m_proposal, m_choice, aspect);
    // The resolutions on offer depend on the shape, so the choices are made again and not just
    // coloured anew.
    rebuildChoices();
}

void ProposalCard::chooseResolution(const QString &resolution)
{
    m_choice.resolution = resolution;
    rebuildChoices();
}

void ProposalCard::rebuildChoices()
{
    // Null on a settled card and on one without an engine; changeEvent calls this method on those
    // cards too.
    if (!m_choices)
        return;
    // The choices are made again whole; the old ones leave at once (a click on one of them may still be running).
    auto *fresh = new QWidget(this);
    // From here m_choicesLayout points into the new widget. The former layout belongs to the old
    // widget and is destroyed with it.
    m_choicesLayout = new QVBoxLayout(fresh);
    m_choicesLayout->setContentsMargins(0, 0, 0, 0);
    m_choicesLayout->setSpacing(10);
    // replaceWidget hands back the layout item that held the old widget, and the caller owns it.
    // Deleting the item leaves the widget itself alone, so that is dealt with separately below.
    if (QLayoutItem *replaced = layout()->replaceWidget(m_choices, fresh))
        delete replaced;
    m_choices->hide();
    // Without a parent the old widget is out of the card's object tree now, so a search by object
    // name finds the new rows and chips. deleteLater frees it once control is back in the event
    // loop.
    m_choices->setParent(nullptr);
    m_choices->deleteLater();
    m_choices = fresh;
    const ProposalProvider *provider = currentProvider(m_proposal, m_choice);
    if (!provider)
        return;
    const ColorScheme scheme = currentColorScheme();
    const QString lang = language();

    // The engines.
    auto *options = new QWidget(m_choices);
    auto *list = new QVBoxLayout(options);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    for (const ProposalOption &option : proposalOptions(m_proposal, m_choice)) {
        auto *row = new QToolButton(options);
        row->setObjectName(QStringLiteral("chat.proposal.option.") + (option.automatic ? QStringLiteral("auto") : option.providerID));
        row->setAutoRaise(true);
        // The row's text sits in child labels and the button has none of its own, so the name for
        // assistive tools has to be set here.
        row->setAccessibleName(option.name);
        row->setCursor(Qt::PointingHandCursor);
        // QToolButton takes its size hint from its own text and icon, both empty here, and not
        // from the layout placed on it. Hence a fixed height and an expanding width.
        row->setFixedHeight(26);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        line->addWidget(symbolLabel(option.selected ? QStringLiteral("record.circle") : QStringLiteral("circle"),
            option.selected ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme), 11, row));
        // The name is filled in after the translation, so a translated format can place "%@" where
        // its language needs it.
        const QString name = option.automatic ? text("Auto · %@").replace(QStringLiteral("%@"), option.name) : option.name;
        QLabel *label = cardLabel(name, 12, row);
        label->setWordWrap(false);
        line->addWidget(label);
        if (option.hint) {
            QLabel *hint = cardLabel(text(option.hint->toUtf8().constData()), 11, row);
            hint->setWordWrap(false);
            setInk(hint, secondaryColor(scheme));
            line->addWidget(hint);
        }
        line->addStretch(1);
        if (option.price) {
            QLabel *price = cardLabel(creditsText(text("%@ cr"), *option.price, lang), 11, row);
            price->setObjectName(QStringLiteral("chat.proposal.optionPrice"));
            price->setFont(monospaceFont(11));
            price->setWordWrap(false);
            setInk(price, secondaryColor(scheme));
            line->addWidget(price);
        }
        // The automatic row passes nullopt and not the ID of the engine it shows, so selectOption
        // can tell "Auto" from a direct choice of that same engine.
        const std::optional<QString> id = option.automatic ? std::nullopt : std::optional<QString>(option.providerID);
        // The ID is captured by value, because option belongs to a list that is gone when the loop
        // ends, long before a click.
        connect(row, &QToolButton::clicked, this, [this, id] { chooseProvider(id); });
        list->addWidget(row);
    }
    m_choicesLayout->addWidget(options);

    // The shapes, then the resolutions.
    auto *shapes = new QHBoxLayout;
    shapes->setSpacing(6);
    for (const QString &shape : standardAspects(*provider)) {
        auto *chip = new ChipButton(m_choices);
        chip->setObjectName(QStringLiteral("chat.proposal.aspect.") + shape);
        // Just the label is translated; the click passes on the shape itself, the value
        // m_choice.aspect is compared with.
        chip->setTitle(text(aspectRatioLabel(shape).toUtf8().constData()));
        const bool selected = shape == m_choice.aspect;
        chip->setFont(uiFont(11.5, selected ? QFont::DemiBold : QFont::Normal));
        chip->setColors(std::nullopt, selected ? namedColor(NamedColor::appPanel, scheme) : QColor(Qt::transparent));
        connect(chip, &QAbstractButton::clicked, this, [this, shape] { chooseAspect(shape); });
        shapes->addWidget(chip);
    }
    const QStringList others = otherAspects(*provider);
    if (!others.isEmpty()) {
        auto *more = new ChipButton(m_choices);
        more->setObjectName(QStringLiteral("chat.proposal.moreAspects"));
        // The chip shows the chosen shape when it is one from the menu. If others holds 21:9 and
        // that is chosen, the title is "21:9"; with a shape from the chips it is "More".
        more->setTitle(others.contains(m_choice.aspect) ? m_choice.aspect : text("More"));
        // The menu's actions hold a guarded pointer, so one that runs after the card is destroyed
        // does nothing.
        const QPointer<ProposalCard> self(this);
        more->setMenuItems([self, others] {
            QList<PopoverMenuItem> items;
            for (const QString &shape : others) {
                PopoverMenuItem item;
                item.title = shape;
                item.action = [self, shape] {
                    if (self)
                        self->chooseAspect(shape);
                };
                items.append(item);
            }
            return items;
        });
        shapes->addWidget(more);
    }
    shapes->addStretch(1);
    const QStringList resolutions = allowedResolutions(*provider, m_choice.aspect);
    // A single resolution leaves nothing to choose, so chips are shown from two up.
    if (resolutions.size() >= 2) {
        for (const QString &resolution : resolutions) {
            auto *segment = new ChipButton(m_choices);
            segment->setObjectName(QStringLiteral("chat.proposal.resolution.") + resolution);
            segment->setTitle(resolution);
            const bool selected = resolution == m_choice.resolution;
            segment->setColors(std::nullopt, selected ? namedColor(NamedColor::appPanel, scheme) : QColor(Qt::transparent));
            segment->setFont(uiFont(11.5, selected ? QFont::DemiBold : QFont::Normal));
            connect(segment, &QAbstractButton::clicked, this, [this, resolution] { chooseResolution(resolution); });
            shapes->addWidget(segment);
        }
    }
    m_choicesLayout->addLayout(shapes);
    // The engine, shape or resolution may have changed the price, so the button's text and state
    // are set again.
    syncRun();
}

// Brings the button, the busy text and the failure in line with the chat and the current choice.
// It runs after a rebuild and on threadChanged, and can be repeated freely because it sets each of
// them from scratch.
void ProposalCard::syncRun()
{
    if (!m_create)
        return;
    const bool busy = m_chat && m_chat->runningProposal(m_messageID);
    const std::optional<double> price = this->price();
    // A run whose answer was lost: the button asks for that run again, without paying twice.
    const bool lost = m_chat && m_chat->hasUnansweredRun(m_messageID);
    // A lost run comes before the price: the button reads "Check again" even when a price is
    // known. Otherwise a price of 5 gives the "Create" text, and no price gives "Price unknown".
    m_create->setText(lost ? text("Check again")
                           : price ? creditsText(text("Create · %@ cr"), *price, language()) : text("Price unknown"));
    m_create->setAccessibleName(m_create->text());
    // What the press does, on the tree too: a priced Create spends at once; Check again spends nothing new.
    const QString does = lost ? text(heldCallButtonHelpText(HeldCallButton::checkAgain).toUtf8().constData())
        : price ? creditsText(text("Makes it now: %@ cr are charged when you press this."), *price, language())
                : QString();
    m_create->setToolTip(does);
    m_create->setAccessibleDescription(does);
    // A lost run can be asked for without a price, but a run in progress disables the button in
    // both cases. A price of 0 counts, since has_value tests for presence and not for the amount.
    m_create->setEnabled(!busy && (lost || price.has_value()));
    m_busy->setVisible(busy);
    const std::optional<QString> failure = m_chat ? m_chat->proposalFailure(m_messageID) : std::nullopt;
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
}

// Repeats the conditions behind the button's enabled state, because the method is public and can
// be called without a click, or after the chat has gone.
void ProposalCard::requestRun()
{
    const ProposalProvider *provider = currentProvider(m_proposal, m_choice);
    const std::optional<double> price = this->price();
    if (!m_chat || !provider || m_chat->runningProposal(m_messageID))
        return;
    // Check again: the lost run is sent as it was, nothing new is charged, so nothing is asked.
    if (m_chat->hasUnansweredRun(m_messageID)) {
        // The price may be nullopt here; the check for a missing one comes after this branch.
        m_chat->requestRunProposal(m_messageID, provider->id, m_choice.aspect, m_choice.resolution, price);
        return;
    }
    if (!price)
        return;
    const std::optional<double> balance = m_services.balance ? m_services.balance() : std::nullopt;
    const bool video = m_proposal.kind == u"video";
    // The spend rule is asked just when runsAtOnce says no, because || stops at the first true.
    // That order matters, since a rule that allows the run also tells the person so. An unknown
    // balance reaches runsAtOnce as nullopt.
    if (runsAtOnce(*price, balance) || (m_services.spendRuleAllows && m_services.spendRuleAllows(video, *price))) {
        m_chat->requestRunProposal(m_messageID, provider->id, m_choice.aspect, m_choice.resolution, *price);
        return;
    }
    // The question carries a copy of the choice and its price, so a chip clicked while it is open
    // does not change what was asked.
    m_chat->askRunProposal({m_messageID, provider->id, m_choice.aspect, m_choice.resolution, *price});
}

void ProposalCard::paintEvent(QPaintEvent *)
{
    // The settled line is drawn without the tinted background.
    if (m_proposal.isSettled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(namedColor(NamedColor::appCoral, currentColorScheme()), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void ProposalCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The engine rows and shape chips are made again with the new language's texts, and the button
    // follows through syncRun.
    if (event->type() == QEvent::LanguageChange)
        rebuildChoices();
}

// --- ScriptCard ---

ScriptCard::ScriptCard(GeneralChatController &chat, Message message, ChatCardServices services, QWidget *parent)
    : QWidget(parent), m_chat(&chat), m_message(std::move(message)), m_script(m_message.script.value_or(Script{})),
      m_services(std::move(services))
{
    // m_script was filled from m_message, not from the parameter, which had been moved from by
    // then. This relies on m_message being declared before m_script. A message without a script
    // gives an empty one.
    setObjectName(QStringLiteral("chat.thread.script"));
    const ColorScheme scheme = currentColorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(symbolLabel(QStringLiteral("film"), namedColor(NamedColor::appCoral, scheme), 14, this));
    QLabel *title = cardLabel(m_script.title.isEmpty() ? text("Script") : m_script.title, 13, this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("chat.script.title"));
    header->addWidget(title, 1);
    m_busy = cardLabel(text("Making…"), 11, this);
    m_busy->setObjectName(QStringLiteral("chat.script.busy"));
    m_busy->setWordWrap(false);
    setInk(m_busy, secondaryColor(scheme));
    header->addWidget(m_busy);
    // Decided once for the life of the card: sync changes whether the button is enabled, but not
    // its text or kind.
    const bool opens = scriptOpensFilm(m_message.status, m_script);
    m_button = new TessaryButton(opens ? ButtonKind::secondary : ButtonKind::primary,
        opens ? text("Open film") : text("Make a film"), this);
    m_button->setObjectName(QStringLiteral("chat.script.film"));
    header->addWidget(m_button);
    column->addLayout(header);
    m_failure = cardLabel(QString(), 11, this);
    m_failure->setObjectName(QStringLiteral("chat.script.failure"));
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_failure, namedColor(NamedColor::appCoral, scheme));
    column->addWidget(m_failure);
    for (const Script::Scene &scene : m_script.scenes) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *number = cardLabel(QString::number(scene.index), 11, this);
        number->setFont(monospaceFont(11));
        number->setFixedWidth(22);
        number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setInk(number, secondaryColor(scheme));
        row->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        if (!scene.dialogue.isEmpty())
            texts->addWidget(cardLabel(scene.dialogue, 12, this));
        if (!scene.imagePrompt.isEmpty()) {
            QLabel *prompt = cardLabel(scene.imagePrompt, 11, this);
            setInk(prompt, secondaryColor(scheme));
            // Room for two lines: a line spacing of 14 px gives 30 px, and what goes beyond that
            // is cut off.
            prompt->setMaximumHeight(prompt->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(prompt);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    const QPointer<GeneralChatController> state(&chat);
    // The message, the script and the services are read when the click comes. The connection ends
    // with the card, and the guarded pointer covers a chat that is destroyed before it.
    connect(m_button, &QAbstractButton::clicked, this, [this, state] {
        if (state)
            state->requestMakeFilm(m_message.id, m_script, {m_services.refreshFilms, m_services.openFilm});
    });
    connect(&chat, &GeneralChatController::threadChanged, this, &ScriptCard::sync);
    // Sets the first state: until then the busy text would show and the empty failure label would
    // take up room.
    sync();
}

QString ScriptCard::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_services.localized ? m_services.localized(raw) : raw;
}

void ScriptCard::sync()
{
    const std::optional<QString> making = m_chat ? m_chat->makingFilm() : std::nullopt;
    // makingFilm names the message whose film is being made. A film of another message disables
    // this button too.
    m_button->setEnabled(!making);
    // An empty optional equals no ID, so the text is hidden when nothing is made. If "m2" is being
    // made, the card of "m1" has a disabled button but no busy text.
    m_busy->setVisible(making == m_message.id);
    const std::optional<QString> failure = m_chat ? m_chat->filmFailure(m_message.id) : std::nullopt;
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
}

void ScriptCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primaryColor(currentColorScheme()), 0.04));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace tessary::GeneralChat
