/*
 * Asks how a video in a chosen style should be made and passes the answer on. The constructor lays
 * out the picture, a field for the idea and two cards that act as buttons. Both cards end in
 * handOver, which copies what it needs, asks for the sheet to be closed and then calls one of two
 * free functions of the same signature. Those store the request with DirectorsHome first and then
 * ask the shell, if there is one, to switch to the matching tool.
 */
#include "Tessary/directors/StyleWaySheet.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/ui/HoverLift.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The English text is itself the lookup key, so changing a string at a call site also changes
// which translation is found. Without a model the English text is shown.
QString sheetText(const AppModel *model, const char *key)
{
    const QString english = QString::fromUtf8(key);
    return model ? model->localized(english) : english;
}

// The colour is written with its alpha, so a translucent one keeps its opacity. The transparent
// background lets the card painted beneath a label show through.
QString colorRule(const QColor &color)
{
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

// One way: symbol and title, the badge of the recommended one, the lines with their ticks, on a rounded card; the
// whole card is the button.
class WayCard final : public QPushButton {
public:
    // A null badge leaves the badge out. The lines are only read while the constructor runs; the
    // labels hold their own text.
    WayCard(const AppModel *model, const char *symbol, const char *title, const char *badge,
        std::initializer_list<const char *> lines, bool recommended, QWidget *parent)
        : QPushButton(parent)
        , m_recommended(recommended)
    {
        // A push button takes its size hint from its own text and icon, and this one has neither,
        // so the minimum height makes room for the labels inside.
        setMinimumHeight(190);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setAccessibleName(sheetText(model, title));
        const ColorScheme scheme = Appearance::instance().colorScheme();
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto *glyph = new QLabel(this);
        glyph->setPixmap(symbolIcon(QString::fromLatin1(symbol), recommended ? accent : secondaryColor(scheme)).pixmap(16, 16));
        auto *name = new QLabel(sheetText(model, title), this);
        name->setFont(uiFont(15, QFont::Bold));
        name->setStyleSheet(colorRule(primaryColor(scheme)));
        titleRow->addWidget(glyph);
        titleRow->addWidget(name);
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        if (badge) {
            auto *mark = new QLabel(sheetText(model, badge), this);
            mark->setFont(uiFont(10.5, QFont::DemiBold));
            mark->setContentsMargins(7, 2, 7, 2);
            mark->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                                    .arg(accent.name(QColor::HexArgb), withOpacity(accent, 0.12).name(QColor::HexArgb)));
            column->addWidget(mark, 0, Qt::AlignLeft);
        }
        for (const char *line : lines) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            auto *tick = new QLabel(this);
            tick->setPixmap(symbolIcon(QStringLiteral("checkmark"), namedColor(NamedColor::appMint, scheme)).pixmap(10, 10));
            auto *words = new QLabel(sheetText(model, line), this);
            words->setFont(uiFont(12.5));
            words->setWordWrap(true);
            words->setStyleSheet(colorRule(primaryColor(scheme)));
            row->addWidget(tick, 0, Qt::AlignTop);
            row->addWidget(words, 1);
            column->addLayout(row);
        }
        column->addStretch(1);
        // Without this the labels would be the pointer's target in place of the button. The loop
        // must come after the last label is made, as it only reaches children that exist by then.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The base class is not called, so the whole look of the button comes from here, and the
    // labels paint themselves on top afterwards. The path is inset by half the line's width, 0.75
    // px for the recommended card and 0.5 px for the other, which keeps the outline from being cut
    // off at the edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Appearance::instance().colorScheme();
        const qreal width = m_recommended ? 1.5 : 1;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 16, 16);
        painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
        painter.setPen(QPen(m_recommended ? namedColor(NamedColor::appAccent, scheme) : withOpacity(primaryColor(scheme), 0.1),
            width));
        painter.drawPath(shape);
    }

private:
    bool m_recommended;
};

} // namespace

// The request is made before the tool is switched, so it is already in place when the films tool
// is asked for. A null shell skips only the switch. An idea of nothing but spaces is passed on as
// an empty string.
void makeStyleWithDirector(DirectorsHome &home, ShellRequests *shell, const StoryboardCreationOptionConfiguration &style,
    const QString &idea)
{
    home.requestDirector(QStringLiteral("default"), idea.trimmed(), std::nullopt, style.value.stringValue());
    if (shell)
        shell->requestTool(AppTool::films);
}

// The style's value is handed over as it is, not as a string. Each call makes a fresh id, so
// choosing the same style with the same idea twice still gives two distinct presets.
void makeStyleSceneByScene(DirectorsHome &home, ShellRequests *shell, const StoryboardCreationOptionConfiguration &style,
    const QString &idea)
{
    home.setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), style.value, idea.trimmed()});
    if (shell)
        shell->requestTool(AppTool::storyboards);
}

// The idea field is created before the other children, which also puts it first in the Tab order.
// The style parameter is moved from, so the body reads m_style.
StyleWaySheet::StyleWaySheet(AppModel &model, StoryboardCreationOptionConfiguration style, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_style(std::move(style))
    , m_idea(new QLineEdit(this))
{
    setObjectName(QStringLiteral("StyleWaySheet"));
    setFixedWidth(kWidth);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor surface = namedColor(NamedColor::appCard, scheme);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    auto *picture = new CachedImageView(480, this);
    picture->setObjectName(QStringLiteral("styleWay.picture"));
    picture->setFixedSize(150, 200);
    picture->setPlaceholderColor(surface);
    picture->setURL(m_style.thumbnailURL ? std::optional<QUrl>(m_style.thumbnailURL->url) : std::nullopt);
    // Rounded, the loop over it included.
    auto *corners = new CardLiftEffect(14, 0, picture);
    corners->setRoundsAtRest(true);
    picture->setGraphicsEffect(corners);
    if (m_style.videoURL) {
        // The loop is a child of the picture, so the rounding effect set on the picture covers it
        // too. The picture has a fixed size, so the geometry is set just once, and no show() is
        // needed because the loop appears along with its parent.
        m_loop = new StyleLoopPlayer(m_style.videoURL->url, true, picture);
        m_loop->setGeometry(picture->rect());
    }
    top->addWidget(picture, 0, Qt::AlignTop);

    auto *side = new QVBoxLayout;
    side->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(localizedText(m_style.label, &model.configuration()), this);
    label->setFont(uiFont(22, QFont::DemiBold));
    label->setStyleSheet(colorRule(primaryColor(scheme)));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("styleWay.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAccessibleName(sheetText(m_model, "Close"));
    // Escape clicks this button, so the key and the pointer both leave through closeRequested.
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QToolButton::clicked, this, &StyleWaySheet::closeRequested);
    header->addWidget(label);
    header->addStretch(1);
    header->addWidget(close);
    side->addLayout(header);
    auto *question = new QLabel(sheetText(m_model, "How do you want to make it?"), this);
    question->setFont(uiFont(15, QFont::Medium));
    question->setStyleSheet(colorRule(primaryColor(scheme)));
    side->addWidget(question);
    m_idea->setObjectName(QStringLiteral("styleWay.idea"));
    m_idea->setPlaceholderText(sheetText(m_model, "Your idea in one line (you can add it later)"));
    m_idea->setAccessibleName(sheetText(m_model, "Your idea in one line (you can add it later)"));
    m_idea->setFont(uiFont(14));
    m_idea->setFixedHeight(38);
    // The native frame is turned off so that the rounded background of the style sheet is all that
    // is drawn around the text.
    m_idea->setFrame(false);
    m_idea->setTextMargins(12, 0, 12, 0);
    m_idea->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border-radius: 10px; color: %2; }")
                              .arg(surface.name(QColor::HexArgb), primaryColor(scheme).name(QColor::HexArgb)));
    side->addWidget(m_idea);
    side->addStretch(1);
    top->addLayout(side, 1);
    column->addLayout(top);

    auto *ways = new QHBoxLayout;
    ways->setSpacing(14);
    // The true near the end marks this card as the recommended one: it gets the accent colour on
    // its symbol and outline. The second card passes nullptr for the badge and false.
    m_director = new WayCard(m_model, "sparkles", "Make it for me", "Best for a first video",
        {"An AI director writes the story in this style", "Films every scene with the same faces",
            "Puts the film together; you approve each step"},
        true, this);
    m_director->setObjectName(QStringLiteral("styleWay.director"));
    m_scenes = new WayCard(m_model, "rectangle.split.3x1", "Scene by scene myself", nullptr,
        {"You write each scene", "Pick the engine, film them one by one", "Full control over every shot"}, false, this);
    m_scenes->setObjectName(QStringLiteral("styleWay.scenes"));
    // Equal stretch factors let the two cards share the width evenly, whatever the length of their
    // texts.
    ways->addWidget(m_director, 1);
    ways->addWidget(m_scenes, 1);
    column->addLayout(ways);
    connect(m_director, &QPushButton::clicked, this, &StyleWaySheet::makeItForMe);
    connect(m_scenes, &QPushButton::clicked, this, &StyleWaySheet::sceneBySceneMyself);

    auto *note = new QLabel(sheetText(m_model, "The price is shown before anything is made, and the style can be changed later."),
        this);
    note->setFont(uiFont(11.5));
    note->setWordWrap(true);
    note->setStyleSheet(colorRule(secondaryColor(scheme)));
    column->addWidget(note);
}

void StyleWaySheet::makeItForMe()
{
    handOver(&makeStyleWithDirector);
}

void StyleWaySheet::sceneBySceneMyself()
{
    handOver(&makeStyleSceneByScene);
}

// The order here is what keeps the call valid: everything the way needs is copied to locals first,
// then the signal goes out, then the way runs. Without a DirectorsHome nothing happens at all and
// the sheet stays open with the idea still in its field.
void StyleWaySheet::handOver(WayHandOver way)
{
    DirectorsHome *home = m_model ? DirectorsHome::of(*m_model) : nullptr;
    if (!home)
        return;
    // The sheet asks to close before the window moves on.
    const QString idea = m_idea->text();
    // Closing may delete the sheet together with m_idea and m_style, so from the signal on only
    // locals are used.
    const StoryboardCreationOptionConfiguration style = m_style;
    QPointer<ShellRequests> shell = ShellRequests::of(*m_model);
    // Receivers of the signal run before emit returns and may delete other objects too. If the
    // home is gone the hand-over is dropped; if only the shell is gone, its pointer reads null and
    // the way does its work without switching tools.
    QPointer<DirectorsHome> kept = home;
    emit closeRequested();
    if (kept)
        way(*kept, shell, style, idea);
}

} // namespace tessary
