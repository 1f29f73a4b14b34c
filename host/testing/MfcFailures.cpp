/*
 * Keeps an atomic count of failures still to inject, which the installed check uses up one at a
 * time, from whichever thread calls it.
 */
#include "host/testing/MfcFailures.h"

#include <atomic>

#include "host/mfc/Mfc.h"

namespace {

std::atomic<int>& InitFailures() {
    static std::atomic<int> failures{0};
    return failures;
}

bool TakeInitFailure() {
    // A failed exchange reloads n, so concurrent callers never take the count below zero.
    for (int n = InitFailures().load(); n > 0;)
        if (InitFailures().compare_exchange_weak(n, n - 1)) return true;
    return false;
}

}  // namespace

void KrSetExtensionInitFailures(int calls) {
    InitFailures().store(calls < 0 ? 0 : calls);
    KrSetExtensionInitCheck(&TakeInitFailure);
}

int KrExtensionInitFailures() { return InitFailures().load(); }
