/*
 * Turns the stored access modes into the chip's label, colour and menu, and writes the person's
 * picks back. fillMenu builds the rows each time the menu is about to open; a browser or files row
 * leads to pickBrowser or pickFiles, while a services row writes its setting directly. After a
 * value is stored, refresh reads the settings again and redraws the chip. The browser and files
 * picks share one confirmation, so at most one such question is tracked at a time.
 */
#include "Tessary/browser/ModelBrowserModeChip.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelFileAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>

namespace tessary {

using namespace GeneralChat;

namespace {

// The English text is itself the lookup key. It is decoded as UTF-8 because some keys hold
// characters outside ASCII, such as the "…" of the folder row.
QString words(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

QString modelBrowserModeTitle(ModelBrowserMode mode)
{
    switch (mode) {
    case ModelBrowserMode::ask: return words("Ask");
    case ModelBrowserMode::rememberSites: return words("Remember sites");
    case ModelBrowserMode::ownTabOnly: return words("Only its own tab");
    case ModelBrowserMode::allowEverything: return words("Allow everything");
    case ModelBrowserMode::off: return words("Off");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new mode is left out.
    return {};
}

QString modelBrowserModeSummary(ModelBrowserMode mode)
{
    switch (mode) {
    case ModelBrowserMode::ask: return words("Asks before each new site and before each read of your page");
    case ModelBrowserMode::rememberSites: return words("Asks once per site, then not again");
    case ModelBrowserMode::ownTabOnly: return words("Opens pages in its own tab; never reads yours");
    case ModelBrowserMode::allowEverything:
        return words("No questions. It can read any page you have open, including where you're signed in");
    case ModelBrowserMode::off: return words("The chat model does not use the browser");
    }
    return {};
}

QString modelBrowserModeSymbol(ModelBrowserMode mode)
{
    switch (mode) {
    case ModelBrowserMode::ask: return QStringLiteral("hand.raised");
    case ModelBrowserMode::rememberSites: return QStringLiteral("checkmark.shield");
    case ModelBrowserMode::ownTabOnly: return QStringLiteral("rectangle.on.rectangle");
    case ModelBrowserMode::allowEverything: return QStringLiteral("exclamationmark.shield");
    case ModelBrowserMode::off: return QStringLiteral("globe.badge.chevron.backward");
    }
    return {};
}

QString serviceToolModeTitle(ServiceToolMode mode)
{
    switch (mode) {
    case ServiceToolMode::ask: return words("Ask");
    case ServiceToolMode::allowEverything: return words("Allow everything");
    case ServiceToolMode::off: return words("Off");
    }
    return {};
}

// Checks the raw stored value before the general lookup, since that lookup alone would not tell
// this function whether a text was present but unknown. An invalid QVariant means that nothing is
// stored, and goes straight on to the lookup.
ModelBrowserMode chipBrowserMode(const Defaults &settings)
{
    // A stored text that names no mode reads as Ask (the older setting decides only when nothing is stored).
    const QVariant stored = settings.value(QString::fromLatin1(kModelBrowserModeKey));
    if (stored.isValid() && !modelBrowserModeFromRawValue(stored.toString()))
        return ModelBrowserMode::ask;
    return currentModelBrowserMode(settings);
}

FileAccessMode chipFileAccessMode(const Defaults &settings)
{
    return storedFileAccessMode(settings);
}

ServiceToolMode chipServiceToolMode(const Defaults &settings)
{
    return serviceToolMode(settings);
}

// The browser part is there for every mode, the files part only when it differs from Ask. With the
// browser on Off and files on Ask the result is "Access: Off". Each part is translated as a whole
// pattern, so a language may place the mode where it needs it.
QString accessChipText(ModelBrowserMode browser, FileAccessMode files)
{
    QString label = mcp::fillFormat(words("Access: %@"), {modelBrowserModeTitle(browser)});
    if (files != FileAccessMode::ask)
        label += QStringLiteral(" · ") + mcp::fillFormat(words("Files: %@"), {fileAccessModeTitle(files)});
    return label;
}

bool accessChipAlerts(ModelBrowserMode browser, FileAccessMode files)
{
    return browser == ModelBrowserMode::allowEverything || files == FileAccessMode::allowEverything;
}

// Without a separate store for the services, their mode lives in `settings`. The fallback may read
// m_settings because that member is declared, and so initialised, before m_serviceSettings. Either
// store may be null: the modes then show as Ask and picks store nothing.
ModelBrowserModeChip::ModelBrowserModeChip(std::shared_ptr<Defaults> settings, std::shared_ptr<Defaults> serviceSettings,
    ModelFileAccess *files, QWidget *parent)
    : QToolButton(parent)
    , m_settings(std::move(settings))
    , m_serviceSettings(serviceSettings ? std::move(serviceSettings) : m_settings)
    , m_files(files)
    , m_menu(new QMenu(this))
{
    // The style sheet in refresh selects the button by this name, so the two must change together.
    setObjectName(QStringLiteral("modelAccessChip"));
    m_menu->setObjectName(QStringLiteral("modelAccessChip.menu"));
    // QMenu hides the tool tips of its actions by default, and the mode summaries are shown only
    // there.
    m_menu->setToolTipsVisible(true);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(12));
    setFixedHeight(30);
    setIconSize(QSize(11, 11));
    // The rows are built just before the menu appears, so their check marks show the settings of
    // that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &ModelBrowserModeChip::fillMenu);
    connect(m_menu, &QMenu::aboutToHide, this, &ModelBrowserModeChip::refresh);
    // The icon and the style sheet hold fixed colours, so a change between light and dark needs a
    // redraw.
    followColorScheme(this, [this](ColorScheme) { refresh(); });
    refresh();
}

void ModelBrowserModeChip::refresh()
{
    const ModelBrowserMode browser = m_settings ? chipBrowserMode(*m_settings) : ModelBrowserMode::ask;
    const FileAccessMode files = m_settings ? chipFileAccessMode(*m_settings) : FileAccessMode::ask;
    m_alert = accessChipAlerts(browser, files);
    const ColorScheme scheme = currentColorScheme();
    const QColor tint = m_alert ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme);
    setText(accessChipText(browser, files));
    setIcon(symbolIcon(modelBrowserModeSymbol(browser), tint));
    setToolTip(words("Access is what the chat model may do in your browser. Files is what it may read on this computer."));
    // HexArgb keeps the alpha of the colours; a plain RGB name would turn the faint 5 % background
    // solid. The menu indicator is hidden because a tool button with a menu would otherwise draw
    // an arrow.
    setStyleSheet(QStringLiteral("QToolButton#modelAccessChip { color: %1; background: %2; border: none; "
                                 "border-radius: 9px; padding: 0 10px; }"
                                 "QToolButton#modelAccessChip::menu-indicator { image: none; width: 0; }")
                      .arg(tint.name(QColor::HexArgb), withOpacity(primaryColor(scheme), 0.05).name(QColor::HexArgb)));
}

// Clears the menu and builds its three sections anew from the stored settings. An action group is
// exclusive by default, so each section has one checked row at a time.
void ModelBrowserModeChip::fillMenu()
{
    m_menu->clear();
    const ModelBrowserMode browser = m_settings ? chipBrowserMode(*m_settings) : ModelBrowserMode::ask;
    const FileAccessMode files = m_settings ? chipFileAccessMode(*m_settings) : FileAccessMode::ask;
    const ServiceToolMode services = m_serviceSettings ? chipServiceToolMode(*m_serviceSettings) : ServiceToolMode::ask;

    m_menu->addSection(words("Browser for the model"));
    auto *browserGroup = new QActionGroup(m_menu);
    for (const ModelBrowserMode mode : kAllModelBrowserModes) {
        QAction *row = m_menu->addAction(modelBrowserModeTitle(mode));
        // The name is built from the raw value and not from the title, so it stays the same in
        // every interface language.
        row->setObjectName(QStringLiteral("access.browser.") + rawValue(mode));
        row->setToolTip(modelBrowserModeSummary(mode));
        row->setCheckable(true);
        // Setting the check mark does not emit triggered, so building the menu stores nothing.
        row->setChecked(mode == browser);
        browserGroup->addAction(row);
        connect(row, &QAction::triggered, this, [this, mode] { pickBrowser(mode); });
    }

    m_menu->addSection(words("Files on this computer"));
    auto *filesGroup = new QActionGroup(m_menu);
    for (const FileAccessMode mode : kAllFileAccessModes) {
        QAction *row = m_menu->addAction(fileAccessModeTitle(mode));
        row->setObjectName(QStringLiteral("access.files.") + fileAccessModeRawValue(mode));
        row->setToolTip(fileAccessModeSummary(mode));
        row->setCheckable(true);
        row->setChecked(mode == files);
        filesGroup->addAction(row);
        connect(row, &QAction::triggered, this, [this, mode] { pickFiles(mode); });
    }
    QAction *folder = m_menu->addAction(words("Give the model access to a folder…"));
    folder->setObjectName(QStringLiteral("access.addFolder"));
    connect(folder, &QAction::triggered, this, [this] {
        // m_files is a QPointer and becomes null when the file access object is deleted, even
        // while the menu is open.
        if (m_files)
            m_files->addFolder();
    });

    m_menu->addSection(words("Connected services"));
    auto *servicesGroup = new QActionGroup(m_menu);
    for (const ServiceToolMode mode : {ServiceToolMode::ask, ServiceToolMode::allowEverything, ServiceToolMode::off}) {
        QAction *row = m_menu->addAction(serviceToolModeTitle(mode));
        row->setObjectName(QStringLiteral("access.services.") + serviceToolModeRawValue(mode));
        row->setCheckable(true);
        row->setChecked(mode == services);
        servicesGroup->addAction(row);
        connect(row, &QAction::triggered, this, [this, mode] {
            if (m_serviceSettings)
                m_serviceSettings->setValue(QString::fromLatin1(kServiceToolsModeKey), serviceToolModeRawValue(mode));
            refresh();
        });
    }
}

// Stores a narrower mode at once. Moving from Ask to Allow everything goes through the
// confirmation, while picking Allow everything when it is already set just stores it again.
void ModelBrowserModeChip::pickBrowser(ModelBrowserMode mode)
{
    if (!m_settings)
        return;
    // The widest answer is asked for unless it is already the mode; until then the earlier mode stays.
    if (mode != ModelBrowserMode::allowEverything || chipBrowserMode(*m_settings) == ModelBrowserMode::allowEverything) {
        storeModelBrowserMode(*m_settings, mode);
        refresh();
        return;
    }
    // A question that is still open, be it for the browser or for files, blocks a second one.
    if (m_confirmation)
        return;
    // The callback holds the chip weakly, as the chip may be gone by the time the answer comes.
    m_confirmation = askAllowEverything(this, false, [self = QPointer<ModelBrowserModeChip>(this)] {
        if (!self || !self->m_settings)
            return;
        storeModelBrowserMode(*self->m_settings, ModelBrowserMode::allowEverything);
        self->refresh();
    });
    // A QPointer becomes null only when its object is deleted, which can come later than the
    // closing. Clearing it here lets the next pick ask again at once.
    connect(m_confirmation, &QDialog::finished, this, [this] { m_confirmation.clear(); });
}

void ModelBrowserModeChip::pickFiles(FileAccessMode mode)
{
    if (!m_settings)
        return;
    // Holds its own share of the settings, so it does not depend on the chip. The direct path and
    // the confirmed path both write through it.
    const auto store = [settings = m_settings](FileAccessMode chosen) {
        settings->setValue(QString::fromLatin1(kModelFilesModeKey), fileAccessModeRawValue(chosen));
    };
    if (mode != FileAccessMode::allowEverything || chipFileAccessMode(*m_settings) == FileAccessMode::allowEverything) {
        store(mode);
        refresh();
        return;
    }
    if (m_confirmation)
        return;
    m_confirmation = askAllowEverything(this, true, [self = QPointer<ModelBrowserModeChip>(this), store] {
        if (!self)
            return;
        store(FileAccessMode::allowEverything);
        self->refresh();
    });
    connect(m_confirmation, &QDialog::finished, this, [this] { m_confirmation.clear(); });
}

// ActivationChange arrives when the window gains or loses focus, which picks up settings changed
// elsewhere. The style change that refresh causes is a different event type, so it does not lead
// back into refresh.
void ModelBrowserModeChip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ActivationChange)
        refresh();
    QToolButton::changeEvent(event);
}

void ModelBrowserModeChip::showEvent(QShowEvent *event)
{
    refresh();
    QToolButton::showEvent(event);
}

} // namespace tessary
