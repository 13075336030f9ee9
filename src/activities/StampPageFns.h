#pragma once
// The hook targets of the four stamping pages: each page's init, next-page
// override and throb override lists call these, and they reach the page's
// hero controller through the book.
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"

namespace pb {

class StampPageFns : public Behaviour {
public:
    explicit StampPageFns(TheBook::PAGE_ID ePage) : m_ePage(ePage) {}
    void InitFn();
    void OnClickNextPage();
    void OverrideNextButtonThrob();

protected:
    template <class T> static void ReflectHooks(TypeBuilder<T>& t);

private:
    TheBook::PAGE_ID m_ePage;
};

class StampFarmerPageFns : public StampPageFns {
public:
    StampFarmerPageFns() : StampPageFns(TheBook::PAGE_ID::STAMP_FARMER) {}
    static void Reflect(TypeBuilder<StampFarmerPageFns>& t);
};

class StampFloristPageFns : public StampPageFns {
public:
    StampFloristPageFns() : StampPageFns(TheBook::PAGE_ID::STAMP_FLORIST) {}
    static void Reflect(TypeBuilder<StampFloristPageFns>& t);
};

class StampShopPageFns : public StampPageFns {
public:
    StampShopPageFns() : StampPageFns(TheBook::PAGE_ID::STAMP_SHOP) {}
    static void Reflect(TypeBuilder<StampShopPageFns>& t);
};

class StampFrustratedPageFns : public StampPageFns {
public:
    StampFrustratedPageFns() : StampPageFns(TheBook::PAGE_ID::STAMP_FRUSTRATION) {}
    static void Reflect(TypeBuilder<StampFrustratedPageFns>& t);
};

} // namespace pb
