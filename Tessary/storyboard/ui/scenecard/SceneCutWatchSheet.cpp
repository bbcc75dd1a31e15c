/*
 * Plays one scene's clip in a sheet of fixed size and switches between its saved cuts and the
 * whole source. The picker's choice ends in setPlaysSource, which hands the player a new list of
 * kept windows and starts it over. m_source is the one record of the mode: the picker, the
 * subtitle and the player are set from it. A scene without a clip gets the header alone, and
 * m_player then stays null.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCutWatchSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The interface language's text of an English key (the application's tables).
QString text(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

// These ids tell the picker's segments apart and are never translated, so the mode survives a
// change of language.
const QString kFinalCut = QStringLiteral("final");
const QString kSource = QStringLiteral("source");

} // namespace

SceneCutWatchSheet::SceneCutWatchSheet(StoryboardScene scene, QWidget *parent, TessaryVideoPlayer::Services services)
    : QWidget(parent)
    , m_scene(std::move(scene))
{
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, namedColor(NamedColor::appPanel, colorSchemeOf(this)));
    setPalette(background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = new QLabel(this);
    m_title->setFont(uiFont(20, QFont::DemiBold));
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(uiFont(11));
    setTextColor(m_subtitle, secondaryColor(colorSchemeOf(this)));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_picker = new SheetSegmentedPicker(text("Playback"), this);
    m_picker->setFixedWidth(220);
    header->addWidget(m_picker);
    m_done = new TessaryButton(ButtonKind::secondary, this);
    header->addWidget(m_done);
    column->addLayout(header);

    if (m_scene.videoURL) {
        // The player opens with the saved cuts, which matches m_source starting as false.
        const QList<StoryboardCut> keep(m_scene.cuts.begin(), m_scene.cuts.end());
        m_player = new TessaryVideoPlayer(*m_scene.videoURL, TessaryVideoPlayer::Style::full, true, keep,
            std::nullopt, this, std::move(services));
        column->addWidget(m_player, 1);
    } else {
        column->addStretch(1);
    }

    // Any value other than kSource means the final cut.
    connect(m_picker, &SheetSegmentedPicker::picked, this,
        [this](const QString &value) { setPlaysSource(value == kSource); });
    connect(m_done, &QPushButton::clicked, this, [this] {
        // The signal goes out for every host; accept is called only when the sheet's window is a
        // QDialog.
        Q_EMIT closeRequested();
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->accept();
    });
    retranslate();
}

void SceneCutWatchSheet::setPlaysSource(bool source)
{
    // Picking the current mode again must not restart playback.
    if (source == m_source)
        return;
    m_source = source;
    m_picker->setValue(m_source ? kSource : kFinalCut);
    m_subtitle->setText(subtitleText());
    if (!m_player)
        return;
    // Each mode starts again from the beginning of what it plays.
    TessaryVideoPlayerController &controller = m_player->controller();
    // An empty list keeps everything, so the source mode plays the clip with nothing skipped.
    controller.setKeep(m_source ? QList<StoryboardCut>() : QList<StoryboardCut>(m_scene.cuts.begin(), m_scene.cuts.end()));
    controller.seek(0);
    controller.play();
}

QString SceneCutWatchSheet::titleText() const
{
    return text("Scene %1").arg(sceneNumber(m_scene.position));
}

QString SceneCutWatchSheet::subtitleText() const
{
    return m_source ? text("The whole source clip") : text("As it goes into the film: dropped pieces are skipped");
}

void SceneCutWatchSheet::retranslate()
{
    m_title->setText(titleText());
    m_subtitle->setText(subtitleText());
    m_picker->setSegments({{kFinalCut, text("Final cut")}, {kSource, text("Play source")}});
    // The segments were just replaced, so the current mode is chosen again.
    m_picker->setValue(m_source ? kSource : kFinalCut);
    m_done->setText(text("Done"));
}

} // namespace tessary
