#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>

namespace tessary {

class ServiceTools;

namespace GeneralChat {

// The note beside the chat's composer while a message would not offer the chat every tool of the person's services:
// "13 service tools not offered", in the alert colour, its tooltip naming them with why; pressed, it opens where the
// person chooses the chat's tools (Settings › Connections). Hidden while every tool is offered.
class ServiceToolsNote final : public QToolButton {
    Q_OBJECT

public:
    ServiceToolsNote(ServiceTools *tools, std::function<void()> openChoice,
        std::function<QString(const QString &)> localized = {}, QWidget *parent = nullptr);

    // Reads the next offer again.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QString localizedText(const char *key) const;

    QPointer<ServiceTools> m_tools;
    std::function<void()> m_openChoice;
    std::function<QString(const QString &)> m_localized;
};

} // namespace GeneralChat
} // namespace tessary
