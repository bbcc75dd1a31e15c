#include "Tessary/storyboard/ui/production/FilmInspector.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/workspace/RoundedGround.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

// A box of the inspector: the primary colour at 4 % on a rounded rectangle of radius 10.
RoundedGround *inspectorBox(QWidget *parent)
{
    return new RoundedGround(10, [](ColorScheme scheme) { return withOpacity(primaryColor(scheme), 0.04); }, parent);
}

} // namespace

QString filmFormatText(const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio)
{
    return snapshot ? snapshot->aspectRatio : projectRatio;
}

std::vector<FilmFact> filmFacts(const std::vector<StoryboardScene> &filmScenes, qint64 runtime,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio)
{
    std::vector<FilmFact> facts{{"Scenes in the film", QString::number(filmScenes.size())},
        {"Runtime", filmDurationText(runtime)}};
    if (snapshot && snapshot->targetDuration)
        facts.push_back({"Film target", filmDurationText(*snapshot->targetDuration)});
    facts.push_back({"Format", filmFormatText(snapshot, projectRatio)});
    return facts;
}

std::vector<FilmStageRow> filmStageRows(const std::vector<StoryboardCharacter> &characters,
    const StoryboardReferenceBoard &board, const std::vector<StoryboardScene> &scenes,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    const qint64 pictured = std::count_if(characters.begin(), characters.end(),
        [](const StoryboardCharacter &character) { return character.pictureURL().has_value(); });
    const qint64 filmCount = std::count_if(scenes.begin(), scenes.end(), sceneInFilm);
    const qint64 frameBase = filmCount > 0 ? filmCount : (snapshot ? snapshot->sceneCount : 0);
    const qint64 videos = snapshot ? snapshot->videoCount : 0;
    const qint64 videoBase = snapshot ? snapshot->sceneCount : filmCount;
    const auto pair = [](qint64 done, qint64 all) { return QStringLiteral("%1/%2").arg(done).arg(all); };
    return {{"Characters", QStringLiteral("characters"), pair(pictured, qint64(characters.size()))},
        {"References", QStringLiteral("references"),
            QString::number(qint64(board.cards.size()) + qint64(board.referenceSlots.size()))},
        {"Frames", QStringLiteral("frames"), pair(drawnFrameCount(scenes, snapshot), frameBase)},
        {"Video", QStringLiteral("video"), pair(videos, videoBase)},
        {"Assembly", QStringLiteral("assembly"), finalVideoURL(snapshot) ? text("ready") : QStringLiteral("—")}};
}

const char *inspectorHint(const QString &activeStage)
{
    return activeStage == QLatin1String("cast") || activeStage == QLatin1String("references")
        ? "Select a card to see it here."
        : "Select a scene to see it here.";
}

QWidget *inspectorHideButton(std::function<void()> hide, QWidget *parent)
{
    auto *close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("inspectorHide"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setFixedSize(24, 24);
    close->setToolTip(text("Hide inspector"));
    close->setAccessibleName(text("Hide inspector"));
    QObject::connect(close, &QToolButton::clicked, close, [hide = std::move(hide)] {
        if (hide)
            hide();
    });
    return close;
}

// MARK: FilmInspector

FilmInspector::FilmInspector(std::function<void(const QString &step)> goToStage, std::function<void()> hide,
    QWidget *parent)
    : QWidget(parent)
    , m_goToStage(std::move(goToStage))
{
    setObjectName(QStringLiteral("filmInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *head = new QVBoxLayout;
    head->setSpacing(3);
    auto *eyebrow = new QLabel(text("FILM"), this);
    eyebrow->setFont(uiFont(10, QFont::DemiBold));
    setTextColor(eyebrow, StoryboardPalette::coral());
    head->addWidget(eyebrow);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("filmInspectorTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(uiFont(16, QFont::DemiBold));
    head->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("filmInspectorSubtitle"));
    m_subtitle->setFont(uiFont(11));
    head->addWidget(m_subtitle);
    header->addLayout(head, 1);
    m_hide = inspectorHideButton(std::move(hide), this);
    header->addWidget(m_hide, 0, Qt::AlignTop);
    column->addLayout(header);
    m_factsBox = inspectorBox(this);
    m_facts = new QVBoxLayout(m_factsBox);
    m_facts->setContentsMargins(11, 11, 11, 11);
    m_facts->setSpacing(7);
    column->addWidget(m_factsBox);
    m_rowsBox = inspectorBox(this);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    column->addWidget(m_rowsBox);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("filmInspectorHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(uiFont(11));
    column->addWidget(m_hint);
    column->addStretch(1);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] {
        m_built = false;
        rebuild();
    });
}

void FilmInspector::setInputs(Inputs inputs)
{
    if (m_built && inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    rebuild();
}

void FilmInspector::rebuild()
{
    m_built = true;
    const ColorScheme scheme = currentColorScheme();
    m_title->setText(m_inputs.title);
    m_subtitle->setText(m_inputs.subtitle);
    setTextColor(m_subtitle, secondaryColor(scheme));
    m_hint->setText(m_inputs.hint);
    setTextColor(m_hint, secondaryColor(scheme));
    while (QLayoutItem *item = m_facts->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_factLabels.clear();
    for (const FilmFact &fact : m_inputs.facts) {
        auto *line = new QWidget(m_factsBox);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(text(fact.label), line);
        label->setFont(uiFont(11));
        setTextColor(label, secondaryColor(scheme));
        auto *value = new QLabel(fact.value, line);
        value->setFont(monospaceFont(11, QFont::Medium));
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        m_facts->addWidget(line);
        m_factLabels.emplace_back(label, value);
    }
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowButtons.clear();
    for (const FilmStageRow &stage : m_inputs.rows) {
        auto *button = new QToolButton(m_rowsBox);
        button->setObjectName(QStringLiteral("filmStageRow"));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(30);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleName(text(stage.title));
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(10, 0, 10, 0);
        auto *title = new QLabel(text(stage.title), button);
        title->setFont(uiFont(12));
        auto *value = new QLabel(stage.value, button);
        value->setFont(monospaceFont(10.5));
        setTextColor(value, secondaryColor(scheme));
        auto *chevron = new QLabel(button);
        chevron->setPixmap(symbolIcon(QStringLiteral("chevron.forward")).pixmap(9, 9));
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(value);
        row->addWidget(chevron);
        for (QWidget *child : button->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString step = stage.step;
        connect(button, &QToolButton::clicked, this, [this, step] {
            if (m_goToStage)
                m_goToStage(step);
        });
        m_rows->addWidget(button);
        m_rowButtons.push_back(button);
    }
}

std::vector<std::pair<QString, QString>> FilmInspector::shownFacts() const
{
    std::vector<std::pair<QString, QString>> shown;
    for (const auto &[label, value] : m_factLabels)
        shown.emplace_back(label->text(), value->text());
    return shown;
}

} // namespace tessary
