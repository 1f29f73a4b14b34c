// The owning guards: what they free, when, and what they leave alone.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/ListAutoClean.h"
#include "frame/PtrAutoClean.h"
#include "frame/VARIANTArrayAutoClean.h"
#include "host/com/ComObject.h"

namespace {

// Tests three guards that free at the end of a scope what a caller's variable holds: a list of
// pointers, a single pointer and an array of VARIANTs. The guards work on the caller's variable
// itself, so they see what it holds at the end and not what it held when they were made. Objects
// that count their own destruction show that each is freed once, or not at all when the guard is
// told to keep.
struct Counted {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    virtual ~Counted() { ++*m_deaths; }
    int* m_deaths;
};

// Its own counter moves only if the delete through a Counted pointer reaches the derived
// destructor.
struct DerivedCounted : Counted {
    DerivedCounted(int* deaths, int* derivedDeaths) : Counted(deaths), m_derived(derivedDeaths) {}
    ~DerivedCounted() override { ++*m_derived; }
    int* m_derived;
};

TEST(ListAutoClean, DeletesEveryObjectSkipsNullsAndLeavesTheListEmptyButUsable) {
    int deaths = 0, derived = 0;
    // Four entries, two of them null: two deaths in all, one of them also counted as derived.
    std::list<Counted*> lst{new Counted(&deaths), nullptr, new DerivedCounted(&deaths, &derived), nullptr};
    { CListAutoClean<Counted> guard(lst); }
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(derived, 1);  // through the virtual destructor
    EXPECT_TRUE(lst.empty());
    lst.push_back(new Counted(&deaths));
    { CListAutoClean<Counted> guard(lst); }
    EXPECT_EQ(deaths, 3);
}

TEST(ListAutoClean, EmptyOrKeptListsAreLeftAlone) {
    std::list<Counted*> empty;
    { CListAutoClean<Counted> guard(empty); }
    EXPECT_TRUE(empty.empty());

    int deaths = 0;
    std::list<Counted*> kept{new Counted(&deaths), new Counted(&deaths)};
    {
        CListAutoClean<Counted> guard(kept);
        // Set after the guard was made: keep is looked at when the scope ends, so a function can
        // decide late to hand its list on.
        guard.keep = true;
    }
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(kept.size(), 2u);
    { CListAutoClean<Counted> guard(kept); }
    EXPECT_EQ(deaths, 2);
}

TEST(PtrAutoClean, FreesWhatTheVariableHoldsAtTheEndOnce) {
    int deaths = 0;
    Counted* p = nullptr;
    { CPtrAutoClean<Counted> guard(&p); }  // null: nothing to do
    EXPECT_EQ(deaths, 0);

    Counted* first = new Counted(&deaths);
    {
        // The guard gets the address of p while p is still null. It deletes only the second
        // object, the first being deleted by hand, which makes two deaths.
        CPtrAutoClean<Counted> guard(&p);
        p = first;
        delete p;  // the function frees the first itself and puts a second one in
        p = new Counted(&deaths);
    }
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(p, nullptr);
}

TEST(PtrAutoClean, KeepsWhenToldAndFreesWhenAnExceptionPasses) {
    int deaths = 0;
    Counted* p = new Counted(&deaths);
    { CPtrAutoClean<Counted> guard(&p, true); }
    EXPECT_EQ(deaths, 0);
    // With keep the variable is not reset either, so the caller still owns a valid object; the
    // next block frees it.
    EXPECT_NE(p, nullptr);
    EXPECT_THROW(
        {
            CPtrAutoClean<Counted> guard(&p);
            throw std::runtime_error("out");
        },
        std::runtime_error);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(p, nullptr);
}

// The count goes up when the last reference is released, so it shows that clearing a VARIANT
// really let go of its interface.
struct Probe final : KrComObject<IDispatch> {
    explicit Probe(int* released) : m_released(released) {}
    ~Probe() override { ++*m_released; }
    int* m_released;
};

TEST(VARIANTArrayAutoClean, ClearsInterfacesAndStringsAlsoWhenAnExceptionPasses) {
    int released = 0;
    auto run = [&](bool fail) {
        VARIANT* args = new VARIANT[3];
        // Must come before anything can clear the array: new leaves the VARIANTs uninitialised,
        // and a random vt could make clearing free a wild pointer.
        for (int i = 0; i < 3; ++i) VariantInit(&args[i]);
        CVARIANTArrayAutoClean guard(&args, 3);
        args[0].vt = VT_DISPATCH;
        // The VARIANT takes over the new object's single reference, so clearing it destroys the
        // Probe.
        args[0].pdispVal = new Probe(&released);
        args[1].vt = VT_UNKNOWN;
        args[1].punkVal = new Probe(&released);
        args[2].vt = VT_BSTR;
        args[2].bstrVal = SysAllocString(L"freed by the guard");  // a leak would show under ASan
        if (fail) throw std::runtime_error("script failed");
    };
    run(false);
    EXPECT_EQ(released, 2);
    EXPECT_THROW(run(true), std::runtime_error);
    // Each run releases two probes, so the throwing run brings the total from 2 to 4.
    EXPECT_EQ(released, 4);
}

TEST(VARIANTArrayAutoClean, KeptOrEmptyArraysAreLeftAlone) {
    int released = 0;
    VARIANT* args = new VARIANT[1];
    VariantInit(&args[0]);
    args[0].vt = VT_DISPATCH;
    args[0].pdispVal = new Probe(&released);
    { CVARIANTArrayAutoClean guard(&args, 1, true); }
    EXPECT_EQ(released, 0);
    { CVARIANTArrayAutoClean guard(&args, 0); }
    // A count of 0 leaves the array itself in place as well; the next guard still uses it and is
    // the one that frees it.
    EXPECT_EQ(released, 0);
    { CVARIANTArrayAutoClean guard(&args, 1); }
    EXPECT_EQ(released, 1);

    // A null array must be skipped even though the count says 3.
    VARIANT* none = nullptr;
    { CVARIANTArrayAutoClean guard(&none, 3); }
}

}  // namespace
