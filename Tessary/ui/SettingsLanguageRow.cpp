/*
 * Switches the interface language and relaunches the program to complete the change. A menu pick
 * goes through choose() to ask(), which keeps it in m_asking while the question is open; restart()
 * or cancel() then takes it out. restart() applies the language at once and relaunches only after
 * the delay. m_switching and m_failed select the status line, and retranslate() brings the labels,
 * the button and an open question in line with them, so it has to run after either changes.
 */
#include "Tessary/ui/SettingsLanguageRow.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

SettingsLanguageRow::SettingsLanguageRow(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_status(new QLabel(this))
    , m_menuButton(new QToolButton(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("settings.language"));
    auto *row = new QHBoxLayout(this);
    // Flush with the other rows of the page, which have no margins of their own.
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    m_status->setFont(uiFont(11));
    m_status->setObjectName(QStringLiteral("settings.language.status"));
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addStretch(1);
    m_menuButton->setObjectName(QStringLiteral("settings.language.menu"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    // The list is read afresh each time the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &SettingsLanguageRow::rebuildMenu);
    // The status line's colour is the appearance's.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &SettingsLanguageRow::retranslate);
    // Filled once now, so that menu() has its items before it is first opened.
    rebuildMenu();
    retranslate();
}

SettingsLanguageRow::~SettingsLanguageRow()
{
    // Deleted while the row's members still exist, ahead of the children that QWidget deletes
    // later; with no question open the pointer is null and nothing happens.
    delete m_alert.data();
}

QString SettingsLanguageRow::nativeName(const QString &id)
{
    for (const AppLanguageChoice &choice : AppLanguage::choices()) {
        if (choice.id == id)
            return choice.native;
    }
    return id;
}

QString SettingsLanguageRow::statusText() const
{
    return m_status->text();
}

void SettingsLanguageRow::rebuildMenu()
{
    // clear() deletes the actions the menu owns along with their connections, so a rebuild leaves
    // no second handler behind.
    m_menu->clear();
    QAction *system = m_menu->addAction(text("System language"));
    system->setObjectName(QString::fromLatin1(kSystemChoice));
    connect(system, &QAction::triggered, this, [this] { choose(QString::fromLatin1(kSystemChoice)); });
    m_menu->addSeparator();
    for (const AppLanguageChoice &choice : AppLanguage::choices()) {
        QAction *item = m_menu->addAction(choice.native + QStringLiteral(" · ") + choice.english);
        item->setObjectName(choice.id);
        // The id is captured by copy, since the handler runs long after this loop has ended.
        connect(item, &QAction::triggered, this, [this, id = choice.id] { choose(id); });
    }
}

void SettingsLanguageRow::retranslate()
{
    m_title->setText(text("Interface language"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPalette palette = m_status->palette();
    // A switch under way takes precedence over a failure, and the button stays disabled until
    // m_switching is cleared.
    if (m_switching) {
        m_status->setText(mcp::fillFormat(text("Switching to %@…"), {*m_switching}));
        palette.setColor(QPalette::WindowText, secondaryColor(scheme));
    } else if (m_failed) {
        m_status->setText(text("Restart Vemaris to finish switching the language."));
        palette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral, scheme));
    } else {
        m_status->setText(text("Vemaris restarts to switch the language."));
        palette.setColor(QPalette::WindowText, namedColor(NamedColor::appMutedText, scheme));
    }
    m_status->setPalette(palette);
    m_menuButton->setText(nativeName(AppLanguage::current()));
    m_menuButton->setEnabled(!m_switching);
    // The menu's arrow sits in the button's corner: room for it on each side keeps the centred name clear of it.
    const int arrow = m_menuButton->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, m_menuButton);
    m_menuButton->setMinimumWidth(0);
    // With a size hint of 90 px and an arrow of 12 px the minimum becomes 114 px; it is worked out
    // again for each name, so a shorter one lets the button shrink.
    m_menuButton->setMinimumWidth(m_menuButton->sizeHint().width() + 2 * arrow);
    m_menuButton->adjustSize();
    // A question already open changes language too. Both buttons exist because ask() creates the
    // box with Ok and Cancel.
    if (m_alert) {
        m_alert->setText(text("Vemaris will restart to switch the language."));
        m_alert->button(QMessageBox::Ok)->setText(text("Restart"));
        m_alert->button(QMessageBox::Cancel)->setText(text("Cancel"));
    }
}

void SettingsLanguageRow::choose(const QString &id)
{
    // A choice made while the restart is pending is dropped.
    if (m_switching)
        return;
    // The language in force needs no restart; the system language always asks, even when it is the one in force.
    if (id != QLatin1String(kSystemChoice) && id == AppLanguage::current())
        return;
    ask(id);
}

void SettingsLanguageRow::ask(const QString &id)
{
    m_asking = id;
    // At most one question is open: a new choice replaces the earlier box.
    delete m_alert.data();
    m_alert = new QMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel, this);
    m_alert->setObjectName(QStringLiteral("settings.language.alert"));
    m_alert->setWindowModality(Qt::WindowModal);
    m_alert->setDefaultButton(QMessageBox::Ok);
    // Any result other than Ok counts as a cancel, closing the box with Escape included.
    connect(m_alert, &QMessageBox::finished, this, [this](int result) {
        if (result == QMessageBox::Ok)
            restart();
        else
            cancel();
    });
    // The box was created without words; this call fills them in before it opens.
    retranslate();
    m_alert->open();
}

void SettingsLanguageRow::cancel()
{
    m_asking.reset();
    // This can run inside the box's own finished() signal, where deleting the sender at once would
    // be unsafe, so deletion waits for the event loop.
    if (m_alert)
        m_alert->deleteLater();
}

void SettingsLanguageRow::restart()
{
    if (!m_asking)
        return;
    // Taken out of m_asking before anything else happens, so a second call finds no question and
    // returns.
    const QString id = *m_asking;
    m_asking.reset();
    m_failed = false;
    if (m_alert)
        m_alert->deleteLater();
    QString name;
    if (id == QLatin1String(kSystemChoice)) {
        // The system language is applied to this process with false, where a named language passes
        // true, because this choice is to be forgotten and not stored.
        const QString system = AppLanguage::systemLanguage();
        AppLanguage::forgetPersistentChoice();
        AppLanguage::apply(system, false);
        name = nativeName(system);
    } else {
        AppLanguage::apply(id, true);
        name = nativeName(id);
    }
    m_switching = name;
    // Needed after m_switching is set: it shows the switching line in the language just applied
    // and disables the button.
    retranslate();
    // The restart goes ahead even when the row is gone by then.
    QPointer<SettingsLanguageRow> row(this);
    QTimer::singleShot(restartDelayMilliseconds, qApp, [row] {
        AppLanguage::relaunch([row] {
            if (!row)
                return;
            // Clearing this enables the menu button again for another try; the language already
            // applied to this process stays.
            row->m_switching.reset();
            row->m_failed = true;
            row->retranslate();
        });
    });
}

void SettingsLanguageRow::changeEvent(QEvent *event)
{
    // The menu's items are not reworded here, as rebuildMenu() does that when the menu next opens.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
