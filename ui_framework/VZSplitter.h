#pragma once
// A splitter whose handles are transparent, so the panels beside them show
// through. Owned by its Qt parent; GUI thread.

#include <QSplitter>
#include <QSplitterHandle>

class CVZSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit CVZSplitter(QWidget* parent = nullptr);
    CVZSplitter(Qt::Orientation orientation, QWidget* parent);

protected:
    QSplitterHandle* createHandle() override;
};

class CVZSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    CVZSplitterHandle(Qt::Orientation orientation, QSplitter* parent);
};
