#pragma once
// A search field with its search button inside the right end. Return or
// Enter and the button ask for a search; a key that leaves the field empty
// tells the owner to clear its results. Owned by its Qt parent; GUI thread.

#include <QLineEdit>

class CVZSearchButton;

class CVZSearchLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CVZSearchLineEdit(QWidget* parent = nullptr);

    CVZSearchButton* searchButton() const { return m_button; }

signals:
    void searchButtonClicked();
    void clearAllLineEditSignals();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CVZSearchButton* m_button = nullptr;
};
