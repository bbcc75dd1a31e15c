/*
 * Builds the widgets of the pill row once, in the constructor, and afterwards only updates them:
 * refresh() works out the pills from the scene and its context and writes texts, colours,
 * visibility and enabled states into what is already there. A click goes through choose() or
 * straight to send(), which locks the row and starts runPatch(); that coroutine unlocks it when
 * the patch has finished. The click handlers read the members at the moment of the click, so they
 * act on the values last given. A finished patch leaves m_scene as it was, and the new value
 * appears once the owner calls setValues().
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardControls.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Half of this, 13, is the corner radius that makes the ends of a pill fully round.
constexpr int kPillHeight = 26;

QString controlText(const QString &english)
{
    return applicationText(english);
}

QToolButton *stepButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(10, 10));
    button->setFixedSize(20, 20);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The ground of a pill: a capsule in the pill fill.
QString pillStyle(const QString &name, ColorScheme scheme)
{
    // Selecting by object name paints the box alone, not the buttons and label inside it. HexArgb
    // keeps the 7% opacity in the colour's text, which a plain name() would drop.
    return QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
        .arg(name, withOpacity(primaryColor(scheme), 0.07).name(QColor::HexArgb))
        .arg(kPillHeight / 2);
}

} // namespace

SceneCardControls::SceneCardControls(StoryboardScene scene, SceneCardContext context, Patch patch, QWidget *parent)
    : QWidget(parent)
    , m_scene(std::move(scene))
    , m_context(std::move(context))
    , m_patch(std::move(patch))
{
    setObjectName(QStringLiteral("sceneCardControls"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *pills = new QWidget(this);
    m_row = new FlowLayout(8, pills);
    m_row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pills);

    m_lengthBox = new QWidget(pills);
    // An underscore here, where the other names have a dot: pillStyle() puts this name after a
    // "#", and a dot there would be read as the start of a class selector.
    m_lengthBox->setObjectName(QStringLiteral("sceneCardControls_length"));
    m_lengthBox->setFixedHeight(kPillHeight);
    auto *length = new QHBoxLayout(m_lengthBox);
    length->setContentsMargins(4, 0, 4, 0);
    length->setSpacing(2);
    m_shorter = stepButton(QStringLiteral("minus"), m_lengthBox);
    m_shorter->setObjectName(QStringLiteral("sceneCardControls.shorter"));
    m_length = new QLabel(m_lengthBox);
    m_length->setFont(monospaceFont(12, QFont::DemiBold));
    m_longer = stepButton(QStringLiteral("plus"), m_lengthBox);
    m_longer->setObjectName(QStringLiteral("sceneCardControls.longer"));
    length->addWidget(m_shorter);
    length->addWidget(m_length);
    length->addWidget(m_longer);
    m_row->addWidget(m_lengthBox);
    // Sends the new length itself, not a step: a scene of 5 s sends 4. The lower limit is kept by
    // refresh(), which disables the button below 2 s, so 1 is the least it can ask for.
    connect(m_shorter, &QAbstractButton::clicked, this, [this] {
        send({{QStringLiteral("duration"), JSONValue(double(m_scene.duration - 1))}});
    });
    connect(m_longer, &QAbstractButton::clicked, this, [this] {
        send({{QStringLiteral("duration"), JSONValue(double(m_scene.duration + 1))}});
    });

    // The choice pills, one menu each; the In film switch after the Animation pill.
    const auto makePill = [this, pills](const QString &key) {
        auto *label = new QLabel;
        label->setFont(uiFont(11.5));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(10, 0, 10, 0);
        label->setFixedHeight(kPillHeight);
        // What the pill chooses, until it shows the choice made (a screen reader reads the label).
        static const std::map<QString, const char *> kinds{{QStringLiteral("video_ref_mode"), "Animation"},
            {QStringLiteral("video_provider"), "Video model"}, {QStringLiteral("video_resolution"), "Resolution"},
            {QStringLiteral("image_provider"), "Image model"}};
        if (const auto kind = kinds.find(key); kind != kinds.end())
            label->setText(controlText(QString::fromLatin1(kind->second)));
        // The pill is looked up by key on each call, because refresh() replaces m_pills as a whole
        // and a kept pointer or reference would dangle. A key without a pill in the current stage
        // gives an empty list.
        auto *menu = new PopoverMenu([this, key] {
            QList<PopoverMenuItem> items;
            const auto pill = std::find_if(m_pills.begin(), m_pills.end(), [&](const ScenePill &each) { return each.key == key; });
            if (pill == m_pills.end())
                return items;
            for (const ScenePillOption &option : pill->options) {
                PopoverMenuItem item;
                item.title = option.name;
                item.disabled = option.disabled;
                // The project's row has an empty id, so it is the one ticked when the scene has no
                // value of its own.
                item.checked = option.id == pill->current;
                // The values may have changed since the list was made, so the action carries only
                // the key and the id and finds the pill again. If that pill is gone by then, the
                // choice is dropped.
                item.action = [this, key, id = option.id] {
                    const auto chosen = std::find_if(m_pills.begin(), m_pills.end(), [&](const ScenePill &each) { return each.key == key; });
                    if (chosen != m_pills.end())
                        choose(*chosen, id);
                };
                items.append(std::move(item));
            }
            return items;
        }, label, pills);
        menu->setObjectName(QStringLiteral("sceneCardControls.") + key);
        // Both maps get the same keys; refresh() reads the label with at(), which throws if one is
        // missing.
        m_menus.emplace(key, menu);
        m_menuLabels.emplace(key, label);
        // One list open at a time on a card.
        connect(menu, &PopoverMenu::openChanged, this, [this, menu](bool open) {
            if (!open)
                return;
            for (const auto &[other, each] : m_menus) {
                if (each != menu && each->isOpen())
                    each->setOpen(false);
            }
        });
        return menu;
    };
    m_row->addWidget(makePill(QStringLiteral("video_ref_mode")));
    auto *inFilm = new QToolButton(pills);
    inFilm->setObjectName(QStringLiteral("sceneCardControls.inFilm"));
    inFilm->setAutoRaise(true);
    inFilm->setFixedHeight(kPillHeight);
    inFilm->setFont(uiFont(11.5, QFont::DemiBold));
    inFilm->setToolTip(controlText(QStringLiteral("Only scenes in the film go into the assembly")));
    inFilm->setCursor(Qt::PointingHandCursor);
    m_inFilm = inFilm;
    m_row->addWidget(m_inFilm);
    // Sends the opposite of the current state, so a scene in the film sends false. A scene without
    // the field counts as in the film but is not editable, and sends nothing.
    connect(m_inFilm, &QAbstractButton::clicked, this, [this] {
        const SceneInFilm state = sceneInFilm(m_scene, m_context);
        if (state.editable)
            send({{QStringLiteral("in_film"), JSONValue(!state.inFilm)}});
    });
    // The menus of all stages are made here; refresh() shows those that have a pill, so a change
    // of stage needs no new widgets.
    for (const char *key : {"video_provider", "video_resolution", "image_provider"})
        m_row->addWidget(makePill(QString::fromLatin1(key)));

    m_savingNote = new QLabel(this);
    m_savingNote->setFont(uiFont(11));
    column->addWidget(m_savingNote);
    m_unavailable = new QLabel(this);
    m_unavailable->setObjectName(QStringLiteral("sceneCardControls.unavailable"));
    m_unavailable->setFont(uiFont(11));
    m_unavailable->setWordWrap(true);
    column->addWidget(m_unavailable);
    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName(QStringLiteral("sceneCardControls.error"));
    m_errorLine->setFont(uiFont(11));
    m_errorLine->setWordWrap(true);
    // The error comes from the patch, and a label left on automatic format would render text that
    // looks like HTML.
    m_errorLine->setTextFormat(Qt::PlainText);
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorLine);
    // The colours are written into style sheets as fixed values, so a change of scheme has to
    // write them again.
    followColorScheme(this, [this](ColorScheme) { refresh(); });
    refresh();
}

// A running patch is not cancelled. It shares this flag, which outlives the row, and so learns
// that the members are gone.
SceneCardControls::~SceneCardControls()
{
    *m_alive = false;
}

// Also finds the menu of a pill hidden in the current stage; null means that the key has no menu
// at all.
PopoverMenu *SceneCardControls::pillMenu(const QString &key) const
{
    const auto found = m_menus.find(key);
    return found == m_menus.end() ? nullptr : found->second;
}

// May be called while a patch runs: the new values show at once and the row stays locked, since
// refresh() reads m_saving too.
void SceneCardControls::setValues(StoryboardScene scene, SceneCardContext context)
{
    if (scene == m_scene && context == m_context)
        return;
    m_scene = std::move(scene);
    m_context = std::move(context);
    refresh();
}

// The project's row sends its empty id as an empty string, not as null.
void SceneCardControls::choose(const ScenePill &pill, const QString &id)
{
    if (pill.disabled || id == pill.current)
        return;
    send({{pill.key, JSONValue(id)}});
}

// The flag is set before the coroutine starts, so a second click meanwhile is dropped, not queued.
void SceneCardControls::send(JSONValue::Object fields)
{
    if (m_saving || !m_patch)
        return;
    m_saving = true;
    m_error.reset();
    refresh();
    (void)runPatch(std::move(fields));
}

QCoro::Task<> SceneCardControls::runPatch(JSONValue::Object fields)
{
    // Both are copied into the coroutine before it can suspend: the row may be destroyed during
    // the wait, and setPatch() may replace m_patch while the old function's captures are still in
    // use.
    const std::shared_ptr<bool> alive = m_alive;
    const Patch patch = m_patch;
    std::optional<QString> failure = co_await patch(std::move(fields));
    // No member may be touched after the wait before this check.
    if (!*alive)
        co_return;
    // No text means success and leaves the error line hidden. The flag has to fall before
    // refresh(), or the row would stay locked.
    m_error = std::move(failure);
    m_saving = false;
    refresh();
}

// The enabled states are first set by the rules for each setting and then overridden at the end
// while a patch runs, so the lock has to stay last.
void SceneCardControls::refresh()
{
    const ColorScheme scheme = colorSchemeOf(this);
    m_pills = sceneCardPills(m_scene, m_context);
    const bool duration = m_context.patchSchema.contains(QStringLiteral("duration"));
    m_length->setText(applicationText(QStringLiteral("%1s")).arg(m_scene.duration));
    // At 1 s a further step would ask for 0.
    m_shorter->setEnabled(duration && m_scene.duration >= 2);
    setControlName(*m_shorter, controlText(QStringLiteral("Shorten scene")));
    m_longer->setEnabled(duration);
    setControlName(*m_longer, controlText(QStringLiteral("Lengthen scene")));
    m_lengthBox->setStyleSheet(pillStyle(m_lengthBox->objectName(), scheme));
    for (const auto &[key, menu] : m_menus) {
        const auto pill = std::find_if(m_pills.begin(), m_pills.end(), [&](const ScenePill &each) { return each.key == key; });
        menu->setVisible(pill != m_pills.end());
        if (pill == m_pills.end())
            continue;
        QLabel *label = m_menuLabels.at(key);
        label->setText(pill->title + QStringLiteral("  ") + pill->shown + QStringLiteral("  ▾"));
        menu->setAccessibleName(pill->title + u' ' + pill->shown);
        setTextColor(label, pill->disabled ? secondaryColor(scheme) : primaryColor(scheme));
        menu->setEnabled(!pill->disabled);
        menu->setToolTip(pill->tooltip);
        menu->setAccessibleName(pill->title);
        // An open list would go on offering choices that choose() now ignores.
        if (pill->disabled && menu->isOpen())
            menu->setOpen(false);
    }
    const SceneInFilm inFilm = sceneInFilm(m_scene, m_context);
    m_inFilm->setText((inFilm.inFilm ? QStringLiteral("✓ ") : QStringLiteral("– ")) + controlText(QStringLiteral("In film")));
    m_inFilm->setEnabled(inFilm.editable);
    // Text and ground follow the same state: green on 12% green in the film, the secondary colour
    // on 7% of the primary one outside it.
    m_inFilm->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %2px; padding: 0 10px; %3 }")
                                .arg((inFilm.inFilm ? withOpacity(StoryboardPalette::green(), 0.12)
                                                    : withOpacity(primaryColor(scheme), 0.07))
                                         .name(QColor::HexArgb))
                                .arg(kPillHeight / 2)
                                .arg(textColorRule(inFilm.inFilm ? StoryboardPalette::green() : secondaryColor(scheme))));
    m_savingNote->setVisible(m_saving);
    m_savingNote->setText(controlText(QStringLiteral("Saving…")));
    setTextColor(m_savingNote, secondaryColor(scheme));
    m_unavailable->setVisible(sceneSettingsUnavailable(m_scene, m_context));
    m_unavailable->setText(controlText(QStringLiteral("Some scene settings are unavailable on this server.")));
    setTextColor(m_unavailable, secondaryColor(scheme));
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    setTextColor(m_errorLine, StoryboardPalette::red());
    // The whole row takes no input while a patch runs.
    for (QWidget *child : {static_cast<QWidget *>(m_lengthBox), static_cast<QWidget *>(m_inFilm)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents, m_saving);
    // Nothing is remembered for unlocking: the next refresh() without a running patch works out
    // each state anew.
    for (const auto &[key, menu] : m_menus) {
        if (m_saving)
            menu->setEnabled(false);
    }
    if (m_saving) {
        m_shorter->setEnabled(false);
        m_longer->setEnabled(false);
        m_inFilm->setEnabled(false);
    }
}

} // namespace tessary
