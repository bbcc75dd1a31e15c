/*
 * Builds a fixed-size settings form that edits the model's current generation draft and shows what
 * the selected provider offers for it. Signals from the model and the provider connections lead to
 * rebuild(), which recreates the controls if the form's shape has changed and otherwise passes on
 * to syncValues(). Edits travel the other way: a control's handler takes a fresh copy of the
 * draft, changes one field and hands it back through setDraft(). syncValues() writes the draft
 * into the controls without setting off those handlers, so the two directions do not feed each
 * other. The draft is therefore the one source of values, and the controls can be thrown away and
 * rebuilt at will.
 */
#include "Tessary/generation/runs/GenerationSettingsView.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

// Chooses which form sections a kind of creation gets. The flags are positional, so their order
// must follow the member order of the struct. Music, for instance, drops the frame and gains the
// composition section.
GenerationSettingsSections generationSettingsSections(CreationKind kind)
{
    // There is no default label, which lets a compiler warn when a new kind is added without a
    // case here.
    switch (kind) {
    case CreationKind::image:
        return {true, true, true, false, false, true};
    case CreationKind::video:
        return {true, true, true, true, false, true};
    case CreationKind::music:
        return {true, true, false, true, true, true};
    case CreationKind::speech:
        break;
    }
    // Reached by speech, and by any value outside the listed kinds, so the function has a result
    // for every input.
    return {true, true, true, true, false, true};
}

// Rounds to the nearest whole second, with halves going away from zero: 7.4 gives 7 and 7.5 gives
// 8.
qint64 roundedSeconds(double value)
{
    return qint64(std::llround(value));
}

namespace {

// Replaces the first occurrence of the placeholder and leaves later ones alone, so nested calls
// fill a format from left to right. A format without the placeholder comes back unchanged.
QString fillFirst(QString format, const QString &value, const QLatin1String placeholder = QLatin1String("%@"))
{
    const qsizetype at = format.indexOf(placeholder);
    if (at >= 0)
        format.replace(at, placeholder.size(), value);
    return format;
}

// A picker as wide as the form whatever its longest entry (a tool's or a model's name is the provider's): a long
// one is elided rather than widening the form past the sheet.
void fitToWidth(QComboBox *picker)
{
    // Under this policy the width hint comes from the minimum length set next, not from the
    // entries, so items added afterwards do not alter it.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(12);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace

GenerationSettingsView::GenerationSettingsView(GenerationRuns &runs, QWidget *parent)
    : QWidget(parent)
    , m_runs(&runs)
    , m_model(&runs.model())
{
    setObjectName(QStringLiteral("generationSettings"));
    // 500 by 620 points on the sheet background; the form scrolls only up and down, when it is taller.
    setFixedSize(500, 620);
    // A child widget does not paint its palette's window colour by itself; without this the colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appPanel));
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(text(QStringLiteral("Shape the result")), this);
    title->setFont(uiFont(25, QFont::Medium));
    titles->addWidget(title);
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(uiFont(12));
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch();
    auto *close = new TessaryButton(ButtonKind::compactIcon, this);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAccessibleName(text(QStringLiteral("Close")));
    connect(close, &QPushButton::clicked, this, &GenerationSettingsView::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    auto *scroll = makeVerticalScrollArea(this);
    m_formHost = new QWidget(scroll);
    m_form = new QVBoxLayout(m_formHost);
    m_form->setContentsMargins(24, 24, 24, 24);
    m_form->setSpacing(22);
    scroll->setWidget(m_formHost);
    // The stretch gives the scroll area all the height that the header and footer leave over.
    column->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    m_toolCount = new QLabel(this);
    m_toolCount->setFont(uiFont(11));
    footer->addWidget(m_toolCount);
    footer->addStretch();
    auto *done = new TessaryButton(ButtonKind::primary, text(QStringLiteral("Done")), this);
    connect(done, &QPushButton::clicked, this, &GenerationSettingsView::closeRequested);
    footer->addWidget(done);
    column->addLayout(footer);

    // One handler serves every signal, because rebuild() works out for itself whether new controls
    // or just new values are needed. Passing this as the context ends the connections when the
    // view is destroyed.
    const auto follow = [this] { rebuild(); };
    connect(m_model, &AppModel::generationChanged, this, follow);
    connect(m_model, &AppModel::configurationChanged, this, follow);
    connect(m_model, &AppModel::connectionStatusChanged, this, follow);
    connect(m_model, &AppModel::providersChanged, this, follow);
    if (auto *connections = ProviderConnections::of(*m_model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, follow);
    // Must come after the subtitle, tool count and form layout have been created, since rebuild()
    // uses them without a null check.
    rebuild();
}

// Looks up a text in the interface language, asking for that language on each call. Where the
// environment supplies no language function, "en" is used.
QString GenerationSettingsView::text(const QString &key) const
{
    const auto &language = m_model->environment().interfaceLanguage;
    return applicationText(key, language ? language() : QStringLiteral("en"));
}

// The localized kind in lower case, so that it can stand in the middle of the sentences built by
// subtitle() and toolWarning().
QString GenerationSettingsView::kindWord() const
{
    return localizedText(rawValue(m_model->draft().kind), &m_model->configuration()).toLower();
}

// Picks the line under the title from three states, in order: not connected, connected with no
// matching tool, and connected with tools. Connection is tested first because the tool list is
// consulted only for a connected provider. With no provider selected the name is empty.
QString GenerationSettingsView::subtitle() const
{
    const GenerationRuns &runs = *m_runs;
    const MCPProvider *provider = runs.selectedProvider();
    const QString name = provider ? provider->name : QString();
    const auto &configuration = m_model->configuration();
    if (!runs.isSelectedProviderConnected())
        return fillFirst(localizedText(QStringLiteral("Connect %@ to discover its capabilities"), &configuration), name);
    const auto tools = runs.selectedProviderTools();
    if (tools.empty())
        return localizedText(QStringLiteral("Waiting for a service that can make this"), &configuration);
    QString format = localizedText(QStringLiteral("%lld compatible %@ tools found"), &configuration);
    // The count and the kind use different placeholders. With 3 tools and the kind word "image",
    // the English format becomes "3 compatible image tools found".
    format = fillFirst(format, QString::number(tools.size()), QLatin1String("%lld"));
    return fillFirst(format, kindWord());
}

// Text for the panel that takes the place of the tool picker when there are no tools to list. Its
// wording depends on whether the provider is connected.
QString GenerationSettingsView::toolWarning() const
{
    const GenerationRuns &runs = *m_runs;
    const MCPProvider *provider = runs.selectedProvider();
    const QString name = provider ? provider->name : QString();
    const auto &configuration = m_model->configuration();
    // Both placeholders here are "%@", so the order of the calls matters: the inner one fills the
    // provider's name, the outer one the kind.
    if (runs.isSelectedProviderConnected())
        return fillFirst(fillFirst(localizedText(QStringLiteral("%@ does not currently advertise a %@ generation tool."), &configuration), name),
            kindWord());
    return fillFirst(localizedText(QStringLiteral("Connect %@ and Vemaris will discover its tools automatically."), &configuration), name);
}

QString GenerationSettingsView::toolCountText() const
{
    return m_toolCount->text();
}

// The headings in the order section() added them. rebuild() empties the list along with the old
// form, so it describes the current one.
QStringList GenerationSettingsView::sectionLabels() const
{
    return m_sectionLabels;
}

// Wraps a control under a heading and records the label. The body is reparented to the returned
// box, so deleting the box deletes the control too; callers may create the body without a parent.
QWidget *GenerationSettingsView::section(const QString &label, QWidget *body)
{
    auto *box = new QWidget(m_formHost);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto *heading = new QLabel(label, box);
    heading->setFont(uiFont(12, QFont::Medium));
    column->addWidget(heading);
    body->setParent(box);
    column->addWidget(body);
    m_sectionLabels << label;
    return box;
}

// Stores a duration in the draft in whole seconds, leaving its other fields as they are. It does
// nothing once m_runs is null.
void GenerationSettingsView::setDurationValue(double seconds)
{
    if (!m_runs)
        return;
    GenerationDraft draft = m_model->draft();
    draft.durationSeconds = roundedSeconds(seconds);
    m_model->setDraft(draft);
}

// Brings the form in line with the runs and the model. The subtitle and tool count are refreshed
// on each call; the controls are recreated only when the shape key differs from the one they were
// built for.
void GenerationSettingsView::rebuild()
{
    if (!m_runs)
        return;
    GenerationRuns &runs = *m_runs;
    const GenerationDraft draft = m_model->draft();
    const GenerationSettingsSections sections = generationSettingsSections(draft.kind);
    const bool connected = runs.isSelectedProviderConnected();
    // A disconnected provider counts as having no tools, which leads to the warning panel below
    // instead of a picker.
    const std::vector<MCPTool> tools = connected ? runs.selectedProviderTools() : std::vector<MCPTool>{};
    const std::optional<MCPTool> chosen = runs.selectedTool();
    const GenerationRouter router = runs.generationRouter(m_model->selectedProviderID());
    const QStringList modelOptions = chosen ? router.modelOptions(*chosen) : QStringList();
    const QStringList ratios = runs.aspectRatioChoices();
    const auto bounds = runs.durationChoices();
    const MCPServerInfo *server = runs.selectedServerInfo();

    m_subtitle->setText(subtitle());
    // A null server means there is nothing to count, so the label is hidden as well as emptied.
    m_toolCount->setVisible(server != nullptr);
    m_toolCount->setText(server ? fillFirst(text(QStringLiteral("%lld tools discovered live")), QString::number(server->tools.size()),
                                      QLatin1String("%lld"))
                                : QString());

    // The form's shape; only a change of it rebuilds the controls (a rebuild while typing would lose the field).
    QStringList shape{rawValue(draft.kind), connected ? QStringLiteral("1") : QStringLiteral("0"), ratios.join(u','),
        modelOptions.join(u','), bounds ? QString::number(bounds->minimum) + u'-' + QString::number(bounds->maximum) : QString()};
    for (const MCPTool &tool : tools)
        shape << tool.name;
    // For a kind K, connected, with ratios 1:1 and 16:9, no model options, a duration of 5 to 10
    // and one tool "draw", the key is "K|1|1:1,16:9||5-10|draw". Draft values such as the model
    // text are left out on purpose of the key's role: they change without changing which controls
    // exist.
    const QString builtFor = shape.join(u'|');
    // The key contains separators even when its parts are empty, so it cannot equal an empty
    // m_builtFor and the first call goes on to build the form.
    if (builtFor == m_builtFor) {
        syncValues();
        return;
    }
    m_builtFor = builtFor;

    // Rebuilding can happen inside a signal from one of these very controls, so widgets are
    // deleted later, once control is back in the event loop. The layout items are no longer owned
    // by the layout after takeAt() and are freed here; the trailing stretch is an item without a
    // widget.
    while (QLayoutItem *item = m_form->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old controls are on their way out, so every pointer to them is dropped. syncValues()
    // also reads a null pointer as "this section was not built".
    m_toolPicker = nullptr;
    m_toolWarning = nullptr;
    m_modelPicker = nullptr;
    m_modelField = nullptr;
    m_tiles.clear();
    m_duration = nullptr;
    m_durationText = nullptr;
    m_instrumental = nullptr;
    m_negative = nullptr;
    m_sectionLabels.clear();

    // The handlers hold a guarded pointer, which turns null if the model is destroyed, and an edit
    // then does nothing.
    const QPointer<AppModel> model(m_model);
    const auto edit = [model](const std::function<void(GenerationDraft &)> &change) {
        if (!model)
            return;
        // Copies the draft at the moment of the edit, not the one read at the start of rebuild(),
        // so changes made to other fields since then are kept.
        GenerationDraft changed = model->draft();
        change(changed);
        model->setDraft(changed);
    };

    if (sections.tool) {
        QWidget *body = nullptr;
        if (!tools.empty()) {
            m_toolPicker = new QComboBox;
            m_toolPicker->setAccessibleName(text(QStringLiteral("Tool")));
            fitToWidth(m_toolPicker);
            // "Automatic" carries an empty string as its data, so choosing it clears the tool name
            // in the draft.
            m_toolPicker->addItem(text(QStringLiteral("Automatic")), QString());
            for (const MCPTool &tool : tools)
                m_toolPicker->addItem(tool.name, tool.name);
            // activated fires for a user's choice, not for setCurrentIndex(). The name is read
            // before the edit because the edit may lead to a rebuild that resets m_toolPicker.
            connect(m_toolPicker, &QComboBox::activated, this, [this, edit](int index) {
                const QString name = m_toolPicker->itemData(index).toString();
                edit([&](GenerationDraft &changed) { changed.toolName = name; });
            });
            body = m_toolPicker;
        } else {
            auto *panel = new QFrame;
            panel->setObjectName(QStringLiteral("toolWarningPanel"));
            // The object name in the selector keeps the style from spreading to the labels inside.
            // HexArgb is needed to carry the 8 percent opacity; the default colour name drops
            // alpha.
            panel->setStyleSheet(QStringLiteral("#toolWarningPanel { background: %1; border-radius: 12px; }")
                                     .arg(withOpacity(namedColor(NamedColor::studioRed), 0.08).name(QColor::HexArgb)));
            auto *row = new QHBoxLayout(panel);
            row->setContentsMargins(12, 12, 12, 12);
            auto *mark = new QLabel(panel);
            mark->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle")).pixmap(14, 14));
            row->addWidget(mark);
            m_toolWarning = new QLabel(toolWarning(), panel);
            m_toolWarning->setFont(uiFont(12));
            m_toolWarning->setWordWrap(true);
            row->addWidget(m_toolWarning, 1);
            body = panel;
        }
        m_form->addWidget(section(QStringLiteral("Service tool"), body));
    }
    if (sections.model) {
        QWidget *body = nullptr;
        if (!modelOptions.isEmpty()) {
            m_modelPicker = new QComboBox;
            m_modelPicker->setAccessibleName(text(QStringLiteral("Model")));
            fitToWidth(m_modelPicker);
            m_modelPicker->addItem(text(QStringLiteral("Provider default")), QString());
            // Options exist only when a tool was chosen, so dereferencing chosen is valid here. An
            // option without a label is shown under its own value, and the value is what is stored
            // in either case.
            for (const QString &option : modelOptions)
                m_modelPicker->addItem(router.modelLabel(option, *chosen).value_or(option), option);
            connect(m_modelPicker, &QComboBox::activated, this, [this, edit](int index) {
                const QString value = m_modelPicker->itemData(index).toString();
                edit([&](GenerationDraft &changed) { changed.model = value; });
            });
            body = m_modelPicker;
        } else {
            m_modelField = new QLineEdit;
            m_modelField->setPlaceholderText(text(QStringLiteral("Provider default")));
            m_modelField->setAccessibleName(text(QStringLiteral("Model or engine")));
            // Fires on every keystroke. The typed text is not part of the shape key, so storing it
            // does not by itself replace the field being typed in.
            connect(m_modelField, &QLineEdit::textChanged, this,
                [edit](const QString &value) { edit([&](GenerationDraft &changed) { changed.model = value; }); });
            body = m_modelField;
        }
        m_form->addWidget(section(QStringLiteral("Model or engine"), body));
    }
    if (sections.frame) {
        auto *row = new QWidget;
        auto *tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(8);
        for (const QString &ratio : ratios) {
            auto *tile = new QPushButton(row);
            tile->setCheckable(true);
            tile->setFlat(true);
            // syncValues() reads this property back to decide which tile matches the draft.
            tile->setProperty("ratio", ratio);
            tile->setAccessibleName(ratio);
            auto *content = new QVBoxLayout(tile);
            content->setContentsMargins(4, 6, 4, 6);
            content->setSpacing(7);
            auto *preview = new AspectRatioPreview(tile);
            preview->setRatio(ratio);
            preview->setMaximumShapeSize(QSizeF(25, 19));
            content->addWidget(preview, 0, Qt::AlignHCenter);
            auto *label = new QLabel(ratio, tile);
            label->setFont(uiFont(11, QFont::Medium));
            content->addWidget(label, 0, Qt::AlignHCenter);
            // A button's own size knows nothing of the layout inside it: as tall as the shape and its name need.
            tile->setMinimumHeight(std::max(56, content->minimumSize().height()));
            connect(tile, &QPushButton::clicked, this,
                [edit, ratio] { edit([&](GenerationDraft &changed) { changed.aspectRatio = ratio; }); });
            tiles->addWidget(tile, 1);
            m_tiles << tile;
        }
        m_form->addWidget(section(QStringLiteral("Frame"), row));
    }
    if (sections.duration) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        m_duration = new QSlider(Qt::Horizontal, row);
        m_duration->setSingleStep(1);
        m_duration->setAccessibleName(text(QStringLiteral("Duration")));
        // The range is set before valueChanged is connected. A new slider stands at 0, so a range
        // of 5 to 10 moves it to 5 at once, and with the handler attached that would overwrite the
        // draft's duration. Without bounds from the provider the range is 1 to 120.
        m_duration->setRange(int(bounds ? bounds->minimum : 1), int(bounds ? bounds->maximum : 120));
        connect(m_duration, &QSlider::valueChanged, this, [this](int value) { setDurationValue(value); });
        line->addWidget(m_duration, 1);
        m_durationText = new QLabel(row);
        m_durationText->setFont(monospaceFont(12));
        // A fixed width keeps the slider from changing length as the number gains or loses digits.
        m_durationText->setFixedWidth(54);
        m_durationText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(m_durationText);
        m_form->addWidget(section(QStringLiteral("Duration"), row));
    }
    if (sections.composition) {
        m_instrumental = new QCheckBox(text(QStringLiteral("Instrumental")));
        connect(m_instrumental, &QCheckBox::toggled, this,
            [edit](bool on) { edit([&](GenerationDraft &changed) { changed.instrumental = on; }); });
        m_form->addWidget(section(QStringLiteral("Composition"), m_instrumental));
    }
    if (sections.avoid) {
        m_negative = new SentTextField(kMaxPromptLength);
        m_negative->setPlaceholderText(text(QStringLiteral("Optional negative prompt")));
        m_negative->setAccessibleName(text(QStringLiteral("Avoid")));
        const int line = m_negative->fontMetrics().lineSpacing();
        // The field is between two and four lines tall, plus 12 for margins: with a line spacing
        // of 15 that is 42 to 72.
        m_negative->setMinimumHeight(2 * line + 12);
        m_negative->setMaximumHeight(4 * line + 12);
        connect(m_negative, &QPlainTextEdit::textChanged, this, [this, edit] {
            const QString value = m_negative->toPlainText();
            edit([&](GenerationDraft &changed) { changed.negativePrompt = value; });
        });
        m_form->addWidget(section(QStringLiteral("Avoid"), m_negative));
    }
    m_form->addStretch();
    // The new controls still hold their defaults, so the draft's values are filled in before
    // control returns.
    syncValues();
}

// Copies the draft into whichever controls exist. Signals are blocked around the writes whose
// handlers would otherwise send the value straight back to the model as an edit.
void GenerationSettingsView::syncValues()
{
    const GenerationDraft &draft = m_model->draft();
    if (m_toolPicker) {
        const QSignalBlocker blocker(m_toolPicker);
        // findData() returns -1 for a name that is not listed, and max() turns that into 0, the
        // "Automatic" entry. The draft keeps its stored name.
        m_toolPicker->setCurrentIndex(std::max(0, m_toolPicker->findData(draft.toolName)));
    }
    if (m_modelPicker) {
        const QSignalBlocker blocker(m_modelPicker);
        m_modelPicker->setCurrentIndex(std::max(0, m_modelPicker->findData(draft.model)));
    }
    // Text is written only if it differs, because setText() moves the cursor to the end, which
    // would disturb someone typing in the middle.
    if (m_modelField && m_modelField->text() != draft.model) {
        const QSignalBlocker quiet(m_modelField);
        m_modelField->setText(draft.model);
    }
    // No blocker is needed here: setChecked() emits toggled, while the tiles' handlers listen to
    // clicked.
    for (QPushButton *tile : std::as_const(m_tiles))
        tile->setChecked(tile->property("ratio").toString() == draft.aspectRatio);
    if (m_duration) {
        // setValue() clamps to the slider's range, and the blocker keeps a clamped position from
        // being stored as the duration. The label takes its number from the draft.
        const QSignalBlocker blocker(m_duration);
        m_duration->setValue(int(draft.durationSeconds));
        m_durationText->setText(fillFirst(text(QStringLiteral("%lld sec")), QString::number(draft.durationSeconds),
            QLatin1String("%lld")));
    }
    if (m_instrumental) {
        const QSignalBlocker blocker(m_instrumental);
        m_instrumental->setChecked(draft.instrumental);
    }
    // As with the model field, equal text is left alone, since setPlainText() resets the cursor
    // and the undo history.
    if (m_negative && m_negative->toPlainText() != draft.negativePrompt) {
        const QSignalBlocker blocker(m_negative);
        m_negative->setPlainText(draft.negativePrompt);
    }
}

} // namespace tessary
