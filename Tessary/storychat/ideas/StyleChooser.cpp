/*
 * Offers the film's visual style as a strip of cards, the custom card first and then one per
 * option, with a text editor in a sheet for a style in the person's own words. Both ways end in
 * the idea state's settings, and the state's settingsChanged signal runs refresh, which marks the
 * cards from those settings, so a click sets no mark itself. rebuild makes the cards anew when the
 * options or the language change. A card's position in m_cards is its option's position in
 * m_options, so rebuild must follow a replacement of the options.
 */
#include "Tessary/storychat/ideas/StyleChooser.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/ideas/StyleCard.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessary {

namespace {

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

std::optional<QUrl> optionURL(const std::optional<ConfigurationURL> &url)
{
    if (!url)
        return std::nullopt;
    return url->url;
}

} // namespace

CustomStyleEditor::CustomStyleEditor(const QString &initial, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("customStyleEditor"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    m_title = new QLabel(this);
    m_title->setFont(uiFont(22));
    column->addWidget(m_title);
    m_hint = new QLabel(this);
    m_hint->setFont(uiFont(13));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    // What is pasted is held to twice the style's limit.
    m_editor = new SentTextField(kCustomStyleMaximumCharacters, this);
    m_editor->setObjectName(QStringLiteral("customStyleEditor.text"));
    m_editor->setFont(uiFont(13));
    m_editor->setFixedHeight(160);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlainText(initial);
    column->addWidget(m_editor);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new TessaryButton(ButtonKind::secondary, this);
    m_choose = new TessaryButton(ButtonKind::primary, this);
    m_choose->setObjectName(QStringLiteral("customStyleEditor.choose"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_choose);
    column->addLayout(buttons);

    // Connected after the initial text is in and both buttons exist: filling the editor above
    // calls nothing here, and the constructor ends by setting the button's state itself.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        refreshButton();
        emit textChanged(text());
    });
    connect(m_cancel, &QPushButton::clicked, this, &CustomStyleEditor::cancelled);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        if (isCustomStyleAcceptable(text()))
            emit chosen();
    });
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &CustomStyleEditor::restyle);
    retranslate();
    restyle();
    refreshButton();
}

QString CustomStyleEditor::text() const
{
    return m_editor->toPlainText();
}

// Replacing the text fires the editor's textChanged, so the button is refreshed and listeners hear
// of the new text as if it were typed.
void CustomStyleEditor::setText(const QString &value)
{
    m_editor->setPlainText(value);
}

void CustomStyleEditor::refreshButton()
{
    m_choose->setEnabled(isCustomStyleAcceptable(text()));
}

void CustomStyleEditor::retranslate()
{
    setWindowTitle(storyChatText("Custom style"));
    m_title->setText(storyChatText("Custom style"));
    m_hint->setText(storyChatText("Describe the lighting, palette, texture and visual references for your film."));
    m_cancel->setText(storyChatText("Cancel"));
    m_choose->setText(storyChatText("Choose style"));
}

void CustomStyleEditor::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appBackground, scheme));
    setPalette(palette);
    setTextColor(m_title, primaryColor(scheme));
    setTextColor(m_hint, secondaryColor(scheme));
    // HexArgb writes the alpha first, as in #ffffffff for opaque white, so a translucent colour
    // stays translucent in the style sheet.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-radius: 10px; "
                                           "padding: 12px; }")
                                .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                                    primaryColor(scheme).name(QColor::HexArgb)));
}

void CustomStyleEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

StyleChooser::StyleChooser(StoryChatIdeaState &state, std::vector<StoryboardCreationOptionConfiguration> options,
    Translate translate, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_options(std::move(options))
    , m_translate(std::move(translate))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_title = new QLabel(this);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    column->addWidget(m_title);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("styleChooser.strip"));
    scrollWithContent(*m_strip);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    auto *cards = new QHBoxLayout(m_row);
    cards->setContentsMargins(0, 2, 0, 16);
    cards->setSpacing(10);
    cards->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_strip->setWidget(m_row);
    // The strip lies on the background of whatever holds it (setWidget turns the fill on).
    m_row->setAutoFillBackground(false);
    // The 18 is the row's margins, 2 above and 16 below. The scroll bar's height is reserved even
    // while it is hidden, so a bar that appears does not cut the cards.
    m_strip->setFixedHeight(StyleCard::kHeight + 18 + m_strip->horizontalScrollBar()->sizeHint().height());
    column->addWidget(m_strip);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("styleChooser.caption"));
    m_caption->setFont(uiFont(11));
    m_caption->setWordWrap(true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_caption->setTextFormat(Qt::PlainText);
    // Three lines at most.
    m_caption->setMaximumHeight(QFontMetrics(m_caption->font()).lineSpacing() * 3);
    column->addWidget(m_caption);
    m_hint = new QLabel(this);
    m_hint->setFont(uiFont(11));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    connect(&m_state, &StoryChatIdeaState::settingsChanged, this, &StyleChooser::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StyleChooser::restyle);
    retranslate();
    restyle();
    rebuild();
}

// The sheet is opened on the window, so it is closed here rather than left open with its chooser
// gone.
StyleChooser::~StyleChooser()
{
    closeSheet();
}

void StyleChooser::setStyleOptions(std::vector<StoryboardCreationOptionConfiguration> options)
{
    // Equal options keep the present cards, and with them the scroll position and a running
    // preview.
    if (options == m_options)
        return;
    m_options = std::move(options);
    rebuild();
}

void StyleChooser::setImagePipeline(ImagePipeline *pipeline)
{
    // Kept for the cards that a later rebuild makes; the custom card has no picture and needs
    // none.
    m_pipeline = pipeline;
    for (StyleCard *card : std::as_const(m_cards))
        card->setImagePipeline(pipeline);
}

void StyleChooser::rebuild()
{
    auto *cards = static_cast<QHBoxLayout *>(m_row->layout());
    // Deleting a layout item leaves its widget alive, so both are deleted. The widgets go at once,
    // which means rebuild must not run from inside a card's own clicked signal.
    while (QLayoutItem *item = cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cards.clear();
    const QString style = m_state.settings().style;
    m_customCard = new StyleCard(storyChatText("Custom style"), std::nullopt, std::nullopt, std::nullopt,
        isCustomStyleSelected(style, m_options), m_row);
    m_customCard->setObjectName(QStringLiteral("styleChooser.custom"));
    connect(m_customCard, &QAbstractButton::clicked, this, &StyleChooser::editCustomStyle);
    cards->addWidget(m_customCard);
    for (std::size_t index = 0; index < m_options.size(); ++index) {
        const StoryboardCreationOptionConfiguration &option = m_options[index];
        auto *card = new StyleCard(m_translate ? m_translate(option.label) : option.label, optionURL(option.thumbnailURL),
            optionURL(option.videoURL), option.orientation, isStyleOptionSelected(option, style), m_row);
        card->setObjectName(QStringLiteral("styleChooser.card.") + option.id);
        // Copied into each card, so a function assigned later takes effect with the next rebuild.
        card->makeLoopEngine = makeLoopEngine;
        if (m_pipeline)
            card->setImagePipeline(m_pipeline);
        // The click captures a position instead of a reference into the vector, which would dangle
        // once the options are replaced; the option is looked up at the click.
        connect(card, &QAbstractButton::clicked, this, [this, index] {
            if (index < m_options.size())
                chooseStyle(m_options[index]);
        });
        cards->addWidget(card);
        m_cards.append(card);
    }
    // Forgetting the last target lets refresh scroll the new cards to the saved style again,
    // provided the view has been shown once and that style is not empty.
    m_scrolledTo.clear();
    refresh();
}

void StyleChooser::refresh()
{
    const QString style = m_state.settings().style;
    m_customCard->setSelected(isCustomStyleSelected(style, m_options));
    for (qsizetype index = 0; index < m_cards.size(); ++index)
        m_cards[index]->setSelected(isStyleOptionSelected(m_options[std::size_t(index)], style));
    const std::optional<QString> caption = styleCaption(style, m_options, m_translate);
    m_caption->setVisible(caption.has_value());
    m_caption->setText(caption.value_or(QString()));
    // The strip follows the style last read from the service, not the one being edited.
    const QString saved = m_state.saved().style;
    // Before the first showing the strip has no final layout to scroll, so showEvent arranges that
    // first move. Afterwards only a changed saved style or a rebuild scrolls, and a person's own
    // scrolling survives other settings changes.
    if (m_scrolledOnce && saved != m_scrolledTo)
        scrollToStyle(saved);
}

void StyleChooser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_scrolledOnce) {
        m_scrolledOnce = true;
        // Once the strip has its size and the cards their places.
        QMetaObject::invokeMethod(this, [this] { scrollToStyle(m_state.saved().style); }, Qt::QueuedConnection);
    }
}

void StyleChooser::scrollToStyle(const QString &style)
{
    // Remembered even when no card matches, so a custom or unknown style is not searched for on
    // each refresh.
    m_scrolledTo = style;
    for (qsizetype index = 0; index < m_cards.size(); ++index) {
        if (!isStyleOptionSelected(m_options[std::size_t(index)], style))
            continue;
        // New cards have no positions until the layout has run, so it is run before the geometry
        // is read.
        m_row->layout()->activate();
        const StyleCard *card = m_cards[index];
        const int centre = card->geometry().center().x();
        // Centres the card in the strip; the scroll bar limits values beyond its range. A square
        // card right after the custom one covers x 109 to 284, so its centre is 196, and a 300 px
        // wide viewport scrolls to 46.
        m_strip->horizontalScrollBar()->setValue(centre - m_strip->viewport()->width() / 2);
        return;
    }
}

void StyleChooser::chooseStyle(const StoryboardCreationOptionConfiguration &option)
{
    // Works on a copy of the current settings, so the other settings keep their edited values.
    StoryChatIdeaSettings settings = m_state.settings();
    settings.style = styleValueOf(option);
    m_state.setSettings(settings);
}

void StyleChooser::editCustomStyle()
{
    // The editor starts from the current style, whether it came from a card or was typed.
    // m_styleText then follows each edit.
    m_styleText = m_state.settings().style;
    // An open sheet is filled again instead of opening a second one.
    if (m_sheet) {
        if (CustomStyleEditor *editor = customStyleEditor())
            editor->setText(m_styleText);
        return;
    }
    auto *editor = new CustomStyleEditor(m_styleText);
    connect(editor, &CustomStyleEditor::textChanged, this, [this](const QString &typed) { m_styleText = typed; });
    connect(editor, &CustomStyleEditor::cancelled, this, &StyleChooser::closeSheet);
    connect(editor, &CustomStyleEditor::chosen, this, &StyleChooser::chooseCustomStyle);
    m_sheet = new SheetDialog(window(), editor);
    m_sheet->setObjectName(QStringLiteral("styleChooser.sheet"));
    connect(m_sheet, &QDialog::finished, this, [this] { m_sheet.clear(); });
    m_sheet->open();
}

void StyleChooser::chooseCustomStyle()
{
    if (!isCustomStyleAcceptable(m_styleText))
        return;
    StoryChatIdeaSettings settings = m_state.settings();
    settings.style = m_styleText.trimmed();
    m_state.setSettings(settings);
    closeSheet();
}

CustomStyleEditor *StyleChooser::customStyleEditor() const
{
    return m_sheet ? qobject_cast<CustomStyleEditor *>(m_sheet->view()) : nullptr;
}

void StyleChooser::closeSheet()
{
    if (!m_sheet)
        return;
    SheetDialog *sheet = m_sheet;
    m_sheet.clear();
    // Without this, finished would call back into this view, which may be in its destructor. The
    // pointer is cleared first, so a nested call returns at the check above.
    sheet->disconnect(this);
    sheet->reject();
}

void StyleChooser::retranslate()
{
    m_title->setText(storyChatText("Visual style"));
    m_hint->setText(storyChatText(
        "Choosing a style does not start generation. Save your settings to apply them to future requests."));
    // In the constructor this runs before the first card exists, and rebuild follows there. Later
    // the cards must be built anew, because a card takes its title at construction and does not
    // change it.
    if (m_customCard)
        rebuild();
}

// The cards are left out because they listen to the appearance themselves.
void StyleChooser::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setTextColor(m_title, primaryColor(scheme));
    setTextColor(m_caption, secondaryColor(scheme));
    setTextColor(m_hint, secondaryColor(scheme));
}

void StyleChooser::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
