#pragma once
// The transfer dialog "转接客服": the company's clerks (online first), a
// search field that finds one by name or nick name, and the reason. "转交"
// accepts only a selected clerk who is not the signed-in clerk and not
// offline, with a reason of at most 1000 characters; each refusal is a
// message box and the dialog stays open. The caller reads the choice after
// an accepted exec(): selectedClerkKey(), reason(), selectedClerkName().
//
// Every opening asks the company clerk management for a fresh list; clerks
// of earlier openings are listed at once. When the list cannot be fetched a
// plain line in the dialog says so.
//
// Built on the stack by its caller for one use; exec() runs through the
// process-wide modal runner. GUI thread only.

#include "VZContact.h"
#include "VZWindowBase.h"

#include <QModelIndex>
#include <QString>

#include <string>

class CVZButton;
class CVZCompanyClerkManagement;
class CVZSearchClerkEdit;
class CVZTabPageWidget;
class CVZTitleBar;
class CVZTransferClerkListDelegate;
class CVZTransferClerkProxyModel;
class QLabel;
class QListView;
class QTextEdit;

class CVZTransferWidget : public CVZWindowBase
{
    Q_OBJECT
public:
    // The refusals of "转交", in the order they are checked.
    static const char* const kNoClerkSelected; // "请选择您要转接的客服！"
    static const char* const kSelfSelected;    // "不能转交给自已，请选择其他客服！"
    static const char* const kClerkOffline;    // "您转交的客服已离线，请选择其他客服！"
    static const char* const kReasonTooLong;   // "转接事由不能超过1000个字符！"
    static const char* const kListFailed;      // the line shown when the list could not be fetched
    static constexpr int kMaxReasonLength = 1000;

    CVZTransferWidget(int websiteId, QWidget* parent = nullptr);
    ~CVZTransferWidget() override;

    int exec() override;

    QString reason() const;
    // Kind 0 and the user id of the list's current row; (-1, -1) without one.
    CVZContact::SVZContactKey selectedClerkKey() const;
    // UTF-8; emptied when "转交" passes its checks (the controller then names
    // the colleague itself).
    std::string selectedClerkName() const { return m_selectedClerkName; }
    int websiteId() const { return m_websiteId; }

    // For tests and the test driver.
    CVZSearchClerkEdit* searchEdit() const { return m_searchEdit; }
    QListView* clerkListView() const { return m_clerkListView; }
    QTextEdit* reasonEdit() const { return m_reasonEdit; }
    CVZButton* transferButton() const { return m_transferButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }
    CVZTitleBar* titleBar() const { return m_titleBar; }
    QLabel* listFailedLabel() const { return m_listFailedLabel; }

public slots:
    void moveWindow(int dx, int dy);
    void transferClerkClicked();
    void onHightLightSelect(const QModelIndex& index);
    void onClearSelectIndex();

private:
    void refuse(const char* text);

    QLabel* m_reasonLabel = nullptr;
    CVZTitleBar* m_titleBar = nullptr;
    CVZSearchClerkEdit* m_searchEdit = nullptr;
    CVZTabPageWidget* m_tabWidget = nullptr;
    QTextEdit* m_reasonEdit = nullptr;
    CVZButton* m_cancelButton = nullptr;
    CVZButton* m_transferButton = nullptr;
    QListView* m_clerkListView = nullptr;
    CVZTransferClerkListDelegate* m_delegate = nullptr; // owned, deleted last
    CVZTransferClerkProxyModel* m_proxy = nullptr;      // child
    CVZCompanyClerkManagement* m_management = nullptr;  // the process-wide one
    QLabel* m_listFailedLabel = nullptr;
    int m_websiteId = -1;
    std::string m_selectedClerkName;
};
