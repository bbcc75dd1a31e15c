/*
 * Shows the chosen singing voice on a capsule button and lets the person change it from the
 * button's menu or drop it with the button beside it. The choice itself lives in the model's
 * draft: the handlers here only pass a voice, or none, to the music operations, and redraw reads
 * the draft again when the model or the voice list signals a change. The menu's entries are thrown
 * away and made again by refill before the menu opens. The operations object is held weakly and
 * tested before use, so without one the control still draws but offers no voices.
 */
#include "Tessary/music/creation/MusicVoiceMenu.h"

#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace tessary {

namespace {

QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

} // namespace

// The menu is a child of the button, so m_button has to stay declared before m_menu: members are
// initialised in the order of their declaration.
MusicVoiceMenu::MusicVoiceMenu(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_music(MusicOperations::of(model))
    , m_button(new QToolButton(this))
    , m_remove(new QToolButton(this))
    , m_menu(new QMenu(m_button))
{
    setObjectName(QStringLiteral("MusicVoiceMenu"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_button->setObjectName(QStringLiteral("MusicVoiceMenu.button"));
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setIconSize(QSize(9, 9));
    m_button->setFont(uiFont(12, QFont::DemiBold));
    // Twice the 13px corner radius in redraw's style sheet, which gives the round ends; change the
    // two together.
    m_button->setFixedHeight(26);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolTip(model.localized(QStringLiteral("Sing in a voice of your own")));
    m_menu->setObjectName(QStringLiteral("MusicVoiceMenu.entries"));
    m_button->setMenu(m_menu);
    // Refilling at this moment lets redraw leave a closed menu alone, since its entries are
    // renewed before they are seen.
    connect(m_menu, &QMenu::aboutToShow, this, &MusicVoiceMenu::refill);
    row->addWidget(m_button);
    m_remove->setObjectName(QStringLiteral("MusicVoiceMenu.remove"));
    m_remove->setAutoRaise(true);
    m_remove->setIconSize(QSize(8, 8));
    setControlName(*m_remove, model.localized(QStringLiteral("Remove the voice")));
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_music)
            m_music->selectMusicVoice(std::nullopt);
    });
    row->addWidget(m_remove);
    connect(&model, &AppModel::generationChanged, this, &MusicVoiceMenu::redraw);
    if (m_music)
        connect(m_music, &MusicOperations::musicVoicesChanged, this, &MusicVoiceMenu::redraw);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &MusicVoiceMenu::redraw);
    redraw();
    refill();
}

// Starts the reading of the voices at most once for this widget. While there are no operations, or
// the voices are already loaded, the flag stays unset and a later show tests again.
void MusicVoiceMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_asked || !m_music || m_music->musicVoicesLoaded())
        return;
    // Set before the load begins, so hiding and showing the control while it runs starts no second
    // one.
    m_asked = true;
    // The pointer is a parameter, not a capture: the coroutine keeps its own copy of a parameter,
    // whereas captures would die with this temporary lambda at the first suspension. The task
    // starts at once, and dropping it doesn't cancel it.
    [](QPointer<MusicOperations> music) -> QCoro::Task<> {
        if (music)
            co_await music->loadMusicVoices();
    }(m_music);
}

void MusicVoiceMenu::redraw()
{
    const ColorScheme scheme = currentColorScheme();
    const QString chosenName = m_model.draft().musicVoiceName;
    // The id decides whether a voice is chosen; the name is only what the button shows.
    const bool chosen = !m_model.draft().musicVoiceID.isEmpty();
    m_button->setText(chosen ? chosenName : m_model.localized(QStringLiteral("Voice")));
    m_button->setIcon(symbolIcon(chosen ? QStringLiteral("person.wave.2.fill") : QStringLiteral("plus"), primaryColor(scheme)));
    const QColor fill = chosen ? withOpacity(namedColor(NamedColor::appAccent, scheme), 0.16)
                               : withOpacity(primaryColor(scheme), 0.06);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 13px; padding: 0 10px;"
                                           " color: %1; background: %2; }"
                                           " QToolButton::menu-indicator { image: none; width: 0; }")
                                .arg(cssColor(primaryColor(scheme)), cssColor(fill)));
    m_remove->setVisible(chosen);
    m_remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(scheme)));
    // An open menu gets no further aboutToShow, so voices that arrive while it says they are
    // loading must be put in here.
    if (m_menu->isVisible())
        refill();
}

// Clearing the menu deletes the actions it owns along with their connections, so handlers don't
// pile up over repeated refills.
void MusicVoiceMenu::refill()
{
    m_menu->clear();
    const GenerationDraft &draft = m_model.draft();
    const std::vector<MusicVoice> voices = m_music ? m_music->musicVoices() : std::vector<MusicVoice>{};
    const std::vector<MusicVoice> choosable = choosableVoices(voices);
    const std::vector<MusicVoice> making = voicesInProgress(voices);
    for (const MusicVoice &voice : choosable) {
        QAction *entry = m_menu->addAction(voice.name);
        entry->setObjectName(QStringLiteral("MusicVoiceMenu.voice"));
        entry->setCheckable(true);
        entry->setChecked(voice.voiceID == draft.musicVoiceID);
        // The voice is captured by value because the local lists are gone by the time the entry is
        // triggered.
        connect(entry, &QAction::triggered, this, [this, voice] {
            if (m_music)
                m_music->selectMusicVoice(voice);
        });
    }
    for (const MusicVoice &voice : making) {
        const QString line = voice.error
            ? mcp::fillFormat(m_model.localized(QString::fromUtf8("%@ — failed: %@")),
                  {voice.name, musicEngineWording(*voice.error)})
            : mcp::fillFormat(m_model.localized(QString::fromUtf8("%@ — being made")), {voice.name});
        QAction *entry = m_menu->addAction(line);
        entry->setObjectName(QStringLiteral("MusicVoiceMenu.inProgress"));
        entry->setEnabled(false);
    }
    // Failed voices count as in progress here, so this line appears only when there is nothing at
    // all to list.
    if (choosable.empty() && making.empty()) {
        const bool loaded = m_music && m_music->musicVoicesLoaded();
        QAction *entry = m_menu->addAction(
            m_model.localized(loaded ? QStringLiteral("No voices of your own yet") : QStringLiteral("Loading voices…")));
        entry->setObjectName(QStringLiteral("MusicVoiceMenu.empty"));
        entry->setEnabled(false);
    }
    m_menu->addSeparator();
    if (m_music && m_music->serviceHasTool(QStringLiteral("music_voice_create"))) {
        QAction *create = m_menu->addAction(m_model.localized(QStringLiteral("Create a voice…")));
        create->setObjectName(QStringLiteral("MusicVoiceMenu.create"));
        // After the menu has closed, so that the sheet opens over the window rather than the menu.
        connect(create, &QAction::triggered, this, [this] {
            // With this widget as the timer's context, the call is dropped if the widget is
            // destroyed first; the operations are tested again because they too may go in between.
            QTimer::singleShot(0, this, [this] {
                if (m_music)
                    m_music->setShowingVoiceCreation(MusicOperations::VoiceCreationRequest{});
            });
        });
    }
    if (!draft.musicVoiceID.isEmpty()) {
        QAction *engine = m_menu->addAction(m_model.localized(QStringLiteral("Use the engine's voice")));
        engine->setObjectName(QStringLiteral("MusicVoiceMenu.engineVoice"));
        connect(engine, &QAction::triggered, this, [this] {
            if (m_music)
                m_music->selectMusicVoice(std::nullopt);
        });
    }
}

} // namespace tessary
