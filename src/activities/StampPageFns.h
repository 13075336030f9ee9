#pragma once
// The hook targets of the four stamping pages: each page's init, next-page
// override and throb override lists call these, and they reach the page's
// hero controller through the book (which hero is the class's; which page
// shows it is the book's m_aStampingPages).
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"

namespace pb {

class StampPageFns : public Behaviour {
public:
    explicit StampPageFns(TheBook::STAMPING_PAGE eHero) : m_eHero(eHero) {}
    void InitFn();
    void OnClickNextPage();
    void OverrideNextButtonThrob();

protected:
    template <class T> static void ReflectHooks(TypeBuilder<T>& t);

private:
    TheBook::STAMPING_PAGE m_eHero;
};

class StampFarmerPageFns : public StampPageFns {
public:
    StampFarmerPageFns() : StampPageFns(TheBook::STAMPING_PAGE::FARMER) {}
    static void Reflect(TypeBuilder<StampFarmerPageFns>& t);
};

class StampFloristPageFns : public StampPageFns {
public:
    StampFloristPageFns() : StampPageFns(TheBook::STAMPING_PAGE::FLORIST) {}
    static void Reflect(TypeBuilder<StampFloristPageFns>& t);
};

class StampShopPageFns : public StampPageFns {
public:
    StampShopPageFns() : StampPageFns(TheBook::STAMPING_PAGE::SHOP) {}
    static void Reflect(TypeBuilder<StampShopPageFns>& t);
};

class StampFrustratedPageFns : public StampPageFns {
public:
    StampFrustratedPageFns() : StampPageFns(TheBook::STAMPING_PAGE::FRUSTRATION) {}
    static void Reflect(TypeBuilder<StampFrustratedPageFns>& t);
};

} // namespace pb
