#pragma once
// The visitor card "访客名片": the modal editor of a web visitor's contact
// data (ten fields) and the company products the visitor is interested in.
// It only shows, edits and checks: 确定 accepts when every field passes its
// check, in the order of the fields, and else tells the first failure in a
// message box and stays open. The visitor's data reaches it while it runs,
// through setVisitorCard; the products come from the main window's handler,
// which the opener sets. The opener reads the values after an accepted
// exec() and saves them through the core.
//
// The chat panel makes one card and reuses it; exec() runs through the
// process-wide modal runner. The children belong to the card; the handler is
// not owned. GUI thread only.

#include "VZContact.h"
#include "VZRecords.h"
#include "VZReferObject.h"
#include "VZWindowBase.h"

#include <QString>

#include <array>
#include <vector>

class CVZAttentionProductPanel;
class CVZButton;
class CVZTitleBar;
class IVZOnlineClerkMainDialogHandler;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CVZVisitorCardWidget : public CVZWindowBase
{
    Q_OBJECT

public:
    // The line editors, in the order of the checks.
    enum EVZField
    {
        FieldName = 0,
        FieldMobile,
        FieldTelephone,
        FieldFax,
        FieldQq,
        FieldMsn,
        FieldEmail,
        FieldCompany,
        FieldAddress,
        FieldCount,
    };

    // The core's answer codes that carry the visitor's card; any other code
    // leaves the card as it is.
    enum EVZCardReply
    {
        CardReplyOk = 0,
        CardReplyOkAlso = 2,
    };

    static constexpr int kWidth = 495;
    static constexpr int kHeight = 470;
    static constexpr int kTitleBarHeight = 37;
    // The product strip below it ends above the button band.
    static constexpr int kRemarksHeight = 102;
    static constexpr int kTitleIconId = 209;
    static const char* const kWindowTitle; // "访客名片"
    static const char* const kBoxTitle;    // "输入错误", the failed check's box
    static const char* const kNameEmpty;   // "姓名不能为空!"

    explicit CVZVisitorCardWidget(QWidget* parent = nullptr);
    ~CVZVisitorCardWidget() override;

    int exec() override;

    // Where the products come from while the card is open (not owned;
    // nullptr: no products).
    void setHandler(IVZOnlineClerkMainDialogHandler* handler) { m_handler = handler; }

    // Empties the editors and the product strip.
    void clear();
    // Fills the card from the visitor when the code is one of EVZCardReply
    // and the visitor's key is not (-1, -1); else nothing.
    void setVisitorCard(int code, TVZVisitorRefer visitor);

    // The texts without white space at both ends.
    QString visitorName() const;
    QString mobilePhone() const;
    QString telephone() const;
    QString faxNumber() const;
    QString qq() const;
    QString msn() const;
    QString email() const;
    QString company() const;
    QString address() const;
    QString remarks() const;
    // The checked products (owned by the product model).
    std::vector<CVZProduct>* attentionProducts();

    // The checks, in the order of the fields; the first failure is told in a
    // message box over the card and gives false.
    bool checkInput();
    // The message of the first failed check, "" when all pass.
    QString firstFailure() const;

    // Parts, for the tests and the test driver.
    CVZTitleBar* titleBar() const { return m_titleBar; }
    QLabel* label(EVZField field) const { return m_labels[static_cast<size_t>(field)]; }
    QLineEdit* editor(EVZField field) const { return m_editors[static_cast<size_t>(field)]; }
    QLabel* remarksLabel() const { return m_remarksLabel; }
    QPlainTextEdit* remarksEdit() const { return m_remarksEdit; }
    CVZButton* okButton() const { return m_okButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }
    CVZAttentionProductPanel* productPanel() const { return m_productPanel; }

public slots:
    void onOkBtnClicked();
    void moveWindow(int dx, int dy);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFromVisitor(const CVZVisitor& visitor);
    void loadProducts(const CVZContact::SVZContactKey& key);
    QString fieldText(EVZField field) const;

    CVZTitleBar* m_titleBar = nullptr;
    std::array<QLabel*, FieldCount> m_labels{};
    std::array<QLineEdit*, FieldCount> m_editors{};
    QLabel* m_remarksLabel = nullptr;
    QPlainTextEdit* m_remarksEdit = nullptr;
    CVZButton* m_okButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    CVZAttentionProductPanel* m_productPanel = nullptr;
    QString m_labelFormat;
    IVZOnlineClerkMainDialogHandler* m_handler = nullptr; // not owned
};
