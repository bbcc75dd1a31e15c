#include "Tessary/storyboard/ui/production/SceneListWidget.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

constexpr int kPosterWidth = 208;

// What a scene is at on the step, in a few words: done, under way, failed, or what it waits for.
QString sceneStateText(const StoryboardScene &scene, const QString &stage)
{
    const bool videos = stage == QLatin1String("videos");
    const QString status = (videos ? scene.videoStatus : scene.imageStatus).trimmed().toLower();
    if (videos ? scene.hasVideo : scene.hasImage)
        return videos ? text("Clip shot") : text("Frame drawn");
    if (status == u"failed" || status == u"error")
        return videos ? text("The clip could not be shot") : text("The frame could not be drawn");
    if (status == u"queued" || status == u"pending" || status == u"preparing" || status == u"processing"
        || status == u"running" || status == u"generating")
        return videos ? text("Shooting…") : text("Drawing…");
    if (videos)
        return scene.hasImage ? text("Ready to shoot") : text("Needs its frame first");
    return text("No frame yet");
}

} // namespace

// MARK: SceneListCard

SceneListCard::SceneListCard(Data data, Actions actions, QWidget *parent)
    : StepCardGround(14, parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneListCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    m_poster = new CachedImageView(640, this);
    m_poster->setObjectName(QStringLiteral("sceneListPoster"));
    m_poster->setContentMode(ImageContentMode::fill);
    m_poster->setFixedWidth(kPosterWidth);
    row->addWidget(m_poster, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("sceneListNumber"));
    m_number->setFont(monospaceFont(12, QFont::Medium));
    setTextColor(m_number, StoryboardPalette::coral());
    heading->addWidget(m_number, 0, Qt::AlignTop);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sceneListSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(uiFont(13, QFont::Medium));
    m_summary->setMinimumWidth(1);
    heading->addWidget(m_summary, 1);
    column->addLayout(heading);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("sceneListState"));
    m_state->setFont(uiFont(11));
    column->addWidget(m_state);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_generate = new TessaryButton(ButtonKind::primary, this);
    m_generate->setObjectName(QStringLiteral("sceneListGenerate"));
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_actions.generate)
            m_actions.generate(m_data.scene);
    });
    buttons->addWidget(m_generate);
    m_open = new TessaryButton(ButtonKind::secondary, text("Open scene"), this);
    m_open->setObjectName(QStringLiteral("sceneListOpen"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open(m_data.scene);
    });
    buttons->addWidget(m_open);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    m_data = std::move(data);
    sync();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { sync(); });
}

bool SceneListCard::setData(Data data)
{
    if (data == m_data)
        return false;
    m_data = std::move(data);
    sync();
    return true;
}

void SceneListCard::sync()
{
    const StoryboardScene &scene = m_data.scene;
    const bool videos = m_data.stage == QLatin1String("videos");
    m_number->setText(scriptSceneNumberText(scene.position));
    m_summary->setText(scriptSceneSummary(scene, text("Scene")));
    m_state->setText(sceneStateText(scene, m_data.stage));
    setTextColor(m_state, secondaryColor(currentColorScheme()));
    m_poster->setFixedHeight(int(kPosterWidth / 16.0 * 9.0));
    m_poster->setURL(scene.imageURL);
    m_poster->setPlaceholderColor(withOpacity(primaryColor(currentColorScheme()), 0.06));
    if (videos)
        m_generate->setText(scene.hasVideo ? text("Shoot again") : text("Shoot the clip"));
    else
        m_generate->setText(scene.hasImage ? text("Redraw the frame") : text("Draw the frame"));
    // A clip is shot from the frame; nothing starts while a generation runs or without a source.
    m_generate->setEnabled(m_data.canGenerate && !m_data.busy && (!videos || scene.hasImage));
    m_generate->setToolTip(m_data.busy ? text("A generation is under way.") : QString());
    update();
}

// MARK: SceneListWidget

SceneListWidget::SceneListWidget(SceneListCard::Actions actions, std::function<void()> addScene, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneListWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    m_blocks = new QVBoxLayout;
    m_blocks->setSpacing(16);
    outer->addLayout(m_blocks);
    m_column = new QVBoxLayout;
    m_column->setSpacing(16);
    outer->addLayout(m_column);
    m_add = new TessaryButton(ButtonKind::quiet, text("Add scene"), this);
    m_add->setObjectName(QStringLiteral("sceneListAddScene"));
    m_add->setIcon(symbolIcon(QStringLiteral("plus")));
    connect(m_add, &QPushButton::clicked, this, [addScene = std::move(addScene)] {
        if (addScene)
            addScene();
    });
    outer->addWidget(m_add);
}

void SceneListWidget::setCards(std::vector<SceneListCard::Data> cards, bool canAddScene)
{
    m_add->setEnabled(canAddScene);
    std::vector<StoryboardScene> scenes;
    scenes.reserve(cards.size());
    for (const SceneListCard::Data &card : cards)
        scenes.push_back(card.scene);
    const std::vector<StoryboardScene> rows = sceneListRows(scenes);
    std::vector<QString> order;
    QHash<QString, SceneListCard *> kept;
    for (const StoryboardScene &row : rows) {
        const auto data = std::find_if(cards.begin(), cards.end(),
            [&row](const SceneListCard::Data &card) { return card.scene.uid == row.uid; });
        SceneListCard *card = m_cards.take(row.uid);
        if (card)
            card->setData(*data);
        else
            card = new SceneListCard(*data, m_actions, this);
        kept.insert(row.uid, card);
        order.push_back(row.uid);
    }
    // The cards of scenes no longer in the film go.
    for (SceneListCard *gone : std::as_const(m_cards)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    if (order != m_order) {
        for (const QString &id : m_order) {
            if (SceneListCard *card = m_cards.value(id))
                m_column->removeWidget(card);
        }
        for (const QString &id : order) {
            SceneListCard *card = m_cards.value(id);
            m_column->addWidget(card);
            card->show();
        }
        m_order = std::move(order);
    }
}

std::vector<SceneListCard *> SceneListWidget::cards() const
{
    std::vector<SceneListCard *> list;
    for (const QString &id : m_order)
        list.push_back(m_cards.value(id));
    return list;
}

} // namespace tessary
