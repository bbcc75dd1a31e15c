/*
 * Shows a tick box for each tool of the connected services and keeps the boxes in step with
 * ServiceTools, which holds the choices. The constructor lays out the fixed parts and connects
 * offerChanged to rebuild(). That creates boxes when the set of tools has changed and then runs
 * refresh(), which sets ticks, notes and the summary from the current offer. A person's tick goes
 * straight to ServiceTools and is not stored here, so what the boxes show is read back from there.
 */
#include "Tessary/tools/connections/ChatToolChoiceView.h"

#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/connections/ConnectionsText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

using connectionsui::label;
using connectionsui::localized;
using connectionsui::setInk;

ChatToolChoiceView::ChatToolChoiceView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_tools(ServiceTools::of(model))
{
    setObjectName(QStringLiteral("ChatToolChoiceView"));
    setMinimumWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    column->addWidget(label(text("Tools for the chat"), 15, this, QFont::DemiBold));
    column->addWidget(label(text("The chat is offered the ticked tools of your services, as many as a message has room for; "
                                 "the services listed first go first."),
        11, this, QFont::Normal, true));
    m_summary = label(QString(), 11, this);
    m_summary->setObjectName(QStringLiteral("ChatToolChoiceView.summary"));
    setInk(m_summary, namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
    column->addWidget(m_summary);

    QScrollArea *scroll = makeVerticalScrollArea(this);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    scroll->setWidget(content);
    scroll->setMinimumHeight(260);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = new TessaryButton(ButtonKind::primary, text("Done"), this);
    done->setObjectName(QStringLiteral("ChatToolChoiceView.done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &ChatToolChoiceView::closeRequested);
    buttons->addWidget(done);
    column->addLayout(buttons);

    // m_tools may be null; then nothing is connected, rebuild() returns at once and the list stays
    // empty.
    if (m_tools)
        connect(m_tools, &ServiceTools::offerChanged, this, &ChatToolChoiceView::rebuild);
    rebuild();
}

QString ChatToolChoiceView::text(const char *key) const
{
    return localized(m_model, key);
}

QCheckBox *ChatToolChoiceView::toolBox(const QUuid &providerID, const QString &tool) const
{
    const auto found = m_boxes.find({providerID, tool});
    return found == m_boxes.end() ? nullptr : found->second;
}

void ChatToolChoiceView::rebuild()
{
    if (!m_tools)
        return;
    // The boxes stay while the services and their tools do: a tick does not rebuild the list under the pointer.
    const std::vector<ServiceToolCandidate> candidates = m_tools->serviceToolCandidates();
    std::vector<std::pair<QUuid, QString>> listed;
    for (const ServiceToolCandidate &candidate : candidates) {
        for (const MCPTool &tool : candidate.tools)
            listed.emplace_back(candidate.providerID, tool.name);
    }
    std::vector<std::pair<QUuid, QString>> shown;
    for (const auto &[key, box] : m_boxes)
        shown.push_back(key);
    // Map keys come out ascending and without repeats, so the listed pairs are brought into the
    // same form before comparing. Without this, tools announced in another order, such as "search"
    // before "fetch", would look like a change and rebuild the boxes.
    std::vector<std::pair<QUuid, QString>> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    sortedListed.erase(std::unique(sortedListed.begin(), sortedListed.end()), sortedListed.end());
    if (sortedListed != shown) {
        // The pointers go first, so that m_boxes holds none to a box whose row is being cleared
        // away.
        m_boxes.clear();
        emptyLayout(m_list);
        QWidget *content = m_list->parentWidget();
        for (const ServiceToolCandidate &candidate : candidates) {
            if (candidate.tools.empty())
                continue;
            m_list->addWidget(label(candidate.service, 12.5, content, QFont::DemiBold));
            for (const MCPTool &tool : candidate.tools) {
                // A name repeated within one service gets a single box; a second would take over
                // the map entry and leave the first without updates from refresh().
                if (m_boxes.contains({candidate.providerID, tool.name}))
                    continue;
                auto *box = new QCheckBox(tool.name, content);
                box->setObjectName(QStringLiteral("ChatToolChoiceView.tool"));
                box->setFont(uiFont(12));
                if (tool.description)
                    box->setToolTip(shownToolText(*tool.description));
                // The handler outlives `candidates`, which is local to this call, so it keeps its
                // own copies of the id and the name.
                const QUuid provider = candidate.providerID;
                const QString name = tool.name;
                connect(box, &QCheckBox::toggled, this, [this, provider, name](bool ticked) {
                    if (m_tools)
                        m_tools->setServiceToolChosen(provider, name, ticked);
                });
                m_boxes[{candidate.providerID, tool.name}] = box;
                m_list->addWidget(box);
            }
        }
        m_list->addStretch(1);
    }
    // Runs even when the boxes were kept, since a tick can change which tools fit without changing
    // the set of tools.
    refresh();
}

void ChatToolChoiceView::refresh()
{
    if (!m_tools)
        return;
    const ServiceToolDefinitions offer = m_tools->nextServiceToolOffer();
    std::map<std::pair<QUuid, QString>, ServiceToolLeftOut::Reason> leftOut;
    for (const ServiceToolLeftOut &each : offer.leftOut)
        leftOut[{each.route.providerID, each.route.tool}] = each.reason;
    const auto words = [this](const char *key) { return text(key); };
    for (const auto &[key, box] : m_boxes) {
        // setChecked() would otherwise emit toggled and send the value just read back to
        // ServiceTools as if the person had ticked it. The blocker lasts for one pass of the loop.
        const QSignalBlocker quiet(box);
        box->setChecked(m_tools->isServiceToolChosen(key.first, key.second));
        // A ticked tool that does not fit says so after its name.
        QString shown = key.second;
        const auto reason = leftOut.find(key);
        // The text is rebuilt from the plain name on each run, so notes do not pile up: "search"
        // without room reads "search — no room" and later "search" again. For leftOutByPerson
        // nothing is added, as the empty box tells it.
        if (reason != leftOut.end() && reason->second != ServiceToolLeftOut::Reason::leftOutByPerson)
            shown += QStringLiteral(" — ") + text(reason->second == ServiceToolLeftOut::Reason::noRoom ? "no room" : "cannot be sent");
        box->setText(shown);
    }
    const qint64 notOffered = qint64(offer.leftOut.size());
    m_summary->setText(notOffered > 0 ? serviceToolsLeftOutCount(notOffered, words) : QString());
    m_summary->setVisible(notOffered > 0);
}

} // namespace tessary
