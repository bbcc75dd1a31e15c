/*
 * Shows who is in a scene as a row of small round buttons, with a narrator mark, an add menu and a
 * references button where they apply. refreshCast boils the shown data down to one signature
 * string and rebuilds the row only when that differs from the last one, then sets the enabling on
 * each run. Clicks on avatars and menu entries go to m_state->setCastMember, while the references
 * button calls an opener. The row's widgets are replaced on a rebuild, so the members pointing at
 * them are reset together.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::discardRow;

namespace {

// One character of the cast row: its picture (a green ring) or its first letter (a faint ring) in a 28 px circle.
class CastAvatar final : public QAbstractButton {
public:
    // The portrait is preferred over the general image. With neither, m_url stays empty, no
    // picture view is made, and paintEvent draws the letter instead.
    CastAvatar(const StoryboardCharacter &character, QWidget *parent)
        : QAbstractButton(parent)
        , m_letter(firstGraphemes(character.name, 1))
        , m_url(character.portraitURL ? character.portraitURL : character.imageURL)
    {
        // Must come before rect() is used below, so that the picture and its round mask get the 28
        // by 28 size.
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        if (m_url) {
            m_picture = new CachedImageView(640, this);
            m_picture->setContentMode(ImageContentMode::fill);
            m_picture->setGeometry(rect());
            m_picture->setMask(QRegion(rect(), QRegion::Ellipse));
            // The picture covers the whole button, so it has to let clicks through or the avatar
            // would never emit clicked.
            m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_picture->setURL(m_url);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 1.5 px pen. The circle runs from 0.75 to 27.25, so the ring's
        // outer edge lands on 0 and 28 and isn't cut off.
        const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 20));
        painter.drawEllipse(circle);
        if (!m_url) {
            painter.setPen(primaryColor(colorSchemeOf(this)));
            painter.setFont(uiFont(11, QFont::Bold));
            painter.drawText(rect(), Qt::AlignCenter, m_letter);
        }
        // Set after the disc and letter are drawn, so in this method the fading touches the ring
        // alone.
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_url ? QColor(76, 175, 80) : QColor(255, 255, 255, 51), 1.5));
        painter.drawEllipse(circle);
    }

private:
    QString m_letter;
    std::optional<QUrl> m_url;
    CachedImageView *m_picture = nullptr;
};

// The references button: up to five violet initials overlapping by 6 px.
class ReferenceBadges final : public QAbstractButton {
public:
    ReferenceBadges(QStringList badges, QWidget *parent)
        : QAbstractButton(parent)
        , m_badges(std::move(badges))
    {
        setCursor(Qt::PointingHandCursor);
        // Each badge after the first adds 20 px, its 26 px less the overlap. Three badges give 26
        // + 20 * 2 = 66: the last circle starts at 40.75, ends at 65.25, and half the pen brings
        // it to 66. An empty list still gets 26 px.
        setFixedSize(m_badges.isEmpty() ? 26 : 26 + 20 * int(m_badges.size() - 1), 26);
    }
    [[nodiscard]] const QStringList &badges() const { return m_badges; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor violet = StoryboardPalette::violet();
        for (int index = 0; index < m_badges.size(); ++index) {
            const QRectF circle(20.0 * index + 0.75, 0.75, 24.5, 24.5);
            painter.setPen(QPen(violet, 1.5));
            painter.setBrush(atOpacity(violet, 0.35));
            painter.drawEllipse(circle);
            painter.setPen(Qt::white);
            painter.setFont(uiFont(10, QFont::Bold));
            painter.drawText(circle, Qt::AlignCenter, m_badges[index]);
        }
    }

private:
    QStringList m_badges;
};

} // namespace

void StoryboardWebSceneCard::refreshCast()
{
    const WebCardCast cast = m_state->cast();
    const StoryboardScene &scene = m_state->scene();
    const bool idle = !m_state->busy().has_value();
    // Made again only when what it shows changed (an open menu stays).
    QStringList made;
    // The picture is chosen in the same order as in CastAvatar, so a changed portrait rebuilds the
    // row. Of the others only the name counts, as that is what the menu shows.
    for (const StoryboardCharacter &each : cast.cast)
        made << each.name << (each.portraitURL ? each.portraitURL->toString() : each.imageURL.value_or(QUrl()).toString());
    // Marks where the cast ends, so a character moving between the lists changes the signature
    // even if the names stay in the same order. It also keeps the signature from ever being empty,
    // so an empty m_castMade can't match it.
    made << QStringLiteral("|");
    for (const StoryboardCharacter &each : cast.others)
        made << each.name;
    made << QString::number(cast.hasNarrator) << scene.referenceNames << QString::number(scene.referencesCount);
    const QString signature = made.join(QChar(0x1F));
    if (signature != m_castMade) {
        m_castMade = signature;
        discardRow(m_castRow);
        // Parts made under a condition may not come back in this rebuild. Without these resets,
        // the enabling code at the end and referenceBadgeTexts would use pointers to widgets of
        // the old row.
        m_avatars.clear();
        m_narrator = nullptr;
        m_addCharacter = nullptr;
        m_referencesButton = nullptr;
        for (const StoryboardCharacter &character : cast.cast) {
            auto *avatar = new CastAvatar(character, this);
            avatar->setToolTip(text("%@ · click to remove from this scene").replace(QStringLiteral("%@"), character.name));
            avatar->setAccessibleName(text("Remove %@ from this scene").replace(QStringLiteral("%@"), character.name));
            // A copy for the click handler, which runs long after the local cast list, and this
            // reference into it, are gone.
            const QString name = character.name;
            connect(avatar, &QAbstractButton::clicked, this, [this, name] { (void)m_state->setCastMember(name, false); });
            m_castRow->addWidget(avatar);
            m_avatars << avatar;
        }
        if (cast.hasNarrator) {
            auto *mark = new QLabel(this);
            mark->setObjectName(QStringLiteral("webSceneCard.narrator"));
            mark->setFixedSize(28, 28);
            mark->setAlignment(Qt::AlignCenter);
            mark->setPixmap(symbolIcon(QStringLiteral("mic.fill"), QColor(106, 159, 181)).pixmap(11, 11));
            mark->setStyleSheet(QStringLiteral("background: rgba(106, 159, 181, 38); border-radius: 14px;"));
            mark->setToolTip(text("Narrator"));
            m_castRow->addWidget(mark);
            m_narrator = mark;
        }
        if (!cast.others.empty()) {
            auto *add = new QToolButton(this);
            add->setObjectName(QStringLiteral("webSceneCard.addCharacter"));
            add->setAutoRaise(true);
            add->setFixedSize(28, 28);
            add->setIcon(symbolIcon(QStringLiteral("plus"), SymbolTone::secondary));
            add->setIconSize(QSize(11, 11));
            add->setPopupMode(QToolButton::InstantPopup);
            add->setStyleSheet(QStringLiteral("QToolButton { border: 1.2px dashed rgba(255, 255, 255, 77); border-radius: 14px; }"
                                              "QToolButton::menu-indicator { image: none; width: 0; }"));
            setControlName(*add, text("Add a character to this scene"));
            // setMenu doesn't take ownership, so the button is made the parent and the menu goes
            // away with it.
            auto *menu = new QMenu(add);
            for (const StoryboardCharacter &other : cast.others) {
                const QString name = other.name;
                menu->addAction(name, this, [this, name] { (void)m_state->setCastMember(name, true); });
            }
            add->setMenu(menu);
            m_castRow->addWidget(add);
            m_addCharacter = add;
        }
        // A count above zero is enough, so the button appears even when the names are missing.
        if (!scene.referenceNames.isEmpty() || scene.referencesCount > 0) {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFixedHeight(18);
            line->setContentsMargins(3, 0, 3, 0);
            m_castRow->addWidget(line);
            auto *badges = new ReferenceBadges(referenceBadges(scene.referenceNames), this);
            badges->setObjectName(QStringLiteral("webSceneCard.references"));
            badges->setToolTip(text("References in this scene: %@")
                    .replace(QStringLiteral("%@"), scene.referenceNames.join(QStringLiteral(", "))));
            badges->setAccessibleName(badges->toolTip());
            connect(badges, &QAbstractButton::clicked, this, [this] {
                if (m_openers.references)
                    m_openers.references(m_state->scene());
            });
            m_castRow->addWidget(badges);
            m_referencesButton = badges;
        }
        m_castRow->addStretch(1);
    }
    // Stands outside the rebuild because busy() isn't part of the signature: a task starting or
    // ending must change the enabling without making the row anew.
    for (QAbstractButton *avatar : std::as_const(m_avatars))
        avatar->setEnabled(idle);
    if (m_addCharacter)
        m_addCharacter->setEnabled(idle);
}

// The member is held as a plain button, so the cast finds the badge type again. With no references
// button it gives null, and the result is an empty list.
QStringList StoryboardWebSceneCard::referenceBadgeTexts() const
{
    const auto *badges = dynamic_cast<const ReferenceBadges *>(m_referencesButton);
    return badges ? badges->badges() : QStringList();
}

} // namespace tessary
