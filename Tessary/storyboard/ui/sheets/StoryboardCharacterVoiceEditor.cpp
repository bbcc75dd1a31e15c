/*
 * Builds the voice-choosing panel for a storyboard character or narrator and keeps it in step with
 * one set of voice bindings. User actions such as typing a direction, switching provider or
 * choosing a row copy the current bindings, change the copy and write it back, which refreshes the
 * widgets and then signals the new value. Bindings handed in from outside take a similar path
 * without a signal. A catalogue loader owns the search filters and fetched voices, and its signals
 * drive the list, while a shared preview player tells the rows when to redraw their play buttons.
 * Showing the panel settles the provider before the loader is started, and hiding it stops both
 * playback and loading.
 */
#include "Tessary/storyboard/ui/sheets/StoryboardCharacterVoiceEditor.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Reads the colour scheme at the moment of the call, so callers that need to follow a light or
// dark switch pass it inside a lambda rather than storing the result.
QColor primaryAt(qreal opacity)
{
    return withOpacity(primaryColor(currentColorScheme()), opacity);
}

QColor coral()
{
    return namedColor(NamedColor::appCoral, currentColorScheme());
}

QColor mint()
{
    return namedColor(NamedColor::appMint, currentColorScheme());
}

// Takes a function instead of a colour so that the value can be worked out again on each scheme
// change.
void setTextColor(QWidget *widget, std::function<QColor()> color)
{
    const auto apply = [widget, color] {
        QPalette palette = widget->palette();
        // Labels draw with WindowText and tool buttons with ButtonText; setting both lets one
        // helper serve either kind of widget.
        palette.setColor(QPalette::WindowText, color());
        palette.setColor(QPalette::ButtonText, color());
        widget->setPalette(palette);
    };
    apply();
    // The widget is also the connection's context object, so Qt drops the connection when the
    // widget is destroyed and the captured raw pointer is not used afterwards.
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, widget, apply);
}

QLabel *textLabel(const QString &text, qreal px, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    // Primary text keeps the inherited palette; secondary text needs its own colour and therefore
    // its own scheme listener.
    if (secondary)
        setTextColor(label, [] { return secondaryColor(currentColorScheme()); });
    return label;
}

QLabel *symbolLabel(const QString &symbol, int px, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(px, px);
    // The colour is baked into the pixmap, so a scheme change needs a newly rendered pixmap and
    // not just a repaint.
    const auto apply = [label, symbol, px, color] { label->setPixmap(symbolIcon(symbol, color()).pixmap(px, px)); };
    apply();
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, label, apply);
    return label;
}

void paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    // Passing the device pixel ratio makes the icon render at the screen's real resolution; on a
    // 2x display a 10 by 10 symbol gets a 20 by 20 pixel image and stays sharp.
    painter.drawPixmap(rect.toRect(),
        symbolIcon(name, color).pixmap(rect.size().toSize(), painter.device()->devicePixelRatioF()));
}

} // namespace

// --- Services

VoiceEditorServices VoiceEditorServices::forModel(AppModel &model)
{
    VoiceEditorServices services;
    // The callbacks may be called after the model is gone. The guarded pointer then reads as null,
    // and each callback takes its fallback branch instead of touching a dead object.
    QPointer<AppModel> guarded(&model);
    services.configuration = [guarded] {
        StoryboardProjects *projects = guarded ? StoryboardProjects::of(*guarded) : nullptr;
        // With no model or no projects object, an empty optional is passed on, so the choice of a
        // configuration for that case stays in VoiceEditorState.
        return VoiceEditorState::voiceConfiguration(projects ? projects->currentStoryboardWorkspace() : std::nullopt);
    };
    // The request is taken by value, which places it in the coroutine frame, so its strings are
    // still there after the coroutine has been suspended.
    services.fetchPage = [guarded](VoicePageRequest request) -> QCoro::Task<StoryboardVoicePage> {
        StoryboardEditing *editing = guarded ? StoryboardEditing::of(*guarded) : nullptr;
        // This is inside a coroutine, so the exception is stored in the task and reaches the
        // caller when it awaits the result, like a failure of the request itself.
        if (!editing)
            throw MCPClientError::invalidResponse();
        co_return co_await editing->storyboardVoicePage(request.providerID, request.language, request.gender,
            request.query.value_or(QString()), request.mineOnly, request.offset, request.limit);
    };
    // This is a plain, non-owning pointer, unlike the guarded model above: the environment keeps
    // ownership and must outlive the loader that uses the sleeper.
    services.sleeper = model.environment().sleeper.get();
    // Without a model the key itself is returned, so the interface shows the untranslated text
    // rather than nothing.
    services.localized = [guarded](const QString &key) { return guarded ? guarded->localized(key) : key; };
    return services;
}

// --- VoicePreviewButton

VoicePreviewButton::VoicePreviewButton(QString voiceID, std::optional<QUrl> url, VoicePreview &preview, QWidget *parent)
    : QAbstractButton(parent)
    , m_voiceID(std::move(voiceID))
    , m_url(std::move(url))
    , m_preview(preview)
{
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    // The click only asks the shared player to toggle. The icon changes later, when the player
    // reports a change and the editor refreshes its rows.
    connect(this, &QAbstractButton::clicked, this, [this] { m_preview.toggle(m_voiceID, m_url); });
    refresh();
}

// Derived from the shared player instead of a flag in the button, so starting one voice turns the
// previously playing button back to its play icon at the next refresh.
bool VoicePreviewButton::showsStop() const
{
    return m_preview.playingVoiceID() == m_voiceID;
}

// Brings the enabled state, tooltip and accessible name in line with the player. It has to run
// after each change of the playing voice, because the button does not listen to the player itself.
void VoicePreviewButton::refresh()
{
    const bool playable = VoicePreview::isPlayable(m_url);
    setEnabled(playable);
    // An unplayable address is tested first, so a disabled button explains itself instead of
    // offering to play or stop.
    const QString help = !playable ? QStringLiteral("Preview unavailable")
        : showsStop()              ? QStringLiteral("Stop preview")
                                   : QStringLiteral("Play preview");
    setToolTip(AppLanguage::localized(help));
    setAccessibleName(toolTip());
    // Going from play to stop leaves the enabled state as it was, so the repaint has to be
    // requested explicitly.
    update();
}

void VoicePreviewButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryAt(0.055));
    painter.drawEllipse(QRectF(rect()));
    const bool stop = showsStop();
    const QColor color = !isEnabled() ? tertiaryColor(currentColorScheme()) : stop ? coral() : secondaryColor(currentColorScheme());
    // The symbol is centred by hand: (26 - 10) / 2 = 8 on each side of the fixed 26 px button.
    paintSymbol(painter, stop ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), QRectF(8, 8, 10, 10), color);
}

// --- VoiceRow

VoiceRow::VoiceRow(Style style, Voice voice, VoicePreview &preview, std::function<bool(const QString &)> isChosen,
    QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_voice(std::move(voice))
    , m_isChosen(std::move(isChosen))
{
    setFixedHeight(46);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_voice.name);
    m_previewButton = new VoicePreviewButton(m_voice.id, m_voice.previewURL, preview, this);
    // There is no layout here. The button is centred vertically by (46 - 26) / 2 = 10, and the
    // painting code repeats the 10 px margin and 26 px width, so these numbers must change
    // together.
    m_previewButton->move(10, 10);
    setMinimumWidth(160);
}

void VoiceRow::refresh()
{
    m_previewButton->refresh();
    update();
}

// Draws everything except the preview button. Horizontal space is given out from the right: first
// the check mark, then the badge, and the name is shortened to fit what remains.
void VoiceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChosen();
    const QRectF bounds = QRectF(rect());
    if (m_style == Style::preset) {
        painter.setPen(QPen(chosen ? withOpacity(coral(), 0.4) : primaryAt(0.055), 1));
        painter.setBrush(chosen ? withOpacity(coral(), 0.105) : primaryAt(0.035));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline
        // inside the widget instead of having its outer half cut off.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    } else {
        if (chosen)
            painter.fillRect(bounds, withOpacity(coral(), 0.09));
        // Catalogue rows are stacked without gaps, so each draws a faint line along its own bottom
        // edge as the separator.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), primaryAt(0.16 * 0.22));
    }

    const qreal spacing = m_style == Style::preset ? 8 : 9;
    // Left margin, preview button and gap: 44 px for a preset row and 45 px for a catalogue row.
    const qreal left = 10 + 26 + spacing;
    const qreal checkSide = m_style == Style::preset ? 12 : 13;
    // Room for the check mark is reserved only when it is drawn. A chosen preset row 300 px wide
    // gives 300 - 10 - 20 = 270, leaving 226 px of text; unchosen it has 246 px.
    const qreal right = width() - 10 - (chosen ? checkSide + spacing : 0);
    const qreal textWidth = std::max<qreal>(0, right - left);
    const QFont nameFont = uiFont(11, QFont::DemiBold);
    const QFont detailFont = uiFont(10);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const bool hasDetail = !m_voice.detail.isEmpty();
    // Name and detail are centred as one block, so a row without a detail shows its name in the
    // vertical middle rather than near the top.
    const qreal blockHeight = nameMetrics.height() + (hasDetail ? 2 + detailMetrics.height() : 0);
    qreal top = (height() - blockHeight) / 2;

    // The badge "My voice" beside the name of one of the person's own voices.
    const QFont badgeFont = uiFont(10, QFont::DemiBold);
    const QString badge = AppLanguage::localized(QStringLiteral("My voice"));
    // The extra 12 px are 6 px of padding at either end of the capsule.
    const qreal badgeWidth = m_voice.isMine ? QFontMetricsF(badgeFont).horizontalAdvance(badge) + 12 : 0;
    // The badge and its 6 px gap are taken off before the name is shortened, so a long name gives
    // way to the badge instead of pushing it under the check mark.
    const qreal nameRoom = std::max<qreal>(0, textWidth - (m_voice.isMine ? badgeWidth + 6 : 0));
    const QString name = nameMetrics.elidedText(m_voice.name, Qt::ElideRight, nameRoom);
    painter.setFont(nameFont);
    painter.setPen(primaryColor(currentColorScheme()));
    painter.drawText(QRectF(left, top, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (m_voice.isMine) {
        // Placed after the width of the shortened name, not the full one, so the badge sits right
        // beside the visible text.
        const QRectF capsule(left + nameMetrics.horizontalAdvance(name) + 6, top + (nameMetrics.height() - 17) / 2,
            badgeWidth, 17);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(mint(), 0.12));
        painter.drawRoundedRect(capsule, 8.5, 8.5);
        painter.setFont(badgeFont);
        painter.setPen(mint());
        painter.drawText(capsule, Qt::AlignCenter, badge);
    }
    if (hasDetail) {
        top += nameMetrics.height() + 2;
        painter.setFont(detailFont);
        painter.setPen(secondaryColor(currentColorScheme()));
        painter.drawText(QRectF(left, top, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(m_voice.detail, Qt::ElideRight, textWidth));
    }
    if (chosen) {
        const QRectF check(width() - 10 - checkSide, (height() - checkSide) / 2, checkSide, checkSide);
        paintSymbol(painter, QStringLiteral("checkmark.circle.fill"), check, coral());
    }
}

// Choosing happens on release and only inside the row, so pressing and then dragging away cancels
// the choice. An enabled preview button accepts its own left clicks, so they do not choose the
// voice.
void VoiceRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT chosen(m_voice.id, m_voice.name);
    // The row is still in use after the signal, so a slot connected to it must not delete the row.
    // selectVoice() respects this: it leaves the provider alone and so does not trigger the
    // rebuild that deletes rows.
    QWidget::mouseReleaseEvent(event);
}

// --- StoryboardCharacterVoiceEditor

StoryboardCharacterVoiceEditor::StoryboardCharacterVoiceEditor(VoiceEditorServices services, QString outputMode,
    bool narrator, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_outputMode(std::move(outputMode))
    , m_narrator(narrator)
{
    // Missing services are replaced before anything is built, so the rest of the class can rely on
    // a configuration source and on a sleeper that can be dereferenced for the loader.
    if (!m_services.configuration)
        m_services.configuration = [] { return StoryboardVoiceConfiguration::builtIn(); };
    if (!m_services.sleeper)
        m_services.sleeper = &systemSleeper();
    // Created before build() because the rows take a reference to it. Being a child of the editor,
    // it is deleted along with it.
    m_preview = new VoicePreview(m_services.makeEngine, this);
    auto fetch = m_services.fetchPage;
    if (!fetch)
        fetch = [](VoicePageRequest) -> QCoro::Task<StoryboardVoicePage> {
            throw MCPClientError::invalidResponse();
            // This line is not reached, but its co_return makes the lambda a coroutine. Without it
            // the throw would leave the call directly instead of being delivered through the
            // returned task.
            co_return StoryboardVoicePage{};
        };
    m_catalogue = new VoiceCatalogueLoader(std::move(fetch), *m_services.sleeper, this);
    connect(m_preview, &VoicePreview::changed, this, &StoryboardCharacterVoiceEditor::refreshRows);
    connect(m_catalogue, &VoiceCatalogueLoader::changed, this, [this] {
        // The rows must be rebuilt first, since refreshList() computes the list height from the
        // number of row widgets.
        rebuildCatalogueRows();
        refreshList();
    });
    connect(m_catalogue, &VoiceCatalogueLoader::filtersChanged, this, &StoryboardCharacterVoiceEditor::refreshFilters);
    build();
}

// Loading and playback are ended here, while the members still exist. Both helpers are children
// that Qt deletes later, in the base class destructor, when the row vectors used by refreshRows()
// are already gone.
StoryboardCharacterVoiceEditor::~StoryboardCharacterVoiceEditor()
{
    m_catalogue->disappear();
    m_preview->stop();
}

QString StoryboardCharacterVoiceEditor::localized(const QString &key) const
{
    return m_services.localized ? m_services.localized(key) : AppLanguage::localized(key);
}

// Worked out anew on each call. build() uses one result to decide which widgets to create, while
// updateCatalogueContext() asks again whenever the context is sent.
VoiceEditorState::Sections StoryboardCharacterVoiceEditor::sections() const
{
    return VoiceEditorState::sections(voiceConfiguration(), m_outputMode, m_narrator);
}

void StoryboardCharacterVoiceEditor::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const VoiceEditorState::Sections shown = sections();

    // The text is set before the signal is connected, so filling in the initial value cannot be
    // taken for an edit.
    if (shown.direction) {
        m_direction = new LabeledTextEditor(QStringLiteral("Voice direction"), 74, this);
        m_direction->setText(m_bindings.description);
        // Goes through writeBindings(), which does not write the text back into the editor, so the
        // cursor of someone typing is left alone.
        connect(m_direction, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
            VoiceBindings next = m_bindings;
            next.description = text;
            writeBindings(next);
        });
        column->addWidget(m_direction);
    }

    if (!shown.voiceSection) {
        auto *note = new SheetSurface(10, this);
        note->setFill([] { return primaryAt(0.035); });
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(11, 11, 11, 11);
        row->setSpacing(8);
        row->addWidget(symbolLabel(QStringLiteral("waveform.badge.mic"), 12, [] { return secondaryColor(currentColorScheme()); }, note),
            0, Qt::AlignTop);
        auto *text = textLabel(AppLanguage::localized(QStringLiteral(
            "This project uses voices generated inside its video clips. Describe how the character should sound; "
            "a separate TTS provider is not selected in All Video mode.")), 10, QFont::Normal, true, note);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_note = note;
        column->addWidget(note);
        // In this layout the chip, the browser and the preset grid are not created. The refresh
        // methods test their widget pointers first for this reason, and new ones should do the
        // same.
        return;
    }

    auto *divider = new SheetSurface(0, this);
    divider->setFixedHeight(1);
    divider->setFill([] { return primaryAt(0.16 * 0.28); });
    column->addWidget(divider);

    m_voiceSection = new QWidget(this);
    auto *section = new QVBoxLayout(m_voiceSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(textLabel(AppLanguage::localized(QStringLiteral("Narration voice")), 12, QFont::DemiBold, false,
        m_voiceSection));
    auto *line = textLabel(AppLanguage::localized(QStringLiteral("Choose a voice by listening — IDs stay behind the scenes.")),
        10, QFont::Normal, true, m_voiceSection);
    line->setWordWrap(true);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    if (shown.providerPicker) {
        m_providerPicker = new SheetSegmentedPicker(QStringLiteral("Voice provider"), m_voiceSection);
        std::vector<SheetSegmentedPicker::Segment> segments;
        // The provider id is the segment's value and the label is only for display, so
        // pickProvider() receives an id it can store directly in the bindings.
        for (const StoryboardVoiceProviderConfiguration &provider : voiceConfiguration().providers)
            segments.push_back({provider.id, localized(provider.label)});
        m_providerPicker->setSegments(segments);
        m_providerPicker->setFixedWidth(shown.providerPickerWidth);
        connect(m_providerPicker, &SheetSegmentedPicker::picked, this, &StoryboardCharacterVoiceEditor::pickProvider);
        header->addWidget(m_providerPicker, 0, Qt::AlignTop);
    }
    section->addLayout(header);

    m_chip = new SheetSurface(9, m_voiceSection);
    m_chip->setFill([] { return withOpacity(mint(), 0.08); });
    m_chip->setFixedHeight(30);
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(10, 0, 10, 0);
    chipRow->setSpacing(6);
    chipRow->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, [] { return mint(); }, m_chip));
    // Left empty here because refreshChip() fills in the name, both at the end of build() and on
    // each change of the bindings.
    m_chipName = textLabel(QString(), 10, QFont::DemiBold, false, m_chip);
    chipRow->addWidget(m_chipName, 1);
    auto *clear = new QToolButton(m_chip);
    clear->setAutoRaise(true);
    clear->setText(AppLanguage::localized(QStringLiteral("Clear")));
    clear->setFont(uiFont(10, QFont::Medium));
    clear->setCursor(Qt::PointingHandCursor);
    setTextColor(clear, [] { return secondaryColor(currentColorScheme()); });
    connect(clear, &QToolButton::clicked, this, &StoryboardCharacterVoiceEditor::clearSelection);
    chipRow->addWidget(clear);
    section->addWidget(m_chip);

    m_presetGrid = new QWidget(m_voiceSection);
    m_presetLayout = new QGridLayout(m_presetGrid);
    m_presetLayout->setContentsMargins(0, 0, 0, 0);
    m_presetLayout->setHorizontalSpacing(8);
    m_presetLayout->setVerticalSpacing(8);
    section->addWidget(m_presetGrid);

    m_browser = new QWidget(m_voiceSection);
    auto *browser = new QVBoxLayout(m_browser);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->setSpacing(9);
    buildBrowser(browser);
    section->addWidget(m_browser);
    column->addWidget(m_voiceSection);

    // No signal has arrived yet, so the first state is pushed into the new widgets by hand. All of
    // them must exist by now, including the browser made by buildBrowser().
    refreshChip();
    refreshFilters();
    rebuildProviderContent();
}

void StoryboardCharacterVoiceEditor::buildBrowser(QVBoxLayout *into)
{
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_scope = new SheetSegmentedPicker(QStringLiteral("Library"), m_browser);
    // The picker works with strings, so the flag travels as "true" or "false". The handler below
    // and refreshFilters() depend on exactly these two values.
    m_scope->setSegments({{QStringLiteral("false"), AppLanguage::localized(QStringLiteral("All voices"))},
        {QStringLiteral("true"), AppLanguage::localized(QStringLiteral("My voices"))}});
    m_scope->setFixedWidth(190);
    connect(m_scope, &SheetSegmentedPicker::picked, this,
        [this](const QString &value) { m_catalogue->setMineOnly(value == u"true"); });
    top->addWidget(m_scope);

    auto *field = new SheetSurface(9, m_browser);
    field->setFill([] { return primaryAt(0.045); });
    field->setFixedHeight(30);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 0, 10, 0);
    fieldRow->setSpacing(7);
    fieldRow->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 12, [] { return tertiaryColor(currentColorScheme()); }, field));
    m_search = new QLineEdit(field);
    m_search->setFrame(false);
    m_search->setFont(uiFont(11));
    m_search->setPlaceholderText(AppLanguage::localized(QStringLiteral("Search voices")));
    m_search->setAccessibleName(m_search->placeholderText());
    QPalette clearBase = m_search->palette();
    // A transparent base lets the rounded surface behind the line edit show through instead of a
    // filled rectangle.
    clearBase.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clearBase);
    connect(m_search, &QLineEdit::textChanged, m_catalogue, &VoiceCatalogueLoader::setQuery);
    fieldRow->addWidget(m_search, 1);
    auto *clearSearch = new QToolButton(field);
    clearSearch->setAutoRaise(true);
    clearSearch->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), tertiaryColor(currentColorScheme())));
    clearSearch->setAccessibleName(AppLanguage::localized(QStringLiteral("Clear")));
    clearSearch->setIconSize(QSize(12, 12));
    // Changes the loader's query and not the text field. refreshFilters() copies the query back,
    // so the field follows the loader as the single source of the filter values.
    connect(clearSearch, &QToolButton::clicked, this, [this] { m_catalogue->setQuery(QString()); });
    m_clearSearch = clearSearch;
    fieldRow->addWidget(clearSearch);
    top->addWidget(field, 1);
    into->addLayout(top);

    m_filters = new QWidget(m_browser);
    auto *filters = new QHBoxLayout(m_filters);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(8);
    m_language = new QComboBox(m_filters);
    m_language->setAccessibleName(AppLanguage::localized(QStringLiteral("Language")));
    m_gender = new QComboBox(m_filters);
    m_gender->setAccessibleName(AppLanguage::localized(QStringLiteral("Gender")));
    for (QComboBox *menu : {m_language, m_gender}) {
        menu->setFont(uiFont(10));
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        filters->addWidget(menu);
    }
    filters->addStretch(1);
    // QComboBox sends activated only for a user's choice, not when the index is set from code, so
    // refilling the menus does not change the filters.
    connect(m_language, &QComboBox::activated, this,
        [this](int index) { m_catalogue->setLanguage(m_language->itemData(index).toString()); });
    connect(m_gender, &QComboBox::activated, this,
        [this](int index) { m_catalogue->setGender(m_gender->itemData(index).toString()); });
    into->addWidget(m_filters);

    auto *area = new SheetSurface(11, m_browser);
    area->setFill([] { return primaryAt(0.025); });
    area->setOutline([] { return primaryAt(0.055); });
    // The faces are chosen by index in refreshList(), so the order of the addWidget calls counts:
    // 0 loading, 1 error, 2 voice list, 3 empty.
    m_listFaces = new QStackedLayout(area);

    auto centred = [](QWidget *face) {
        // Matches the 112 px that refreshList() gives the area whenever it shows a face other than
        // the list.
        face->setMinimumHeight(112);
        return face;
    };
    auto *loading = centred(new QWidget(area));
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setSpacing(9);
    loadingRow->addStretch(1);
    loadingRow->addWidget(new SheetSpinner(SheetSpinner::Size::small, loading));
    loadingRow->addWidget(textLabel(AppLanguage::localized(QStringLiteral("Loading voice library…")), 10, QFont::Normal,
        true, loading));
    loadingRow->addStretch(1);
    m_listFaces->addWidget(loading);

    auto *failed = centred(new QWidget(area));
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(8);
    failedColumn->addStretch(1);
    failedColumn->addWidget(symbolLabel(QStringLiteral("waveform.slash"), 20, [] { return secondaryColor(currentColorScheme()); }, failed),
        0, Qt::AlignHCenter);
    m_errorText = textLabel(QString(), 10, QFont::Normal, true, failed);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    failedColumn->addWidget(m_errorText);
    m_tryAgain = new TessaryButton(ButtonKind::secondary, AppLanguage::localized(QStringLiteral("Try again")), failed);
    // Connected straight to the loader; the resulting change comes back through its changed signal
    // and selects the face to show.
    connect(m_tryAgain, &QAbstractButton::clicked, m_catalogue, &VoiceCatalogueLoader::retry);
    failedColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    m_listFaces->addWidget(failed);

    m_listScroll = makeVerticalScrollArea(area);
    m_listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listScroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below hands it over to the scroll area.
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    auto *more = new QToolButton(list);
    more->setAutoRaise(true);
    more->setToolButtonStyle(Qt::ToolButtonTextOnly);
    more->setFont(uiFont(10, QFont::DemiBold));
    more->setMinimumHeight(34);
    more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    more->setCursor(Qt::PointingHandCursor);
    connect(more, &QToolButton::clicked, m_catalogue, &VoiceCatalogueLoader::loadMore);
    m_loadMore = more;
    // The button goes in while the layout is still empty. Voice rows are later inserted from index
    // 0 upwards, which keeps the button below them and the stretch at the very end.
    m_listLayout->addWidget(more);
    m_listLayout->addStretch(1);
    m_listScroll->setWidget(list);
    m_listFaces->addWidget(m_listScroll);

    auto *empty = centred(new QWidget(area));
    auto *emptyRow = new QHBoxLayout(empty);
    m_emptyText = textLabel(QString(), 10, QFont::Normal, true, empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyRow->addWidget(m_emptyText);
    m_listFaces->addWidget(empty);
    into->addWidget(area);
}

// Takes bindings from outside and sends no signal, so the owner is not told about its own change.
void StoryboardCharacterVoiceEditor::setBindings(const VoiceBindings &bindings)
{
    if (bindings == m_bindings)
        return;
    // Compared before the assignment below, which would otherwise make both sides equal and hide a
    // provider change.
    const bool providerChanged = bindings.providerID != m_bindings.providerID;
    m_bindings = bindings;
    // The member has already been updated, so if setting the text reports a change,
    // writeBindings() finds equal bindings and stops there.
    if (m_direction)
        m_direction->setText(bindings.description);
    refreshChip();
    if (providerChanged)
        rebuildProviderContent();
    refreshRows();
}

// The single way for edits made inside the panel to take effect. Equal bindings end here, so
// choosing the same voice twice signals once.
void StoryboardCharacterVoiceEditor::writeBindings(const VoiceBindings &bindings)
{
    if (bindings == m_bindings)
        return;
    const bool providerChanged = bindings.providerID != m_bindings.providerID;
    m_bindings = bindings;
    refreshChip();
    if (providerChanged)
        rebuildProviderContent();
    refreshRows();
    // Sent last, when the widgets already match the new value. An owner that answers by passing
    // the same bindings to setBindings() hits the equality test there, so no loop arises.
    Q_EMIT bindingsChanged(m_bindings);
}

// Works on a copy and writes it back only if the helper reports a change. Since this runs on show,
// merely opening the panel can send bindingsChanged.
void StoryboardCharacterVoiceEditor::ensureProvider()
{
    VoiceBindings next = m_bindings;
    if (!VoiceEditorState::ensureProvider(voiceConfiguration(), next))
        return;
    m_preview->stop();
    writeBindings(next);
}

void StoryboardCharacterVoiceEditor::clearSelection()
{
    m_preview->stop();
    VoiceBindings next = m_bindings;
    VoiceEditorState::clearSelection(next);
    writeBindings(next);
}

// Id and name are replaced in one write, so the chip does not show the old name with the new id. A
// running preview is left playing.
void StoryboardCharacterVoiceEditor::selectVoice(const QString &id, const QString &name)
{
    VoiceBindings next = m_bindings;
    next.voiceID = id;
    next.voiceName = name;
    writeBindings(next);
}

// The old voice choice is cleared together with the provider change, so listeners get one signal
// and never see the new provider paired with a voice picked from the previous one.
void StoryboardCharacterVoiceEditor::pickProvider(const QString &providerID)
{
    if (providerID == m_bindings.providerID)
        return;
    m_preview->stop();
    VoiceBindings next = m_bindings;
    next.providerID = providerID;
    VoiceEditorState::clearSelection(next);
    writeBindings(next);
}

void StoryboardCharacterVoiceEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes first because it may change the provider that the catalogue context is built from. The
    // context is sent again afterwards, as nothing is written when the provider was already fine,
    // and only then is the loader told to appear.
    ensureProvider();
    updateCatalogueContext();
    m_catalogue->appear();
}

void StoryboardCharacterVoiceEditor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Playback would otherwise carry on with no visible button to stop it.
    m_preview->stop();
    m_catalogue->disappear();
}

void StoryboardCharacterVoiceEditor::updateCatalogueContext()
{
    // Kept in a named local because the provider pointer is obtained from it and is used further
    // down; a temporary would be gone by then.
    const StoryboardVoiceConfiguration configuration = voiceConfiguration();
    const auto *provider = VoiceEditorState::currentProvider(configuration, m_bindings.providerID);
    VoiceCatalogueLoader::Context context;
    // With no current provider the context carries an empty id, and the loader is still told, so
    // it does not go on working with the previous provider.
    context.providerID = provider ? provider->id : QString();
    context.catalogue = VoiceEditorState::isCatalogue(provider);
    context.active = sections().voiceSection;
    m_catalogue->setContext(context);
}

void StoryboardCharacterVoiceEditor::rebuildProviderContent()
{
    // Comes before the guard so that the loader gets the current context even when the panel has
    // no voice section.
    updateCatalogueContext();
    if (!m_voiceSection)
        return;
    const StoryboardVoiceConfiguration configuration = voiceConfiguration();
    const auto *provider = VoiceEditorState::currentProvider(configuration, m_bindings.providerID);
    if (m_providerPicker)
        m_providerPicker->setValue(provider ? provider->id : QString());
    const QString shownID = provider ? provider->id : QString();
    const bool catalogue = VoiceEditorState::isCatalogue(provider);
    m_browser->setVisible(catalogue);
    m_presetGrid->setVisible(provider && !catalogue);
    // The same provider with its preset rows in place needs no rebuild. For a catalogue provider
    // the preset rows are empty, so the code goes on and refreshes the filter menus.
    if (shownID == m_shownProvider && !m_presetRows.empty())
        return;
    m_shownProvider = shownID;
    // Deleting a widget also removes it from its layout and parent. The vector must be cleared
    // straight after, because refreshRows() walks over its pointers.
    for (VoiceRow *row : m_presetRows)
        delete row;
    m_presetRows.clear();
    if (!provider || catalogue || !provider->voices) {
        // The language and gender choices come from the provider, so the menus have to be filled
        // again when it changes.
        refreshFilters();
        return;
    }
    int index = 0;
    for (const StoryboardPresetVoiceConfiguration &preset : *provider->voices) {
        VoiceRow::Voice voice{preset.id, preset.name, preset.detail.value_or(QString()), std::nullopt, false};
        if (preset.previewURL)
            voice.previewURL = preset.previewURL->url;
        // The callback reads m_bindings when the row is painted, so a new choice needs just a
        // repaint and no new rows.
        auto *row = new VoiceRow(VoiceRow::Style::preset, voice, *m_preview,
            [this](const QString &id) { return id == m_bindings.voiceID; }, m_presetGrid);
        connect(row, &VoiceRow::chosen, this, &StoryboardCharacterVoiceEditor::selectVoice);
        // Fills two columns from left to right: the third preset, index 2, lands in row 1, column
        // 0.
        m_presetLayout->addWidget(row, index / 2, index % 2);
        m_presetRows.push_back(row);
        ++index;
    }
    m_presetLayout->setColumnStretch(0, 1);
    m_presetLayout->setColumnStretch(1, 1);
}

void StoryboardCharacterVoiceEditor::rebuildCatalogueRows()
{
    if (!m_listLayout)
        return;
    const std::vector<StoryboardVoice> &voices = m_catalogue->voices();
    // The size test has to come first, since this form of std::equal reads as many rows as there
    // are voices. Rows are matched by id and position, so if both agree the existing widgets are
    // kept.
    const bool same = voices.size() == m_catalogueRows.size()
        && std::equal(voices.begin(), voices.end(), m_catalogueRows.begin(),
            [](const StoryboardVoice &voice, VoiceRow *row) { return row->voice().id == voice.id; });
    if (same)
        return;
    for (VoiceRow *row : m_catalogueRows)
        delete row;
    m_catalogueRows.clear();
    int index = 0;
    for (const StoryboardVoice &each : voices) {
        VoiceRow::Voice voice{each.id, each.name, each.detail, each.previewURL, each.isMine};
        auto *row = new VoiceRow(VoiceRow::Style::catalogue, voice, *m_preview,
            [this](const QString &id) { return id == m_bindings.voiceID; }, m_listScroll->widget());
        connect(row, &VoiceRow::chosen, this, &StoryboardCharacterVoiceEditor::selectVoice);
        // Inserting at a rising index keeps the loader's order and leaves the load button after
        // the last row.
        m_listLayout->insertWidget(index++, row);
        m_catalogueRows.push_back(row);
    }
}

void StoryboardCharacterVoiceEditor::refreshChip()
{
    if (!m_chip)
        return;
    m_chip->setVisible(!m_bindings.voiceID.isEmpty());
    // Bindings can hold an id without a name; a general text then shows that a voice is chosen.
    m_chipName->setText(m_bindings.voiceName.isEmpty() ? localized(QStringLiteral("Voice selected"))
                                                       : m_bindings.voiceName);
}

void StoryboardCharacterVoiceEditor::refreshRows()
{
    for (VoiceRow *row : m_presetRows)
        row->refresh();
    for (VoiceRow *row : m_catalogueRows)
        row->refresh();
}

// Copies the loader's filters into the controls. The loader holds the real values, so this can be
// called at any time without changing them.
void StoryboardCharacterVoiceEditor::refreshFilters()
{
    if (!m_scope)
        return;
    const VoiceCatalogueFilters &filters = m_catalogue->filters();
    m_scope->setValue(filters.mineOnly ? QStringLiteral("true") : QStringLiteral("false"));
    // Setting the text moves the cursor to the end, so it is skipped when the field already
    // matches, as when the query came from typing in it.
    if (m_search->text() != filters.query) {
        // Without the blocker, textChanged would send the same query to the loader a second time.
        const QSignalBlocker quiet(m_search);
        m_search->setText(filters.query);
    }
    m_clearSearch->setVisible(!filters.query.isEmpty());
    m_filters->setVisible(!filters.mineOnly);

    const StoryboardVoiceConfiguration configuration = voiceConfiguration();
    const auto *provider = VoiceEditorState::currentProvider(configuration, m_bindings.providerID);
    const auto fill = [this](QComboBox *menu, const QString &any,
                          const std::optional<std::vector<StoryboardVoiceChoiceConfiguration>> &choices,
                          const QString &value) {
        const QSignalBlocker quiet(menu);
        menu->clear();
        // The first entry carries an empty id, which is what the loader receives when the user
        // goes back to no restriction.
        menu->addItem(localized(any), QString());
        if (choices) {
            for (const StoryboardVoiceChoiceConfiguration &choice : *choices)
                menu->addItem(localized(choice.label), choice.id);
        }
        // A value the provider does not list is still sent; the menu shows no entry for it.
        menu->setCurrentIndex(menu->findData(value));
    };
    fill(m_language, QStringLiteral("Any language"), provider ? provider->languages : std::nullopt, filters.language);
    fill(m_gender, QStringLiteral("Any gender"), provider ? provider->genders : std::nullopt, filters.gender);
    // The wording for an empty list depends on the chosen library, so the list is updated along
    // with the filters.
    refreshList();
}

// Gives -1 when the browser was not built; otherwise the index of the face, as ordered in
// buildBrowser().
int StoryboardCharacterVoiceEditor::listFace() const
{
    return m_listFaces ? m_listFaces->currentIndex() : -1;
}

void StoryboardCharacterVoiceEditor::refreshList()
{
    if (!m_listFaces)
        return;
    const VoiceCatalogueLoader &catalogue = *m_catalogue;
    // The loading and error faces appear only while there are no voices. Once some are present the
    // list stays up, so fetching or failing on a further page does not hide what the user is
    // looking at.
    int face = 3;
    if (catalogue.loadingCatalogue() && catalogue.voices().empty())
        face = 0;
    else if (catalogue.error() && catalogue.voices().empty())
        face = 1;
    else if (!catalogue.voices().empty())
        face = 2;
    m_listFaces->setCurrentIndex(face);
    // The list area takes the height of the face it shows: at least 112 px, the list at most 220 px.
    const int rows = int(m_catalogueRows.size());
    // 46 is the fixed height of a row and 34 that of the load button. Three rows with a further
    // page give 138 + 34 = 172 px, while five rows give 230 and are cut to 220, after which the
    // list scrolls.
    const int listHeight = std::clamp(rows * 46 + (catalogue.nextOffset() ? 34 : 0), 46, 220);
    m_listScroll->parentWidget()->setFixedHeight(face == 2 ? listHeight : 112);
    m_errorText->setText(catalogue.error().value_or(QString()));
    m_emptyText->setText(localized(catalogue.filters().mineOnly ? QStringLiteral("No personal voices yet.")
                                                                : QStringLiteral("No voices match these filters.")));
    m_loadMore->setVisible(catalogue.nextOffset().has_value());
    // Disabled while a page is on its way, so further clicks do not ask for it again.
    m_loadMore->setEnabled(!catalogue.loadingMore());
    m_loadMore->setText(localized(catalogue.loadingMore() ? QStringLiteral("Loading…") : QStringLiteral("Load more")));
    refreshRows();
}

// Returns preset rows first, then catalogue rows. The pointers stay owned by the panel and are
// valid only until the next rebuild deletes the rows.
std::vector<VoiceRow *> StoryboardCharacterVoiceEditor::voiceRows() const
{
    std::vector<VoiceRow *> rows = m_presetRows;
    rows.insert(rows.end(), m_catalogueRows.begin(), m_catalogueRows.end());
    return rows;
}

} // namespace tessary
