/*
 * Builds a scrolling list of options in which a press either chooses an option or plays its
 * sample. The constructor makes the rows once; after that the state is m_selection and m_playing,
 * and restyle redraws each row from these two. Each change of either must therefore be followed by
 * restyle. One player, made on the first press, serves the whole list.
 */
#include "Tessary/tools/runs/PreviewChoiceList.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

PreviewChoiceList::PreviewChoiceList(std::vector<ToolFormField::Option> options, MakePlayer makePlayer, QWidget *parent)
    : QScrollArea(parent)
    , m_makePlayer(std::move(makePlayer))
{
    setObjectName(QStringLiteral("PreviewChoiceList"));
    setFixedHeight(210);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A caller may pass its own factory; without one, a sound-only player is made with the list as
    // its owner.
    if (!m_makePlayer)
        m_makePlayer = [](QObject *owner) -> PlayerEngine * { return new QtPlayerEngine(owner, QtPlayerEngine::Content::soundOnly); };
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("PreviewChoiceList.rows"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    for (ToolFormField::Option &option : options) {
        Row row;
        // The option is moved into the row here, so the code below must read row.option and not
        // option.
        row.option = std::move(option);
        auto *line = new QWidget(content);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(8, 5, 8, 5);
        layout->setSpacing(8);
        // Without a sample, row.play stays null, which restyle checks before it touches the
        // button.
        if (row.option.preview) {
            row.play = new QToolButton(line);
            row.play->setObjectName(QStringLiteral("PreviewChoiceList.play.") + row.option.value);
            row.play->setAutoRaise(true);
            row.play->setFixedSize(24, 24);
            row.play->setToolTip(AppLanguage::localized(QStringLiteral("Play preview")));
            // The value is captured by copy, since the local row is moved into m_rows at the end
            // of this pass.
            connect(row.play, &QToolButton::clicked, this, [this, value = row.option.value] { togglePreview(value); });
            layout->addWidget(row.play);
        }
        auto *choose = new QPushButton(line);
        choose->setObjectName(QStringLiteral("PreviewChoiceList.choose.") + row.option.value);
        choose->setFlat(true);
        choose->setCheckable(true);
        choose->setFont(uiFont(12));
        choose->setText(row.option.hint ? row.option.label + QLatin1Char('\n') + *row.option.hint : row.option.label);
        choose->setStyleSheet(QStringLiteral("text-align: left;"));
        // Right-to-left layout puts the icon, which is the check mark, to the right of the label.
        choose->setLayoutDirection(Qt::RightToLeft);
        connect(choose, &QPushButton::clicked, this, [this, value = row.option.value] {
            // The selection changes before the signal goes out, so a slot that calls selection()
            // gets the new value.
            setSelection(value);
            emit chosen(value);
        });
        layout->addWidget(choose, 1);
        row.choose = choose;
        column->addWidget(line);
        m_rows.push_back(std::move(row));
    }
    column->addStretch(1);
    setWidget(content);
    // Needs the finished m_rows: it gives the buttons their first icons, weights and accessible
    // names.
    restyle();
}

void PreviewChoiceList::setSelection(const QString &value)
{
    if (m_selection == value)
        return;
    // The value is not checked against the rows; one that no option has leaves every row unmarked.
    m_selection = value;
    restyle();
}

QAbstractButton *PreviewChoiceList::chooseButton(const QString &value) const
{
    for (const Row &row : m_rows) {
        if (row.option.value == value)
            return row.choose;
    }
    return nullptr;
}

void PreviewChoiceList::togglePreview(const QString &value)
{
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &each) { return each.option.value == value; });
    if (row == m_rows.end() || !row->option.preview)
        return;
    // m_player is a QPointer, so it reads as null again if the player is destroyed, and a new one
    // is made. Connecting inside this block ties the signals once per player.
    if (!m_player) {
        m_player = m_makePlayer(this);
        const auto stopped = [this] {
            m_playing.reset();
            restyle();
        };
        connect(m_player, &PlayerEngine::ended, this, stopped);
        connect(m_player, &PlayerEngine::failed, this, stopped);
    }
    // With A playing, a press on B pauses A, loads B and plays it; a second press on B pauses it
    // and clears m_playing.
    if (m_playing == value) {
        m_player->pause();
        m_playing.reset();
    } else {
        m_player->pause();
        m_player->setSource(*row->option.preview);
        m_player->play();
        m_playing = value;
    }
    restyle();
}

void PreviewChoiceList::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    for (const Row &row : m_rows) {
        const bool chosen = row.option.value == m_selection;
        row.choose->setChecked(chosen);
        row.choose->setIcon(chosen ? symbolIcon(QStringLiteral("checkmark"), accent) : QIcon());
        // Starts from the button's present font so that only the weight changes and the size
        // stays.
        QFont font = row.choose->font();
        font.setWeight(chosen ? QFont::DemiBold : QFont::Normal);
        row.choose->setFont(font);
        if (row.play) {
            // An empty m_playing equals no value, so each button then shows play.
            const bool playing = m_playing == row.option.value;
            row.play->setIcon(symbolIcon(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), secondaryColor(scheme)));
            row.play->setAccessibleName(playing ? AppLanguage::localized(QStringLiteral("Stop preview")) : AppLanguage::localized(QStringLiteral("Play preview")));
        }
    }
}

} // namespace tessary
