#pragma once

#include <QPointer>
#include <QWidget>

namespace tessary {

class AppModel;
class Credits;
class WebCheckoutFlow;

// What the sheets of the web checkouts share (plans and credits, credit packs): the flow they show is opened when
// the sheet comes on screen and closed when it leaves it (not when the desktop hides it, a window minimised), the
// texts are in the flow's language, the window grows to what the sheet shows, and the close button or "Done" lowers
// the flag that shows the sheet and asks whoever shows it to close it. A sheet closes its flow in its own destructor
// too, while what closing sets off may still reach it.
class WebCheckoutSheet : public QWidget {
    Q_OBJECT

signals:
    // The close button or "Done": whoever shows the sheet closes it.
    void closeRequested();

protected:
    WebCheckoutSheet(AppModel &model, QWidget *parent);

    // The flow the sheet shows, made (as its child) at the start of the sheet's constructor.
    void setFlow(WebCheckoutFlow *flow) { m_flow = flow; }
    void closeFlow();
    void requestClose();
    [[nodiscard]] QString text(const char *key) const;
    // Makes the window that shows the sheet as tall as what it shows, once its layouts have settled.
    virtual void fitWindow();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;

private:
    WebCheckoutFlow *m_flow = nullptr;
    bool m_fitPending = false;
};

} // namespace tessary
