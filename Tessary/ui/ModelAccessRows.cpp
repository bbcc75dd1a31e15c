/*
 * Builds two settings widgets: a list of the folders the model may read, and a row for its browser
 * that names the sites allowed without asking and holds the folder list below. Texts are fixed
 * when the lines are made, so a change of data or language makes the lines again instead of
 * editing them. Sites are removed here, in memory and in Defaults; folder changes go to
 * ModelFileAccess, whose foldersChanged signal leads back to refresh. A rebuild deletes its old
 * buttons at once, so a click may reach it only through a queued connection.
 */
#include "Tessary/ui/ModelAccessRows.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelFileAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// An absent value, or one of another type such as a number, gives an empty list. A single stored
// string counts as a list of one: "a.com" gives one entry.
QStringList storedList(const Defaults &defaults, const char *key)
{
    const QVariant value = defaults.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList
        && value.typeId() != QMetaType::QString)
        return {};
    return value.toStringList();
}

QLabel *label(const QString &content, qreal px, QFont::Weight weight, QWidget *parent)
{
    auto *made = new QLabel(content, parent);
    made->setFont(uiFont(px, weight));
    return made;
}

// The button shows only an icon, so the accessible name is what a screen reader has to tell one
// line's button from the next.
QToolButton *removeButton(const QString &toolTip, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), SymbolTone::secondary));
    button->setToolTip(toolTip);
    button->setAccessibleName(accessibleName);
    return button;
}

// Deletes the widgets at once, not on a later turn of the event loop, so it must not run inside a
// signal of one of them. Only direct items are handled: a line has to be one widget that owns its
// parts, as the folder lines do.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Sorted and without duplicates, so a site has one line and the lines keep their order however the
// settings were written.
QStringList storedBrowserSites(const Defaults &defaults, const char *key)
{
    QStringList sites = storedList(defaults, key);
    sites.removeDuplicates();
    std::sort(sites.begin(), sites.end());
    return sites;
}

ModelFoldersList::ModelFoldersList(std::shared_ptr<Defaults> defaults, ModelFileAccess *files, QString downloadsPath,
    QWidget *parent)
    : QWidget(parent)
    , m_defaults(std::move(defaults))
    , m_files(files)
    , m_downloadsPath(std::move(downloadsPath))
{
    setObjectName(QStringLiteral("settings.modelFolders"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(5);
    // A layout of its own inside the outer one, so refresh can empty it without touching the outer
    // margins.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(5);
    layout->addLayout(m_lines);
    if (m_files)
        // Queued: a change made by one of the list's own buttons must not delete that button under its click.
        connect(m_files, &ModelFileAccess::foldersChanged, this, &ModelFoldersList::refresh, Qt::QueuedConnection);
    refresh();
}

// Fills the list from nothing: heading, one line per folder, then the add button. All of them sit
// in m_lines, so clearing it removes them together and a second call leaves no copies. Without a
// ModelFileAccess there are no folder lines and the add button is disabled.
void ModelFoldersList::refresh()
{
    clearLayout(m_lines);
    auto *heading = label(text("Folders the model may read"), 11, QFont::DemiBold, this);
    heading->setForegroundRole(QPalette::PlaceholderText);
    m_lines->addWidget(heading);
    const QStringList always = m_defaults ? storedList(*m_defaults, kModelFoldersAlwaysKey) : QStringList();
    const std::vector<ModelFolder> folders = m_files ? m_files->folders() : std::vector<ModelFolder>{};
    for (const ModelFolder &folder : folders) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("folder:") + folder.path);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *glyph = new QLabel(line);
        // A pixmap has its colour painted in, so it is made by a function of the scheme; the
        // labels can follow a palette role instead.
        followColorScheme(glyph, [glyph](ColorScheme scheme) {
            glyph->setPixmap(symbolIcon(QStringLiteral("folder"), secondaryColor(scheme)).pixmap(11, 11));
        });
        row->addWidget(glyph);
        auto *name = label(folder.name, 11.5, QFont::Normal, line);
        name->setToolTip(folder.path);
        row->addWidget(name);
        // A folder that is no longer the one the person gave is not read until it is added again.
        if (m_files && m_files->isUnreadable(folder)) {
            auto *unreadable = label(text("Could not be read. Add it again to give access."), 10, QFont::Normal, line);
            unreadable->setObjectName(QStringLiteral("unreadable"));
            QPalette palette = unreadable->palette();
            palette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
            unreadable->setPalette(palette);
            row->addWidget(unreadable);
        }
        // The folder list and the remembered "always" answers are kept apart and matched by the
        // exact path; an answer for a path that is not among the folders shows nowhere here.
        const bool allowedAlways = always.contains(folder.path);
        if (allowedAlways) {
            auto *word = label(text("always"), 10, QFont::Normal, line);
            word->setObjectName(QStringLiteral("always"));
            word->setForegroundRole(QPalette::PlaceholderText);
            row->addWidget(word);
        }
        QPointer<ModelFileAccess> files = m_files;
        // The downloads folder never gets a Remove button. When it is allowed always it gets "Ask
        // again", which drops only that answer; otherwise it has no button. Other folders get
        // Remove whether or not they are allowed always.
        if (folder.path != m_downloadsPath) {
            QToolButton *remove = removeButton(text("Remove"), mcp::fillFormat(text("Remove %@"), {folder.name}), line);
            // The folder is captured by value, since the vector it comes from is gone when refresh
            // returns, long before a click.
            connect(remove, &QToolButton::clicked, this, [files, folder] {
                if (files)
                    files->removeFolder(folder);
            });
            row->addWidget(remove);
        } else if (allowedAlways) {
            QToolButton *askAgain = removeButton(text("Ask again"), text("Ask again"), line);
            connect(askAgain, &QToolButton::clicked, this, [files, path = folder.path] {
                if (files)
                    files->forgetAlways(path);
            });
            row->addWidget(askAgain);
        }
        row->addStretch(1);
        m_lines->addWidget(line);
    }
    auto *add = new QPushButton(text("Give the model access to a folder…"), this);
    add->setObjectName(QStringLiteral("settings.modelFolders.add"));
    add->setFlat(true);
    add->setFont(uiFont(11.5, QFont::DemiBold));
    QPalette palette = add->palette();
    palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appAccent));
    add->setPalette(palette);
    add->setEnabled(m_files != nullptr);
    connect(add, &QPushButton::clicked, this, [files = m_files] {
        if (files)
            files->addFolder();
    });
    m_lines->addWidget(add, 0, Qt::AlignLeft);
}

void ModelFoldersList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// The site lists and the folder list are made from m_defaults, not from the parameter, which has
// been moved from by then; m_defaults must therefore stay declared before them. Without Defaults
// both site lists start empty.
ModelBrowserRow::ModelBrowserRow(std::shared_ptr<Defaults> defaults, ModelFileAccess *files, QString downloadsPath,
    QWidget *parent)
    : QWidget(parent)
    , m_defaults(std::move(defaults))
    , m_sites(m_defaults ? storedBrowserSites(*m_defaults, kModelBrowserSitesKey) : QStringList())
    , m_readSites(m_defaults ? storedBrowserSites(*m_defaults, kModelBrowserReadSitesKey) : QStringList())
    , m_browser(new QWidget(this))
    , m_folders(new ModelFoldersList(m_defaults, files, std::move(downloadsPath), this))
{
    setObjectName(QStringLiteral("settings.modelBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    layout->addWidget(m_folders);
    // The first build takes the same path as later ones, so the row's contents are described in
    // one place.
    retranslate();
}

namespace {

void removeStoredSite(Defaults *defaults, const char *key, QStringList &sites, const QString &site)
{
    sites.removeAll(site);
    std::sort(sites.begin(), sites.end());
    // Written as a list even when it is empty: an absent value would read as "never set".
    if (defaults)
        defaults->setValue(QString::fromLatin1(key), QVariant(sites));
}

} // namespace

void ModelBrowserRow::removeSite(const QString &site)
{
    removeStoredSite(m_defaults.get(), kModelBrowserSitesKey, m_sites, site);
    retranslate();
}

// The two permissions are separate lists under separate keys: a site removed here may still open
// in its own tab without asking.
void ModelBrowserRow::removeReadSite(const QString &site)
{
    removeStoredSite(m_defaults.get(), kModelBrowserReadSitesKey, m_readSites, site);
    retranslate();
}

// Serves both permissions: the member function passed as remove decides which list a line's button
// changes. An empty list adds nothing, not even its heading.
void ModelBrowserRow::addSiteLines(QVBoxLayout *texts, const QString &heading, const QString &headingName,
    const QStringList &sites, const QString &lineName, void (ModelBrowserRow::*remove)(const QString &))
{
    if (sites.isEmpty())
        return;
    QLabel *title = label(heading, 11, QFont::DemiBold, m_browser);
    title->setObjectName(headingName);
    title->setForegroundRole(QPalette::PlaceholderText);
    title->setContentsMargins(0, 2, 0, 0);
    texts->addWidget(title);
    for (const QString &site : sites) {
        auto *line = new QWidget(m_browser);
        line->setObjectName(lineName + site);
        auto *siteRow = new QHBoxLayout(line);
        siteRow->setContentsMargins(0, 0, 0, 0);
        siteRow->setSpacing(6);
        siteRow->addWidget(label(site, 11.5, QFont::Normal, line));
        QToolButton *button = removeButton(text("Remove"), mcp::fillFormat(text("Remove %@"), {site}), line);
        // Queued: the button is deleted with the row it sits in.
        connect(button, &QToolButton::clicked, this, [this, site, remove] { (this->*remove)(site); },
            Qt::QueuedConnection);
        siteRow->addWidget(button);
        siteRow->addStretch(1);
        texts->addWidget(line);
    }
}

void ModelBrowserRow::retranslate()
{
    // The browser row is small: made again whole, the chip kept.
    if (m_chip)
        m_chip->setParent(this);
    // A widget takes no second layout while it has one, so the old one goes before the new is
    // made. Deleting a layout leaves its widgets alive, hence the next step. The chip has already
    // moved out to this row, or it would be deleted with them.
    delete m_browser->layout();
    // Direct children only: deeper widgets die with their parents, and listing them too would
    // delete them twice.
    qDeleteAll(m_browser->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(m_browser);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(label(text("The chat model's browser"), 13, QFont::DemiBold, m_browser));
    QLabel *explanation = label(text("In a tab of its own, without your cookies. Reading your own page is asked for, "
                                     "remembered or refused by the mode. Addresses on this computer and your local "
                                     "network stay closed to it; a site that points its name somewhere else while the "
                                     "model browses it can get past this check. Text on a page may try to give the model "
                                     "instructions of its own."),
        11, QFont::Normal, m_browser);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(explanation);
    addSiteLines(texts, text("Opens in its own tab without asking"),
        QStringLiteral("settings.modelBrowser.allowedHeading"), m_sites, QStringLiteral("site:"),
        &ModelBrowserRow::removeSite);
    addSiteLines(texts, text("Reads your pages without asking"), QStringLiteral("settings.modelBrowser.readHeading"),
        m_readSites, QStringLiteral("readSite:"), &ModelBrowserRow::removeReadSite);
    row->addLayout(texts, 1);
    if (m_chip) {
        row->addWidget(m_chip, 0, Qt::AlignTop);
        // Giving a widget a new parent hides it, so a chip moved out and back has to be shown
        // again.
        m_chip->show();
    }
}

// The row takes the chip over: the former one is deleted, and null leaves the row without a chip.
// The rebuild is what puts the new one into the layout.
void ModelBrowserRow::setModeChip(QWidget *chip)
{
    delete m_chip.data();
    m_chip = chip;
    retranslate();
}

void ModelBrowserRow::changeEvent(QEvent *event)
{
    // Only the browser part is made again here; the folder list renews its own lines in its own
    // changeEvent.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
