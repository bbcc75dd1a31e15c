/*
 * Keeps a list of screen and browser pairs in the order they were made, and wires a new browser on
 * its first request to the model's environment, the current tab factory and the open-elsewhere
 * question. Both model-access signals of a browser end in questionsChanged, after which a listener
 * can look through the list again for a pending question. A screen's destruction takes its pair
 * out, deletes the browser and sends the same signal.
 */
#include "Tessary/browser/ChatBrowsers.h"

#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/ShellRequests.h"

#include <algorithm>

namespace tessary {

namespace {

// A free coroutine with its parameters by value: they live in its frame, while captures of a
// lambda coroutine would die with the lambda. A vanished list or an unset confirmOpenElsewhere
// counts as a refusal.
QCoro::Task<bool> askOpenElsewhere(QPointer<ChatBrowsers> browsers, QUrl address)
{
    if (!browsers || !browsers->confirmOpenElsewhere)
        co_return false;
    co_return co_await browsers->confirmOpenElsewhere(std::move(address));
}

} // namespace

ChatBrowsers *ChatBrowsers::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *browsers = new ChatBrowsers(model);
    model.addFeature(browsers);
    return browsers;
}

ChatBrowsers *ChatBrowsers::of(const AppModel &model)
{
    return model.feature<ChatBrowsers>();
}

ChatBrowsers::ChatBrowsers(AppModel &model)
    : m_model(&model)
{
}

ChatBrowser *ChatBrowsers::browserFor(QObject *screen)
{
    const auto found = std::find_if(m_browsers.begin(), m_browsers.end(),
        [screen](const auto &entry) { return entry.first == screen; });
    if (found != m_browsers.end())
        return found->second;
    std::shared_ptr<Defaults> defaults;
    QPointer<ShellRequests> shell;
    std::shared_ptr<BrowserOpener> opener;
    std::shared_ptr<Sleeper> sleeper;
    // Without a model all four stay null and the browser is still made.
    if (m_model) {
        const AppEnvironment &environment = m_model->environment();
        defaults = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
        shell = ShellRequests::of(*m_model);
        opener = environment.browserOpener;
        sleeper = environment.sleeper;
    }
    auto *browser = new ChatBrowser(std::move(defaults), m_tabFactory, std::move(shell), this);
    browser->setSleeper(std::move(sleeper));
    browser->setOpenElsewhere(std::move(opener), [self = QPointer<ChatBrowsers>(this)](QUrl address) {
        return askOpenElsewhere(self, std::move(address));
    });
    m_browsers.emplace_back(screen, browser);
    connect(&browser->access(), &ModelAccessGate::approvalChanged, this, &ChatBrowsers::questionsChanged);
    connect(&browser->access(), &ModelAccessGate::pageConsentChanged, this, &ChatBrowsers::questionsChanged);
    // Gone with its screen, at once: it leaves the shell's place before anything can step its tabs.
    if (screen) {
        connect(screen, &QObject::destroyed, this, [this, screen] {
            // The screen is already being destroyed here, so its pointer is compared as a bare
            // address and never followed.
            const auto entry = std::find_if(m_browsers.begin(), m_browsers.end(),
                [screen](const auto &each) { return each.first == screen; });
            if (entry == m_browsers.end())
                return;
            ChatBrowser *gone = entry->second;
            // Out of the list before the delete, so that a signal sent during destruction can't
            // lead a listener back to the dying browser.
            m_browsers.erase(entry);
            // Its gate refuses the calls still waiting; its sheets close.
            delete gone;
            Q_EMIT questionsChanged();
        });
    }
    return browser;
}

ModelBrowsing *ChatBrowsers::browsingFor(QObject *screen)
{
    return browserFor(screen);
}

std::vector<ChatBrowser *> ChatBrowsers::browsers() const
{
    std::vector<ChatBrowser *> list;
    for (const auto &[screen, browser] : m_browsers)
        list.push_back(browser);
    return list;
}

void ChatBrowsers::setTabFactory(std::shared_ptr<TabFactory> tabFactory)
{
    m_tabFactory = std::move(tabFactory);
    // The parameter is empty after the move above, so the member is what gets passed on.
    for (const auto &[screen, browser] : m_browsers)
        browser->setTabFactory(m_tabFactory);
}

ChatBrowser *ChatBrowsers::hostQuestionBrowser() const
{
    // List order decides: with questions on the second and third screens, the second is returned
    // until its own is settled.
    for (const auto &[screen, browser] : m_browsers) {
        if (browser->access().approval())
            return browser;
    }
    return nullptr;
}

ChatBrowser *ChatBrowsers::pageQuestionBrowser() const
{
    for (const auto &[screen, browser] : m_browsers) {
        if (browser->access().pageConsent())
            return browser;
    }
    return nullptr;
}

} // namespace tessary
