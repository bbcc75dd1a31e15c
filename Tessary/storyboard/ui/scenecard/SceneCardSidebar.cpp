/*
 * Builds a narrow column of cast chips, reference tiles, sound switches and status labels from one
 * Values snapshot, and turns clicks into calls on the host's callbacks. The constructor makes the
 * lasting widgets; after that refresh() redraws from m_values, m_busy and m_error, and remakes
 * chips and tiles when their fingerprint strings differ. Changes to cast, references or sound go
 * through attach() or flip() into run(), which keeps one in flight and stores its failure. None of
 * them edits m_values: new state comes in through setValues(). Coroutines hold m_alive, which the
 * destructor turns false, and test it before they touch the widget again.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardSidebar.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControlsRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace tessary {

namespace {

// Reference tiles and action tiles share this width, so they line up in the flowing row. The 44
// below is the side of the picture and also places the corner buttons: being 18 wide, they sit at
// x = 44 - 18 = 26.
constexpr int kTileWidth = 62;
constexpr int kTilePicture = 44;

// Gives the label its font and colour but no words; the caller sets those through text(), a
// private member this free function can't reach.
QLabel *sidebarHeading(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(10, QFont::DemiBold));
    setTextColor(label, StoryboardPalette::coral());
    return label;
}

// Serves both the chips and the reference tiles. It sets no background: the tiles add
// plateStyle(), whose radius of 9 is half of the 18-unit side fixed here, so a new size needs a
// new radius there.
QToolButton *plateButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(9, 9));
    button->setFixedSize(18, 18);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The small round plate under a tile's corner buttons.
QString plateStyle(ColorScheme scheme)
{
    // HexArgb writes the alpha into the colour, as in #80ffffff, which a style sheet reads as
    // #AARRGGBB. The default format of name() would drop it and make a translucent colour solid.
    return QStringLiteral("QToolButton { background: %1; border-radius: 9px; }")
        .arg(namedColor(NamedColor::appPanel, scheme).name(QColor::HexArgb));
}

// Blue is the fallback for a role that is neither passive nor speaking, so an unknown role still
// gets a tint.
QColor roleTint(const QString &role)
{
    if (role == QLatin1String("passive"))
        return StoryboardPalette::grey();
    if (role == QLatin1String("speaking"))
        return StoryboardPalette::violet();
    return StoryboardPalette::blue();
}

// Takes the first letter of the first two words, so "anna maria lee" gives AM and "Bob" gives B.
// Repeated spaces make no empty words, and a name that is empty or all spaces gives ?, so the disc
// still has something on it.
QString initials(const QString &name)
{
    QString letters;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        letters += word.left(1).toUpper();
        if (letters.size() == 2)
            break;
    }
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

} // namespace

// The order matters. The widget pointers have no initial value and refresh() uses nearly all of
// them, so they must be made before it first runs. loadWhenNeeded() comes last, so a load that
// fails at once finds a finished column to show its error in.
SceneCardSidebar::SceneCardSidebar(Values values, SceneCardActions actions, QWidget *parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneCardSidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *inFrame = sidebarHeading(this);
    inFrame->setText(text("IN FRAME"));
    column->addWidget(inFrame);
    auto *cast = new QWidget(this);
    m_castRow = new FlowLayout(6, cast);
    m_castRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cast);
    auto *plus = new QLabel;
    plus->setPixmap(symbolIcon(QStringLiteral("plus")).pixmap(12, 12));
    plus->setAlignment(Qt::AlignCenter);
    plus->setFixedSize(30, 30);
    // The items are worked out from m_values whenever the menu calls this function, so refresh()
    // has no list to update. Each action takes its own copy of the name, because the loop is long
    // over when an item is chosen.
    m_add = new PopoverMenu([this] {
        QList<PopoverMenuItem> items;
        for (const QString &name : sceneCastAddable(m_values.scene, m_values.context)) {
            PopoverMenuItem item;
            item.title = name;
            item.action = [this, name] { attach(name, true, true); };
            items.append(std::move(item));
        }
        return items;
    }, plus, cast);
    m_add->setObjectName(QStringLiteral("sceneCardSidebar.addCharacter"));
    m_add->setToolTip(text("Add a character to this scene"));
    m_add->setAccessibleName(text("Add a character to this scene"));
    m_castRow->addWidget(m_add);

    QLabel *places = sidebarHeading(this);
    places->setText(text("PLACE AND PROPS"));
    column->addWidget(places);
    auto *references = new QWidget(this);
    m_referenceRow = new FlowLayout(8, references);
    m_referenceRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(references);
    // Made once, with the size of a tile's picture, and kept for the widget's whole life.
    // rebuildReferences() takes it out of the row and puts it back as needed, and also uses its
    // parent as the parent of new tiles.
    m_spinner = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 12, references);
    m_spinner->setFixedSize(kTilePicture, kTilePicture);
    m_referenceRow->addWidget(m_spinner);
    // The callback is passed as a pointer to a member of SceneCardActions, not as a function, so
    // the tile is tied to a slot in m_actions and not to what the slot holds now.
    const auto actionTile = [this, references](const char *name, const char *symbol, const char *title, const char *help,
                                SceneCardActions::Action SceneCardActions::*action) {
        auto *tile = new QToolButton(references);
        tile->setObjectName(QStringLiteral("sceneCardSidebar.") + QString::fromLatin1(name));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(symbolIcon(QString::fromLatin1(symbol)));
        tile->setIconSize(QSize(18, 18));
        tile->setText(text(title));
        tile->setToolTip(text(help));
        tile->setFont(uiFont(10));
        tile->setFixedWidth(kTileWidth);
        tile->setCursor(Qt::PointingHandCursor);
        // The slot is read at the time of the click, so callbacks replaced by setActions() also
        // reach tiles that were built before. With an empty slot the click does nothing.
        connect(tile, &QAbstractButton::clicked, this, [this, action] {
            if (m_actions.*action)
                (m_actions.*action)();
        });
        m_actionTiles.append(tile);
        m_referenceRow->addWidget(tile);
    };
    actionTile("fromLibrary", "photo.stack", "From library", "Attach references from the film's board or your library",
        &SceneCardActions::addReferences);
    actionTile("generate", "sparkles", "Generate", "Generate in the library, then add the result to this scene.",
        &SceneCardActions::generateReference);
    actionTile("videoRef", "video.badge.plus", "Video ref", "Add video reference", &SceneCardActions::addVideoReference);

    auto *sound = new QHBoxLayout;
    sound->setSpacing(6);
    QLabel *soundHeading = sidebarHeading(this);
    soundHeading->setText(text("SOUND"));
    sound->addWidget(soundHeading);
    // The key does three jobs: it ends the object name, picks the switch in sceneSoundSwitch() and
    // becomes the field name in the patch that flip() sends. The click handler keeps just the
    // pointer, so pass a string literal, which lives as long as the program. The button's words
    // and colours are left to refresh().
    const auto soundSwitchButton = [this, sound](const char *key) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("sceneCardSidebar.") + QString::fromLatin1(key));
        button->setAutoRaise(true);
        button->setFixedHeight(25);
        button->setFont(uiFont(11));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QAbstractButton::clicked, this, [this, key] { flip(QString::fromLatin1(key)); });
        sound->addWidget(button);
        return button;
    };
    m_asmr = soundSwitchButton("asmr");
    m_music = soundSwitchButton("background_music");
    sound->addStretch(1);
    column->addLayout(sound);
    // The status line under the switches: the column is narrow.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("sceneCardSidebar.status"));
    m_status->setFont(uiFont(10.5));
    column->addWidget(m_status);
    m_soundNote = new QLabel(this);
    m_soundNote->setFont(uiFont(10.5));
    m_soundNote->setWordWrap(true);
    m_soundNote->setText(text("Sound settings are unavailable on this server."));
    column->addWidget(m_soundNote);
    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName(QStringLiteral("sceneCardSidebar.error"));
    m_errorLine->setFont(uiFont(11));
    m_errorLine->setWordWrap(true);
    // The message comes from a callback, so it is shown as plain text; otherwise a < or & in it
    // could be taken for markup.
    m_errorLine->setTextFormat(Qt::PlainText);
    column->addWidget(m_errorLine);
    // Colours are baked into the style sheets and pixmaps of chips and tiles, while the
    // fingerprints know nothing of the scheme. Emptying both forces a rebuild, since a computed
    // fingerprint has at least one character and can't equal an empty string.
    followColorScheme(this, [this](ColorScheme) {
        m_castMade.clear();
        m_referencesMade.clear();
        refresh();
    });
    refresh();
    loadWhenNeeded();
}

// Coroutines that are still waiting share this flag and can outlive the widget. They read it when
// they resume, and false tells them that the pointer they hold is no longer valid.
SceneCardSidebar::~SceneCardSidebar()
{
    *m_alive = false;
}

QString SceneCardSidebar::text(const char *english) const
{
    return applicationText(QString::fromUtf8(english));
}

// Takes the part of the object name after the prefix: fromLibrary, generate and videoRef are
// found, and other names give null.
QAbstractButton *SceneCardSidebar::actionTile(const QString &name) const
{
    for (QAbstractButton *tile : m_actionTiles) {
        if (tile->objectName() == QStringLiteral("sceneCardSidebar.") + name)
            return tile;
    }
    return nullptr;
}

QAbstractButton *SceneCardSidebar::soundSwitch(const QString &key) const
{
    return key == QLatin1String("asmr") ? m_asmr : key == QLatin1String("background_music") ? m_music : nullptr;
}

// Equal values are dropped before anything is redrawn or loaded, so a host may pass the same state
// repeatedly. A change in flight isn't touched: m_busy stays set, and chips and tiles made from
// the new values are disabled until it ends.
void SceneCardSidebar::setValues(Values values)
{
    if (values == m_values)
        return;
    m_values = std::move(values);
    refresh();
    loadWhenNeeded();
}

void SceneCardSidebar::attach(QString value, bool character, bool add)
{
    run([this, value = std::move(value), character, add]() -> QCoro::Task<std::optional<QString>> {
        // The callback is copied into the coroutine's own frame, so setActions() can replace
        // m_actions.attach during the wait without pulling it from under the call. A missing
        // callback ends as no failure, and run() then unlocks the column as after a success.
        const auto call = m_actions.attach;
        if (!call)
            co_return std::nullopt;
        co_return co_await call(value, character, add);
    });
}

// Sends the opposite of the state seen at the call: with asmr on, the patch is {"asmr": false}.
// That state is captured before run(), so values arriving while the patch is under way don't
// reverse its meaning. The test for editable is repeated here because flip() is public and can be
// called without the button.
void SceneCardSidebar::flip(const QString &key)
{
    const SceneSoundSwitch state = sceneSoundSwitch(m_values.scene, m_values.context, key);
    if (!state.editable)
        return;
    run([this, key, on = state.on]() -> QCoro::Task<std::optional<QString>> {
        const auto call = m_actions.patch;
        if (!call)
            co_return std::nullopt;
        // (The patch made outside the awaited expression: GCC mishandles braced literals inside it.)
        JSONValue::Object patch{{key, JSONValue(!on)}};
        co_return co_await call(std::move(patch));
    });
}

// A change asked for while another runs is dropped, not queued. The flag, the cleared error and
// the redraw come before the coroutine starts, because a QCoro::Task runs at once up to its first
// real wait: a change that ended without waiting would otherwise clear m_busy before it was set,
// and the column would stay locked.
void SceneCardSidebar::run(std::function<QCoro::Task<std::optional<QString>>()> change)
{
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    refresh();
    const std::shared_ptr<bool> alive = m_alive;
    // The lambda captures nothing and takes what it needs as parameters. Those move into the
    // coroutine's frame, whereas captures would live in this temporary closure and be gone after
    // the statement. Holding change in the frame also keeps alive the captures of the inner
    // coroutine from attach() or flip().
    [](std::function<QCoro::Task<std::optional<QString>>()> change, std::shared_ptr<bool> alive,
        SceneCardSidebar *self) -> QCoro::Task<> {
        std::optional<QString> failure = co_await change();
        // This comes before any use of self, because the widget may have been deleted during the
        // wait.
        if (!*alive)
            co_return;
        // Success assigns an empty optional, which hides the error line. m_busy has to be off
        // before refresh(), which reads it to enable the controls again.
        self->m_error = std::move(failure);
        self->m_busy = false;
        self->refresh();
    }(std::move(change), alive, this);
}

// The key is worked out from the scene's uid, the batch flag and whether the references are
// missing. A change elsewhere in the values, such as a new prompt, therefore gives the same key
// and starts no second load.
void SceneCardSidebar::loadWhenNeeded()
{
    const bool missing = !m_values.cached.has_value();
    const QString key = sceneReferencesLoadKey(m_values.scene.uid, m_values.batchLoading, missing);
    if (!missing || m_values.batchLoading) {
        // Nothing to load: the key is kept so that the same state starts nothing later.
        m_load.start(key, [](CancellationToken) -> QCoro::Task<> { co_return; });
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_load.start(key, [this, alive, load = m_actions.loadReferences](CancellationToken token) -> QCoro::Task<> {
        if (!load)
            co_return;
        // The load hands back nothing but a failure. The tiles come when the host calls
        // setValues() with cached filled in; until then the spinner turns on after a success and
        // stops after a failure.
        std::optional<QString> failure = co_await load();
        // A result that comes after cancellation is dropped, so an old load can't overwrite the
        // error of the present state.
        if (!*alive || token.isCancelled())
            co_return;
        m_error = std::move(failure);
        refresh();
    });
}

void SceneCardSidebar::rebuildCast()
{
    const StoryboardScene &scene = m_values.scene;
    const SceneCardContext &context = m_values.context;
    // The fingerprint covers what a chip depends on. With Ann in frame and speaking, nobody
    // passive and the cast editable it starts Ann||Ann|1, and a character Ann without a picture
    // adds |Ann=. Anything new that a chip displays has to be added here, or the chips keep their
    // old look when it changes.
    QString made = scene.inFrame.join(QLatin1Char('\n')) + QLatin1Char('|') + scene.passive.join(QLatin1Char('\n'))
        + QLatin1Char('|') + scene.speakers.join(QLatin1Char('\n')) + QLatin1Char('|')
        + (context.canSetCast ? QLatin1Char('1') : QLatin1Char('0'));
    for (const StoryboardCharacter &character : context.characters)
        made += QLatin1Char('|') + character.name + QLatin1Char('=') + character.pictureURL().value_or(QUrl()).toString();
    if (made == m_castMade)
        return;
    m_castMade = made;
    for (QWidget *chip : std::as_const(m_chips))
        delete chip;
    m_chips.clear();
    // The row appends at its end, so the add button is taken out here and put back after the last
    // chip.
    m_castRow->removeWidget(m_add);
    const ColorScheme scheme = colorSchemeOf(this);
    QStringList shown;
    for (const QString &name : scene.inFrame) {
        // A name listed twice in the scene gets one chip.
        if (shown.contains(name))
            continue;
        shown.append(name);
        // A name in the scene need not be among the film's characters. Such a name gets initials
        // and a disabled open button, while its remove button follows canSetCast as for the
        // others.
        const auto match = std::find_if(context.characters.begin(), context.characters.end(),
            [&](const StoryboardCharacter &character) { return character.name == name; });
        const QString role = sceneCastRole(scene, name);
        auto *chip = new QWidget(m_add->parentWidget());
        chip->setObjectName(QStringLiteral("sceneCardSidebar.cast"));
        chip->setAttribute(Qt::WA_StyledBackground);
        // The dot in the object name is escaped, since .cast would otherwise be read as a class
        // selector. Selecting by name also keeps the tint off the buttons inside. The radius of 17
        // is half of 34, a 28-unit picture with margins of 3 above and below.
        chip->setStyleSheet(QStringLiteral("#sceneCardSidebar\\.cast { background: %1; border-radius: 17px; }")
                                .arg(withOpacity(roleTint(role), 0.14).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(3, 3, 6, 3);
        row->setSpacing(4);
        auto *open = new QToolButton(chip);
        open->setObjectName(QStringLiteral("sceneCardSidebar.open"));
        open->setAutoRaise(true);
        open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        open->setFont(uiFont(11, QFont::DemiBold));
        open->setText(name + QLatin1Char('\n') + text(role.toUtf8().constData()));
        open->setToolTip(text("Open character"));
        open->setEnabled(match != context.characters.end());
        open->setIconSize(QSize(28, 28));
        if (match == context.characters.end() || !match->pictureURL()) {
            // Initials on a disc of the role's tint.
            QPixmap disc(56, 56);
            // The pixmap has 56 by 56 real pixels, and a ratio of 2 lets the painter work in 28 by
            // 28 units, so the disc stays sharp on dense screens. The ratio has to be set before
            // the painter opens.
            disc.setDevicePixelRatio(2);
            disc.fill(Qt::transparent);
            QPainter painter(&disc);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(withOpacity(roleTint(role), 0.5));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(0, 0, 28, 28));
            painter.setPen(primaryColor(scheme));
            painter.setFont(uiFont(11, QFont::Bold));
            painter.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, initials(name));
            painter.end();
            open->setIcon(QIcon(disc));
        } else {
            auto *picture = new CachedImageView(56, chip);
            picture->setFixedSize(28, 28);
            picture->setURL(match->pictureURL());
            row->addWidget(picture);
        }
        if (match != context.characters.end()) {
            // The handler keeps a copy, because match points into m_values.context, which
            // setValues() replaces.
            const StoryboardCharacter character = *match;
            connect(open, &QAbstractButton::clicked, this, [this, character] {
                if (m_actions.openCharacter)
                    m_actions.openCharacter(character);
            });
        }
        row->addWidget(open);
        QToolButton *remove = plateButton(QStringLiteral("xmark"), chip);
        remove->setObjectName(QStringLiteral("sceneCardSidebar.remove"));
        remove->setToolTip(text("Remove from scene"));
        remove->setAccessibleName(text("Remove %@ from this scene").replace(QStringLiteral("%@"), name));
        // This state outlasts the locking around a change: when refresh() enables the chip again,
        // Qt leaves a child that was disabled on its own as it is. The same holds for the remove
        // button of a reference tile.
        remove->setEnabled(context.canSetCast);
        connect(remove, &QAbstractButton::clicked, this, [this, name] { attach(name, true, false); });
        row->addWidget(remove);
        m_castRow->addWidget(chip);
        m_chips.append(chip);
    }
    m_castRow->addWidget(m_add);
}

void SceneCardSidebar::rebuildReferences()
{
    // The leading digit is the permission. With permission and nothing loaded the string is
    // 1|none|spinning; after a failed load it is 1|none, so the row is rebuilt without the
    // spinner. A list that is loaded but empty gives just 1.
    QString made = m_values.context.canAttachReferences ? QStringLiteral("1") : QStringLiteral("0");
    if (m_values.cached) {
        for (const StoryboardReferenceCard &reference : *m_values.cached)
            made += QLatin1Char('|') + reference.id + QLatin1Char('=') + reference.title + QLatin1Char('=')
                + reference.imageURL.value_or(QUrl()).toString();
    } else {
        made += QStringLiteral("|none");
    }
    // The spinner stands in the row only while it turns.
    const bool spinning = !m_values.cached && !m_error;
    made += spinning ? QStringLiteral("|spinning") : QString();
    if (made == m_referencesMade)
        return;
    m_referencesMade = made;
    for (QWidget *tile : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    // The tiles go before the spinner and the action tiles.
    QList<QWidget *> trailing;
    if (spinning)
        trailing.append(m_spinner);
    for (QAbstractButton *tile : std::as_const(m_actionTiles))
        trailing.append(tile);
    // The spinner is taken out even when it is not in trailing, as it may still stand in the row
    // from the last rebuild.
    m_referenceRow->removeWidget(m_spinner);
    for (QWidget *widget : trailing)
        m_referenceRow->removeWidget(widget);
    const ColorScheme scheme = colorSchemeOf(this);
    // value_or() returns a copy that the loop keeps alive to its end. With nothing loaded it is an
    // empty list, and no tile is made.
    for (const StoryboardReferenceCard &reference : m_values.cached.value_or(std::vector<StoryboardReferenceCard>{})) {
        auto *tile = new QWidget(m_spinner->parentWidget());
        tile->setObjectName(QStringLiteral("sceneCardSidebar.reference"));
        tile->setFixedWidth(kTileWidth);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto *frame = new QWidget(tile);
        frame->setFixedSize(kTilePicture, kTilePicture);
        auto *picture = new CachedImageView(640, frame);
        picture->setGeometry(0, 0, kTilePicture, kTilePicture);
        auto *placeholder = new QLabel;
        placeholder->setPixmap(symbolIcon(QStringLiteral("photo"), secondaryColor(scheme)).pixmap(16, 16));
        placeholder->setAlignment(Qt::AlignCenter);
        picture->setPlaceholder(placeholder);
        picture->setPlaceholderColor(withOpacity(primaryColor(scheme), 0.08));
        picture->setURL(reference.imageURL);
        // Among siblings the one made later lies on top. This button covers the whole picture, so
        // remove and eye must be created after it to get the clicks in their corners.
        auto *look = new QToolButton(frame);
        look->setObjectName(QStringLiteral("sceneCardSidebar.look"));
        look->setAutoRaise(true);
        look->setGeometry(0, 0, kTilePicture, kTilePicture);
        look->setToolTip(text("Look at it"));
        look->setCursor(Qt::PointingHandCursor);
        QToolButton *remove = plateButton(QStringLiteral("xmark"), frame);
        remove->setObjectName(QStringLiteral("sceneCardSidebar.removeReference"));
        remove->setStyleSheet(plateStyle(scheme));
        remove->move(kTilePicture - 18, 0);
        remove->setToolTip(text("Remove from scene"));
        remove->setEnabled(m_values.context.canAttachReferences);
        QToolButton *eye = plateButton(QStringLiteral("eye"), frame);
        eye->setStyleSheet(plateStyle(scheme));
        eye->move(kTilePicture - 18, kTilePicture - 18);
        eye->setToolTip(text("Look at it"));
        for (QToolButton *opener : {look, eye}) {
            // The handler holds its own copy of the card, as the loop's list is gone by the time
            // of a click.
            connect(opener, &QAbstractButton::clicked, this, [this, reference] {
                if (m_actions.openReference)
                    m_actions.openReference(reference);
            });
        }
        connect(remove, &QAbstractButton::clicked, this, [this, id = reference.id] { attach(id, false, false); });
        stack->addWidget(frame);
        auto *title = new QLabel(tile);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(uiFont(10));
        // Room for two lines of this font; a longer title is cut off, so one tile can't stretch
        // the row.
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2);
        title->setText(reference.title);
        setTextColor(title, secondaryColor(scheme));
        stack->addWidget(title);
        m_referenceRow->addWidget(tile);
        m_tiles.append(tile);
    }
    for (QWidget *widget : trailing)
        m_referenceRow->addWidget(widget);
}

// Brings the widgets in line with m_values, m_busy and m_error. The rebuilds come first, so chips
// and tiles made in this very call are also reached by the enabling loops at the end.
void SceneCardSidebar::refresh()
{
    const StoryboardScene &scene = m_values.scene;
    const SceneCardContext &context = m_values.context;
    const ColorScheme scheme = colorSchemeOf(this);
    rebuildCast();
    rebuildReferences();
    // The menu needs an idle column, the right to set the cast and at least one name left to add,
    // so it can't be opened on an empty list.
    m_add->setEnabled(!m_busy && context.canSetCast && !sceneCastAddable(scene, context).isEmpty());
    // Keep this the same test as spinning in rebuildReferences(), which decides whether the
    // spinner is in the row. If the two part, it could be visible without a place there.
    m_spinner->setVisible(!m_values.cached && !m_error);
    // The keys must pair with the buttons as in the constructor, or a button would show one switch
    // and flip the other.
    for (const auto &[button, key, title] : {std::tuple{m_asmr, QStringLiteral("asmr"), "ASMR"},
             std::tuple{m_music, QStringLiteral("background_music"), "Music"}}) {
        const SceneSoundSwitch state = sceneSoundSwitch(scene, context, key);
        button->setText(text(title) + QLatin1Char(' ') + (state.on ? text("on") : text("off")));
        button->setEnabled(state.editable && !m_busy);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; padding: 0 9px; %2 }")
                                  .arg((state.on ? withOpacity(StoryboardPalette::coral(), 0.16)
                                                 : withOpacity(primaryColor(scheme), 0.06))
                                           .name(QColor::HexArgb))
                                  .arg(textColorRule(state.on ? StoryboardPalette::coral() : secondaryColor(scheme))));
    }
    QStringList status;
    if (!scene.videoPrompt.isEmpty())
        status << QStringLiteral("✓ ") + text("staging");
    // An unknown count adds nothing to the line. Otherwise 0 gives "○ 0 references", 1 gives "✓ 1
    // reference" and 3 gives "✓ 3 references".
    if (const std::optional<qint64> count = sceneReferenceCount(scene, m_values.cached)) {
        const QString words = *count == 1 ? text("1 reference")
                                          : mcp::fillFormat(text("%@ references"), {QString::number(*count)});
        status << (*count < 1 ? QStringLiteral("○ ") : QStringLiteral("✓ ")) + words;
    }
    if (scenePromptLocked(scene))
        status << QStringLiteral("🔒 ") + text("prompt locked");
    m_status->setText(status.join(QStringLiteral("  ")));
    setTextColor(m_status, secondaryColor(scheme));
    m_soundNote->setVisible(sceneSoundUnavailable(scene, context));
    setTextColor(m_soundNote, secondaryColor(scheme));
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    setTextColor(m_errorLine, StoryboardPalette::red());
    // One change at a time: the chips and tiles take nothing while one runs.
    for (QWidget *chip : std::as_const(m_chips))
        chip->setEnabled(!m_busy);
    for (QWidget *tile : std::as_const(m_tiles))
        tile->setEnabled(!m_busy);
    for (QAbstractButton *tile : std::as_const(m_actionTiles))
        tile->setEnabled(!m_busy);
}

} // namespace tessary
