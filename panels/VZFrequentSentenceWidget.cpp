#include "VZFrequentSentenceWidget.h"

#include "VZDialogInterfaces.h"
#include "VZFrequentSentenceEditWidget.h"
#include "VZFrequentSentenceToolBar.h"
#include "VZFrequentSenteneGroupEditWidget.h"
#include "VZLightBoxWidget.h"
#include "VZSearchLineEdit.h"
#include "VZSkinnedMessageBox.h"

#include <QVBoxLayout>

using namespace vzsentences;

namespace {
const char* const kSentenceMessageTitle = "提示";
const char* const kSentenceNoGroupText = "您还没有添加常用语分组，无法添加常用语。请先添加常用语分组！";
const char* const kSentenceDeleteGroupText =
    "删除常用语分组后，该分组下的常用语将一并删除，确定删除该分组吗?";
const char* const kSentenceDeleteText = "是否删除该常用语?";
const char* const kSentencePublicErrorText = "查询公共常用语失败";

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}
} // namespace

CVZFrequentSentenceWidget::CVZFrequentSentenceWidget(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_view = CVZFrequentSentenceView::create(nullptr);
    m_view->setObjectName(QStringLiteral("sentenceTree"));
    m_searchLine = new CVZSearchLineEdit(nullptr);
    m_searchLine->setObjectName(QStringLiteral("sentenceSearch"));
    m_toolBar = CVZFrequentSentenceToolBar::create(nullptr);
    m_toolBar->setFixedHeight(kToolBarHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 0);
    m_searchLine->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(m_searchLine, 0, Qt::AlignTop);
    layout->addWidget(m_view);
    layout->addWidget(m_toolBar, 0, Qt::AlignBottom);

    connect(m_searchLine, &CVZSearchLineEdit::searchButtonClicked, this,
            &CVZFrequentSentenceWidget::searchButtonOnClick);
    connect(m_searchLine, &CVZSearchLineEdit::clearAllLineEditSignals, this,
            &CVZFrequentSentenceWidget::exitSearchModeEvent);
    connect(m_toolBar, &CVZFrequentSentenceToolBar::addSentenceClicked, this,
            &CVZFrequentSentenceWidget::addFreSentenceClick);
    connect(m_toolBar, &CVZFrequentSentenceToolBar::addSentenceGroupClicked, this,
            &CVZFrequentSentenceWidget::addFreSentenceGroupClick);
    connect(m_toolBar, &CVZFrequentSentenceToolBar::modifySentenceClicked, this,
            &CVZFrequentSentenceWidget::modifyFreSentenceClick);
    connect(m_toolBar, &CVZFrequentSentenceToolBar::deleteSentenceClicked, this,
            &CVZFrequentSentenceWidget::deleteFreSentenceClick);
    connect(m_toolBar, &CVZFrequentSentenceToolBar::refreshSentenceClicked, this,
            &CVZFrequentSentenceWidget::refreshFreSentenceClick);
    connect(m_view, &CVZFrequentSentenceView::signalCandAddSentence, m_toolBar,
            &CVZFrequentSentenceToolBar::onAddButtonStatusEvent);
    connect(m_view, &CVZFrequentSentenceView::signalCandDelSentence, m_toolBar,
            &CVZFrequentSentenceToolBar::onDelButtonStatusEvent);
    connect(m_view, &CVZFrequentSentenceView::signalCandModifySentence, m_toolBar,
            &CVZFrequentSentenceToolBar::onModifyButtonStatusEvent);
    connect(m_view, &CVZFrequentSentenceView::sentenceClick, this,
            &CVZFrequentSentenceWidget::onSentenceClick);
    connect(this, &CVZFrequentSentenceWidget::signalHideLoading, this,
            &CVZFrequentSentenceWidget::onHideLoading);

    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(palette);
    setAutoFillBackground(true);
}

CVZFrequentSentenceWidget* createFrequentSentenceWidget(QWidget* parent)
{
    return new CVZFrequentSentenceWidget(parent);
}

void CVZFrequentSentenceWidget::setHandlerSource(CVZFrequentSentenceView::THandlerSource source)
{
    m_view->setHandlerSource(std::move(source));
}

void CVZFrequentSentenceWidget::showMessage(const QString& text, QWidget* parent)
{
    CVZMessageBox box(tr(kSentenceMessageTitle), text, CVZMessageBox::kOk, parent);
    box.exec();
}

// ---- the core's answers ----

int CVZFrequentSentenceWidget::loadPublicSentences(int websiteId)
{
    m_publicWebsiteId = websiteId;
    m_view->fillPublicSentences(websiteId);
    m_view->expandAll();
    return 0;
}

int CVZFrequentSentenceWidget::loadMySentences()
{
    m_mySentencesLoaded = true;
    m_view->fillMySentences();
    m_view->expandAll();
    return 0;
}

int CVZFrequentSentenceWidget::onPublicSentencesUpdated(int websiteId)
{
    m_toolBar->setButtonsDisabled(false);
    if (websiteId == m_publicWebsiteId)
        m_view->fillPublicSentences(websiteId);
    return 0;
}

int CVZFrequentSentenceWidget::onPublicSentencesError(int websiteId, int code)
{
    m_toolBar->setButtonsDisabled(false);
    if (websiteId == m_publicWebsiteId)
        showMessage(QStringLiteral("%2( %1 )").arg(code).arg(tr(kSentencePublicErrorText)), nullptr);
    return 1;
}

void CVZFrequentSentenceWidget::onSentenceError(int operation, int code, const QString& message)
{
    if (code == kNoSentencesCode)
        return;
    QString what;
    switch (operation) {
    case kCheckoutOperation:
        what = tr("查询我的常用语失败");
        m_mySentencesLoaded = false;
        m_toolBar->setButtonsDisabled(false);
        break;
    case kAddGroupOperation:
        what = tr("添加我的常用语分组失败");
        break;
    case kModifyGroupOperation:
        what = tr("修改我的常用语分组信息失败");
        break;
    case kDeleteGroupOperation:
        what = tr("删除我的常用语分组失败");
        break;
    case kAddSentenceOperation:
        what = tr("添加我的常用语失败");
        break;
    case kModifySentenceOperation:
        what = tr("修改我的常用语失败");
        break;
    case kDeleteSentenceOperation:
        what = tr("删除我的常用语失败");
        break;
    default:
        break;
    }
    if (operation != kCheckoutOperation && m_loading != nullptr)
        m_loading->setFinished();
    if (what.isEmpty())
        return;
    showMessage(QStringLiteral("%1,%2( %3 )").arg(what, message).arg(code), nullptr);
}

void CVZFrequentSentenceWidget::clearSentences()
{
    m_view->clearPublicSentences();
}

int CVZFrequentSentenceWidget::uploadMySentences()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    return core != nullptr ? core->uploadLocalSentences() : -1;
}

void CVZFrequentSentenceWidget::onSentenceAdded(int groupId, int sentenceId, const QString& title,
                                                const QString& content)
{
    m_view->addSentenceToGroup(groupId, sentenceId, title, content);
    m_view->expandAll();
    emit signalHideLoading();
}

void CVZFrequentSentenceWidget::onSentenceModified(int groupId, int sentenceId, const QString& title,
                                                   const QString& content)
{
    m_view->modifyMySentence(groupId, sentenceId, title, content);
    emit signalHideLoading();
}

void CVZFrequentSentenceWidget::onSentenceDeleted(int groupId, int sentenceId)
{
    m_view->removeMySentence(groupId, sentenceId);
    emit signalHideLoading();
}

void CVZFrequentSentenceWidget::onGroupAdded(int groupId, const QString& name)
{
    m_view->addMyGroup(groupId, name);
    m_view->expandAll();
    emit signalHideLoading();
}

void CVZFrequentSentenceWidget::onGroupModified(int groupId, const QString& name)
{
    m_view->renameMyGroup(groupId, name);
    emit signalHideLoading();
}

void CVZFrequentSentenceWidget::onSentencesReloaded(int groupId)
{
    Q_UNUSED(groupId);
    m_view->fillMySentences();
    m_view->expandAll();
    emit signalHideLoading();
}

// ---- the clerk's actions ----

void CVZFrequentSentenceWidget::exitSearchModeEvent()
{
    m_view->setFilterText(QString());
}

void CVZFrequentSentenceWidget::searchButtonOnClick()
{
    m_view->setFilterText(m_searchLine->text());
}

void CVZFrequentSentenceWidget::addFreSentenceClick()
{
    if (m_view->hasNoMyGroup()) {
        showMessage(tr(kSentenceNoGroupText), nullptr);
        return;
    }
    CVZFrequentSentenceEditWidget dialog(handler(), nullptr);
    dialog.setMode(CVZFrequentSentenceEditWidget::ModeAdd);
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid() && current.data(kKindRole).toInt() == kMyGroup &&
        current.data(kIdRole).toInt() != -1)
        dialog.setGroupId(current.data(kIdRole).toInt());
    if (dialog.exec() != QDialog::Accepted)
        return;
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core != nullptr &&
        core->addFrequentSentence(dialog.groupId(), toUtf8(dialog.title()), toUtf8(dialog.content())) != -1)
        showLoading();
}

void CVZFrequentSentenceWidget::addFreSentenceGroupClick()
{
    CVZFrequentSenteneGroupEditWidget dialog(nullptr);
    dialog.setMode(CVZFrequentSenteneGroupEditWidget::ModeAdd);
    if (dialog.exec() != QDialog::Accepted)
        return;
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core != nullptr && core->addFrequentSentenceGroup(toUtf8(dialog.groupName())) == 0)
        showLoading();
}

void CVZFrequentSentenceWidget::modifyFreSentenceClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    const int kind = current.data(kKindRole).toInt();
    if (kind == kMyGroup) {
        CVZFrequentSenteneGroupEditWidget dialog(nullptr);
        dialog.setMode(CVZFrequentSenteneGroupEditWidget::ModeModify);
        dialog.setGroupId(current.data(kIdRole).toInt());
        dialog.setGroupName(current.data(kNameOrContentRole).toString());
        if (dialog.exec() != QDialog::Accepted)
            return;
        IVZOnlineClerkMainDialogHandler* core = handler();
        if (core != nullptr &&
            core->updateFrequentSentenceGroup(dialog.groupId(), toUtf8(dialog.groupName())))
            showLoading();
    } else if (kind >= kMySentence) {
        int sentenceId = -1;
        int groupId = -1;
        QString text;
        QString content;
        // A public sentence leaves both ids unset: it is not the clerk's to change.
        m_view->currentSentence(sentenceId, groupId, text, content);
        if (sentenceId == -1 || groupId == -1)
            return;
        CVZFrequentSentenceEditWidget dialog(handler(), this);
        dialog.setMode(CVZFrequentSentenceEditWidget::ModeModify);
        dialog.setGroupId(groupId);
        dialog.setTitle(text);
        dialog.setContent(content);
        if (dialog.exec() != QDialog::Accepted)
            return;
        IVZOnlineClerkMainDialogHandler* core = handler();
        if (core != nullptr && core->updateFrequentSentence(groupId, dialog.groupId(), sentenceId,
                                                            toUtf8(dialog.title()), toUtf8(dialog.content())))
            showLoading();
    }
}

void CVZFrequentSentenceWidget::deleteFreSentenceClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    const int kind = current.data(kKindRole).toInt();
    if (kind == kMyGroup) {
        const int groupId = current.data(kIdRole).toInt();
        if (groupId == -1)
            return;
        CVZMessageBox box(tr(kSentenceMessageTitle), tr(kSentenceDeleteGroupText),
                          CVZMessageBox::kOk | CVZMessageBox::kCancel, this);
        if (box.exec() != QDialog::Accepted)
            return;
        IVZOnlineClerkMainDialogHandler* core = handler();
        if (core != nullptr && core->deleteFrequentSentenceGroup(groupId))
            showLoading();
    } else if (kind == kMySentence) {
        int sentenceId = -1;
        int groupId = -1;
        QString text;
        QString content;
        m_view->currentSentence(sentenceId, groupId, text, content);
        if (sentenceId == -1 || groupId == -1)
            return;
        CVZMessageBox box(tr(kSentenceMessageTitle), tr(kSentenceDeleteText),
                          CVZMessageBox::kOk | CVZMessageBox::kCancel, this);
        if (box.exec() != QDialog::Accepted)
            return;
        IVZOnlineClerkMainDialogHandler* core = handler();
        if (core != nullptr && core->deleteFrequentSentence(groupId, sentenceId))
            showLoading();
    }
}

void CVZFrequentSentenceWidget::refreshFreSentenceClick()
{
    // Without a core no answer would enable the button again.
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    if (m_publicWebsiteId > 0) {
        m_toolBar->setButtonsDisabled(true);
        core->checkoutWebsiteSentences(m_publicWebsiteId);
    }
    if (!m_mySentencesLoaded) {
        m_toolBar->setButtonsDisabled(true);
        core->checkoutMySentences();
    }
}

void CVZFrequentSentenceWidget::showLoading()
{
    if (m_loading == nullptr) {
        m_loading = new CVZSynchronousLoadingWidget(this);
        m_loading->setObjectName(QStringLiteral("sentenceLoading"));
    }
    m_loading->start();
}

void CVZFrequentSentenceWidget::onHideLoading()
{
    if (m_loading != nullptr)
        m_loading->setFinished();
}
