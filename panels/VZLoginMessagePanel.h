#pragma once
// Page 2 of the login window: the rich-text help page of a failed sign-in
// and its OK button. A link of the page opens in the browser (http and https
// only). Children of the panel; GUI thread.

#include <QFrame>
#include <QString>

class CVZButton;
class QLabel;

class CVZLoginMessagePanel : public QFrame
{
    Q_OBJECT

public:
    explicit CVZLoginMessagePanel(QWidget* parent = nullptr);
    ~CVZLoginMessagePanel() override;

    // Markup: the caller escapes any outside text in it.
    void setText(const QString& text);
    QString text() const;

    QLabel* textLabel() const { return m_textLabel; }
    CVZButton* okButton() const { return m_okButton; }

signals:
    void OnBtnOKClick();
    void onContactClerkClicked();

public slots:
    void onLinkClicked(const QString& link);

private:
    QLabel* m_textLabel = nullptr;
    CVZButton* m_okButton = nullptr;
};
