#pragma once

#include "Tessary/model/ModelBrowsing.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;
class ChatBrowser;
class TabFactory;

// The built-in browsers of the chat screens: one ChatBrowser per screen, made when the screen first asks and
// deleted when it goes. Browsers keep their settings in the program's standard defaults and make their tabs with
// the tab factory (none until one is given: no tab is made). A feature object. Main thread only.
class ChatBrowsers final : public ModelBrowsers {
    Q_OBJECT

public:
    static ChatBrowsers *attach(AppModel &model);
    [[nodiscard]] static ChatBrowsers *of(const AppModel &model);

    // The browser of `screen`, made when it has none.
    [[nodiscard]] ChatBrowser *browserFor(QObject *screen);
    [[nodiscard]] ModelBrowsing *browsingFor(QObject *screen) override;
    // The browsers of the screens there are, oldest first.
    [[nodiscard]] std::vector<ChatBrowser *> browsers() const;

    [[nodiscard]] const std::shared_ptr<TabFactory> &tabFactory() const { return m_tabFactory; }
    // Used for every tab made from now on, in the browsers there are and those to come.
    void setTabFactory(std::shared_ptr<TabFactory> tabFactory);

    // The browser whose chat model waits for the person's answer to a host question (or a page question); none
    // while nobody asks. The oldest browser first.
    [[nodiscard]] ChatBrowser *hostQuestionBrowser() const;
    [[nodiscard]] ChatBrowser *pageQuestionBrowser() const;

    // Asks the person whether a mailto: or tel: address of one of their pages may go to another application (the
    // environment's browser opener hands it over); true when they agreed.
    std::function<QCoro::Task<bool>(QUrl address)> confirmOpenElsewhere;

Q_SIGNALS:
    // A browser's question was put or answered, or a browser with a question went.
    void questionsChanged();

private:
    explicit ChatBrowsers(AppModel &model);

    QPointer<AppModel> m_model;
    std::shared_ptr<TabFactory> m_tabFactory;
    std::vector<std::pair<QObject *, ChatBrowser *>> m_browsers;
};

} // namespace tessary
