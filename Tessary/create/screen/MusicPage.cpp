#include "Tessary/create/screen/MusicPage.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ArrangingWidget.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

QScrollArea *pane(QWidget *content, QWidget *parent)
{
    auto *scroll = makeVerticalScrollArea(parent);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The least width the tracks' pane is given beside the form: below it the tracks would be cut at the right.
constexpr int kTracksLeastWidth = 320;

// The form's pane and the tracks' pane side by side where the page leaves the tracks their least width, else the
// tracks under the form (the page gives way rather than cutting them).
class MusicPanes final : public ArrangingWidget {
public:
    explicit MusicPanes(QWidget *parent)
        : ArrangingWidget(parent)
        , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }

    void setPanes(QScrollArea *form, QScrollArea *tracks)
    {
        m_form = form;
        m_tracks = tracks;
        m_layout->addWidget(form);
        m_layout->addWidget(tracks, 1);
        arrange();
    }

private:
    void arrange() override
    {
        if (!m_form || !m_tracks)
            return;
        const int tracksLeast = std::max(kTracksLeastWidth, m_tracks->widget()->minimumSizeHint().width()
                + m_tracks->verticalScrollBar()->sizeHint().width());
        const bool across = width() >= m_form->width() + tracksLeast;
        const auto direction = across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
        m_layout->setStretchFactor(m_form, across ? 0 : 1);
    }

    QBoxLayout *m_layout;
    QPointer<QScrollArea> m_form;
    QPointer<QScrollArea> m_tracks;
};

} // namespace

MusicPage::Services MusicPage::Services::program(const AppModel &model)
{
    return Services{MusicPlayer::Services::program(model), MusicTrackList::Services::program(model),
        MusicRunPanel::Services::program(model)};
}

MusicPage::MusicPage(AppModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_player(new MusicPlayer(std::move(services.playback), this))
{
    setObjectName(QStringLiteral("MusicPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *panes = new MusicPanes(this);

    // The form edits the prompt and the music options itself; the controls keep the chips and the Create button.
    auto *formHolder = new QWidget;
    auto *formColumn = new QVBoxLayout(formHolder);
    formColumn->setContentsMargins(24, 20, 12, 20);
    m_controls = new CreateControls(model, CreationKind::music);
    m_controls->setFieldsElsewhere(true);
    // The run panel beside the form shows the run's progress and failure.
    m_controls->setRunShownElsewhere(true);
    m_form = new MusicStudioForm(model, nullptr, m_controls, formHolder);
    // "Write lyrics" raises the lyrics writer over the window.
    connect(m_form, &MusicStudioForm::lyricsRequested, this, [model = QPointer<AppModel>(&model)] {
        if (MusicOperations *music = model ? MusicOperations::of(*model) : nullptr)
            music->setShowingLyrics(true);
    });
    formColumn->addWidget(m_form, 0, Qt::AlignTop | Qt::AlignHCenter);
    formColumn->addStretch(1);
    QScrollArea *formPane = pane(formHolder, panes);
    formPane->setFixedWidth(MusicStudioForm::kWidth + 48);

    auto *tracksHolder = new QWidget;
    auto *tracksColumn = new QVBoxLayout(tracksHolder);
    tracksColumn->setContentsMargins(12, 20, 24, 20);
    tracksColumn->setSpacing(16);
    m_run = new MusicRunPanel(model, m_controls, std::move(services.run), tracksHolder);
    tracksColumn->addWidget(m_run);
    m_tracks = new MusicTrackList(model, *m_player, std::move(services.tracks), tracksHolder);
    tracksColumn->addWidget(m_tracks);
    tracksColumn->addStretch(1);
    panes->setPanes(formPane, pane(tracksHolder, panes));
    column->addWidget(panes, 1);

    // The work keeps running on the server when the page stops waiting for it.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(34, 0, 34, 0);
    bar->addStretch(1);
    m_continue = new QPushButton(this);
    m_continue->setObjectName(QStringLiteral("MusicPage.continueInBackground"));
    m_continue->setFlat(true);
    m_continue->setFont(uiFont(12));
    m_continue->setText(model.localized(QStringLiteral("Continue in background")));
    m_continue->setToolTip(
        model.localized(QStringLiteral("The work keeps running on the server and is charged; it appears in My work when done")));
    QPalette palette = m_continue->palette();
    palette.setColor(QPalette::ButtonText, secondaryColor(Appearance::instance().colorScheme()));
    m_continue->setPalette(palette);
    connect(m_continue, &QPushButton::clicked, this, [held = QPointer<AppModel>(&model)] {
        if (GenerationRuns *runs = held ? GenerationRuns::of(*held) : nullptr)
            runs->stopWaiting();
    });
    bar->addWidget(m_continue);
    column->addLayout(bar);
    const auto follow = [this, held = QPointer<AppModel>(&model)] {
        // Only over the Music page's own run: the storyboard's work or another page's is not stopped from here.
        m_continue->setVisible(
            held && held->generationState().isBusy() && held->generationStateIsOfPage(CreationKind::music));
    };
    connect(&model, &AppModel::generationChanged, this, follow);
    follow();

    m_bar = new MusicPlayerBar(*m_player, this);
    column->addWidget(m_bar);
}

} // namespace tessary
