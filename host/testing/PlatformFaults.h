// Fails one platform call on purpose: for the life of the scope every class creation through the
// registry and every statement, begin and commit of the database counts as one call, and the
// call numbered failAt (from 1) fails, once. With failAt 0 nothing fails, and Calls() tells how
// many calls the work made, so that a test can then fail each of them in turn:
//
//   int calls;
//   { KrPlatformFaults count(db); RunIt(); calls = count.Calls(); }
//   for (int k = 1; k <= calls; ++k) { ...fresh world...; KrPlatformFaults fault(db, k); RunIt(); ... }
#pragma once

#include <functional>

#include "host/com/ClassRegistry.h"
#include "host/plm/store/Database.h"

class KrPlatformFaults {
public:
    explicit KrPlatformFaults(kr::store::Database& db, int failAt = 0) : m_db(db), m_failAt(failAt) {
        KrSetCreationFault([this](REFCLSID) { return Next() ? E_OUTOFMEMORY : S_OK; });
        m_db.SetFault([this] { return Next(); });
    }
    ~KrPlatformFaults() {
        KrSetCreationFault(nullptr);
        m_db.SetFault(nullptr);
    }
    KrPlatformFaults(const KrPlatformFaults&) = delete;
    KrPlatformFaults& operator=(const KrPlatformFaults&) = delete;

    int Calls() const { return m_calls; }
    bool Failed() const { return m_failAt != 0 && m_calls >= m_failAt; }

private:
    bool Next() { return ++m_calls == m_failAt; }

    kr::store::Database& m_db;
    int m_failAt;
    int m_calls = 0;
};
