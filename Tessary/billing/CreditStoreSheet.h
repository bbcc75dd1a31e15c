#pragma once

#include "Tessary/platform/StoreBackend.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CreditStore;
class Credits;

// The sheet that sells credit packs and plans through the platform store and restores earlier purchases. It keeps
// nothing of its own: it redraws from the store on every change. Showing it loads the products; hiding it drops a
// paused step's purchase follow-up. Nothing opens it on Linux, whose store offers nothing.
class CreditStoreSheet final : public QWidget {
    Q_OBJECT

public:
    CreditStoreSheet(AppModel &model, CreditStore &store, QWidget *parent = nullptr);
    ~CreditStoreSheet() override;

    struct Row {
        QString productID;
        QLabel *name;
        QPushButton *price;
        QWidget *spinner;
    };
    [[nodiscard]] const std::vector<Row> &subscriptionRows() const { return m_subscriptionRows; }
    [[nodiscard]] const std::vector<Row> &packRows() const { return m_packRows; }
    [[nodiscard]] QWidget *subscriptionBlock() const { return m_subscriptionBlock; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QPushButton *manageButton() const { return m_manage; }
    [[nodiscard]] QPushButton *restoreButton() const { return m_restore; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QWidget *loadingSpinner() const { return m_loading; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    Row addRow(QVBoxLayout *layout, const StoreProduct &product);
    void dropFollowUp();

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    // The paused step the sheet was opened for (0: none).
    quint64 m_pausedStep = 0;
    QPointer<CreditStore> m_store;
    QString m_language;
    QWidget *m_loading;
    QWidget *m_subscriptionBlock;
    QVBoxLayout *m_subscriptionList;
    QWidget *m_packBlock;
    QVBoxLayout *m_packList;
    QLabel *m_note;
    QPushButton *m_terms;
    QPushButton *m_privacy;
    QPushButton *m_manage;
    QPushButton *m_restore;
    QWidget *m_restoreSpinner;
    QPushButton *m_close;
    std::vector<Row> m_subscriptionRows;
    std::vector<Row> m_packRows;
    TaskSlot m_loadSlot;
    TaskSlot m_buySlot;
    TaskSlot m_restoreSlot;
};

} // namespace tessary
