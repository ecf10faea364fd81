#pragma once
// Keeps the X primary selection (what a middle click pastes) to what the
// clerk selected. The web engine writes every selection of a page there,
// also one a script made; a page that tells the selection was not the
// clerk's has that write undone: the selection before it comes back (the
// client's own), or none is left (another program's). One per process,
// watching the application's clipboard. GUI thread.

#include <QObject>

#include <memory>

class QMimeData;

class CVZPrimarySelectionKeeper : public QObject
{
    Q_OBJECT

public:
    static CVZPrimarySelectionKeeper& instance();
    ~CVZPrimarySelectionKeeper() override;

    // Undoes the write made to the primary selection just now (in this pass
    // of the event loop); nothing when there was none.
    void refuseLastWrite();

    // The text of the write made just now; empty when there was none.
    QString lastWriteText() const;

private:
    CVZPrimarySelectionKeeper();
    void onSelectionChanged();

    std::unique_ptr<QMimeData> m_before; // what the client held before the last write; null: not the client's
    std::unique_ptr<QMimeData> m_now;
    bool m_fresh = false;     // the last write came in this pass of the event loop
    bool m_restoring = false; // the keeper's own write
};
