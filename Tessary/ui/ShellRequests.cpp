/*
 * Keeps the fixed tables behind the shell's commands and destinations, and the state that menus
 * and screens pass to each other through one object on the model. The table lookups index by
 * enumerator value, and the parsers invert them by searching the lists of all values. In the
 * request object, most setters store the new value first and emit afterwards, and only on a real
 * change, so a slot reads the new state; requests that must repeat raise a serial instead. Film
 * reloads pass through a time check that starts afresh with each newly opened film.
 */
#include "Tessary/ui/ShellRequests.h"

#include "Tessary/model/AppModel.h"

#include <algorithm>

namespace tessary {

namespace {

// Indexed by the enumerator's value, so the order must match AppCommand exactly. A name too many
// fails to compile, but one too few leaves a null pointer at the end.
constexpr std::array<const char *, kAllAppCommands.size()> kCommandRawValues{"newFilm", "openFilm", "splitClip",
    "markIn", "markOut", "removePiece", "commandPalette", "find", "newChat", "back", "forward", "toggleInspector", "toggleBrowser", "newBrowserTab", "openLocation",
    "reloadPage", "closeBrowserTab"};

// Rows follow AppTool's declared order, not the order of the digits. The digit is a character: '1'
// gives a shortcut, while a plain 0 means none.
constexpr std::array<AppToolInfo, kAllAppTools.size()> kToolTable{{
    {"home", "Home", "Everything you can make, and a chat", "house", '1'},
    {"image", "Image", "A picture from a prompt", "photo", '5'},
    {"video", "Video", "A clip from a prompt or a picture", "play.rectangle.fill", '6'},
    {"music", "Music", "A track from a prompt", "music.note", '7'},
    {"speech", "Voice", "Words in a voice", "person.wave.2", '8'},
    {"library", "My work", "Everything you have made", "rectangle.stack.fill", '9'},
    {"films", "Film", "Scene by scene, with a director", "film", '2'},
    {"chat", "Chat", "Ask anything · free chat included", "bubble.left.and.bubble.right.fill", '4'},
    {"tools", "All tools", "Everything this service can make", "square.grid.2x2", 0},
    {"storyboards", "Storyboard", "Scene by scene, by hand", "rectangle.stack.badge.play", '3'},
    {"activity", "Activity", "What is running and what finished", "clock.arrow.circlepath", 0},
}};

// The keys are read as UTF-8 because the chat subtitle holds a character outside ASCII.
QString localizedKey(const char *key, const AppModel *model)
{
    const QString text = QString::fromUtf8(key);
    return model ? model->localized(text) : text;
}

} // namespace

QString rawValue(AppCommand command)
{
    return QString::fromLatin1(kCommandRawValues[static_cast<std::size_t>(command)]);
}

std::optional<AppCommand> appCommandFromRawValue(const QString &raw)
{
    // Compares against the same strings rawValue gives out, so a command missing from
    // kAllAppCommands could be written but not read back.
    for (const AppCommand command : kAllAppCommands) {
        if (rawValue(command) == raw)
            return command;
    }
    return std::nullopt;
}

const AppToolInfo &appToolInfo(AppTool tool)
{
    return kToolTable[static_cast<std::size_t>(tool)];
}

QString rawValue(AppTool tool)
{
    return QString::fromLatin1(appToolInfo(tool).rawValue);
}

std::optional<AppTool> appToolFromRawValue(const QString &raw)
{
    for (const AppTool tool : kAllAppTools) {
        if (rawValue(tool) == raw)
            return tool;
    }
    return std::nullopt;
}

QString appToolTitle(AppTool tool, const AppModel *model)
{
    return localizedKey(appToolInfo(tool).titleKey, model);
}

QString appToolSubtitle(AppTool tool, const AppModel *model)
{
    return localizedKey(appToolInfo(tool).subtitleKey, model);
}

QString appToolSymbol(AppTool tool)
{
    return QString::fromLatin1(appToolInfo(tool).symbol);
}

std::optional<QKeySequence> appToolShortcut(AppTool tool)
{
    const char digit = appToolInfo(tool).digit;
    if (digit == 0)
        return std::nullopt;
    // The offset from '0' picks the key: '5' gives Qt::Key_0 + 5, which is Qt::Key_5.
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')));
}

std::optional<QString> appToolShortcutHint(AppTool tool)
{
    const std::optional<QKeySequence> shortcut = appToolShortcut(tool);
    if (!shortcut)
        return std::nullopt;
    return shortcut->toString(QKeySequence::NativeText);
}

std::optional<CreationKind> creationKind(AppTool tool)
{
    switch (tool) {
    case AppTool::image:
        return CreationKind::image;
    case AppTool::video:
        return CreationKind::video;
    case AppTool::music:
        return CreationKind::music;
    case AppTool::speech:
        return CreationKind::speech;
    default:
        return std::nullopt;
    }
}

std::vector<AppTool> appToolsByShortcut()
{
    std::vector<AppTool> tools;
    std::copy_if(kAllAppTools.begin(), kAllAppTools.end(), std::back_inserter(tools),
        [](AppTool tool) { return appToolInfo(tool).digit != 0; });
    // With the present digits this gives home, films, storyboards, chat, image, video, music,
    // speech, library.
    std::stable_sort(tools.begin(), tools.end(),
        [](AppTool left, AppTool right) { return appToolInfo(left).digit < appToolInfo(right).digit; });
    return tools;
}

ShellRequests *ShellRequests::attach(AppModel &model)
{
    // A second call returns the object already attached, so every caller shares one state.
    if (auto *existing = of(model))
        return existing;
    auto *feature = new ShellRequests;
    model.addFeature(feature);
    return feature;
}

ShellRequests *ShellRequests::of(const AppModel &model)
{
    return model.feature<ShellRequests>();
}

ShellRequests::ShellRequests(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

void ShellRequests::setMenuCommand(std::optional<AppCommand> command)
{
    // Posting a command that is still pending emits nothing; it has to be taken before it can be
    // announced again.
    if (m_menuCommand == command)
        return;
    m_menuCommand = command;
    Q_EMIT menuCommandChanged();
}

bool ShellRequests::take(AppCommand command)
{
    if (m_menuCommand != command)
        return false;
    // Clearing emits menuCommandChanged before the caller acts, so directly connected slots
    // already see an empty field.
    setMenuCommand(std::nullopt);
    return true;
}

void ShellRequests::requestTool(std::optional<AppTool> tool)
{
    m_toolRequest = tool;
    if (tool)
        ++m_toolRequestSerial;
    // Emitted even for the same destination or for none; only the serial tells a repeated request
    // apart.
    Q_EMIT toolRequested();
}

void ShellRequests::requestDirectorPicker()
{
    ++m_directorPickerRequest;
    Q_EMIT directorPickerRequested();
}

void ShellRequests::setProjectViewRequest(std::optional<ProjectViewRequest> request)
{
    // Two empty requests count as equal; two filled ones must match in both view and project.
    const bool same = m_projectViewRequest.has_value() == request.has_value()
        && (!request || (m_projectViewRequest->view == request->view && m_projectViewRequest->project == request->project));
    if (same)
        return;
    m_projectViewRequest = std::move(request);
    Q_EMIT projectViewRequestChanged();
}

void ShellRequests::setClipEditing(bool editing)
{
    if (m_clipEditing == editing)
        return;
    m_clipEditing = editing;
    Q_EMIT clipEditingChanged();
}

void ShellRequests::setInspectorVisible(bool visible)
{
    if (m_inspectorVisible == visible)
        return;
    m_inspectorVisible = visible;
    Q_EMIT inspectorVisibleChanged();
}

void ShellRequests::setShowingProviderManager(bool showing)
{
    if (m_showingProviderManager == showing)
        return;
    m_showingProviderManager = showing;
    // Shared with the generation settings flag, so a listener has to read both.
    Q_EMIT sheetsChanged();
}

void ShellRequests::setShowingGenerationSettings(bool showing)
{
    if (m_showingGenerationSettings == showing)
        return;
    m_showingGenerationSettings = showing;
    Q_EMIT sheetsChanged();
}

void ShellRequests::setCurrentFilmID(std::optional<QString> filmID)
{
    if (m_currentFilmID == filmID)
        return;
    m_currentFilmID = std::move(filmID);
    // Another film has no reload of its own yet.
    m_lastFilmReload.reset();
    Q_EMIT currentFilmChanged();
}

bool ShellRequests::refreshOpenFilm(double seconds)
{
    // When the callback is set it decides alone, and the current film's id is not consulted.
    if (openFilmReloadable ? !openFilmReloadable() : !m_currentFilmID)
        return false;
    const QDateTime now = m_clock();
    // With 2.5 seconds, a reload 2499 ms old refuses and one 2500 ms old passes. A clock set back
    // gives a negative age, which refuses too.
    if (m_lastFilmReload && seconds > 0 && m_lastFilmReload->msecsTo(now) < static_cast<qint64>(seconds * 1000))
        return false;
    // Stamped before the signal, so a slot that calls back in with a positive interval normally
    // meets the limit instead of looping.
    m_lastFilmReload = now;
    ++m_filmReloadSerial;
    Q_EMIT filmReloadRequested();
    if (reloadOpenFilm)
        reloadOpenFilm(); // runs on by itself; its failures show where the load shows them
    return true;
}

} // namespace tessary
