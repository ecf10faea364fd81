#pragma once
// The send bar under the chat input: the advertisement link at the left, the
// end-chat button, and the send button with its send-key arrow at the right.
// The advertisement's texts come from the service: they are shown as plain
// text inside the link, and the link opens only when it is http or https
// (openUrl). Children are owned by the bar; GUI thread.

#include <QString>
#include <QWidget>

struct SVZAdvertInfo;
class CVZPushButton;
class CVZSkinObject;
class QLabel;

class CVZButtonBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAdvertWidth = 270; // the shown content is elided to this

    explicit CVZButtonBox(QWidget* parent = nullptr);

    void setButtonsDisabled(bool disabled);
    // 1 when the link was cleared (no link or no content), 0 when shown.
    int setAdvert(const SVZAdvertInfo& advert);

    CVZPushButton* endChatButton() const { return m_endChat; }
    CVZPushButton* sendKeyButton() const { return m_sendKey; }
    CVZPushButton* sendButton() const { return m_send; }
    QLabel* advertLabel() const { return m_advert; }
    const QString& advertLink() const { return m_link; }

signals:
    void OnEndChattingButtonClicked();
    void OnSendButtonClicked();
    void OnChangeKeyButtonClicked(const QPoint& globalPos);

public slots:
    void onChangeKeyButtonClickEvent();
    void onAdverttClickEvent();

private:
    CVZSkinObject* m_skin; // not owned
    CVZPushButton* m_endChat = nullptr;
    CVZPushButton* m_sendKey = nullptr;
    CVZPushButton* m_send = nullptr;
    QLabel* m_advert = nullptr;
    QString m_link;
};
