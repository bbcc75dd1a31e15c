/*
 * Lays out the controls of a film's settings in one of two forms, a full column of chips and
 * pickers or one sideways-scrolling strip of capsules, over a StoryChatIdeaState that the caller
 * owns. A choice copies the state's settings, changes one field and hands the copy back; the chips
 * take their chosen look from refresh and not from the click. The state's signals lead to refresh,
 * which reads the state again and sets looks, enabled states and visibility. Option lists come
 * through the choiceSources callback, and refreshChoices keeps them in m_sources for later
 * refreshes. Saving and reloading are callbacks too, tested before they are called.
 */
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaRules.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace tessary {

namespace {

// The aspect column (three chips) beside a language column of at least 100 px, with the spacing between them.
constexpr int kSideBySideWidth = 3 * IdeaRatioChip::kSide + 2 * 6 + 20 + 100;

ColorScheme scheme()
{
    return Appearance::instance().colorScheme();
}

QColor accent()
{
    return namedColor(NamedColor::appCoral);
}

// Sets both text roles and leaves the rest of the palette as it was, because it starts from the
// widget's current palette.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Plain text format makes QLabel show markup characters literally, which matters for the error
// label, whose text comes from the state. The parent owns the returned label.
QLabel *label(QWidget *parent, qreal px, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(parent);
    made->setFont(uiFont(px, weight));
    made->setTextFormat(Qt::PlainText);
    return made;
}

// A strip of capsules that scrolls sideways without bars and asks for the width of its row.
class CapsuleStrip final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea caps its own hint at a size derived from the font height, so a long row of
    // capsules would be under-reported. The content's hint is passed on uncapped instead.
    [[nodiscard]] QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // A minimum width of 0 lets a narrow panel squeeze the strip below the width of its
        // capsules, which then scroll. The height is still claimed in full.
        return {0, widget() ? widget()->sizeHint().height() : 0};
    }
};

} // namespace

IdeaRatioChip::IdeaRatioChip(QString ratio, QWidget *parent)
    : QAbstractButton(parent)
    , m_ratio(std::move(ratio))
{
    // The parameter was moved into m_ratio in the initialiser list, so from here on only the
    // member holds the ratio.
    setObjectName(QStringLiteral("ideaControls.ratio.") + m_ratio);
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(m_ratio);
    setAccessibleName(storyChatText("Format %1").arg(m_ratio));
    setToolTip(m_ratio);
}

// Called for each chip at every refresh; the early return avoids repainting a chip whose look
// stays the same.
void IdeaRatioChip::setLook(bool selected, bool locked, bool takesPresses)
{
    if (selected == m_selected && locked == m_locked && takesPresses == m_takesPresses)
        return;
    m_selected = selected;
    m_locked = locked;
    // The lock wins over takesPresses: setLook(true, true, true) stores false here, so the chip
    // gets the arrow cursor and turns down presses although the caller allowed them.
    m_takesPresses = takesPresses && !locked;
    setToolTip(m_locked ? storyChatText("Locked: the film already has frames") : m_ratio);
    setCursor(m_takesPresses ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Fades only the ratios that can no longer be picked. On a locked film the chosen chip stays at
// 1.0 and the others drop to 0.38.
qreal IdeaRatioChip::opacity() const
{
    return m_locked && !m_selected ? 0.38 : 1.0;
}

// QAbstractButton asks this before it treats a mouse press as its own, so returning false stops
// the click while the widget stays enabled and keeps its tooltip, which explains the lock.
bool IdeaRatioChip::hitButton(const QPoint &position) const
{
    return m_takesPresses && rect().contains(position);
}

void IdeaRatioChip::keyPressEvent(QKeyEvent *event)
{
    // Space and Return press the chip only when it takes presses, as the mouse does.
    if (!m_takesPresses && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepting the key ends its journey here; an ignored key event would go on to the parent
        // widget. Other keys, such as Tab, still reach the base class.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void IdeaRatioChip::paintEvent(QPaintEvent *)
{
    const ColorScheme colors = scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QColor ink = m_selected ? accent() : primaryColor(colors);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, m_selected ? withOpacity(accent(), 0.16) : namedColor(NamedColor::appCard, colors));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.6), 1.5));
        // The inset of 0.75 is half the 1.5 px pen, so the whole stroke of the focus ring falls
        // inside the widget and is not clipped at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

    // The ratio's outline in a 28 px frame above its text, the pair centred with 6 px between.
    const QFont font = uiFont(11);
    const QFontMetricsF metrics(font);
    // The offsets below follow from this sum: the outline is centred at top + 14, the middle of
    // the 28 px frame, and the text starts at top + 34, which is 28 + 6. With a text height of 14
    // the block is 48 px high.
    const qreal blockHeight = 28 + 6 + metrics.height();
    const qreal top = (height() - blockHeight) / 2;
    const AspectRatioShape outline = aspectRatioShape(m_ratio, QSizeF(27, 27));
    QRectF box(QPointF(), outline.size);
    box.moveCenter(QPointF(width() / 2.0, top + 14));
    QPen pen(ink, 1.5);
    if (outline.dashed)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, outline.cornerRadius, outline.cornerRadius);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, top + 34, width(), metrics.height()), Qt::AlignCenter, m_ratio);

    // Only the chosen chip carries the lock symbol, 6 px from the top and right edges; the other
    // chips show the lock by their fading.
    if (m_selected && m_locked) {
        const int side = 10;
        symbolIcon(QStringLiteral("lock.fill"), accent()).paint(&painter, QRect(width() - 6 - side, 6, side, side));
    }
}

// `value` is the key compared with and written to the state, while `text` is only what the user
// reads. The object name is built from the value, so it does not depend on the label.
IdeaCreativityChip::IdeaCreativityChip(QString value, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
{
    setObjectName(QStringLiteral("ideaControls.creativity.") + m_value);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IdeaCreativityChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Must measure with the font that paintEvent uses. The 20 px allowance exceeds the 12 px that
// painting keeps free, so a chip at its hinted width never elides: a text of 50 px gives a hint of
// 70 and leaves 58 to draw in.
QSize IdeaCreativityChip::sizeHint() const
{
    const QFontMetrics metrics(uiFont(12, QFont::Medium));
    return {metrics.horizontalAdvance(text()) + 20, 36};
}

void IdeaCreativityChip::paintEvent(QPaintEvent *)
{
    const ColorScheme colors = scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // isEnabled also turns false when an ancestor is disabled, so refresh dims these chips by
    // disabling m_content without touching them one by one.
    if (!isEnabled())
        painter.setOpacity(0.5);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, m_selected ? withOpacity(accent(), 0.16) : namedColor(NamedColor::appCard, colors));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.6), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    painter.setFont(uiFont(12, QFont::Medium));
    painter.setPen(m_selected ? accent() : primaryColor(colors));
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
        QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, width() - 12));
}

StoryChatIdeaControls::StoryChatIdeaControls(StoryChatIdeaState &state, Form form,
    bool compactShowsLanguageAndCreativity, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_form(form)
    , m_compactShowsLanguageAndCreativity(compactShowsLanguageAndCreativity)
{
    setObjectName(form == Form::full ? QStringLiteral("ideaControls") : QStringLiteral("ideaControls.compact"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(form == Form::full ? 20 : 8);
    if (form == Form::full) {
        // As narrow as the ratio chips: below the width of both columns side by side they stack.
        setMinimumWidth(3 * IdeaRatioChip::kSide + 2 * 6);
        buildFull(column);
    }
    else
        buildCompact(column);
    // The status row and the error label are children of the panel and not of m_content, so they
    // stay usable while refresh has the settings themselves disabled.
    m_statusRow = buildStatusRow();
    column->addWidget(m_statusRow);
    if (form == Form::full) {
        m_error = label(this, 11);
        m_error->setObjectName(QStringLiteral("ideaControls.error"));
        m_error->setWordWrap(true);
        m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(m_error);
    }

    // All five signals lead to the same full refresh, which does not care what changed. A new
    // piece of state shown by the panel needs its signal connected here as well.
    connect(&m_state, &StoryChatIdeaState::settingsChanged, this, &StoryChatIdeaControls::refresh);
    connect(&m_state, &StoryChatIdeaState::projectChanged, this, &StoryChatIdeaControls::refresh);
    connect(&m_state, &StoryChatIdeaState::flagsChanged, this, &StoryChatIdeaControls::refresh);
    connect(&m_state, &StoryChatIdeaState::errorChanged, this, &StoryChatIdeaControls::refresh);
    connect(&m_state, &StoryChatIdeaState::pendingChanged, this, &StoryChatIdeaControls::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatIdeaControls::restyle);
    // These calls must come after all building, because retranslate ends in refresh, which uses
    // the widgets of its form without null checks. refreshChoices runs last and refreshes again
    // with the option lists filled in.
    retranslate();
    restyle();
    refreshChoices();
}

// Everything made here sits under m_content, so one setEnabled call in refresh can block all the
// settings at once.
void StoryChatIdeaControls::buildFull(QBoxLayout *column)
{
    m_content = new QWidget(this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(20);
    column->addWidget(m_content);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = label(m_content, 20, QFont::DemiBold);
    m_subtitle = label(m_content, 11);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_loadingIndicator = new QProgressBar(m_content);
    m_loadingIndicator->setObjectName(QStringLiteral("ideaControls.loading"));
    // A range from 0 to 0 turns QProgressBar into a busy indicator without a percentage.
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setTextVisible(false);
    m_loadingIndicator->setFixedSize(48, 4);
    header->addWidget(m_loadingIndicator, 0, Qt::AlignTop);
    content->addLayout(header);

    // Starts left to right; fitSettingsRow turns the direction on resize, and the two columns stay
    // in the same layout.
    m_settingsRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_settingsRow->setSpacing(20);
    m_aspectColumn = new QWidget(m_content);
    auto *aspect = new QVBoxLayout(m_aspectColumn);
    aspect->setContentsMargins(0, 0, 0, 0);
    aspect->setSpacing(8);
    m_aspectCaption = label(m_aspectColumn, 11);
    aspect->addWidget(m_aspectCaption);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const SettingChoice &ratio : aspectRatioChoices()) {
        auto *chip = new IdeaRatioChip(ratio.value, m_aspectColumn);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // hitButton and keyPressEvent stop only user input; a click() made from code still
            // arrives while the chip is enabled. The test is therefore repeated before anything is
            // written.
            if (!chip->takesPresses() || !isEnabled())
                return;
            StoryChatIdeaSettings settings = m_state.settings();
            settings.aspect = chip->ratio();
            m_state.setSettings(std::move(settings));
        });
        chips->addWidget(chip);
        m_ratioChips.push_back(chip);
    }
    chips->addStretch(1);
    aspect->addLayout(chips);
    m_settingsRow->addWidget(m_aspectColumn, 0, Qt::AlignTop);

    m_languageColumn = new QWidget(m_content);
    m_languageColumn->setObjectName(QStringLiteral("ideaControls.languageColumn"));
    auto *language = new QVBoxLayout(m_languageColumn);
    language->setContentsMargins(0, 0, 0, 0);
    language->setSpacing(6);
    m_languageCaption = label(m_languageColumn, 10, QFont::Medium);
    language->addWidget(m_languageCaption);
    m_languagePicker = new QComboBox(m_languageColumn);
    m_languagePicker->setObjectName(QStringLiteral("ideaControls.language"));
    m_languagePicker->setFont(uiFont(13));
    m_languagePicker->setMinimumWidth(100);
    m_languagePicker->setMinimumHeight(30);
    m_languagePicker->setMaximumWidth(320);
    // `activated` fires only on a user's choice, not when refreshLanguagePicker refills the list.
    // It also fires when the current entry is picked again, which the comparison below turns into
    // no write.
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        const QString value = m_languagePicker->itemData(index).toString();
        if (value == m_state.settings().language)
            return;
        StoryChatIdeaSettings settings = m_state.settings();
        settings.language = value;
        m_state.setSettings(std::move(settings));
    });
    language->addWidget(m_languagePicker);
    language->addStretch(1);
    // Stretch 1 against 0 gives all spare width to the language column, while the chips keep their
    // fixed size.
    m_settingsRow->addWidget(m_languageColumn, 1, Qt::AlignTop);
    content->addLayout(m_settingsRow);

    m_lockNote = new QWidget(m_content);
    m_lockNote->setObjectName(QStringLiteral("ideaControls.lockNote"));
    auto *lock = new QHBoxLayout(m_lockNote);
    lock->setContentsMargins(0, 0, 0, 0);
    lock->setSpacing(6);
    m_lockIcon = new QLabel(m_lockNote);
    m_lockIcon->setFixedSize(12, 12);
    lock->addWidget(m_lockIcon, 0, Qt::AlignTop);
    m_lockText = label(m_lockNote, 11);
    m_lockText->setWordWrap(true);
    lock->addWidget(m_lockText, 1);
    content->addWidget(m_lockNote);

    auto *creativity = new QVBoxLayout;
    creativity->setSpacing(8);
    m_creativityCaption = label(m_content, 11);
    creativity->addWidget(m_creativityCaption);
    auto *creativityRow = new QHBoxLayout;
    creativityRow->setSpacing(6);
    for (const SettingChoice &choice : creativityChoices()) {
        auto *chip = new IdeaCreativityChip(choice.value, choice.label, m_content);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { chooseCreativity(chip->value()); });
        creativityRow->addWidget(chip, 1);
        m_creativityChips.push_back(chip);
    }
    creativity->addLayout(creativityRow);
    m_creativityHint = label(m_content, 11);
    m_creativityHint->setWordWrap(true);
    creativity->addWidget(m_creativityHint);
    content->addLayout(creativity);

    // `translate` is looked up at each call and not copied, so it can be assigned after the panel
    // is built; until then the key itself is shown.
    m_styleChooser = new StyleChooser(m_state, {}, [this](const QString &key) { return translate ? translate(key) : key; },
        m_content);
    content->addWidget(m_styleChooser);
}

void StoryChatIdeaControls::buildCompact(QBoxLayout *column)
{
    m_strip = new CapsuleStrip(this);
    m_strip->setObjectName(QStringLiteral("ideaControls.strip"));
    scrollWithContent(*m_strip);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    m_strip->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it and its capsules.
    m_capsuleRow = new QWidget;
    auto *row = new QHBoxLayout(m_capsuleRow);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    // One helper serves all film settings that are a QString field: the member pointer tells both
    // closures which field to read or write. The title also ends the object name, and capsule()
    // finds the capsule by it, so renaming a title here means changing each lookup.
    const auto settingCapsule = [this, row](const char *title, QString StoryChatIdeaSettings::*member, bool shape) {
        auto *capsule = new SettingCapsule(QString::fromLatin1(title),
            [this, member] { return m_state.settings().*member; },
            [this, member](const QString &value) {
                StoryChatIdeaSettings settings = m_state.settings();
                settings.*member = value;
                m_state.setSettings(std::move(settings));
            },
            {}, shape, m_capsuleRow);
        capsule->setObjectName(QStringLiteral("ideaControls.capsule.") + QString::fromLatin1(title));
        row->addWidget(capsule);
        m_capsules.push_back(capsule);
        return capsule;
    };
    // Model and Language start with empty lists. refresh fills Model, whose choices depend on the
    // state's model preference, and refreshChoices fills Language.
    settingCapsule("Model", &StoryChatIdeaSettings::model, false);
    settingCapsule("Depth", &StoryChatIdeaSettings::effort, false)->setChoices(effortChoices());
    SettingCapsule *format = settingCapsule("Format", &StoryChatIdeaSettings::aspect, true);
    format->setChoices(aspectRatioChoices());
    format->setToolTip(storyChatText("Aspect ratio"));
    settingCapsule("Language", &StoryChatIdeaSettings::language, false);
    // Built apart from the others because creativity is no field of StoryChatIdeaSettings; its
    // setter goes through chooseCreativity, which also stores the value.
    auto *creativity = new SettingCapsule(QStringLiteral("Creativity"), [this] { return m_state.creativity(); },
        [this](const QString &value) { chooseCreativity(value); }, creativityChoices(), false, m_capsuleRow);
    creativity->setObjectName(QStringLiteral("ideaControls.capsule.Creativity"));
    row->addWidget(creativity);
    m_capsules.push_back(creativity);
    row->addStretch(1);
    // The row has its layout and capsules by now, as QScrollArea expects of a widget it is given.
    m_strip->setWidget(m_capsuleRow);
    // setWidget switches automatic background filling on for its widget, so this has to come after
    // it or the row would paint over what lies behind the strip.
    m_capsuleRow->setAutoFillBackground(false);
    // The extra 4 px match the row's margins of 2 above and 2 below, so a strip of 22 px capsules
    // is 26 px high.
    m_strip->setFixedHeight(SettingCapsule::kHeight + 4);
    column->addWidget(m_strip);
}

QWidget *StoryChatIdeaControls::buildStatusRow()
{
    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("ideaControls.status"));
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_statusText = label(status, 11);
    m_statusText->setObjectName(QStringLiteral("ideaControls.statusText"));
    row->addWidget(m_statusText, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_discard = new TessaryButton(ButtonKind::secondary, status);
    m_discard->setObjectName(QStringLiteral("ideaControls.discard"));
    m_discard->setLabelSize(13);
    connect(m_discard, &QPushButton::clicked, this, &StoryChatIdeaControls::discardPending);
    row->addWidget(m_discard);
    m_save = new TessaryButton(ButtonKind::secondary, status);
    m_save->setObjectName(QStringLiteral("ideaControls.save"));
    m_save->setLabelSize(13);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The conditions are read from the state again at the moment of the click, so the button's
        // look from the last refresh does not decide whether a save starts.
        if (save && ideaSaveButtonEnabled(IdeaPanelFlags::of(m_state)) && m_state.hasUnsavedChanges())
            save();
    });
    row->addWidget(m_save);
    return status;
}

// storeCreativity takes no value and so relies on setCreativity having run first. Choosing the
// current value again ends early and stores nothing.
void StoryChatIdeaControls::chooseCreativity(const QString &value)
{
    if (value == m_state.creativity())
        return;
    m_state.setCreativity(value);
    // Creativity is kept on this computer at every change; it is not one of the film's saved settings.
    m_state.storeCreativity();
}

// Worked out from the state at each call and never kept. A lock shows differently in the two
// forms: the full one fades the chips and adds a note, the compact one hides the Format capsule.
bool StoryChatIdeaControls::aspectLocked() const
{
    return ideaAspectLocked(m_state.scriptLoading(), m_state.sceneCountHint(), m_state.hasFrames());
}

// Asks the callback once and keeps the answer in m_sources, so the refreshes after each state
// signal do not ask again. Without a callback the sources are default-constructed. The closing
// refresh is needed because the model choices and the language picker are filled there.
void StoryChatIdeaControls::refreshChoices()
{
    m_sources = choiceSources ? choiceSources() : IdeaChoiceSources{};
    if (m_form == Form::full) {
        m_styleChooser->setStyleOptions(ideaStyleOptions(m_sources.workspace));
    } else {
        capsule(QStringLiteral("Language"))->setChoices(ideaLanguageChoices(m_sources.workspace, m_sources.workspaceTools));
    }
    refresh();
}

// A hold set from outside, on top of the state's own flags. While it lasts refresh keeps the
// settings, Save and Discard disabled, whatever the state allows.
void StoryChatIdeaControls::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    refresh();
}

void StoryChatIdeaControls::discardPending()
{
    if (!ideaDiscardOffered(IdeaPanelFlags::of(m_state)))
        return;
    // Asked over the window and answered later: the panel may be gone by then, and the question with it.
    auto *question = new QMessageBox(QMessageBox::Question, storyChatText("Discard unsaved settings?"),
        storyChatText("The settings that were not saved are dropped and the film's settings are read again from "
                      "the server."),
        QMessageBox::Cancel, this);
    question->setObjectName(QStringLiteral("ideaControls.discardQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    QAbstractButton *discard = question->addButton(storyChatText("Discard"), QMessageBox::DestructiveRole);
    // Return therefore answers Cancel, and dropping the settings takes a deliberate press of
    // Discard.
    question->setDefaultButton(QMessageBox::Cancel);
    // The answer is told by comparing the clicked button, since the added button has no standard
    // result code. Closing the question any other way changes nothing, and a discard that the
    // state turns down does not reload. With `this` as context the connection ends with the panel.
    connect(question, &QDialog::finished, this, [this, question, discard] {
        if (question->clickedButton() != discard || !m_state.discardPending())
            return;
        if (reload)
            reload();
    });
    question->open();
}

std::vector<SettingCapsule *> StoryChatIdeaControls::shownCapsules() const
{
    std::vector<SettingCapsule *> shown;
    for (SettingCapsule *each : m_capsules) {
        // isHidden reports only a capsule's own hiding, not that of its ancestors. With isVisible,
        // a strip hidden once would make all its capsules count as hidden, and refresh would never
        // show it again.
        if (!each->isHidden())
            shown.push_back(each);
    }
    return shown;
}

// Matches the end of the object name including the dot, so "Model" finds
// "ideaControls.capsule.Model". Returns null for an unknown title and in the full form, which has
// no capsules; refresh uses the result unchecked, so its titles must match those in buildCompact.
SettingCapsule *StoryChatIdeaControls::capsule(const QString &titleKey) const
{
    for (SettingCapsule *each : m_capsules) {
        if (each->objectName().endsWith(u'.' + titleKey))
            return each;
    }
    return nullptr;
}

// False in the compact form too, where there is no settings row.
bool StoryChatIdeaControls::settingsSideBySide() const
{
    return m_settingsRow && m_settingsRow->direction() == QBoxLayout::LeftToRight;
}

// Sets everything from the state in one pass and keeps no earlier values, so it can be called at
// any time and any number of times once the panel is built.
void StoryChatIdeaControls::refresh()
{
    const IdeaPanelFlags flags = IdeaPanelFlags::of(m_state);
    const bool enabled = ideaControlsEnabled(flags) && !m_held;
    const bool pendingFree = !flags.pending;
    const bool locked = aspectLocked();

    if (m_form == Form::full) {
        m_content->setEnabled(enabled);
        m_loadingIndicator->setVisible(flags.loading);
        for (IdeaRatioChip *chip : m_ratioChips)
            chip->setLook(m_state.settings().aspect == chip->ratio(), locked, pendingFree);
        // A child of a disabled parent stays disabled whatever it is told, so the column answers
        // only when m_content is enabled and nothing is pending. The same holds for the style
        // chooser below.
        m_languageColumn->setEnabled(pendingFree);
        refreshLanguagePicker();
        m_lockNote->setVisible(locked);
        for (IdeaCreativityChip *chip : m_creativityChips)
            chip->setSelected(chip->value() == m_state.creativity());
        m_styleChooser->setEnabled(pendingFree);
        m_error->setVisible(m_state.error().has_value());
        m_error->setText(m_state.error().value_or(QString()));
    } else {
        const bool loaded = !flags.projectEmpty;
        // Set at every refresh and not only in refreshChoices, because the list depends on the
        // state's model preference as well as on the workspace.
        capsule(QStringLiteral("Model"))
            ->setChoices(ideaModelChoices(m_state.modelPreference(), ideaModelOptions(m_sources.workspace)));
        capsule(QStringLiteral("Model"))->setVisible(loaded);
        capsule(QStringLiteral("Depth"))->setVisible(loaded);
        capsule(QStringLiteral("Format"))->setVisible(loaded && !locked);
        capsule(QStringLiteral("Language"))->setVisible(loaded && m_compactShowsLanguageAndCreativity);
        // Not tied to `loaded`, so with an empty project this can be the only capsule in the
        // strip.
        capsule(QStringLiteral("Creativity"))->setVisible(m_compactShowsLanguageAndCreativity);
        // Creativity is not a film setting: its capsule answers whether or not the settings were read.
        for (SettingCapsule *each : m_capsules) {
            const bool creativity = each == capsule(QStringLiteral("Creativity"));
            // With an empty project, nothing loading, saving or pending and no hold, Creativity is
            // enabled even if ideaControlsEnabled says no; the other capsules follow that rule.
            each->setEnabled(!m_held && pendingFree && (creativity ? !flags.loading && !flags.saving : enabled));
            each->refresh();
        }
        // Has to follow the visibility changes above, as it counts the capsules left showing; with
        // none, the strip gives up its space.
        m_strip->setVisible(!shownCapsules().empty());
        // Hiding or relabelling capsules changes the row's width. The row is resized first, then
        // updateGeometry makes the layout ask the strip for its hint again, which the strip takes
        // from the row.
        m_capsuleRow->adjustSize();
        m_strip->updateGeometry();
    }

    // The full form keeps the row at all times; the compact one spends the space only while there
    // are unsaved changes.
    m_statusRow->setVisible(m_form == Form::full || flags.unsavedChanges);
    m_statusText->setText(ideaStatusText(flags));
    const std::optional<QString> saveTitle = ideaSaveButtonTitle(flags);
    m_save->setVisible(saveTitle.has_value());
    m_save->setText(saveTitle.value_or(storyChatText("Save settings")));
    m_save->setEnabled(ideaSaveButtonEnabled(flags) && !m_held);
    m_discard->setVisible(ideaDiscardOffered(flags));
    m_discard->setEnabled(!m_held);
    updateGeometry();
}

void StoryChatIdeaControls::refreshLanguagePicker()
{
    // The creation field's options; a value none of them has (options without a value text not counted) is listed
    // first, as its language's name.
    const QSignalBlocker quiet(m_languagePicker);
    // The list is rebuilt at every refresh, with the picker's signals blocked so that clearing and
    // refilling it tell no listener of a change.
    m_languagePicker->clear();
    const QString current = m_state.settings().language;
    std::vector<StoryboardCreationOptionConfiguration> options = ideaLanguageFieldOptions(m_sources.workspace);
    bool listed = false;
    for (const StoryboardCreationOptionConfiguration &option : options) {
        // An option without a value text yields an empty optional, which equals no string, so it
        // never counts as a match even if its id is the current value.
        if (creationOptionValueText(option) == current)
            listed = true;
    }
    // With "de" current and only "en" and "fr" offered, the picker lists de, en, fr and selects
    // the first, so a value outside the options is still shown and not silently replaced.
    if (!listed)
        m_languagePicker->addItem(ideaLanguageLabel(current), current);
    for (const StoryboardCreationOptionConfiguration &option : options) {
        const QString value = creationOptionValueText(option).value_or(option.id);
        m_languagePicker->addItem(ideaLanguageLabel(value), value);
    }
    // findData gives -1 when it finds nothing, which would leave the picker blank; the lower bound
    // of 0 picks the first entry instead.
    m_languagePicker->setCurrentIndex(std::max(0, m_languagePicker->findData(current)));
}

// The limit is the width of the chips plus 120: 20 for the spacing and 100 for the narrowest
// picker. The constructor's minimum width is the chips alone, so a panel stacks its columns until
// it is 120 px wider than that minimum.
void StoryChatIdeaControls::fitSettingsRow()
{
    if (!m_settingsRow)
        return;
    const bool wide = width() >= kSideBySideWidth;
    m_settingsRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_settingsRow->setSpacing(wide ? 20 : 16);
    // The 100 px apply only beside the chips. Stacked, the picker may shrink with the panel and
    // does not force it wider.
    m_languagePicker->setMinimumWidth(wide ? 100 : 0);
}

void StoryChatIdeaControls::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSettingsRow();
}

// The full form's labels do not exist in the compact one, hence the test. The status text, the
// Save title and the language names are set by refresh, which is why it closes the method.
void StoryChatIdeaControls::retranslate()
{
    if (m_form == Form::full) {
        m_title->setText(storyChatText("Film settings"));
        m_subtitle->setText(storyChatText("Set the direction before your next request to the director."));
        m_aspectCaption->setText(storyChatText("Aspect ratio"));
        m_languageCaption->setText(storyChatText("Voice-over and director replies"));
        m_languagePicker->setAccessibleName(storyChatText("Language"));
        m_lockText->setText(storyChatText("The aspect ratio is locked because the film already has images or videos."));
        m_creativityCaption->setText(storyChatText("Creativity of the next response"));
        m_creativityHint->setText(storyChatText("From following your idea closely to unexpected creative choices."));
    }
    m_discard->setText(storyChatText("Discard unsaved settings"));
    refresh();
}

void StoryChatIdeaControls::restyle()
{
    const ColorScheme colors = scheme();
    const QColor secondary = secondaryColor(colors);
    // The list mixes labels of both forms; in the compact form only the status text exists, so
    // each pointer is tested.
    for (QLabel *each : {m_subtitle, m_aspectCaption, m_languageCaption, m_lockText, m_creativityCaption,
             m_creativityHint, m_statusText}) {
        if (each)
            setTextColor(each, secondary);
    }
    if (m_title)
        setTextColor(m_title, primaryColor(colors));
    if (m_error)
        setTextColor(m_error, accent());
    // The icon is a finished pixmap in a fixed colour, so it has to be drawn anew for each scheme,
    // while the chips look up their colours as they paint. The device pixel ratio keeps it sharp
    // on dense screens.
    if (m_lockIcon)
        m_lockIcon->setPixmap(symbolIcon(QStringLiteral("lock"), secondary).pixmap(QSize(12, 12), devicePixelRatioF()));
    update();
}

void StoryChatIdeaControls::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void bindIdeaChoiceSources(StoryChatIdeaControls &controls, AppModel &model)
{
    // The closure may outlive the model, so it holds a QPointer, which turns null when the model
    // is destroyed; the panel then gets empty sources. A model without a tool hub still supplies
    // its workspace.
    controls.choiceSources = [owner = QPointer<AppModel>(&model)] {
        IdeaChoiceSources sources;
        if (!owner)
            return sources;
        sources.workspace = storyboardWorkspace(owner->configuration());
        if (const WorkspaceToolHub *hub = WorkspaceToolHub::of(*owner))
            sources.workspaceTools = hub->workspaceTools();
        return sources;
    };
    // The constructor has already run refreshChoices, before this callback was assigned, so the
    // lists are loaded again here. After that each configuration change does it, until the model
    // or the panel is destroyed.
    controls.refreshChoices();
    QObject::connect(&model, &AppModel::configurationChanged, &controls, &StoryChatIdeaControls::refreshChoices);
}

} // namespace tessary
