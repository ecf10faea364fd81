#include "VZPrimarySelectionKeeper.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

std::unique_ptr<QMimeData> copyOf(const QMimeData* data)
{
    if (data == nullptr)
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data->formats())
        copy->setData(format, data->data(format));
    return copy;
}

} // namespace

CVZPrimarySelectionKeeper& CVZPrimarySelectionKeeper::instance()
{
    // Lives as long as the application: made on the first page, parented to it.
    static CVZPrimarySelectionKeeper* keeper = new CVZPrimarySelectionKeeper();
    return *keeper;
}

CVZPrimarySelectionKeeper::CVZPrimarySelectionKeeper() : QObject(QCoreApplication::instance())
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        connect(clipboard, &QClipboard::selectionChanged, this,
                &CVZPrimarySelectionKeeper::onSelectionChanged);
}

CVZPrimarySelectionKeeper::~CVZPrimarySelectionKeeper() = default;

void CVZPrimarySelectionKeeper::onSelectionChanged()
{
    if (m_restoring)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    m_before = std::move(m_now);
    // Another program's selection is not read: that would wait for it.
    m_now = clipboard->ownsSelection() ? copyOf(clipboard->mimeData(QClipboard::Selection)) : nullptr;
    m_fresh = true;
    QTimer::singleShot(0, this, [this] { m_fresh = false; });
}

QString CVZPrimarySelectionKeeper::lastWriteText() const
{
    return m_fresh && m_now ? m_now->text() : QString();
}

void CVZPrimarySelectionKeeper::refuseLastWrite()
{
    if (!m_fresh)
        return;
    m_fresh = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    m_restoring = true;
    if (m_before)
        clipboard->setMimeData(copyOf(m_before.get()).release(), QClipboard::Selection);
    else
        clipboard->clear(QClipboard::Selection);
    m_restoring = false;
    m_now = std::move(m_before);
    qInfo() << "web page: a selection the clerk did not make was kept from the primary selection";
}
