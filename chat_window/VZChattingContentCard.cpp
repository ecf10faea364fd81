// The chat panel's side of the visitor card: opening it for the shown
// visitor, passing the core's answer on while it is open, and saving what
// the clerk confirmed.
#include "VZChattingContent.h"

#include "VZVisitorCardWidget.h"

#include <QPointer>

namespace vzchatcard {

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace vzchatcard

void CVZChattingContent::onShowVisitorCard()
{
    const SVZContactKey key = m_currentContact->key();
    if (key.kind != CVZContact::KindVisitor || key.id == -1)
        return;
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    if (m_visitorCard == nullptr)
        m_visitorCard = new CVZVisitorCardWidget(this);
    m_visitorCard->clear();
    m_visitorCard->setHandler(core);
    // Taken now: the core may show another visitor while the card is open,
    // and its card is not this one's.
    m_cardVisitor = key;
    core->refreshProducts(key);
    // The window and this panel may go while the card runs (the account
    // signed in elsewhere): nothing of them is used after that.
    const QPointer<CVZChattingContent> self(this);
    const int answer = m_visitorCard->exec();
    if (self.isNull())
        return;
    m_cardVisitor = SVZContactKey();
    m_visitorCard->setHandler(nullptr);
    if (answer != QDialog::Accepted)
        return;
    core = handler();
    if (core == nullptr)
        return;
    using vzchatcard::utf8;
    CVZVisitorCardWidget& card = *m_visitorCard;
    const std::vector<CVZProduct>* products = card.attentionProducts();
    core->saveVisitorCard(key, utf8(card.visitorName()), utf8(card.telephone()), utf8(card.mobilePhone()),
                          utf8(card.faxNumber()), utf8(card.qq()), utf8(card.msn()), utf8(card.email()),
                          utf8(card.address()), utf8(card.company()), utf8(card.remarks()),
                          products != nullptr ? *products : std::vector<CVZProduct>());
}

void CVZChattingContent::setVisitorCard(int32_t code, TVZVisitorRefer visitor)
{
    if (m_visitorCard == nullptr || m_cardVisitor == SVZContactKey())
        return;
    // A failure names no visitor and leaves the card as it is; an answer
    // about another visitor is an earlier opening's.
    if (visitor->key() != SVZContactKey() && visitor->key() != m_cardVisitor)
        return;
    m_visitorCard->setVisitorCard(code, std::move(visitor));
}
