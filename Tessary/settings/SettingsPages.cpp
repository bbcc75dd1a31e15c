/*
 * Builds the notification, defaults, general and account settings pages, each a scrolling column
 * of rows filled in its constructor. Check boxes and engine pickers take their stored value before
 * their signals are connected, so opening a page writes nothing back; a later change by the user
 * goes straight to the store or to the function the page was given. Status text flows the other
 * way, through one method per page that recomputes it from current state. The bus query, the
 * folder dialog and the configuration refresh finish later, so their continuations are tied to the
 * page's lifetime.
 */
#include "Tessary/settings/SettingsPages.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/billing/SpendingLimitSection.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SettingsLanguageRow.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"
#include "Tessary/platform/TextForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The key is the English wording itself and is read as UTF-8, because some keys contain characters
// such as "…". A null model, or an environment without a language function, falls back to "en", so
// pages built without a model can still call this.
QString appText(const AppModel *model, const char *key)
{
    const QString language = model && model->environment().interfaceLanguage ? model->environment().interfaceLanguage()
                                                                              : QStringLiteral("en");
    return applicationText(QString::fromUtf8(key), language);
}

QLabel *textLabel(const QString &content, qreal px, QFont::Weight weight, QWidget *parent, bool secondary = false)
{
    return wrappedLabel(content, uiFont(px, weight), parent, secondary);
}

// Starts empty and hidden so that it takes no room in its column; the owner sets the text and then
// shows it. The colour goes into WindowText because that is the palette role a QLabel draws its
// text with.
QLabel *problemLabel(QWidget *parent)
{
    auto *label = textLabel(QString(), 11, QFont::Normal, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

// A row of a title, its one-line explanation and a button at the trailing edge.
QPushButton *addButtonRow(QVBoxLayout *column, const QString &title, const QString &explanation, const QString &button,
    const char *name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(textLabel(title, 13, QFont::DemiBold, row));
    texts->addWidget(textLabel(explanation, 11, QFont::Normal, row, true));
    // Stretch 1 here against 0 for the button gives the texts all the spare width, which keeps the
    // button at its own size on the trailing edge.
    layout->addLayout(texts, 1);
    auto *action = new TessaryButton(ButtonKind::secondary, button, row);
    action->setFont(uiFont(13, QFont::Medium));
    action->setObjectName(QString::fromUtf8(name));
    layout->addWidget(action, 0, Qt::AlignVCenter);
    column->addWidget(row);
    return action;
}

// The page's column inside a scroll area that fills `page`.
QVBoxLayout *scrollingColumn(QWidget *page, int spacing)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = makeVerticalScrollArea(page);
    auto *content = new QWidget(scroll);
    // This layout belongs to `content`, not to `page`. Widgets the callers create with the page as
    // parent are reparented to `content` when they are added to the returned column, and that is
    // what makes them scroll with it.
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

} // namespace

// --- Notifications

void findNotificationService(const QDBusConnection &bus, QObject *context, std::function<void(bool running)> done)
{
    // A bus that isn't connected has no usable interface, so both cases end in the same null and
    // count as no service running.
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        // Queued rather than called directly, so `done` runs after this function has returned,
        // just as it does when the bus answers. A caller may therefore finish its constructor
        // first. If `context` is destroyed before the event is delivered, the call is dropped.
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // NameHasOwner asks whether the name has an owner at this moment; asking doesn't start a
    // service. The watcher is a child of `context`, so destroying the context also ends the wait.
    auto *watcher = new QDBusPendingCallWatcher(
        names->asyncCall(QStringLiteral("NameHasOwner"), QStringLiteral("org.freedesktop.Notifications")), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, done = std::move(done)](QDBusPendingCallWatcher *) {
            // An error reply gives the same answer as a reply of false. The watcher serves a
            // single call, and deleteLater is used because it is still emitting the signal that
            // runs this lambda.
            const QDBusPendingReply<bool> reply = *watcher;
            watcher->deleteLater();
            done(!reply.isError() && reply.value());
        });
}

// `defaults` may be null: the boxes then all show as on and toggling them stores nothing. The bus
// is used for the one service lookup at the end.
NotificationSettingsView::NotificationSettingsView(std::shared_ptr<Defaults> defaults, const QDBusConnection &bus,
    QWidget *parent)
    : QWidget(parent)
    , m_defaults(std::move(defaults))
{
    setObjectName(QStringLiteral("settings.notifications"));
    QVBoxLayout *column = scrollingColumn(this, 10);
    // Paired by position with kNotificationSettingKeys: the loop below runs over the keys and
    // reads the title at the same index. A key added, removed or moved there needs the same change
    // here, or a box gets the wrong title or the index runs past this array.
    const char *titles[] = {"A picture, clip or sound is ready", "Film scenes are ready", "Credits are running low",
        "Play a sound"};
    for (std::size_t index = 0; index < std::size(kNotificationSettingKeys); ++index) {
        const QString key = QString::fromLatin1(kNotificationSettingKeys[index]);
        auto *toggle = new QCheckBox(appText(nullptr, titles[index]), this);
        toggle->setFont(uiFont(13));
        toggle->setObjectName(key);
        // Anything but a stored "off" reads as on, as the notices read it.
        const QVariant stored = m_defaults ? m_defaults->value(key) : QVariant();
        // With nothing stored the box is checked; a stored false unchecks it; a value that can't
        // convert to bool leaves it checked. This is set before the connection below, so showing
        // the default doesn't write it into the store.
        toggle->setChecked(!(stored.isValid() && stored.canConvert<bool>() && !stored.toBool()));
        connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) {
            if (!m_defaults)
                return;
            // Synced at once, so the choice doesn't wait in memory for a later write.
            m_defaults->setValue(key, on);
            (void)m_defaults->sync();
        });
        m_toggles[key] = toggle;
        column->addWidget(toggle);
    }
    column->addWidget(textLabel(appText(nullptr, "Announced when Vemaris is in the background; a click opens the piece."),
        11, QFont::Normal, this, true));

    // Stays hidden until the lookup has answered, so the warning doesn't flash up on a system
    // where the service is running.
    m_missing = new QWidget(this);
    m_missing->setObjectName(QStringLiteral("settings.notifications.missingService"));
    auto *missingLayout = new QHBoxLayout(m_missing);
    missingLayout->setContentsMargins(0, 12, 0, 0);
    missingLayout->addWidget(textLabel(appText(nullptr, "No notification service is running"), 12, QFont::Normal,
        m_missing));
    m_missing->hide();
    column->addWidget(m_missing);
    column->addStretch(1);

    // Passing `this` as the context is what allows the lambda to use the members: it isn't run
    // once the page is gone. The answer arrives from the event loop, so code that connects to
    // serviceChecked right after construction still receives it.
    findNotificationService(bus, this, [this](bool running) {
        m_running = running;
        m_missing->setVisible(!running);
        emit serviceChecked();
    });
}

// Takes the settings key the box was registered under, and gives null for a key without a box.
QCheckBox *NotificationSettingsView::toggle(const QString &key) const
{
    const auto found = m_toggles.find(key);
    return found == m_toggles.end() ? nullptr : found->second;
}

// --- Defaults

std::optional<QString> downloadsFolderProblem(const QString &folder)
{
    // The first failing check decides the message, so the order matters. A missing path is also
    // not a directory; testing isDir first would report "is not a folder" for something that
    // doesn't exist. No value means the folder passed all three checks.
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists())
        return QStringLiteral("%1 does not exist.").arg(shownPath(folder));
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder.").arg(shownPath(folder));
    if (!info.isWritable())
        return QStringLiteral("%1 cannot be written to.").arg(shownPath(folder));
    return std::nullopt;
}

// `folder` is what the page shows at first and where the chooser opens. The members of `services`
// may be unset: without choices for a kind its row is left out, and without a chooser the button
// does nothing.
DefaultsSettingsView::DefaultsSettingsView(Services services, QString folder, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("settings.defaults"));
    // Without a translation function the key, which is English text, is shown as it is.
    const auto text = [this](const char *key) {
        return m_services.text ? m_services.text(key) : QString::fromUtf8(key);
    };
    QVBoxLayout *column = scrollingColumn(this, 12);
    QLabel *enginesTitle = textLabel(text("Engine Create starts on"), 13, QFont::DemiBold, this);
    column->addWidget(enginesTitle);
    for (const CreationKind kind : {CreationKind::image, CreationKind::video, CreationKind::music}) {
        // A kind with nothing to offer gets no row and no entry in m_pickers, so picker() returns
        // null for it.
        const std::vector<ModelChoice> choices = m_services.choices ? m_services.choices(kind) : std::vector<ModelChoice>{};
        if (choices.empty())
            continue;
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(textLabel(m_services.title ? m_services.title(kind) : QString(), 12, QFont::Normal, row), 1);
        auto *picker = new QComboBox(row);
        // section with index -1 takes the part of the key after its last dot: a key of the form
        // "a.b.c" would add "c" to the object name.
        picker->setObjectName(QStringLiteral("settings.defaults.engine.") + defaultModelKey(kind).section(u'.', -1));
        // Item 0 carries an empty string as its data. That empty value stands for "no engine
        // stored" both when the stored value is read below and when a choice is saved.
        picker->addItem(text("Recommended"), QString());
        for (const ModelChoice &choice : choices)
            picker->addItem(choice.label, choice.model);
        const QString key = defaultModelKey(kind);
        const QString stored = m_services.engines ? m_services.engines->string(key) : QString();
        // findData gives -1 for a value that isn't in the list, which the next step handles. With
        // three choices, item 0 is Recommended and the choices are 1 to 3; an unlisted stored
        // engine is then appended as item 4, which is count() - 1.
        int index = stored.isEmpty() ? 0 : picker->findData(stored);
        if (index < 0) {
            // An engine no tool offers now stays stored and is shown as it is until another is chosen.
            picker->addItem(stored, stored);
            index = picker->count() - 1;
        }
        picker->setCurrentIndex(index);
        // `activated` fires when the user picks an item and not when code sets the index, so the
        // selection made above can't be mistaken for a choice.
        connect(picker, &QComboBox::activated, this, [this, picker, key](int chosen) {
            if (!m_services.engines)
                return;
            // An empty value removes the key instead of storing an empty string, so going back to
            // Recommended leaves no engine recorded for this kind.
            const QString value = picker->itemData(chosen).toString();
            if (value.isEmpty())
                m_services.engines->remove(key);
            else
                m_services.engines->setValue(key, value);
            (void)m_services.engines->sync();
        });
        layout->addWidget(picker);
        m_pickers[kind] = picker;
        column->addWidget(row);
    }

    // Without an engine to offer for any kind, the section has nothing to show.
    if (m_pickers.empty())
        enginesTitle->hide();
    else
        column->addSpacing(12);
    column->addWidget(textLabel(text("Saving"), 13, QFont::DemiBold, this));
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textLabel(text("Save to"), 12, QFont::Normal, row));
    m_folderLabel = textLabel(QString(), 11, QFont::Normal, row, true);
    m_folderLabel->setWordWrap(false);
    m_folderLabel->setObjectName(QStringLiteral("settings.defaults.folder"));
    m_folderLabel->setMinimumWidth(40);
    // Ignored makes the layout disregard the width of the path's text, so a long path can't push
    // the Choose button out of the row. The label takes whatever space is left, down to its
    // minimum of 40.
    m_folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_folderLabel, 1);
    m_choose = new TessaryButton(ButtonKind::secondary, text("Choose…"), row);
    m_choose->setObjectName(QStringLiteral("settings.defaults.chooseFolder"));
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseFolder(); });
    layout->addWidget(m_choose);
    column->addWidget(row);
    m_problem = problemLabel(this);
    m_problem->setObjectName(QStringLiteral("settings.defaults.folderProblem"));
    column->addWidget(m_problem);
    column->addStretch(1);
    showFolder();
}

QComboBox *DefaultsSettingsView::picker(CreationKind kind) const
{
    const auto found = m_pickers.find(kind);
    return found == m_pickers.end() ? nullptr : found->second;
}

// Call this after each change of m_folder. The visible text is shortened in the middle, which
// keeps both the start of the path and the folder's own name readable; the tooltip holds the path
// in full.
void DefaultsSettingsView::showFolder()
{
    const QString path = shownPath(m_folder);
    m_folderLabel->setToolTip(path);
    // During construction the row hasn't been laid out, so the label's width says little yet. The
    // floor of 220 keeps the path from being cut to almost nothing: a width of 100 is elided to
    // 220, a width of 400 to 400.
    const int width = std::max(m_folderLabel->width(), 220);
    m_folderLabel->setText(m_folderLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, width));
}

// Opens the folder dialog, waits for the answer, checks it with downloadsFolderProblem, and only
// then stores and shows it. A cancelled dialog or an unsuitable folder leaves the folder in use
// unchanged, and folderChanged isn't emitted.
QCoro::Task<> DefaultsSettingsView::chooseFolder()
{
    // m_choosing stays set while a dialog is open, so a second call returns at once instead of
    // opening another one.
    if (m_choosing || !m_services.fileChooser)
        co_return;
    m_choosing = true;
    m_choose->setEnabled(false);
    // The page can be destroyed while the dialog is open, so `self` is tested before any member is
    // touched after the wait. The local copy of the chooser keeps that object alive until the
    // coroutine ends, whatever happens to the page.
    QPointer<DefaultsSettingsView> self(this);
    const std::shared_ptr<FileChooser> chooser = m_services.fileChooser;
    FileChooserRequest request;
    request.startFolder = m_folder;
    request.canCreateFolders = true;
    const std::optional<QString> chosen = co_await chooser->chooseFolder(std::move(request));
    if (!self)
        co_return;
    // Reset before the answer is examined, so that cancelling or picking an unsuitable folder also
    // leaves the button ready for another try.
    m_choosing = false;
    m_choose->setEnabled(true);
    if (!chosen)
        co_return;
    if (const auto problem = downloadsFolderProblem(*chosen)) {
        m_problem->setText(*problem);
        m_problem->show();
        co_return;
    }
    m_problem->hide();
    if (m_services.folders)
        AssetFileActions::setDownloadsFolder(*m_services.folders, *chosen);
    // cleanPath removes doubled and trailing separators and resolves "..":
    // "/data//films/../music/" becomes "/data/music".
    m_folder = QDir::cleanPath(*chosen);
    showFolder();
    emit folderChanged();
}

// --- General

GeneralSettingsView::GeneralSettingsView(AppModel &model, Consent consent, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_consentActions(std::move(consent))
{
    setObjectName(QStringLiteral("settings.general"));
    QVBoxLayout *column = scrollingColumn(this, 24);
    column->addWidget(textLabel(appText(&model, "Vemaris settings"), 22, QFont::DemiBold, this));
    column->addWidget(makeDivider(this));
    column->addWidget(new SettingsLanguageRow(this));

    m_generationSettings = addButtonRow(column, appText(&model, "Generation settings"),
        appText(&model, "Model, format and defaults for Create."), appText(&model, "Open…"),
        "settings.general.generationSettings", this);
    connect(m_generationSettings, &QPushButton::clicked, this, [this] {
        if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
            requests->setShowingGenerationSettings(true);
    });

    auto *consentRow = new QWidget(this);
    auto *consentLayout = new QVBoxLayout(consentRow);
    consentLayout->setContentsMargins(0, 0, 0, 0);
    consentLayout->setSpacing(4);
    m_consent = new QCheckBox(appText(&model, "Share usage statistics"), consentRow);
    m_consent->setObjectName(QStringLiteral("settings.general.usageStatistics"));
    m_consent->setFont(uiFont(13, QFont::DemiBold));
    // An unset `sharing` function shows the box as off. The state is set before toggled is
    // connected, so opening the page doesn't report a consent the user didn't just give.
    m_consent->setChecked(m_consentActions.sharing && m_consentActions.sharing());
    // Without a setter the box is disabled, since a change could not be passed on.
    m_consent->setEnabled(bool(m_consentActions.setSharing));
    connect(m_consent, &QCheckBox::toggled, this, [this](bool share) {
        if (m_consentActions.setSharing)
            m_consentActions.setSharing(share);
    });
    consentLayout->addWidget(m_consent);
    consentLayout->addWidget(textLabel(appText(&model, "Which screens you open, what was quoted, started or failed, "
                                                       "which link you downloaded the app from, and the app and system "
                                                       "versions, tied to your account. Never your prompts, files or links."),
        11, QFont::Normal, consentRow, true));
    column->addWidget(consentRow);

    const AppEnvironment &environment = model.environment();
    GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(model);
    // standardDefaults is preferred and `defaults` is the fallback when it is null. Without chat
    // file access the row is given a null pointer and an empty downloads path.
    m_modelBrowser = new ModelBrowserRow(environment.standardDefaults ? environment.standardDefaults : environment.defaults,
        files, files ? files->downloadsPath() : QString(), this);
    column->addWidget(m_modelBrowser);

    m_refresh = addButtonRow(column, appText(&model, "Remote configuration"),
        appText(&model, "Provider capabilities and workspace tools update without reinstalling the app."),
        appText(&model, "Refresh now"), "settings.general.refreshConfiguration", this);
    m_refreshStatus = textLabel(QString(), 11, QFont::Normal, this, true);
    m_refreshStatus->setObjectName(QStringLiteral("settings.general.refreshStatus"));
    m_refreshStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_refreshStatus);
    connect(m_refresh, &QPushButton::clicked, this, [this] { refreshConfiguration(); });
    // A refresh begun elsewhere also changes the model's status, so the line follows the model and
    // not just this page's button.
    connect(&model, &AppModel::configurationStatusChanged, this, &GeneralSettingsView::showRefreshStatus);
    column->addStretch(1);
    showRefreshStatus();
}

// Runs one refresh and keeps the status line at "Refreshing…" until it ends. The outcome isn't
// returned here: showRefreshStatus reads it from the model's configuration status.
QCoro::Task<> GeneralSettingsView::refreshConfiguration()
{
    if (!m_model)
        co_return;
    QPointer<GeneralSettingsView> self(this);
    QPointer<AppModel> model = m_model;
    // A counter and not a flag, because the button stays enabled and refreshes can overlap. Two
    // clicks raise it to 2; the first to finish lowers it to 1 and the text stays at
    // "Refreshing…"; the second brings it to 0 and the model's status shows again.
    ++m_refreshing;
    showRefreshStatus();
    co_await model->refreshConfiguration();
    // If the page was destroyed during the wait, its counter went with it and there is nothing
    // left to update.
    if (!self)
        co_return;
    --m_refreshing;
    showRefreshStatus();
    emit refreshFinished();
}

void GeneralSettingsView::showRefreshStatus()
{
    if (!m_model)
        return;
    const ConfigurationStatus &status = m_model->configurationStatus();
    QString text;
    // This page's own refresh comes first, so an old fallback message or revision isn't shown
    // while a new answer is on its way. When no case applies the text stays empty and the label is
    // hidden below.
    if (m_refreshing > 0 || status.which == ConfigurationStatus::Case::refreshing)
        text = appText(m_model, "Refreshing…");
    else if (status.which == ConfigurationStatus::Case::fallback)
        text = status.message;
    else if (!status.revision.isEmpty())
        text = appText(m_model, "Revision %@").replace(QStringLiteral("%@"), status.revision);
    QPalette palette = m_refreshStatus->palette();
    // Coral needs both conditions because the status may still be `fallback` while a refresh from
    // this page runs; without the counter test, "Refreshing…" would appear in the colour of a
    // problem.
    palette.setColor(QPalette::WindowText, status.which == ConfigurationStatus::Case::fallback && m_refreshing == 0
            ? namedColor(NamedColor::appCoral)
            : secondaryColor(Appearance::instance().colorScheme()));
    m_refreshStatus->setPalette(palette);
    m_refreshStatus->setText(text);
    m_refreshStatus->setVisible(!text.isEmpty());
}

// --- Account

QString signedInAsText(const AppModel &model)
{
    // Looks up the account of the provider selected now, so the result can change with the
    // selection as well as with the accounts. The email is preferred, and the display name is used
    // when the account has none.
    const auto &accounts = model.library().connectedAccounts();
    const auto found = accounts.find(model.selectedProviderID());
    if (found == accounts.end())
        return appText(&model, "Not signed in");
    if (found->second.email)
        return *found->second.email;
    return found->second.displayName();
}

// An unknown balance gives "…" alone, which keeps it distinct from a real balance of zero. The
// video length is added only when videoSecondsForCredits yields a value for this rate and balance.
QString balanceRowText(std::optional<double> balance, std::optional<double> creditsPerSecond, const QString &language)
{
    if (!balance)
        return QStringLiteral("…");
    // The figure is put in after translation, so each language decides where it stands. If
    // formatCredits gives "120", the English text becomes "120 credits".
    QString text = applicationText(QStringLiteral("%@ credits"), language)
                       .replace(QStringLiteral("%@"), formatCredits(*balance, language, CreditFigure::balance));
    if (const auto seconds = videoSecondsForCredits(creditsPerSecond, *balance))
        text += QStringLiteral(" · ") + videoLengthText(*seconds, language);
    return text;
}

// Credits may be absent for a model. The page then still shows the account row, while the balance
// stays at "…" and the buying and deletion parts are hidden by refresh().
AccountSettingsView::AccountSettingsView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
{
    setObjectName(QStringLiteral("settings.account"));
    QVBoxLayout *column = scrollingColumn(this, 14);
    column->addWidget(textLabel(appText(&model, "Account"), 13, QFont::DemiBold, this));
    // Builds a caption with an empty value label and returns the label, so that refresh() can fill
    // it in later. The value takes the spare width and is right-aligned, which lines the values up
    // at the trailing edge.
    const auto addRow = [&](const char *title, const char *name) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(textLabel(appText(&model, title), 12, QFont::Normal, row));
        auto *value = textLabel(QString(), 12, QFont::Normal, row);
        value->setObjectName(QString::fromUtf8(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(value, 1);
        column->addWidget(row);
        return value;
    };
    m_account = addRow("Signed in as", "settings.account.signedInAs");
    m_balance = addRow("Balance", "settings.account.balance");
    m_buy = new TessaryButton(ButtonKind::secondary, appText(&model, "Buy credits…"), this);
    m_buy->setObjectName(QStringLiteral("settings.account.buyCredits"));
    connect(m_buy, &QPushButton::clicked, this, [this] {
        if (m_credits)
            m_credits->showBuyCredits();
    });
    column->addWidget(m_buy, 0, Qt::AlignLeft);

    // Decided once, at construction: refresh() updates texts and visibility but doesn't add these
    // sections.
    if (m_credits) {
        column->addWidget(new SpendingLimitSection(model, this));
        const QString language = model.environment().interfaceLanguage ? model.environment().interfaceLanguage()
                                                                       : QStringLiteral("en");
        column->addWidget(new SpendRulesSection(m_credits->spendRules(), language, this));
    }

    m_deletion = new QWidget(this);
    m_deletion->setObjectName(QStringLiteral("settings.account.deletion"));
    auto *deletion = new QVBoxLayout(m_deletion);
    deletion->setContentsMargins(0, 8, 0, 0);
    m_delete = new TessaryButton(ButtonKind::secondary, appText(&model, "Delete account…"), m_deletion);
    m_delete->setObjectName(QStringLiteral("settings.account.delete"));
    QPalette palette = m_delete->palette();
    palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appCoral));
    m_delete->setPalette(palette);
    // The click is only passed on as a signal; this page neither asks for confirmation nor deletes
    // anything itself.
    connect(m_delete, &QPushButton::clicked, this, &AccountSettingsView::deleteAccountRequested);
    deletion->addWidget(m_delete, 0, Qt::AlignLeft);
    deletion->addWidget(textLabel(appText(&model, "Removes your account and everything in it from Vemaris."), 11,
        QFont::Normal, m_deletion, true));
    column->addWidget(m_deletion);
    column->addStretch(1);

    // The rows depend on the selected provider, the connected accounts, the balance and the rates,
    // which change separately. All of these signals lead to the same full recomputation, so the
    // order in which they arrive doesn't matter.
    connect(&model, &AppModel::providersChanged, this, &AccountSettingsView::refresh);
    connect(&model, &AppModel::connectionStatusChanged, this, &AccountSettingsView::refresh);
    connect(&model.library(), &LibraryState::changed, this, &AccountSettingsView::refresh);
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, &AccountSettingsView::refresh);
        connect(m_credits, &Credits::accountChanged, this, &AccountSettingsView::refresh);
        connect(m_credits, &Credits::ratesChanged, this, &AccountSettingsView::refresh);
    }
    refresh();
}

// Reads everything anew from the model and the credits and keeps no values of its own, so it can
// be called at any time and repeatedly.
void AccountSettingsView::refresh()
{
    if (!m_model)
        return;
    const QString language = m_model->environment().interfaceLanguage ? m_model->environment().interfaceLanguage()
                                                                       : QStringLiteral("en");
    m_account->setText(signedInAsText(*m_model));
    m_balance->setText(m_credits ? balanceRowText(m_credits->storyChatBalance(), m_credits->filmCreditsPerSecond(), language)
                                 : QStringLiteral("…"));
    // The page address comes from a function that may be unset or may give no value; the button is
    // shown only when there is an address.
    m_buy->setVisible(m_credits && m_credits->pricingPageURL && m_credits->pricingPageURL().has_value());
    m_deletion->setVisible(m_credits && m_credits->canDeleteAccount());
}

void AccountSettingsView::showEvent(QShowEvent *event)
{
    // The base class handles the event first, and this happens even when there are no credits to
    // read.
    QWidget::showEvent(event);
    if (!m_credits)
        return;
    // Read afresh each time the tab comes on screen; the answer arrives through balanceChanged.
    [](QPointer<Credits> credits) -> QCoro::Task<> {
        // The pointer is a parameter and not a capture: the lambda object is gone at the end of
        // the statement, while parameters are copied into the coroutine and last until it
        // finishes. Nothing here touches the page, so it may close during the wait.
        if (credits)
            co_await credits->refreshBalance();
    }(m_credits);
}

} // namespace tessary
