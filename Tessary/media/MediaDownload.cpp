/*
 * Saves remote media to a place the person picks, and drives the button that shows how it goes. A
 * click starts saveWithPanel, which asks the chooser, tries the addresses and ends with either a
 * saved path or an error. MediaDownload holds that state and emits changed; DownloadFileButton
 * owns it and redraws itself from it, keeping no copy. The free functions build file names, find
 * unused paths and show files in the file manager.
 */
#include "Tessary/media/MediaDownload.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/ui/DialogFileChooser.h"
#include "Tessary/ui/Symbols.h"

#include <QDir>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kMaxNameCharacters = 120;
constexpr int kRingSide = 14;

QIcon progressRing(double fraction, const QColor &color)
{
    // Drawn at 28 × 28 device pixels with a ratio of 2, so it measures 14 × 14 in layout units and
    // stays sharp on dense screens.
    QPixmap ring(kRingSide * 2, kRingSide * 2);
    ring.setDevicePixelRatio(2);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-wide pen reaches 1 beyond the box on each side, so the stroke runs from 0.5 to 13.5
    // and is not clipped.
    const QRectF box(1.5, 1.5, kRingSide - 3, kRingSide - 3);
    QColor track = color;
    track.setAlphaF(0.3f);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at the top and the negative span runs clockwise: 0.25 gives -1440, a quarter turn.
    painter.drawArc(box, 90 * 16, -int(std::lround(std::clamp(fraction, 0.0, 1.0) * 360 * 16)));
    return QIcon(ring);
}

} // namespace

QString suggestedFileName(const QString &title, const QString &fileExtension)
{
    static const QString removed = QStringLiteral("/\\:?%*|\"<>");
    QString cleaned = title;
    for (QChar &character : cleaned) {
        if (removed.contains(character))
            character = u' ';
    }
    // Trimming follows the replacement so that replaced characters at the ends go too: "?Sunset?"
    // becomes "Sunset", while "a/b" becomes "a b".
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("Vemaris");
    else
        cleaned = graphemePrefix(cleaned, kMaxNameCharacters);
    return cleaned + u'.' + fileExtension;
}

QString availableDownloadPath(const QString &folder, const QString &fileName, const QStringList &taken)
{
    const QDir place(folder);
    const auto free = [&](const QString &name) {
        const QString path = place.filePath(name);
        // Entries of `taken` are compared as full paths built from the folder, so bare names would
        // not match.
        return !QFileInfo::exists(path) && !taken.contains(path);
    };
    if (free(fileName))
        return place.filePath(fileName);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the last dot counts, and a leading one does not: "a.tar.gz" becomes "a.tar 2.gz", and
    // ".notes" becomes ".notes 2".
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int number = 2;; ++number) {
        const QString name = stem + u' ' + QString::number(number) + extension;
        if (free(name))
            return place.filePath(name);
    }
}

void showInFolder(const QString &path, QDBusConnection bus, std::function<bool(const QUrl &)> openFolder)
{
    showInFolder(QStringList{path}, std::move(bus), std::move(openFolder));
}

void showInFolder(const QStringList &paths, QDBusConnection bus, std::function<bool(const QUrl &)> openFolder)
{
    if (paths.isEmpty())
        return;
    QStringList files;
    QList<QUrl> folders;
    for (const QString &path : paths) {
        files << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        // Two files in one folder and a third in another give two folders, in the order first met.
        if (!folders.contains(folder))
            folders << folder;
    }
    // Captured by value, because the failure may arrive after this function has returned.
    const auto fallBack = [openFolder, folders] {
        if (!openFolder)
            return;
        for (const QUrl &folder : folders)
            openFolder(folder);
    };
    // Without a bus there will be no reply to wait for, so the folders are opened at once.
    if (!bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << files << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // An error reply, such as when no file manager offers the service, leads to the folders
    // instead. The watcher has no parent, so it must delete itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [fallBack](QDBusPendingCallWatcher *done) {
        if (done->isError())
            fallBack();
        done->deleteLater();
    });
}

MediaDownload::Settings MediaDownload::Settings::program(std::shared_ptr<FileChooser> chooser)
{
    // The media folder stays unset, since the destination comes from the chooser.
    Settings settings;
    settings.media.storage = ContentStorage::service();
    settings.media.interfaceLanguage = [] { return AppLanguage::current(); };
    settings.chooser = chooser ? std::move(chooser) : std::make_shared<DialogFileChooser>();
    settings.openFolder = [](const QUrl &folder) { return QDesktopServices::openUrl(folder); };
    return settings;
}

MediaDownload::MediaDownload(Settings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings))
{
}

double MediaDownload::fraction(qint64 received, qint64 total)
{
    // An unknown total would otherwise divide by zero or turn negative. For known ones, 50 of 200
    // gives 0.25, and 300 of 200 is held at 1.
    if (total <= 0 || received < 0)
        return 0;
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

void MediaDownload::setProgress(std::optional<double> progress)
{
    // Equal values are dropped, so repeated reports do not redraw the button.
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT changed();
}

QCoro::Task<> MediaDownload::saveWithPanel(QUrl source, QString suggestedName)
{
    // Two flags are needed: m_progress is set only once a place is chosen, so m_choosing covers
    // the time the panel is open.
    if (m_progress || m_choosing || !m_settings.chooser)
        co_return;
    FileChooserRequest request;
    request.suggestedName = suggestedName;
    // "Sunset.PNG" offers the type "png"; a name without an extension sets no type.
    const QString extension = QFileInfo(suggestedName).suffix().toLower();
    if (!extension.isEmpty())
        request.fileTypes = {extension};
    // This copy keeps the chooser alive while its panel is open, even if this object and its
    // settings are destroyed.
    const std::shared_ptr<FileChooser> chooser = m_settings.chooser;
    const QPointer<MediaDownload> self(this);
    m_choosing = true;
    const std::optional<QString> chosen = co_await chooser->saveFile(request);
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check. The same holds after the fetch.
    if (!self)
        co_return;
    m_choosing = false;
    // Cancelling leaves the last saved path or error as it was and emits nothing.
    if (!chosen || chosen->isEmpty())
        co_return;
    const QString destination = *chosen;
    m_error.reset();
    m_saved.reset();
    // An engaged 0 means running; only an empty optional means idle. The earlier outcome is
    // cleared first, so the one signal below shows the whole new state.
    m_progress = 0;
    Q_EMIT changed();

    const QList<QUrl> candidates = mediaURLCandidates(source, m_settings.media.prefersStorageHost(),
                                                      m_settings.media.storage);
    QNetworkAccessManager *network = m_settings.network ? m_settings.network : sharedMediaNetwork();
    // The callback holds the guarded pointer instead of `this`, so a report that comes after the
    // object is gone does nothing.
    const MediaFetchProgress onProgress = [self](qint64 received, qint64 total) {
        if (self)
            self->setProgress(fraction(received, total));
    };
    auto fetch = fetchFirstCandidate(network, candidates, destination, kMaxMediaBodyBytes, onProgress);
    const MediaFetchResult result = co_await fetch;
    if (!self)
        co_return;
    switch (result.outcome) {
    case MediaFetchResult::Outcome::saved:
        m_saved = destination;
        break;
    case MediaFetchResult::Outcome::writeFailed:
        m_error = result.writeError;
        break;
    case MediaFetchResult::Outcome::noAnswer:
        // The text is fixed in the language of this moment; a later retranslate does not change
        // it.
        m_error = mediaText(downloadtexts::kCouldNotDownload);
        break;
    }
    // Cleared after the outcome is set and before the signal, so listeners see the end and the
    // result together.
    m_progress.reset();
    Q_EMIT changed();
}

void MediaDownload::revealInFolder()
{
    // A new save clears the path, so this does nothing until that save succeeds.
    if (m_saved)
        showInFolder(*m_saved, m_settings.bus, m_settings.openFolder);
}

// The MediaDownload is a child of this widget and goes with it; a save still waiting then ends at
// its next check.
DownloadFileButton::DownloadFileButton(QUrl url, QString suggestedName, bool prominent, QWidget *parent,
                                       MediaDownload::Settings settings)
    : QWidget(parent), m_url(std::move(url)), m_suggestedName(std::move(suggestedName)), m_prominent(prominent),
      m_download(new MediaDownload(std::move(settings), this)), m_button(new QPushButton(this)),
      m_reveal(new QPushButton(this)), m_errorLabel(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_button);
    row->addWidget(m_reveal);
    // The stretch gives the error text all the width the buttons leave.
    row->addWidget(m_errorLabel, 1);

    QFont font = m_button->font();
    font.setPixelSize(m_prominent ? 14 : 12);
    font.setBold(true);
    m_button->setFont(font);
    m_button->setFixedHeight(m_prominent ? 44 : 30);
    m_button->setCursor(Qt::PointingHandCursor);
    const QColor primary = palette().color(QPalette::WindowText);
    // The plain form tints its background with the text color at alpha 18 of 255, about 7 percent,
    // so it suits light and dark palettes.
    m_button->setStyleSheet(
        m_prominent ? QStringLiteral("QPushButton { color: white; border: none; border-radius: 14px; padding: 0 18px;"
                                     " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(52, 199, 89),"
                                     " stop:1 rgb(76, 175, 80)); }")
                    : QStringLiteral("QPushButton { border: none; border-radius: 9px; padding: 0 12px;"
                                     " background: rgba(%1, %2, %3, 18); }")
                          .arg(primary.red())
                          .arg(primary.green())
                          .arg(primary.blue()));
    QFont revealFont = m_reveal->font();
    revealFont.setPixelSize(12);
    revealFont.setWeight(QFont::DemiBold);
    m_reveal->setFont(revealFont);
    m_reveal->setFlat(true);
    m_reveal->setCursor(Qt::PointingHandCursor);
    m_reveal->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255, 111, 97); border: none; }"));
    QFont errorFont = m_errorLabel->font();
    errorFont.setPixelSize(11);
    m_errorLabel->setFont(errorFont);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(239, 68, 68);"));
    // Room for two lines of text plus 2 pixels, so a long message cannot stretch the row.
    m_errorLabel->setMaximumHeight(QFontMetrics(errorFont).lineSpacing() * 2 + 2);

    connect(m_button, &QPushButton::clicked, this, [this] {
        // Dropping the task does not stop the save: a QCoro coroutine runs on without its Task
        // object.
        auto saving = m_download->saveWithPanel(m_url, m_suggestedName);
        Q_UNUSED(saving);
    });
    connect(m_reveal, &QPushButton::clicked, m_download, &MediaDownload::revealInFolder);
    connect(m_download, &MediaDownload::changed, this, &DownloadFileButton::refresh);
    // This also calls refresh, which sets the first icon, text and visibility.
    retranslate();
}

QString DownloadFileButton::percentText(double fraction)
{
    // 0.996 already reads "100%", so that text can appear before the save has ended.
    return QString::number(std::llround(fraction * 100)) + u'%';
}

QString DownloadFileButton::buttonText() const
{
    return m_button->text();
}

void DownloadFileButton::retranslate()
{
    m_reveal->setText(mediaText(downloadtexts::kShowInFolder));
    refresh();
}

// Every part is set on each call, whichever state came before, so the order of changes does not
// matter.
void DownloadFileButton::refresh()
{
    const std::optional<double> &progress = m_download->progress();
    const QColor foreground = m_prominent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    // This tests whether a value is present, not its size, so a save at 0 shows the ring and "0%".
    if (progress) {
        m_button->setIcon(progressRing(*progress, m_prominent ? QColor(Qt::white) : foreground));
        m_button->setText(percentText(*progress));
    } else {
        m_button->setIcon(symbolIcon(QStringLiteral("arrow.down.circle.fill"), foreground));
        m_button->setText(mediaText(downloadtexts::kDownload));
    }
    // The button stays enabled while the panel is open, since there is no progress yet; clicks
    // made then are ignored by saveWithPanel.
    m_button->setEnabled(!progress);
    m_reveal->setVisible(m_download->saved().has_value());
    m_errorLabel->setVisible(m_download->error().has_value());
    m_errorLabel->setText(m_download->error().value_or(QString()));
}

} // namespace tessary
