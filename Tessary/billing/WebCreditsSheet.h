#pragma once

#include "Tessary/billing/WebCheckoutSheet.h"
#include "Tessary/model/AppModelTypes.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class Credits;
class TessaryButton;
class WebCreditsPurchase;

// One pack of the web credits sheet: its name and badge, credits, video estimates and price on a card surface,
// outlined when it is the pack put forward for a shortfall. The whole row is the buy button.
class WebCreditPackRow final : public QAbstractButton {
    Q_OBJECT

public:
    WebCreditPackRow(const WebCreditPack &pack, std::optional<double> grokRate, const QString &language,
        QWidget *parent = nullptr);

    [[nodiscard]] const WebCreditPack &pack() const { return m_pack; }
    [[nodiscard]] bool recommended() const { return m_recommended; }
    void setRecommended(bool recommended);
    // While its checkout page is asked for: a spinner in place of the price.
    void setOpening(bool opening);

    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    [[nodiscard]] QLabel *popularBadge() const { return m_badge; }
    [[nodiscard]] QLabel *creditsLine() const { return m_credits; }
    [[nodiscard]] QLabel *grokLine() const { return m_grok; }
    [[nodiscard]] QLabel *seedanceLine() const { return m_seedance; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WebCreditPack m_pack;
    bool m_recommended = false;
    QLabel *m_name;
    QLabel *m_badge = nullptr;
    QLabel *m_credits = nullptr;
    QLabel *m_grok = nullptr;
    QLabel *m_seedance = nullptr;
    QLabel *m_price;
    QWidget *m_spinner;
};

// "Buy credits": the service's credit packs sold through its checkout page in the browser, then the wait for the
// balance to rise and "Credits added". Standalone it has its own title, close button and shortfall notice; embedded
// (the plans sheet's "Credit packs" tab) it shows only the packs, notices and links. Made anew for each presentation.
class WebCreditsSheet final : public WebCheckoutSheet {
    Q_OBJECT

public:
    WebCreditsSheet(AppModel &model, bool embedded, QWidget *parent = nullptr);
    ~WebCreditsSheet() override;

    static constexpr int kStandaloneWidth = 440;
    static constexpr int kEmbeddedWidth = 480;

    [[nodiscard]] WebCreditsPurchase &purchase() const { return *m_purchase; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QLabel *shortfallText() const { return m_shortfall; }
    [[nodiscard]] QWidget *loadingSpinner() const { return m_loading; }
    [[nodiscard]] const std::vector<WebCreditPackRow *> &packRows() const { return m_rows; }
    [[nodiscard]] QWidget *waitingLine() const { return m_waiting; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QPushButton *currencySwitch() const { return m_currency; }
    [[nodiscard]] QPushButton *pricingLink() const { return m_pricingLink; }
    [[nodiscard]] TessaryButton *pricingButton() const { return m_pricingButton; }
    [[nodiscard]] QWidget *creditedPanel() const { return m_credited; }
    [[nodiscard]] QLabel *creditedBalance() const { return m_creditedBalance; }
    [[nodiscard]] TessaryButton *doneButton() const { return m_done; }

    // closeRequested(): the close button or "Done"; whoever shows the sheet closes it.

protected:
    // The embedded form leaves the window's height to the plans sheet.
    void fitWindow() override;

private:
    void redraw();
    void rebuildRows();

    WebCreditsPurchase *m_purchase;
    bool m_embedded;
    std::vector<WebCreditPack> m_shownPacks;
    std::optional<double> m_shownRate;

    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_list;
    QLabel *m_shortfall;
    QWidget *m_loading;
    QVBoxLayout *m_rowsLayout;
    std::vector<WebCreditPackRow *> m_rows;
    QWidget *m_waiting;
    QLabel *m_failure;
    TessaryButton *m_pricingButton;
    QPushButton *m_currency;
    QPushButton *m_pricingLink;
    QWidget *m_credited;
    QLabel *m_creditedBalance;
    TessaryButton *m_done;
};

} // namespace tessary
