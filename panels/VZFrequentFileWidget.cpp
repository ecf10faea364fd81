#include "VZFrequentFileWidget.h"

#include <QVBoxLayout>

CVZFrequentFileWidget::CVZFrequentFileWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName("frequentFileWidget");
    setFrameShape(QFrame::NoFrame);
    m_view = CVZFrequentFileView::create(nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    connect(m_view, &CVZFrequentFileView::signalSendFile, this, &CVZFrequentFileWidget::onSendFrequentFile);
    connect(m_view, &CVZFrequentFileView::signalDownFile, this, &CVZFrequentFileWidget::onDownFrequentFile);
}

CVZFrequentFileWidget::~CVZFrequentFileWidget() = default;

void CVZFrequentFileWidget::setHandlerSource(CVZFrequentFileView::THandlerSource source)
{
    if (m_view != nullptr)
        m_view->setHandlerSource(std::move(source));
}

int CVZFrequentFileWidget::loadFrequentFiles(int websiteId)
{
    if (m_view == nullptr)
        return 1;
    return m_view->fill(websiteId);
}

void CVZFrequentFileWidget::clearFrequentFiles()
{
    if (m_view != nullptr)
        m_view->clear();
}

void CVZFrequentFileWidget::setListDisabled(bool disabled)
{
    if (m_view != nullptr)
        m_view->setDisabled(disabled);
}

CVZFrequentFileWidget* createFrequentFileWidget(QWidget* parent)
{
    return new CVZFrequentFileWidget(parent);
}
