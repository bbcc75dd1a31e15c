/*
 * Turns the updater's current phase into what a fixed-width dialog shows. The constructor builds
 * the pieces once, and refresh() then rewrites their texts, colours and visibility, so the window
 * keeps no record of the update itself. refresh() runs at the end of construction and again when
 * the updater changes, the colour scheme changes or the language changes. The Download and Show
 * buttons go the other way: they call the updater and leave it to its signal to bring the result
 * back. The updater and the model are held weakly and tested for null before use.
 */
#include "Tessary/settings/SoftwareUpdateWindow.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tessary {

SoftwareUpdateWindow::SoftwareUpdateWindow(SignedFeedUpdater *updater, AppModel *model, QWidget *parent)
    : QDialog(parent)
    , m_updater(updater)
    , m_model(model)
{
    setObjectName(QStringLiteral("SoftwareUpdateWindow"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("update.heading"));
    m_heading->setFont(uiFont(17, QFont::DemiBold));
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("update.detail"));
    m_detail->setFont(uiFont(12));
    m_detail->setWordWrap(true);
    // Plain text only: nothing the feed says is read as markup.
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_detail);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("update.notes"));
    m_notes->setFont(uiFont(12));
    m_notes->setReadOnly(true);
    m_notes->setMinimumHeight(160);
    column->addWidget(m_notes);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("update.progress"));
    // The bar counts in thousandths, and refresh() scales the updater's fraction to match: 0.25
    // becomes 250. Change both together.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // Room the window keeps after a taller state goes below the texts, not between them.
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_close = new TessaryButton(ButtonKind::secondary, this);
    m_close->setObjectName(QStringLiteral("update.close"));
    m_download = new TessaryButton(ButtonKind::primary, this);
    m_download->setObjectName(QStringLiteral("update.download"));
    m_show = new TessaryButton(ButtonKind::primary, this);
    m_show->setObjectName(QStringLiteral("update.show"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
    // and, for example, start the download.
    for (QPushButton *button : {m_close, m_download, m_show})
        button->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_download);
    buttons->addWidget(m_show);
    column->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The QPointer reads as null once the updater is destroyed, and a click then does nothing.
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (m_updater)
            m_updater->download();
    });
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_updater)
            m_updater->showPackage();
    });
    if (m_updater)
        connect(m_updater, &SignedFeedUpdater::changed, this, &SoftwareUpdateWindow::refresh);
    // The style sheets hold fixed colour values, so a new scheme reaches the labels only when
    // refresh() writes them again.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &SoftwareUpdateWindow::refresh);
    // Comes last because it writes to the widgets created above, whose pointers have no value
    // before that.
    refresh();
}

QString SoftwareUpdateWindow::text(const char *english) const
{
    // The English text is the lookup key. Callers fill %1 after the lookup, so the key is the same
    // for every version and a translation may move the placeholder.
    const QString plain = QString::fromUtf8(english);
    return m_model ? m_model->localized(plain) : plain;
}

void SoftwareUpdateWindow::refresh()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setWindowTitle(text("Software Update"));
    m_close->setText(text("Close"));
    m_download->setText(text("Download"));
    m_show->setText(text("Show in Folder"));
    // HexArgb writes #AARRGGBB, which keeps a colour's transparency in the style sheet.
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(primaryColor(scheme).name(QColor::HexArgb)));

    using Phase = SignedFeedUpdater::Phase;
    const Phase phase = m_updater ? m_updater->phase() : Phase::idle;
    const std::optional<AppcastItem> offered = m_updater ? m_updater->offered() : std::nullopt;
    const QString version = offered ? offered->shortVersion : QString();
    const QString current = m_updater ? m_updater->currentVersion() : QString();
    QString heading;
    QString detail;
    bool errorDetail = false;
    switch (phase) {
    // Idle is also the phase assumed when there is no updater, so that case shows the checking
    // text too.
    case Phase::idle:
    case Phase::checking:
        heading = text("Checking for updates…");
        break;
    case Phase::upToDate:
        heading = text("You're up to date");
        detail = text("Vemaris %1 is the newest version.").arg(current);
        break;
    case Phase::available:
        heading = text("Vemaris %1 is available").arg(version);
        detail = text("You have %1.").arg(current);
        break;
    case Phase::downloading:
        heading = text("Downloading Vemaris %1…").arg(version);
        break;
    case Phase::verified:
        heading = text("Vemaris %1 is downloaded and verified").arg(version);
        detail = text("Open it with your package manager to install.");
        break;
    case Phase::failed:
        heading = text("The update did not go through");
        detail = m_updater ? m_updater->errorText() : QString();
        errorDetail = true;
        break;
    }
    m_heading->setText(heading);
    m_detail->setText(detail);
    // A hidden label takes no room, so phases without a detail leave no empty line under the
    // heading.
    m_detail->setVisible(!detail.isEmpty());
    m_detail->setStyleSheet(QStringLiteral("color: %1;")
                                .arg((errorDetail ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme))
                                        .name(QColor::HexArgb)));
    // The notes, and the address of the page with them as text (nothing is fetched for either).
    QString notes = offered ? offered->releaseNotes : QString();
    // The blank line separates notes from address, so it is added only when there are notes; an
    // address alone starts the text.
    if (offered && !offered->releaseNotesURL.isEmpty()) {
        notes += (notes.isEmpty() ? QString() : QStringLiteral("\n\n")) + text("Release notes: %1")
                     .arg(offered->releaseNotesURL.toDisplayString());
    }
    const bool showsNotes = phase == Phase::available && !notes.isEmpty();
    m_notes->setPlainText(showsNotes ? notes : QString());
    m_notes->setVisible(showsNotes);
    m_progress->setVisible(phase == Phase::downloading);
    m_progress->setValue(m_updater ? int(m_updater->progress() * 1000) : 0);
    m_download->setVisible(phase == Phase::available);
    m_show->setVisible(phase == Phase::verified);
    // The visible pieces may have changed, so the dialog is fitted again; only its height can
    // move, as the width is fixed.
    adjustSize();
}

void SoftwareUpdateWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

void SoftwareUpdateWindow::done(int result)
{
    // Closing ends a check or a download under way.
    if (m_updater)
        m_updater->dismiss();
    // Runs after dismiss() because it hides the dialog and emits finished(), so listeners find the
    // updater already dismissed.
    QDialog::done(result);
}

} // namespace tessary
