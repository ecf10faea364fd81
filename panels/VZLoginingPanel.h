#pragma once
// Page 1 of the login window: the running sign-in animation, its text and the
// cancel button. The animation runs for the panel's life, also while the
// page is hidden. Children of the panel; GUI thread.

#include <QWidget>

class QLabel;
class QMovie;
class QPushButton;

class CVZLoginingPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCancelWidth = 250;
    static constexpr int kCancelHeight = 52;

    explicit CVZLoginingPanel(QWidget* parent = nullptr);
    ~CVZLoginingPanel() override;

    QPushButton* cancelButton() const { return m_cancelButton; }
    QMovie* movie() const { return m_movie; }
    QLabel* textLabel() const { return m_textLabel; }

signals:
    void onCancelClicked();
    void onContactClerkClicked();

private:
    QLabel* m_animation = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
