#include "Tessary/settings/ActivityView.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QLabel *textLabel(const QString &content, qreal px, QFont::Weight weight, QWidget *parent, bool secondary = false)
{
    return wrappedLabel(content, uiFont(px, weight), parent, secondary);
}

QFrame *cardFrame(const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                            .arg(name, namedColor(NamedColor::appCard).name(QColor::HexArgb)));
    return card;
}

bool showsCurrentGeneration(const GenerationState &state)
{
    using enum GenerationState::Case;
    return state.which == preparing || state.which == quoting || state.which == running;
}

} // namespace

namespace {

// A kept call that is never sent again and is settled by no read of this program: the person looks for what it made
// in My work, then puts it away. (A plan change without an operation id is read by the plans sheet.)
bool lookedForInMyWork(const SavedWork &saved, const ConfirmedCallReceipt &receipt)
{
    return heldCallButton(&saved, receipt) == HeldCallButton::lookInMyWork
        && (isSetAsidePaidReceipt(receipt) || receipt.road != QLatin1String("plan"));
}

} // namespace

QString activityHeaderDetail(const AppModel &model)
{
    const SavedWork &saved = model.savedWork();
    if (!saved.pendingGenerations().empty() || !saved.pendingStoryboardImports().empty())
        return QStringLiteral("Work is saved and will resume automatically");
    const std::vector<ConfirmedCallReceipt> &receipts = saved.confirmedCallReceipts();
    if (receipts.empty())
        return QStringLiteral("Nothing waiting");
    const bool checked = std::any_of(receipts.begin(), receipts.end(),
        [&saved](const ConfirmedCallReceipt &receipt) { return !lookedForInMyWork(saved, receipt); });
    return checked ? QStringLiteral("A paid request waits to be checked")
                   : QStringLiteral("A paid request may have made something: look in My work");
}

ActivityView::ActivityView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("activity"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(30, 48, 30, 18);
    headerLayout->setSpacing(4);
    m_title = textLabel(QString(), 25, QFont::DemiBold, header);
    m_detail = textLabel(QString(), 11, QFont::Normal, header, true);
    m_detail->setObjectName(QStringLiteral("activity.detail"));
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_detail);
    page->addWidget(header);
    page->addWidget(makeDivider(this));

    auto *scroll = new QScrollArea(this);
    scrollWithContent(*scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(28, 28, 28, 28);
    auto *columnHolder = new QWidget(content);
    columnHolder->setMaximumWidth(820);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(14);
    column->addLayout(m_cards);

    QFrame *latest = cardFrame(QStringLiteral("activity.latest"), columnHolder);
    auto *latestLayout = new QVBoxLayout(latest);
    latestLayout->setContentsMargins(16, 16, 16, 16);
    latestLayout->setSpacing(7);
    latestLayout->addWidget(textLabel(applicationText(QStringLiteral("Latest update"),
                                          model.environment().interfaceLanguage ? model.environment().interfaceLanguage()
                                                                                : QStringLiteral("en")),
        10, QFont::DemiBold, latest, true));
    m_latest = textLabel(QString(), 12, QFont::Normal, latest);
    m_latest->setObjectName(QStringLiteral("activity.latestText"));
    m_latest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    latestLayout->addWidget(m_latest);
    column->addWidget(latest);
    column->addStretch(1);
    // At most 820 wide, centred in the page's width.
    centring->addStretch(1);
    centring->addWidget(columnHolder, 1000);
    centring->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    connect(&model, &AppModel::generationChanged, this, &ActivityView::rebuild);
    connect(&model, &AppModel::activityTextChanged, this, &ActivityView::rebuild);
    connect(&model, &AppModel::configurationChanged, this, &ActivityView::rebuild);
    connect(&model.savedWork(), &SavedWork::changed, this, &ActivityView::rebuild);
    if (auto *keeping = KeepingNotices::of(model))
        connect(keeping, &KeepingNotices::changed, this, &ActivityView::rebuild);
    // A card names its film once the films are read (after a launch too, where they come after the saved work).
    if (auto *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::projectsChanged, this, &ActivityView::rebuild);
    rebuild();
}

QString ActivityView::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

QList<QWidget *> ActivityView::cards(const QString &objectName) const
{
    QList<QWidget *> found;
    for (int index = 0; index < m_cards->count(); ++index) {
        QWidget *card = m_cards->itemAt(index)->widget();
        if (card && card->objectName() == objectName)
            found.append(card);
    }
    return found;
}

QWidget *ActivityView::workCard(const QString &name, const QString &title, const QString &detail, bool storyboard)
{
    QFrame *card = cardFrame(name, this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(13);
    auto *mark = new QLabel(QStringLiteral("●"), card);
    mark->setFixedWidth(28);
    mark->setAlignment(Qt::AlignCenter);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, namedColor(storyboard ? NamedColor::appMint : NamedColor::appCoral));
    mark->setPalette(palette);
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLabel = textLabel(title, 12, QFont::DemiBold, card);
    titleLabel->setObjectName(QStringLiteral("activity.cardTitle"));
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(titleLabel);
    texts->addWidget(textLabel(detail, 10, QFont::Normal, card, true));
    row->addLayout(texts, 1);
    return card;
}

QWidget *ActivityView::keptCallCard(const ConfirmedCallReceipt &receipt, bool sending)
{
    const QString language = m_model->environment().interfaceLanguage ? m_model->environment().interfaceLanguage()
                                                                       : QStringLiteral("en");
    // Named by the work it makes (a translation, a scene's clip, the Create screen's picture).
    // Its film as the films read name it, else as it was named when the call was kept.
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const QString title = keptCallTitle(receipt, language, &m_model->configuration(),
        keptCallFilmTitle(receipt, projects ? projects->storyboardProjects() : std::vector<StoryboardProject>{}));
    // Another account's call is offered only once that account is signed in again.
    const bool ownAccount = m_model->savedWork().isOfCurrentAccount(receipt);
    // A call without an operation id, one set aside, or one answered with nothing to follow is never sent again,
    // whoever is signed in: its card says where to look for what came of it, never that Check again asks for it.
    const bool setAside = isSetAsidePaidReceipt(receipt);
    const bool nothingToFollow = paidReceiptHasNothingToFollow(receipt);
    const bool neverSentAgain = setAside || nothingToFollow || !paidCallRepeatable(receipt);
    // While no account is signed in (not connected yet), it is not said to be another account's.
    const bool signedIn = m_model->savedWork().paidCallAccount().has_value();
    const QString what = nothingToFollow ? text(QStringLiteral("A paid request answered with nothing to follow."))
        : paidReceiptNamedNothing(receipt) ? text(QStringLiteral("A paid request answered without naming the work it started."))
        : !ownAccount && signedIn
        ? text(QStringLiteral("A paid request of another account whose answer was lost on the way."))
        : text(QStringLiteral("A paid request whose answer was lost on the way."));
    const QString next = setAside ? paidCallSetAsideText()
        : neverSentAgain          ? keptCallUnrepeatableText(receipt, language)
        // The Create screen's calls are asked for by the program itself once it is connected (no button waits).
        : !signedIn && heldCallGoesOn(receipt) == HeldCallGoesOn::atNextConnection
        ? text(QStringLiteral("It may have been charged; once Vemaris is connected and signed in again, it asks for it "
                              "again as it was sent, without paying twice."))
        : !signedIn ? text(QStringLiteral("It may have been charged; once Vemaris is connected and signed in again, "
                                          "Check again asks for it without paying twice."))
        : !ownAccount ? text(QStringLiteral("It may have been charged; sign in to that account again to check it without "
                                            "paying twice."))
                      : text(QStringLiteral("It may have been charged; Check again asks for it without paying twice."));
    QString detail = what + u' ' + next;
    // The person's own words, never the scene's id that receipts of earlier versions kept in their place.
    const QString prompt = receipt.prompt.trimmed();
    if (!prompt.isEmpty() && prompt != receipt.scene)
        detail = QStringLiteral("“") + prompt + QStringLiteral("” · ") + detail;
    auto *card = qobject_cast<QFrame *>(workCard(QStringLiteral("activity.keptCall"), title, detail, false));
    card->setProperty("receiptID", receipt.id.toString(QUuid::WithoutBraces));
    if (!ownAccount)
        return card;
    const QPointer<AppModel> model = m_model;
    const QUuid id = receipt.id;
    if (lookedForInMyWork(m_model->savedWork(), receipt)) {
        // Nothing here checks it: the person looks in My work, then puts it away.
        auto *links = new KeptCallLinks(*m_model, 12, [](QWidget *button, const QColor &color) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, color);
            button->setPalette(palette);
        }, QStringLiteral("activity."), card);
        links->showFor(id);
        links->setEnabled(!sending);
        static_cast<QHBoxLayout *>(card->layout())->addWidget(links, 0, Qt::AlignVCenter);
        return card;
    }
    auto *check = new QToolButton(card);
    check->setObjectName(QStringLiteral("activity.checkAgain"));
    check->setAutoRaise(true);
    check->setFont(uiFont(12, QFont::DemiBold));
    check->setText(sending ? applicationText(QStringLiteral("Checking…"), language)
                           : text(heldCallButtonTitle(HeldCallButton::checkAgain)));
    check->setEnabled(!sending);
    QPalette palette = check->palette();
    palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appAccent));
    check->setPalette(palette);
    if (!paidCallRepeatable(receipt) && receipt.road == QLatin1String("plan")) {
        // A plan change is settled by reading the account: the plans sheet reads it, and says what came of it.
        const QString said = keptCallUnrepeatableText(receipt, language);
        connect(check, &QToolButton::clicked, this, [model, said] {
            Credits *credits = model ? Credits::of(*model) : nullptr;
            if (!credits)
                return;
            model->setActivityText(said);
            credits->showBuyCredits();
        });
        static_cast<QHBoxLayout *>(card->layout())->addWidget(check, 0, Qt::AlignVCenter);
        return card;
    }
    // The call itself is asked for again, wherever it was made (one without an operation id is not sent: the answer
    // says where to look); what became of it is the latest update.
    connect(check, &QToolButton::clicked, this, [model, id] {
        [](QPointer<AppModel> model, QUuid id) -> QCoro::Task<> {
            GenerationRuns *runs = model ? GenerationRuns::of(*model) : nullptr;
            if (!runs)
                co_return;
            const QString outcome = co_await runs->checkKeptCall(id);
            if (model && !outcome.isEmpty())
                model->setActivityText(outcome);
        }(model, id);
    });
    static_cast<QHBoxLayout *>(card->layout())->addWidget(check, 0, Qt::AlignVCenter);
    return card;
}

void ActivityView::rebuild()
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    m_title->setText(text(QStringLiteral("Activity")));
    m_detail->setText(text(activityHeaderDetail(model)));
    emptyLayout(m_cards);
    const GenerationState &state = model.generationState();
    if (showsCurrentGeneration(state))
        m_cards->addWidget(workCard(QStringLiteral("activity.current"), text(state.text),
            text(QStringLiteral("The generation remains saved if Vemaris closes.")), false));

    const SavedWork &saved = model.savedWork();
    for (const ConfirmedCallReceipt &receipt : saved.confirmedCallReceipts())
        m_cards->addWidget(keptCallCard(receipt, saved.sendingReceiptIDs().contains(receipt.id)));

    const QString language = model.environment().interfaceLanguage ? model.environment().interfaceLanguage()
                                                                   : QStringLiteral("en");
    const std::shared_ptr<Clock> clock = model.environment().clock;
    for (const PendingGeneration &pending : model.savedWork().pendingGenerations()) {
        auto *holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("activity.pending"));
        holder->setProperty("pendingID", pending.id.toString(QUuid::WithoutBraces));
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(new RunningTile(pending,
            [clock] { return clock ? clock->currentDateTime() : QDateTime::currentDateTimeUtc(); }, language, holder));
        // Work for a film names its film.
        QString waiting = text(pending.providerName) + text(QStringLiteral(" · waiting for the provider"));
        if (pending.storyboardTarget && !pending.storyboardTarget->storyboardTitle.trimmed().isEmpty())
            waiting += QStringLiteral(" · ") + pending.storyboardTarget->storyboardTitle.trimmed();
        auto *detail = textLabel(waiting, 10, QFont::Normal, holder, true);
        detail->setObjectName(QStringLiteral("activity.pendingDetail"));
        detail->setContentsMargins(10, 0, 0, 0);
        layout->addWidget(detail);
        m_cards->addWidget(holder);
    }
    for (const PendingStoryboardImport &pending : model.savedWork().pendingStoryboardImports()) {
        QWidget *card = workCard(QStringLiteral("activity.import"),
            text(QStringLiteral("Saving scene ")) + QString::number(pending.target.scenePosition + 1),
            text(pending.sourceProviderName) + QStringLiteral(" → ") + text(pending.target.storyboardTitle), true);
        card->setProperty("importID", pending.id.toString(QUuid::WithoutBraces));
        m_cards->addWidget(card);
    }
    // What this computer keeps: every notice of it, also once the window's banner of it was closed.
    if (const KeepingNotices *keeping = KeepingNotices::of(model)) {
        for (const KeepingNotices::Notice &notice : keeping->notices())
            m_cards->addWidget(workCard(QStringLiteral("activity.keepingNotice"), text(QStringLiteral("Kept on this computer")),
                notice.text, false));
    }
    const QString &latest = model.activityText();
    m_latest->setText(latest.isEmpty() ? QStringLiteral("Connections and generation updates will appear here.") : latest);
}

} // namespace tessary
