#pragma once
// What the web-site management asks of the frequent-sentence management when
// the site list arrives: the clerk's personal phrases once, then each site's
// phrases. The sentence management implements it; until it exists nothing is
// attached and the requests are not made. GUI thread only.

class IVZFrequentSentences
{
public:
    virtual void checkoutMyPhraseList() = 0;
    virtual void checkoutFrequentSentenceList(int websiteId) = 0;

protected:
    ~IVZFrequentSentences() = default;
};
