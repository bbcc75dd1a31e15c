/*
 * Builds a scene's tool panel in two parts: the constructor makes the lasting widgets and layouts
 * once, and sync() remakes what depends on the scene. New data, a colour scheme change and a
 * language change all lead to sync(), which works from m_data alone. The buttons, version strips
 * and paid storyboard are made there, and layOutGrid() then spreads the grid's cells over the
 * width, again after a resize. Presses go out through the callbacks in m_actions with the scene
 * held at that moment. The version strips and the storyboard widget outlive a sync while the key
 * they were made for still matches.
 */
#include "Tessary/storyboard/ui/production/SceneToolbox.h"
#include "Tessary/storyboard/ui/production/SceneToolButtons.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using Id = SceneToolButton::Id;

} // namespace

// The layouts and labels must all exist before sync() runs at the end, since it uses them without
// null checks.
SceneToolbox::SceneToolbox(AppModel *model, Data data, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_data(std::move(data))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneClipTools"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_grid = new QGridLayout;
    m_grid->setSpacing(8);
    column->addLayout(m_grid);
    m_versionSlot = new QVBoxLayout;
    m_versionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_versionSlot);
    m_situational = new QVBoxLayout;
    m_situational->setSpacing(8);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("sceneFailureLine"));
    m_failure->setWordWrap(true);
    // Plain text keeps markup characters in a failure message literal instead of letting the label
    // interpret them.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setFont(uiFont(11));
    m_situational->addWidget(m_failure);
    column->addLayout(m_situational);

    auto *operations = new QHBoxLayout;
    operations->setSpacing(8);
    m_operations = new TessaryButton(ButtonKind::quiet, this);
    m_operations->setObjectName(QStringLiteral("sceneOperations"));
    m_operations->setIcon(symbolIcon(QStringLiteral("ellipsis.circle")));
    m_operations->setFont(uiFont(13, QFont::Medium));
    m_operations->setMinimumHeight(36);
    m_menu = new QMenu(m_operations);
    m_menu->setObjectName(QStringLiteral("sceneOperationsMenu"));
    m_operations->setMenu(m_menu);
    operations->addWidget(m_operations);
    operations->addStretch(1);
    m_inputs = new TessaryButton(ButtonKind::quiet, this);
    m_inputs->setObjectName(QStringLiteral("sceneInputs"));
    m_inputs->setIcon(symbolIcon(QStringLiteral("paperclip")));
    m_inputs->setFont(uiFont(13, QFont::Medium));
    // The scene is read from m_data at the press, so this one connection stays right after
    // setData() brings another scene.
    connect(m_inputs, &QPushButton::clicked, this, [this] {
        if (m_actions.button)
            m_actions.button(Id::inputs, m_data.scene);
    });
    operations->addWidget(m_inputs);
    column->addLayout(operations);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("sceneToolsNote"));
    m_note->setWordWrap(true);
    m_note->setFont(uiFont(11));
    column->addWidget(m_note);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("sceneActionRow"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    // This stretch stays the row's last item and keeps the buttons to the left; sync() inserts in
    // front of it.
    m_rowLayout->addStretch(1);
    column->addWidget(m_row);
    sync();
    // Text colours are set as fixed values during sync(), so a new scheme needs another pass.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { sync(); });
}

QString SceneToolbox::text(const QString &english) const
{
    // m_model is a QPointer and turns null when the model is destroyed; the application's language
    // then decides.
    return m_model ? m_model->localized(english) : applicationText(english, AppLanguage::current());
}

bool SceneToolbox::setData(Data data)
{
    // Equal data stops here, which spares the buttons and the menu a needless rebuild.
    if (data == m_data)
        return false;
    m_data = std::move(data);
    sync();
    return true;
}

TessaryButton *SceneToolbox::gridButton(SceneToolButton::Id id) const
{
    return sceneToolButtonOf(m_gridButtons, id);
}

TessaryButton *SceneToolbox::situationalButton(SceneToolButton::Id id) const
{
    return sceneToolButtonOf(m_situationalButtons, id);
}

TessaryButton *SceneToolbox::rowButton(SceneToolButton::Id id) const
{
    return sceneToolButtonOf(m_rowButtons, id);
}

// The id is copied into the handler because `spec` is a reference to a caller's loop element, gone
// by the time of a press. The scene is looked up at the press instead.
TessaryButton *SceneToolbox::makeButton(const SceneToolButton &spec, QWidget *parent)
{
    TessaryButton *button = makeSceneToolButton(spec, m_data.pricing, [this](const QString &english) { return text(english); }, parent);
    // Shown at once: made while the tools are on screen, it would otherwise wait for the layout's next pass.
    button->setVisible(true);
    const Id id = spec.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
        if (m_actions.button)
            m_actions.button(id, m_data.scene);
    });
    return button;
}

// Brings the whole panel in line with m_data. It may run repeatedly: plain buttons and menu
// entries are replaced, while the two factory-made widgets are replaced only when their key
// changes or they are no longer wanted.
void SceneToolbox::sync()
{
    const StoryboardScene &scene = m_data.scene;
    const QColor secondary = secondaryColor(currentColorScheme());
    const bool beside = m_data.besideCardRow;
    dropSceneToolButtons(m_gridButtons);
    for (const SceneToolButton &spec : beside ? std::vector<SceneToolButton>{} : clipToolGrid(scene, m_data.inputs)) {
        TessaryButton *button = makeButton(spec, this);
        button->setObjectName(QStringLiteral("sceneTool"));
        // The column count follows the width (one per 170 px); a cell takes its column's width, not its text's.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // In a panel narrower than one cell the text can be cut off, so a button without a tooltip
        // of its own repeats its text there.
        button->setToolTip(button->toolTip().isEmpty() ? button->text() : button->toolTip());
        m_gridButtons.emplace_back(spec.id, button);
    }
    // The column count is at least 1, so 0 never matches and layOutGrid() must place the new
    // buttons even at an unchanged width.
    m_columns = 0;
    layOutGrid();

    // The clip's and the frame's versions under the grid, read afresh for another scene or other media.
    const auto versionsKey = std::make_tuple(scene.uid, scene.videoURL, scene.imageURL);
    const bool versions = bool(m_actions.versionStrips);
    if (m_versions && (!versions || m_versionsFor != versionsKey)) {
        // deleteLater() waits for the event loop; hiding first takes the old strips off the screen
        // at once.
        m_versions->hide();
        m_versions->deleteLater();
        m_versions = nullptr;
    }
    if (versions && !m_versions) {
        m_versions = m_actions.versionStrips(scene, this);
        // The factory may return null. The key is then left alone and the next sync() asks again.
        if (m_versions) {
            m_versionSlot->addWidget(m_versions);
            m_versionsFor = versionsKey;
        }
    }

    const SituationalActions situational = beside ? SituationalActions{} : situationalActions(scene, m_data.inputs);
    dropSceneToolButtons(m_situationalButtons);
    for (const SceneToolButton &spec : situational.buttons) {
        TessaryButton *button = makeButton(spec, this);
        button->setObjectName(QStringLiteral("sceneSituational"));
        // Buttons follow the failure line in list order: with the line at index 0 and one button
        // already listed, the next goes in at 2.
        m_situational->insertWidget(m_situational->indexOf(m_failure) + 1 + int(m_situationalButtons.size()), button);
        m_situationalButtons.emplace_back(spec.id, button);
    }
    m_failure->setVisible(situational.failureLine.has_value());
    m_failure->setText(situational.failureLine.value_or(QString()));
    setTextColor(m_failure, namedColor(NamedColor::appCoral));

    m_operations->setText(text(QStringLiteral("Scene operations")));
    // The menu owns the actions it made, so clearing deletes them along with their connections.
    m_menu->clear();
    for (const SceneOperation &entry : sceneOperationsMenu(scene, m_data.inputs)) {
        if (entry.id == SceneOperation::Id::divider) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(text(entry.title));
        action->setEnabled(entry.enabled);
        if (entry.destructive)
            action->setIcon(symbolIcon(QStringLiteral("trash")));
        // Copied because `entry` ends with its loop pass, long before the action is triggered.
        const SceneOperation::Id id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_actions.operation)
                m_actions.operation(id, m_data.scene);
        });
    }
    m_operations->setVisible(!beside);
    m_inputs->setVisible(!beside);
    m_note->setVisible(!beside);
    m_inputs->setText(text(QStringLiteral("Inputs")));
    m_note->setText(text(QStringLiteral("Clip editing needs a server quote; stopping a scene needs server support.")));
    setTextColor(m_note, secondary);

    // The step's row, off the Video step.
    const bool row = m_data.stage != QLatin1String("videos");
    m_row->setVisible(row);
    dropSceneToolButtons(m_rowButtons);
    bool storyboard = false;
    if (row) {
        int at = 0;
        for (const SceneToolButton &spec : sceneActionRow(m_data.stage, scene, m_data.inputs)) {
            // Only noted here, as the widget comes from its own factory below. This test must
            // precede the `beside` one, or the storyboard would be lost beside the card's row.
            if (spec.id == Id::storyboard) {
                storyboard = true;
                continue;
            }
            if (beside)
                continue;
            TessaryButton *button = makeButton(spec, m_row);
            button->setObjectName(QStringLiteral("sceneRowAction"));
            // Counting from 0 keeps the rules' order and places these buttons ahead of a kept
            // storyboard widget and the stretch.
            m_rowLayout->insertWidget(at++, button);
            m_rowButtons.emplace_back(spec.id, button);
        }
    }
    // The paid storyboard keeps its quote while the scene stays the same.
    if (m_storyboard && (!storyboard || m_storyboardFor != scene.uid)) {
        m_storyboard->hide();
        m_storyboard->deleteLater();
        m_storyboard = nullptr;
    }
    if (storyboard && !m_storyboard && m_actions.storyboardButton) {
        m_storyboard = m_actions.storyboardButton(scene, m_row);
        if (m_storyboard) {
            m_storyboardFor = scene.uid;
            // The last item is the stretch, so count() - 1 is the place just before it: with two
            // buttons and the stretch, index 2.
            m_rowLayout->insertWidget(m_rowLayout->count() - 1, m_storyboard);
        }
    }
}

// Does nothing while the column count stays the same, which makes it cheap to call on every
// resize.
void SceneToolbox::layOutGrid()
{
    // Columns of at least 170 px, and wide enough for the longest cell's text.
    int cell = kGridColumnWidth;
    for (const auto &[id, button] : m_gridButtons)
        cell = std::max(cell, button->sizeHint().width());
    const int spacing = m_grid->spacing();
    // n columns need n cells and n - 1 gaps, hence one spacing added to the width. At 528 px with
    // 170 px cells and 8 px gaps, 536 / 178 gives 3; at 520 px it gives 2. Below one cell's width
    // the result is raised to 1, which also keeps the divisions below valid.
    const int columns = std::max(1, (width() + spacing) / (cell + spacing));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (const auto &[id, button] : m_gridButtons)
        m_grid->removeWidget(button);
    // QGridLayout does not drop columns once used, so an old stretch would go on reserving width
    // for an empty column.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    int index = 0;
    for (const auto &[id, button] : m_gridButtons) {
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
        m_grid->addWidget(button, index / columns, index % columns);
        ++index;
    }
    for (int column = 0; column < columns; ++column)
        m_grid->setColumnStretch(column, 1);
}

void SceneToolbox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutGrid();
}

void SceneToolbox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts are translated when they are set, so a new language needs them all set again.
    if (event->type() == QEvent::LanguageChange)
        sync();
}

} // namespace tessary
