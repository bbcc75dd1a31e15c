/*
 * Shows the styles of one creation field as a horizontal strip of cards, with one sheet to add a
 * custom style and another to preview an option. The answer in NewStoryboardState decides what is
 * chosen: card clicks and sheets write it with setAnswer, and answersChanged leads back to
 * syncSelection. rebuild reads the stored and offered styles and remakes the cards only when they
 * differ from those shown. m_styleIndex is the arrows' position in the strip, counted in the order
 * of cardAt. Scrolling, resizing, showing and hiding update which cards count as on screen, and
 * with that which clips have players.
 */
#include "Tessary/storyboard/ui/creation/StoryboardStyleGallery.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentState.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace tessary {

namespace {

constexpr qreal kSectionRadius = 20;
constexpr int kArrowSide = 32;
constexpr int kArrowOverhang = 6;

// The English text is itself the key for the translation. It is read as UTF-8 because some
// literals hold characters outside ASCII, such as the ellipsis in the name field's placeholder.
QString galleryText(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

QColor white()
{
    return primaryColor(ColorScheme::dark);
}

// An option without an address gives nullopt, which a card takes as having no picture or no clip.
std::optional<QUrl> mediaURL(const std::optional<ConfigurationURL> &url)
{
    if (!url)
        return std::nullopt;
    return httpsURL(url->url);
}

// The card that adds a style of the person's own: a plus and "Custom" in violet on violet at 6 %, inside a dashed
// violet frame.
class AddStyleCard final : public QAbstractButton {
public:
    explicit AddStyleCard(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("styleGalleryAdd"));
        setFixedSize(StoryboardStyleCard::kNarrowWidth, StoryboardStyleCard::kHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setText(galleryText("Custom"));
        setToolTip(galleryText("Add your own style"));
        setAccessibleName(toolTip());
    }

    [[nodiscard]] QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor violet = StoryboardPalette::violet();
        // Half the 1.5 px pen width is taken off each side, so the dashed frame is not cut at the
        // widget's edge.
        const QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(bounds, StoryboardStyleCard::kRadius, StoryboardStyleCard::kRadius);
        painter.fillPath(shape, withOpacity(violet, 0.06));
        QPen dashed(withOpacity(violet, hasFocus() ? 1.0 : 0.5), 1.5);
        // Qt counts dash lengths in pen widths, so dividing by 1.5 gives dashes of 6 px and gaps
        // of 4 px.
        dashed.setDashPattern({6 / 1.5, 4 / 1.5});
        painter.setPen(dashed);
        painter.drawPath(shape);
        // On the 120 by 214 px card the plus starts at 49, 85. QRect::bottom() is inclusive and
        // gives 106, so the caption below starts at 114.
        const QRect glyph(QPoint(width() / 2 - 11, height() / 2 - 22), QSize(22, 22));
        symbolIcon(QStringLiteral("plus"), violet).paint(&painter, glyph);
        painter.setPen(violet);
        painter.setFont(uiFont(11, QFont::DemiBold));
        painter.drawText(QRect(0, glyph.bottom() + 8, width(), 18), Qt::AlignHCenter | Qt::AlignTop, galleryText("Custom"));
    }
};

// A round arrow over an end of the strip: a chevron in white on black at 60 %, ringed with white at 12 %.
class StripArrow final : public QAbstractButton {
public:
    StripArrow(QString symbol, QString name, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
    {
        setObjectName(name);
        setFixedSize(kArrowSide, kArrowSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(withOpacity(primaryColor(ColorScheme::light), 0.6));
        // The brighter ring is the arrow's only sign of keyboard focus.
        painter.setPen(QPen(withOpacity(white(), hasFocus() ? 0.6 : 0.12), 1));
        painter.drawEllipse(bounds);
        symbolIcon(m_symbol, white()).paint(&painter, rect().adjusted(10, 10, -10, -10));
    }

private:
    QString m_symbol;
};

} // namespace

// MARK: StoryboardCustomStyleSheet

StoryboardCustomStyleSheet::StoryboardCustomStyleSheet(std::function<void(const CustomStyle &)> add, QWidget *parent)
    : QWidget(parent)
    , m_onAdd(std::move(add))
    , m_name(new QLineEdit(this))
    // What is pasted is held to twice the description's limit.
    , m_description(new SentTextField(kCustomStyleTextLimit, this))
{
    setObjectName(QStringLiteral("customStyleSheet"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(symbolIcon(QStringLiteral("paintpalette.fill"), StoryboardPalette::violet()).pixmap(QSize(20, 20)));
    head->addWidget(glyph);
    auto *title = new QLabel(galleryText("Add Custom Style"), this);
    title->setFont(uiFont(17, QFont::Bold));
    head->addWidget(title, 1);
    column->addLayout(head);

    auto *nameTitle = new QLabel(galleryText("Style Name"), this);
    nameTitle->setFont(uiFont(12, QFont::DemiBold));
    column->addWidget(nameTitle);
    m_name->setObjectName(QStringLiteral("customStyleName"));
    m_name->setPlaceholderText(galleryText("e.g. Neon Cyberpunk, Soft Pastel…"));
    nameTitle->setBuddy(m_name);
    column->addWidget(m_name);
    auto *descriptionTitle = new QLabel(galleryText("Style Description"), this);
    descriptionTitle->setFont(uiFont(12, QFont::DemiBold));
    column->addWidget(descriptionTitle);
    m_description->setObjectName(QStringLiteral("customStyleDescription"));
    // Tab moves on to the buttons instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    const int line = m_description->fontMetrics().lineSpacing();
    // The field stands between two and four lines high; with a line spacing of 15 px that is 46 to
    // 76 px.
    m_description->setMinimumHeight(2 * line + 16);
    m_description->setMaximumHeight(4 * line + 16);
    descriptionTitle->setBuddy(m_description);
    column->addWidget(m_description);

    auto *buttons = new QHBoxLayout;
    m_cancel = new TessaryButton(ButtonKind::secondary, galleryText("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_add = new TessaryButton(ButtonKind::primary, galleryText("Add Style"), this);
    m_add->setObjectName(QStringLiteral("addStyle"));
    m_add->setDefault(true);
    // The name starts empty, and textChanged fires only on a change, so the button has to be
    // disabled here first.
    m_add->setEnabled(false);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this,
        [this](const QString &name) { m_add->setEnabled(!name.trimmed().isEmpty()); });
    connect(m_cancel, &QAbstractButton::clicked, this, &StoryboardCustomStyleSheet::finished);
    // Shared by the button and the Return key. Return in the name field does not depend on the
    // button being enabled, so the input is checked again here, and without a usable style the
    // sheet stays open.
    const auto submit = [this] {
        const std::optional<CustomStyle> style = enteredCustomStyle(m_name->text(), m_description->toPlainText());
        if (!style)
            return;
        // Taking the callback out of m_onAdd lets it run once at most. Return in a dialog can
        // reach both returnPressed and the default button, and the second pass then finds an empty
        // function and adds nothing.
        if (const auto add = std::exchange(m_onAdd, nullptr))
            add(*style);
        // Sent after the callback, because the receiver closes the dialog that holds this view.
        emit finished();
    };
    connect(m_add, &QAbstractButton::clicked, this, submit);
    connect(m_name, &QLineEdit::returnPressed, this, submit);
    m_name->setFocus();
}

// MARK: StoryboardStylePreview

namespace {

// A picture fitted whole into the space it is given.
class FittedPicture final : public QWidget {
public:
    FittedPicture(const QImage &image, QWidget *parent)
        : QWidget(parent)
        , m_picture(QPixmap::fromImage(image))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawPicture(painter, rect(), m_picture, ImageContentMode::fit);
    }

private:
    QPixmap m_picture;
};

} // namespace

// Builds the view once from the option as it is now; a later change of the answer does not alter
// the button's text. Choosing goes through the callback, and closing is left to whoever listens to
// finished.
StoryboardStylePreview::StoryboardStylePreview(AppModel &model, StoryboardCreationOption option, bool selected,
    std::function<void()> choose, StyleLoopPlayer::MakeEngine makeEngine, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stylePreview"));
    setMinimumSize(520, 640);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(model.localized(option.label), this);
    title->setObjectName(QStringLiteral("stylePreviewTitle"));
    title->setFont(uiFont(17, QFont::Bold));
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("stylePreviewClose"));
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAutoRaise(true);
    close->setAccessibleName(galleryText("Close"));
    close->setToolTip(galleryText("Close"));
    m_close = close;
    head->addWidget(close);
    column->addLayout(head);

    // The picture fitted whole, the clip over it: a spinner while the picture loads, "Preview unavailable" without
    // a picture that can be read.
    auto *media = new QWidget(this);
    media->setObjectName(QStringLiteral("stylePreviewMedia"));
    media->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Picture and clip share the grid's single cell, so both take the full area and the clip,
    // added later, lies on top.
    auto *stack = new QGridLayout(media);
    stack->setContentsMargins(0, 0, 0, 0);
    // The function builds the widget for one loading phase, as a child of the parent it is handed.
    // Failure leaves the switch and ends at the label, so a widget is returned in each case.
    m_picture = new CachedPhaseImage(StoryboardStyleCard::kPictureMaxPixel,
        [](const CachedImagePhase &phase, QWidget *parent) -> QWidget * {
            switch (phase.kind) {
            case CachedImagePhase::Kind::empty: {
                auto *holder = new QWidget(parent);
                auto *centre = new QHBoxLayout(holder);
                auto *spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, holder);
                spinner->setFixedSize(28, 28);
                centre->addWidget(spinner, 0, Qt::AlignCenter);
                return holder;
            }
            case CachedImagePhase::Kind::success:
                return new FittedPicture(phase.image, parent);
            case CachedImagePhase::Kind::failure:
                break;
            }
            auto *unavailable = new QLabel(galleryText("Preview unavailable"), parent);
            unavailable->setObjectName(QStringLiteral("stylePreviewUnavailable"));
            unavailable->setAlignment(Qt::AlignCenter);
            unavailable->setFont(uiFont(15, QFont::DemiBold));
            unavailable->setForegroundRole(QPalette::PlaceholderText);
            return unavailable;
        },
        media);
    m_picture->setURL(mediaURL(option.thumbnailURL));
    stack->addWidget(m_picture, 0, 0);
    // Without a clip no player is made and m_player keeps its initial value.
    if (const std::optional<QUrl> clip = mediaURL(option.videoURL)) {
        m_player = new StyleLoopPlayer(*clip, true, media, std::move(makeEngine));
        stack->addWidget(m_player, 0, 0);
    }
    column->addWidget(media, 1);

    m_select = new TessaryButton(ButtonKind::primary, selected ? galleryText("Selected") : galleryText("Select"), this);
    m_select->setObjectName(QStringLiteral("stylePreviewSelect"));
    m_select->setIcon(symbolIcon(selected ? QStringLiteral("checkmark") : QStringLiteral("hand.tap")));
    m_select->setDefault(true);
    m_select->setAutoDefault(true);
    column->addWidget(m_select, 0, Qt::AlignHCenter);
    // The answer is set before finished closes the sheet. The callback may be empty, in which case
    // the button only closes; the close button never calls it.
    connect(m_select, &QAbstractButton::clicked, this, [this, choose = std::move(choose)] {
        if (choose)
            choose();
        emit finished();
    });
    connect(close, &QAbstractButton::clicked, this, &StoryboardStylePreview::finished);
}

// MARK: NewStoryboardStyleGallery

NewStoryboardStyleGallery::NewStoryboardStyleGallery(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_field(std::move(field))
    , m_defaults(standardDefaultsOf(model))
{
    // The frame, the strip, the add card and the arrows are made once here. Only the style cards
    // are replaced later, by rebuild.
    setObjectName(QStringLiteral("newStoryboardStyleGallery"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(symbolIcon(QStringLiteral("paintpalette.fill"), StoryboardPalette::coral()).pixmap(QSize(16, 16)));
    head->addWidget(glyph);
    auto *title = new QLabel(model.localized(m_field.label), this);
    title->setObjectName(QStringLiteral("styleGalleryTitle"));
    title->setFont(uiFont(15, QFont::Bold));
    head->addWidget(title, 1);
    column->addLayout(head);
    m_unreadable = new QLabel(galleryText("Your saved styles could not be read."), this);
    m_unreadable->setObjectName(QStringLiteral("styleGalleryUnreadable"));
    m_unreadable->setFont(uiFont(12));
    m_unreadable->setWordWrap(true);
    m_unreadable->setForegroundRole(QPalette::PlaceholderText);
    // Hidden until rebuild has asked the store whether the saved styles can be read.
    m_unreadable->hide();
    column->addWidget(m_unreadable);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("styleGalleryStrip"));
    scrollWithContent(*m_strip);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(false);
    m_strip->viewport()->setAutoFillBackground(false);
    // The 12 px are the row's margins of 6 px above and below, so a card fits exactly: 214 + 12 =
    // 226 px.
    m_strip->setFixedHeight(StoryboardStyleCard::kHeight + 12);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("styleGalleryRow"));
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(2, 6, 2, 6);
    m_rowLayout->setSpacing(10);
    // The row takes the size its cards need rather than the viewport's, and whatever is wider than
    // the viewport becomes the scroll range.
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_strip->setWidget(m_row);
    // The section's card shows through the strip in both appearances (setWidget turns the fill on).
    m_row->setAutoFillBackground(false);
    column->addWidget(m_strip);
    // Added to the layout first and never deleted by rebuild, so it stays at the front while the
    // cards appended after it come and go. cardAt relies on that for index 0.
    m_addCard = new AddStyleCard(m_row);
    m_rowLayout->addWidget(m_addCard);
    connect(m_addCard, &QAbstractButton::clicked, this, &NewStoryboardStyleGallery::openCustomStyleSheet);

    // The arrows are children of the gallery, not of the strip, so they do not scroll with the
    // cards and can reach past the strip's edges.
    m_previous = new StripArrow(QStringLiteral("chevron.backward"), QStringLiteral("styleGalleryPrevious"), this);
    m_previous->setAccessibleName(galleryText("Previous styles"));
    m_next = new StripArrow(QStringLiteral("chevron.forward"), QStringLiteral("styleGalleryNext"), this);
    m_next->setAccessibleName(galleryText("More styles"));
    connect(m_previous, &QAbstractButton::clicked, this, &NewStoryboardStyleGallery::showPreviousStyles);
    connect(m_next, &QAbstractButton::clicked, this, &NewStoryboardStyleGallery::showNextStyles);

    // Also fires for each step of the scroll animation, so players are made and dropped while the
    // strip is moving.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this, &NewStoryboardStyleGallery::updateOnScreen);
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardStyleGallery::syncSelection);
    connect(&state, &NewStoryboardState::styleRevealed, this, &NewStoryboardStyleGallery::revealChosenStyle);
    // There may be no projects object; the strip then works without server styles, as rebuild
    // allows for it too.
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::creationOptionsChanged, this, &NewStoryboardStyleGallery::rebuild);
    // Must follow everything above, since rebuild uses the notice, the row, the scroll bar and
    // both arrows.
    rebuild();
}

NewStoryboardStyleGallery::~NewStoryboardStyleGallery() = default;

void NewStoryboardStyleGallery::setMakeLoopEngine(StyleLoopPlayer::MakeEngine makeEngine)
{
    // Kept as a member because cards made by a later rebuild and the preview sheet need the
    // function too. Custom cards are left out below, as they are made without a clip.
    m_makeEngine = std::move(makeEngine);
    for (StoryboardStyleCard *card : m_optionCards) {
        card->makeLoopEngine = m_makeEngine;
        // A player made before comes again with the new engine.
        if (card->isOnScreen()) {
            // setOnScreen ignores a value it already has, so the card goes off, which deletes the
            // player, and on again, which makes one with the new function.
            card->setOnScreen(false);
            card->setOnScreen(true);
        }
    }
}

// The size of this list bounds m_styleIndex, and positions in it are passed to cardAt, so both
// must keep the same order.
QStringList NewStoryboardStyleGallery::identities() const
{
    return styleStripIdentities(m_customs, m_options);
}

// Runs at construction, when the creation options change and after a custom style is added or
// removed. It reads everything afresh, so callers change the store first and then call it.
void NewStoryboardStyleGallery::rebuild()
{
    const CustomStyleStore store(m_defaults.get());
    std::vector<CustomStyle> customs = store.styles();
    std::vector<StoryboardCreationOption> options;
    if (const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        options = galleryStyleOptions(m_field, projects->serverStyles());
    else
        options = galleryStyleOptions(m_field, {});
    // Set before the early return, because the store can become unreadable or readable while the
    // lists stay equal.
    m_unreadable->setVisible(store.isUnreadable());
    // The same cards: only the chosen one may have changed (the players and the scroll position stay).
    if (m_built && customs == m_customs && options == m_options) {
        syncSelection();
        return;
    }
    // On the first run both lists may be empty and so equal to the empty members. Without this
    // flag the arrows would then never be brought into their first state.
    m_built = true;
    m_customs = std::move(customs);
    m_options = std::move(options);
    // Deleting a widget also takes it out of its layout and its parent, so only the pointer lists
    // are left to clear.
    for (StoryboardStyleCard *card : m_customCards)
        delete card;
    for (StoryboardStyleCard *card : m_optionCards)
        delete card;
    m_customCards.clear();
    m_optionCards.clear();

    for (const CustomStyle &style : m_customs) {
        // A custom style has neither picture nor clip, is narrow and cannot be previewed.
        // Selection starts as false here and is set by syncSelection at the end.
        auto *card = new StoryboardStyleCard(style.name, std::nullopt, std::nullopt, false, false, false, m_row);
        card->setObjectName(QStringLiteral("styleCard.c:") + style.name);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        // The answer for a custom style is a text derived from it, not an id. syncSelection
        // derives the same text again to find the card.
        const QString chosen = customStyleText(style);
        connect(card, &QAbstractButton::clicked, this, [this, chosen] {
            if (m_state)
                m_state->setAnswer(m_field.id, JSONValue(chosen));
        });
        connect(card, &QWidget::customContextMenuRequested, this, [this, card, style](const QPoint &position) {
            // The cards are made again when the creation options change: the menu is the strip's, and Remove acts
            // on the style only while the strip still shows it.
            QMenu *menu = makeItemMenu(this, QStringLiteral("styleCard.menu"));
            QAction *remove = menu->addAction(galleryText("Remove this style"));
            remove->setObjectName(QStringLiteral("removeStyle"));
            // Looks the style up by value at the moment it is asked, so the action holds no
            // pointer to a card that a rebuild may have deleted meanwhile.
            const auto listed = [this, style]() -> std::optional<CustomStyle> {
                const bool held = std::find(m_customs.begin(), m_customs.end(), style) != m_customs.end();
                return held ? std::optional(style) : std::nullopt;
            };
            connect(remove, &QAction::triggered, this,
                forListedItem(this, listed, [this](const CustomStyle &chosen) { removeCustomStyle(chosen); }));
            showItemMenu(menu, card->mapToGlobal(position));
        });
        m_rowLayout->addWidget(card);
        m_customCards.push_back(card);
    }
    for (const StoryboardCreationOption &option : m_options) {
        // Unlike the custom cards these can have a picture, a clip and the wide format, and they
        // offer the preview.
        auto *card = new StoryboardStyleCard(m_model ? m_model->localized(option.label) : option.label,
            mediaURL(option.thumbnailURL), mediaURL(option.videoURL), option.orientation == u"landscape", false, true,
            m_row);
        card->setObjectName(QStringLiteral("styleCard.") + option.id);
        card->makeLoopEngine = m_makeEngine;
        // The handlers capture copies, because m_options is replaced by the next rebuild and a
        // reference into it would dangle.
        const JSONValue value = option.value;
        connect(card, &QAbstractButton::clicked, this, [this, value] {
            if (m_state)
                m_state->setAnswer(m_field.id, value);
        });
        connect(card, &StoryboardStyleCard::previewRequested, this, [this, option] { openPreview(option); });
        m_rowLayout->addWidget(card);
        m_optionCards.push_back(card);
    }
    m_row->adjustSize();
    const int count = int(identities().size());
    // The strip may have become shorter: index 7 with six entries left becomes 5. The inner max
    // keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in order.
    m_styleIndex = std::clamp(m_styleIndex, 0, std::max(0, count - 1));
    // The new cards are all unselected so far. The arrows need the clamped index, and
    // updateOnScreen gives the visible cards their players.
    syncSelection();
    syncArrows();
    updateOnScreen();
}

// Sets the mark on every style card from the current answer, so the previous choice is cleared in
// the same pass. The sizes of both lists are checked, keeping each index valid for card and style
// alike.
void NewStoryboardStyleGallery::syncSelection()
{
    const JSONValue answer = m_state ? m_state->answer(m_field.id) : JSONValue();
    const std::optional<QString> chosenText = answer.asString();
    for (size_t index = 0; index < m_customCards.size() && index < m_customs.size(); ++index)
        m_customCards[index]->setSelected(chosenText && *chosenText == customStyleText(m_customs[index]));
    // An unanswered field gives a null value; without the first test it would match an option
    // whose value is null too.
    for (size_t index = 0; index < m_optionCards.size() && index < m_options.size(); ++index)
        m_optionCards[index]->setSelected(!answer.isNull() && answer == m_options[index].value);
}

// The arrows follow m_styleIndex and the number of entries, not the scroll bar's position.
void NewStoryboardStyleGallery::syncArrows()
{
    const int count = int(identities().size());
    const bool back = showsPreviousStyles(m_styleIndex);
    const bool forward = showsNextStyles(m_styleIndex, count);
    m_previous->setVisible(back);
    m_previous->setEnabled(back);
    m_next->setVisible(forward);
    m_next->setEnabled(forward);
    placeArrows();
}

void NewStoryboardStyleGallery::placeArrows()
{
    const QRect strip = m_strip->geometry();
    const int y = strip.center().y() - kArrowSide / 2;
    m_previous->move(strip.left() - kArrowOverhang, y);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. The 32 px arrow then
    // covers 26 px of the strip and reaches 6 px beyond it, mirroring the previous arrow on the
    // left.
    m_next->move(strip.right() + 1 + kArrowOverhang - kArrowSide, y);
    // Raised so that the arrows stay above the strip they overlap.
    m_previous->raise();
    m_next->raise();
}

// Maps a strip index to its widget: the add card, then the custom cards, then the options. With
// two custom styles and three options, index 0 is the add card, 1 and 2 are custom, 3 to 5 are
// options, and 6 gives null.
QWidget *NewStoryboardStyleGallery::cardAt(int index) const
{
    if (index == 0)
        return m_addCard;
    const int custom = index - 1;
    if (custom >= 0 && custom < int(m_customCards.size()))
        return m_customCards[size_t(custom)];
    // With two custom cards, index 4 gives custom 3, which is out of range, and then option 1, the
    // second option.
    const int option = custom - int(m_customCards.size());
    if (option >= 0 && option < int(m_optionCards.size()))
        return m_optionCards[size_t(option)];
    return nullptr;
}

// Moves the strip with an animation, either to put the card in the middle or to bring its left
// edge to the strip's left edge. An index without a card does nothing.
void NewStoryboardStyleGallery::scrollToCard(int index, bool centre, int milliseconds)
{
    QWidget *card = cardAt(index);
    if (!card)
        return;
    QScrollBar *bar = m_strip->horizontalScrollBar();
    const int viewport = m_strip->viewport()->width();
    // A card centred at 500 in a viewport 600 px wide gives a target of 200. Near the ends the
    // clamp wins, so such a card cannot reach the middle.
    int target = centre ? card->geometry().center().x() - viewport / 2 : card->geometry().left();
    target = std::clamp(target, bar->minimum(), bar->maximum());
    // One animation is made on first use and then reused, so two of them never pull at the scroll
    // bar at once.
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    }
    // Stopped before it is set up again. The start value is read from the bar, so a click during a
    // running scroll continues from where the strip stands instead of jumping.
    m_scroll->stop();
    m_scroll->setDuration(milliseconds);
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void NewStoryboardStyleGallery::showPreviousStyles()
{
    const int count = int(identities().size());
    m_styleIndex = previousStylePage(m_styleIndex, count);
    // Guards against an index outside the strip, for example when it has no entries; the arrows
    // are brought up to date in either case.
    if (m_styleIndex >= 0 && m_styleIndex < count)
        scrollToCard(m_styleIndex, false, 250);
    syncArrows();
}

void NewStoryboardStyleGallery::showNextStyles()
{
    const int count = int(identities().size());
    m_styleIndex = nextStylePage(m_styleIndex, count);
    if (m_styleIndex >= 0 && m_styleIndex < count)
        scrollToCard(m_styleIndex, false, 250);
    syncArrows();
}

// Scrolls the chosen style into the middle and makes it the arrows' new position. An answer that
// has no card in the strip leaves both unchanged.
void NewStoryboardStyleGallery::revealChosenStyle()
{
    if (!m_state)
        return;
    // Noted before the lookup, so a request whose style has no card counts as handled and
    // showEvent does not repeat it.
    m_revealSeen = m_state->revealStyle();
    const std::optional<int> index = revealedStyleIndex(m_state->answer(m_field.id), m_options, identities());
    if (!index)
        return;
    m_styleIndex = *index;
    scrollToCard(*index, true, 300);
    syncArrows();
}

// Tells each style card whether any part of it lies in the viewport, and none while the gallery is
// invisible. Cards ignore a value they already have, so calling this for every scroll step is
// cheap.
void NewStoryboardStyleGallery::updateOnScreen()
{
    // Card positions are relative to the row, so the viewport is expressed in the row's
    // coordinates by starting at the scroll value. Scrolled to 260, a card covering 132 to 251 is
    // out and one starting at 262 is in.
    const QRect seen(QPoint(m_strip->horizontalScrollBar()->value(), 0), m_strip->viewport()->size());
    const bool shown = isVisible();
    const auto mark = [&](StoryboardStyleCard *card) { card->setOnScreen(shown && card->geometry().intersects(seen)); };
    for (StoryboardStyleCard *card : m_customCards)
        mark(card);
    for (StoryboardStyleCard *card : m_optionCards)
        mark(card);
}

void NewStoryboardStyleGallery::openCustomStyleSheet()
{
    // While a sheet is open a further request is ignored.
    if (m_customSheet)
        return;
    // The sheet belongs to the window, not to the gallery, and may outlive it; the guarded pointer
    // turns the callback into nothing in that case.
    const QPointer<NewStoryboardStyleGallery> self(this);
    auto *view = new StoryboardCustomStyleSheet([self](const CustomStyle &style) {
        if (self)
            self->addCustomStyle(style);
    });
    auto *sheet = new SheetDialog(window(), view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(view, &StoryboardCustomStyleSheet::finished, sheet, &QDialog::accept);
    m_customSheet = sheet;
    sheet->open();
    // Focus is set after open(), once the dialog is on screen, so that typing goes straight into
    // the name.
    view->nameField()->setFocus();
}

void NewStoryboardStyleGallery::openPreview(const StoryboardCreationOption &option)
{
    if (m_previewSheet || !m_model)
        return;
    // An unanswered field and an option without a value are both null and would compare equal, so
    // a null value never counts as selected.
    const bool selected = m_state && m_state->answer(m_field.id) == option.value && !option.value.isNull();
    // The callback holds the state, the key and the value rather than the gallery or the option,
    // so it still works after a rebuild has replaced the cards. A state that is gone makes it do
    // nothing.
    const QPointer<NewStoryboardState> state = m_state;
    const QString key = m_field.id;
    const JSONValue value = option.value;
    auto *view = new StoryboardStylePreview(*m_model, option, selected, [state, key, value] {
        if (state)
            state->setAnswer(key, value);
    }, m_makeEngine);
    auto *sheet = new SheetDialog(window(), view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(view, &StoryboardStylePreview::finished, sheet, &QDialog::accept);
    m_previewSheet = sheet;
    sheet->open();
    view->selectButton()->setFocus();
}

// The store comes first, as rebuild reads from it. setAnswer may already trigger syncSelection
// while the new card does not exist yet; the rebuild afterwards makes the card and marks it.
void NewStoryboardStyleGallery::addCustomStyle(const CustomStyle &style)
{
    CustomStyleStore(m_defaults.get()).add(style);
    if (m_state)
        m_state->setAnswer(m_field.id, JSONValue(customStyleText(style)));
    rebuild();
}

void NewStoryboardStyleGallery::removeCustomStyle(const CustomStyle &style)
{
    // The answer stays: a chosen style that is removed is still the one sent until another is chosen.
    CustomStyleStore(m_defaults.get()).remove(style);
    rebuild();
}

void NewStoryboardStyleGallery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The arrows lie outside the layout, so they have to be moved by hand whenever the strip's
    // geometry may have changed.
    placeArrows();
    updateOnScreen();
}

void NewStoryboardStyleGallery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeArrows();
    // Marks made while the gallery was invisible were all off screen, so the visible cards get
    // their players now.
    updateOnScreen();
    // A style set while the strip was away is shown when it comes back.
    if (m_state && m_state->revealStyle() > m_revealSeen)
        revealChosenStyle();
}

// Sends all style cards off screen, which deletes their players; showEvent brings back those
// within the viewport.
void NewStoryboardStyleGallery::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (StoryboardStyleCard *card : m_customCards)
        card->setOnScreen(false);
    for (StoryboardStyleCard *card : m_optionCards)
        card->setOnScreen(false);
}

void NewStoryboardStyleGallery::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The half pixel inset keeps a 1 px outline on whole pixels inside the widget.
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSectionRadius, colorSchemeOf(this));
}

} // namespace tessary
