/*
 * Shows the sheet that turns an idea into lyrics, as a view of a run that holds the idea, the
 * stage and the variants. Input goes to the run, and the run's changed signal leads to redraw,
 * which sets texts, visibility and button states from the current stage. The main button asks for
 * a price first and confirms in a second step, so the credits are not spent by the first click.
 * Once the run is ready, fillVariants builds a card for each variant; using one hands it to the
 * run and then calls the close callback.
 */
#include "Tessary/music/creation/MusicLyricsSheet.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QHBoxLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// English keys: each is translated when its chip is made, and the translated text is what becomes
// the idea.
constexpr const char *kExamples[] = {"Write a gospel song", "Write an indie hit", "Write a love ballad",
    "Write a rap about the city at night", "Write a children's song about the sea"};

// Each boundary found after the start closes one user-perceived character, so an "e" followed by a
// combining accent counts as 1, where QString::size would say 2. An empty text gives 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Plain text is forced because some labels show text from outside, such as titles, lyrics and
// failure messages; a "<b>" in them must appear as typed and not act as markup.
QLabel *textLabel(const QFont &font, QWidget *parent)
{
    QLabel *label = wrappedLabel(QString(), font, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The sheet keeps a reference to the model, which must therefore outlive it. The run is tested
// before use in the handlers, and the sheet leaves its closing to the callback.
MusicLyricsSheet::MusicLyricsSheet(AppModel &model, MusicLyricsRun &run, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_run(&run)
    , m_close(std::move(close))
    // What is pasted is held to twice the idea's limit (the idea then keeps its limit's worth).
    , m_idea(new SentTextField(MusicLyricsRun::kIdeaLimit, this))
    , m_counter(textLabel(uiFont(10), this))
    , m_spinner(new QProgressBar(this))
    , m_stageText(textLabel(uiFont(12), this))
    , m_variants(new QScrollArea(this))
    , m_cancel(new TessaryButton(ButtonKind::secondary, this))
    , m_action(new TessaryButton(ButtonKind::primary, this))
{
    setObjectName(QStringLiteral("MusicLyricsSheet"));
    setFixedWidth(520);
    const ColorScheme scheme = currentColorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel *heading = textLabel(uiFont(16, QFont::DemiBold), this);
    heading->setText(text(QStringLiteral("Write lyrics")));
    setWindowTitle(heading->text());
    column->addWidget(heading);

    m_idea->setObjectName(QStringLiteral("MusicLyricsSheet.idea"));
    m_idea->setPlaceholderText(text(QStringLiteral("What is the song about?")));
    m_idea->setAccessibleName(m_idea->placeholderText());
    m_idea->setFont(uiFont(13));
    m_idea->setTabChangesFocus(true);
    const int line = QFontMetrics(m_idea->font()).lineSpacing();
    // Room for three lines plus 18 pixels for the field's surroundings: a line spacing of 16 gives
    // 66.
    m_idea->setFixedHeight(line * 3 + 18);
    // The run's idea is filled in before the handler is connected, so opening the sheet does not
    // count as typing.
    m_idea->setPlainText(run.idea());
    connect(m_idea, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_run)
            return;
        const QString typed = m_idea->toPlainText();
        // The run decides what is kept. If its idea differs from the typed text, the field is set
        // back to it with signals blocked, as otherwise setting the text would enter this handler
        // again.
        m_run->setIdea(typed);
        if (m_run->idea() != typed) {
            // Cut to the limit: the text shown is the idea kept, the cursor at its end.
            const QSignalBlocker quiet(m_idea);
            m_idea->setPlainText(m_run->idea());
            m_idea->moveCursor(QTextCursor::End);
        }
        // The counter and the price button both depend on the idea, so they are brought up to date
        // after each edit.
        redraw();
    });
    column->addWidget(m_idea);
    m_counter->setObjectName(QStringLiteral("MusicLyricsSheet.counter"));
    m_counter->setAlignment(Qt::AlignRight);
    m_counter->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_counter->setStyleSheet(textColorRule(secondaryColor(scheme)));
    column->addWidget(m_counter);

    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("MusicLyricsSheet.examples"));
    auto *flow = new FlowLayout(6, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const char *example : kExamples) {
        auto *chip = new TessaryButton(ButtonKind::secondary, text(QString::fromUtf8(example)), chips);
        chip->setObjectName(QStringLiteral("MusicLyricsSheet.example"));
        chip->setLabelSize(11);
        // Signals are on here, so an example takes the same way as typed text: into the run, cut
        // if needed, then redrawn. It replaces what was in the field.
        connect(chip, &QPushButton::clicked, this, [this, chip] { m_idea->setPlainText(chip->text()); });
        flow->addWidget(chip);
    }
    // The rows the chips wrap into at the sheet's inner width.
    chips->setFixedHeight(flow->heightForWidth(520 - 40));
    column->addWidget(chips);

    auto *stageRow = new QHBoxLayout();
    stageRow->setSpacing(8);
    m_spinner->setObjectName(QStringLiteral("MusicLyricsSheet.spinner"));
    // A range from 0 to 0 makes the progress bar a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(60, 6);
    stageRow->addWidget(m_spinner);
    m_stageText->setObjectName(QStringLiteral("MusicLyricsSheet.stageText"));
    stageRow->addWidget(m_stageText, 1);
    column->addLayout(stageRow);

    m_variants->setObjectName(QStringLiteral("MusicLyricsSheet.variants"));
    scrollWithContent(*m_variants);
    m_variants->setWidgetResizable(true);
    m_variants->setFrameShape(QFrame::NoFrame);
    m_variants->setMaximumHeight(320);
    // The holder needs no parent here, since the scroll area takes ownership of it in setWidget.
    // The cards are added later by fillVariants.
    auto *cards = new QWidget();
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    m_variants->setWidget(cards);
    column->addWidget(m_variants);

    auto *buttons = new QHBoxLayout();
    m_cancel->setObjectName(QStringLiteral("MusicLyricsSheet.cancel"));
    m_cancel->setText(text(QStringLiteral("Cancel")));
    m_action->setObjectName(QStringLiteral("MusicLyricsSheet.action"));
    m_action->setLabelSize(13);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_putAway = makePutAwayButton([this](const QString &key) { return text(key); },
        QStringLiteral("MusicLyricsSheet.putAway"), this);
    m_putAway->setLabelSize(13);
    buttons->addWidget(m_putAway);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    // The run is cancelled first and the close callback comes last, so this handler does nothing
    // more with the sheet once its owner has been told to close it.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->cancel();
        if (m_close)
            m_close();
    });
    // Putting the request away goes to the run alone; the sheet is not closed here.
    connect(m_putAway, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->putAway();
    });
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Over a lost request that is never sent again the button looks in My work: nothing is sent.
        if (m_run && m_run->heldButton() == HeldCallButton::lookInMyWork) {
            lookInMyWork(m_model, this);
            return;
        }
        if (!m_run)
            return;
        // The stage is read at the click and not when the button was drawn. A quoted price is
        // confirmed, a lost request is asked for again through the same call, and any other stage
        // asks for the price.
        const auto which = m_run->stage().which;
        if (which == MusicLyricsRun::Stage::Case::quoted || which == MusicLyricsRun::Stage::Case::lost)
            (void)m_run->confirm();
        else
            (void)m_run->askPrice();
    });
    connect(&run, &MusicLyricsRun::changed, this, &MusicLyricsSheet::redraw);
    // The first drawing is done by hand, since the run may already be past editing when the sheet
    // opens and need not signal a change.
    redraw();
}

QString MusicLyricsSheet::text(const QString &english) const
{
    return m_model.localized(english);
}

// Gets the keys that the focused child leaves unhandled. Both shortcuts click the real buttons, so
// their handlers stay the single place for what happens.
void MusicLyricsSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_cancel->click();
        return;
    }
    // Enter acts here only on a quoted price; in the other stages this method neither asks for a
    // price nor repeats a lost request.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_run
        && m_run->stage().which == MusicLyricsRun::Stage::Case::quoted) {
        m_action->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sets every stage-dependent part anew on each call, so it may run at any time and in any order of
// stages. A part left out of one branch would keep its look from the stage before.
void MusicLyricsSheet::redraw()
{
    using Case = MusicLyricsRun::Stage::Case;
    if (!m_run)
        return;
    const ColorScheme scheme = currentColorScheme();
    const MusicLyricsRun::Stage stage = m_run->stage();
    // A failed run can be edited and priced again, like a fresh one. A lost one can't, because its
    // request may already have been sent.
    const bool editing = stage.which == Case::editing || stage.which == Case::failed;
    // The text is set only when it differs: setting it resets the cursor and the undo history,
    // which would disturb typing.
    if (m_idea->toPlainText() != m_run->idea()) {
        const QSignalBlocker quiet(m_idea);
        m_idea->setPlainText(m_run->idea());
        m_idea->moveCursor(QTextCursor::End);
    }
    // Outside editing the field is locked against typing, so the idea on screen stays the one the
    // price or the lyrics belong to.
    m_idea->setReadOnly(!editing);
    // Counted in user-perceived characters, so an emoji with modifiers adds 1.
    m_counter->setText(QStringLiteral("%1/%2").arg(graphemeCount(m_run->idea())).arg(MusicLyricsRun::kIdeaLimit));
    m_spinner->setVisible(stage.which == Case::checking || stage.which == Case::writing);
    QString shown;
    QColor color = primaryColor(scheme);
    if (stage.which == Case::quoted)
        shown = text(QStringLiteral("The server asks %@ credits for this. Nothing is spent until you confirm."))
                    .replace(QLatin1String("%@"), musicPriceText(stage.cost));
    else if (stage.which == Case::writing)
        shown = text(QStringLiteral("Writing…"));
    else if (stage.which == Case::failed || stage.which == Case::lost) {
        // Both stages bring their own message, shown in the warning colour.
        shown = stage.text;
        color = namedColor(NamedColor::appCoral, scheme);
    }
    // Checking, editing and ready have no message, and the label then gives up its space.
    m_stageText->setVisible(!shown.isEmpty());
    m_stageText->setText(shown);
    m_stageText->setStyleSheet(textColorRule(color));
    m_variants->setVisible(stage.which == Case::ready);
    if (stage.which == Case::ready)
        fillVariants();

    // Hidden while a price is checked or lyrics are written, so no second request can be started
    // from it, and when ready, where each card has its own button.
    m_action->setVisible(editing || stage.which == Case::quoted || stage.which == Case::lost);
    // Shown under the same condition that makes the main button look in My work.
    if (m_putAway)
        m_putAway->setVisible(m_run->heldButton() == HeldCallButton::lookInMyWork);
    if (stage.which == Case::lost) {
        // The request that was sent, asked for again without paying twice.
        m_action->setText(text(heldCallButtonTitle(m_run->heldButton())));
        // Enabled explicitly, because the editing branch may have left the button disabled.
        m_action->setEnabled(true);
        m_action->setDefault(true);
    } else if (stage.which == Case::quoted) {
        // The price is put in after the translation, as the lookup needs the key with its
        // placeholder.
        m_action->setText(text(QString::fromUtf8("Confirm · %@ cr")).replace(QLatin1String("%@"), musicPriceText(stage.cost)));
        m_action->setEnabled(true);
        m_action->setDefault(true);
    } else {
        m_action->setText(text(QStringLiteral("Check the price")));
        m_action->setEnabled(m_run->canAskPrice());
        m_action->setDefault(false);
    }
}

// Called from redraw, which has already checked m_run. The cards are rebuilt only when the number
// of variants differs from the number last built, so repeated redraws in the ready stage keep the
// cards and any text selected in them.
void MusicLyricsSheet::fillVariants()
{
    const std::vector<MusicLyricsRun::Variant> &variants = m_run->variants();
    if (int(variants.size()) == m_shownVariants)
        return;
    m_shownVariants = int(variants.size());
    // takeAt hands the item over to the caller, so the item and its widget are both deleted here.
    // The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme scheme = currentColorScheme();
    QWidget *holder = m_variants->widget();
    for (const MusicLyricsRun::Variant &variant : variants) {
        auto *card = new QWidget(holder);
        card->setObjectName(QStringLiteral("MusicLyricsSheet.variant"));
        card->setAttribute(Qt::WA_StyledBackground);
        // The selector names the card by its object name, so the labels inside don't get a
        // background of their own. The dot in the name is escaped because it would otherwise start
        // a class selector.
        card->setStyleSheet(QStringLiteral("#MusicLyricsSheet\\.variant { border-radius: 10px; background: %1; }")
                                .arg(withOpacity(primaryColor(scheme), 0.04).name(QColor::HexArgb)));
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(10, 10, 10, 10);
        lines->setSpacing(6);
        auto *header = new QHBoxLayout();
        QLabel *title = textLabel(uiFont(13, QFont::DemiBold), card);
        title->setText(variant.title.isEmpty() ? text(QStringLiteral("Untitled")) : variant.title);
        header->addWidget(title, 1);
        auto *use = new TessaryButton(ButtonKind::primary, text(QStringLiteral("Use these lyrics")), card);
        use->setObjectName(QStringLiteral("MusicLyricsSheet.use"));
        use->setLabelSize(13);
        // The variant is captured by value, so the button does not depend on the run's list
        // staying as it is. The run receives it before the close callback is called.
        connect(use, &QPushButton::clicked, this, [this, variant] {
            if (m_run)
                m_run->useVariant(variant);
            if (m_close)
                m_close();
        });
        header->addWidget(use);
        lines->addLayout(header);
        QLabel *body = textLabel(uiFont(11), card);
        body->setStyleSheet(textColorRule(secondaryColor(scheme)));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // At most eight lines on the card.
        const QStringList rows = variant.text.split(QLatin1Char('\n'));
        // Only the card's preview is shortened; the button passes on the variant with its full
        // text.
        body->setText(rows.mid(0, 8).join(QLatin1Char('\n')));
        // The height is capped as well, because a long row wraps and eight rows can then take more
        // than eight lines. A line spacing of 14 gives 114 pixels.
        body->setMaximumHeight(QFontMetrics(body->font()).lineSpacing() * 8 + 2);
        lines->addWidget(body);
        m_cards->addWidget(card);
    }
    // The stretch takes spare height, so the cards stay at the top at their own size.
    m_cards->addStretch(1);
    // As tall as the cards, up to 320 pixels; a longer list scrolls. (The new cards are not shown yet, so the
    // holder's layout does not count them.)
    int height = 0;
    // Spacing is added from the second card on, when the height is no longer 0: three cards of 100
    // with gaps of 10 make exactly 320, and a fourth makes 430, which is cut to 320. The stretch
    // has no widget and is skipped.
    for (int index = 0; index < m_cards->count(); ++index)
        if (QWidget *card = m_cards->itemAt(index)->widget())
            height += card->sizeHint().height() + (height > 0 ? m_cards->spacing() : 0);
    m_variants->setFixedHeight(std::min(320, height));
}

} // namespace tessary
