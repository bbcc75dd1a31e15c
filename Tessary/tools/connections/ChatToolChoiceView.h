#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <map>
#include <utility>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
class ServiceTools;

// The sheet where the person chooses which tools of the connected services the chat may be offered: each service
// with a box per tool (ticked: offered when there is room), a tool that is ticked but left out saying why, and Done.
// A change is stored at once and the next message follows it.
class ChatToolChoiceView final : public QWidget {
    Q_OBJECT

public:
    explicit ChatToolChoiceView(AppModel &model, QWidget *parent = nullptr);

    // The box of one service's tool; none when it is not listed.
    [[nodiscard]] QCheckBox *toolBox(const QUuid &providerID, const QString &tool) const;
    [[nodiscard]] QLabel *summary() const { return m_summary; }

signals:
    void closeRequested();

private:
    void rebuild();
    void refresh();
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    QPointer<ServiceTools> m_tools;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_summary = nullptr;
    std::map<std::pair<QUuid, QString>, QCheckBox *> m_boxes;
};

} // namespace tessary
