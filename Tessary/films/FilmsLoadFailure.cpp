/*
 * Shows a message with a retry button for one failed page of films. The state lives in the
 * StoryChatLists: its change signal leads to follow, which shows or hides the line by applies, and
 * a retry merely starts another load there.
 */
#include "Tessary/films/FilmsLoadFailure.h"

#include "Tessary/platform/async/Quietly.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>

namespace tessary {

FilmsLoadFailure::FilmsLoadFailure(StoryChatLists *lists, std::function<QString(const char *)> text, QWidget *parent,
    Page page)
    : QWidget(parent)
    , m_lists(lists)
    , m_page(page)
    , m_text(std::move(text))
{
    setObjectName(page == Page::first ? QStringLiteral("films.loadFailure") : QStringLiteral("films.moreFailure"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(9, 4, 9, 4);
    line->setSpacing(8);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("films.loadFailure.message"));
    m_message->setFont(uiFont(11));
    m_message->setWordWrap(true);
    line->addWidget(m_message, 1);
    m_retry = new TessaryButton(ButtonKind::quiet, this);
    m_retry->setObjectName(QStringLiteral("films.retry"));
    m_retry->setLabelSize(11);
    line->addWidget(m_retry, 0, Qt::AlignVCenter);
    connect(m_retry, &QAbstractButton::clicked, this, &FilmsLoadFailure::retry);
    // Without lists there is nothing to follow, and applies then keeps the line hidden.
    if (m_lists)
        connect(m_lists, &StoryChatLists::storyChatFilmsChanged, this, &FilmsLoadFailure::follow);
    // The message colour is written into a style sheet, so a new colour scheme has to set it
    // again; a repaint alone would keep the old one.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FilmsLoadFailure::retranslate);
    retranslate();
    follow();
}

bool FilmsLoadFailure::applies(const StoryChatLists *lists, Page page)
{
    if (!lists || lists->storyChatFilmsLoading())
        return false;
    // The later page needs films held and the first page needs none, so the lines for the two
    // pages are not shown at the same time.
    if (page == Page::later)
        return lists->storyChatFilmsMoreFailed() && !lists->storyChatFilms().empty();
    return lists->storyChatFilmsFailed() && lists->storyChatFilms().empty();
}

void FilmsLoadFailure::retranslate()
{
    // Without a translation function the English key itself is the text.
    const auto text = [this](const char *key) { return m_text ? m_text(key) : QString::fromUtf8(key); };
    m_message->setText(m_page == Page::first ? text("Films could not be loaded.") : text("More films could not be loaded."));
    m_message->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, Appearance::instance().colorScheme())));
    m_retry->setText(text("Try again"));
}

void FilmsLoadFailure::follow()
{
    setVisible(applies(m_lists, m_page));
}

void FilmsLoadFailure::retry()
{
    // The task captures this guarded pointer and the page by value, not the widget. The lists may
    // be gone by the time its body runs, so they are checked once more there.
    QPointer<StoryChatLists> lists = m_lists;
    if (!lists || lists->storyChatFilmsLoading())
        return;
    // The flag tells the load to read on after the films held; false reads the first page.
    const bool more = m_page == Page::later;
    m_retrySlot.start([lists, more](CancellationToken) -> QCoro::Task<> {
        // Still failing, the line stays and can be pressed again.
        if (lists)
            co_await awaitQuietly(lists->loadStoryChatFilms(more));
    });
}

} // namespace tessary
