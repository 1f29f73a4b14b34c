// CCslTransactionRef: a transaction (or a savepoint inside one) of the session's database.
#include <ObjectModelAccess.h>

#include "host/plm/errors/ErrorService.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/StoreText.h"

struct CCslTransactionRef::Impl {
    std::uint64_t session = 0;
    int depth = 0;  // the database's nesting depth while this transaction is open; 0: not open

    // The database while this transaction is the innermost open one.
    kr::store::Database* Innermost() const {
        KrPlatform& platform = KrCurrentPlatform();
        // Depth numbers start over in another database, so the session must match too; otherwise a
        // level of a reopened database could be taken for this one.
        if (depth == 0 || session != platform.Session() || platform.Database() == nullptr) return nullptr;
        kr::store::Database* db = platform.Database();
        // With levels 1 and 2 open, the object of level 1 gets null here, so its Commit answers
        // E_UNEXPECTED until level 2 has ended.
        return db->TransactionDepth() == depth ? db : nullptr;
    }
};

namespace {

HRESULT Report(const kr::store::Status& status, const wchar_t* where) {
    const HRESULT hr = KrHresultOf(status);
    if (FAILED(hr)) KrCollectError(hr, nullptr, where, {kr::store::FromUtf8(status.message())});
    return hr;
}

}  // namespace

CCslTransactionRef::CCslTransactionRef(LONG, IDispatch*) : m_pImpl(new Impl) {}

CCslTransactionRef::~CCslTransactionRef() {
    // Destroyed while open: everything done since Begin is undone, inner levels left open included.
    KrPlatform& platform = KrCurrentPlatform();
    if (m_pImpl->depth != 0 && m_pImpl->session == platform.Session() && platform.Database() != nullptr) {
        kr::store::Database* db = platform.Database();
        // An object at depth 1 with levels 2 and 3 still open rolls back three times and stops at
        // depth 0.
        while (db->TransactionDepth() >= m_pImpl->depth) {
            // A failed rollback may leave the depth as it was, and the loop would then not end.
            if (!db->Rollback().ok()) break;
        }
    }
    delete m_pImpl;
}

HRESULT CCslTransactionRef::Prepare(IDispatch*) { return m_pImpl->depth == 0 ? S_OK : E_UNEXPECTED; }

HRESULT CCslTransactionRef::Begin() {
    KrPlatform& platform = KrCurrentPlatform();
    if (m_pImpl->depth != 0 || platform.Database() == nullptr) return E_UNEXPECTED;
    kr::store::Database* db = platform.Database();
    HRESULT hr = Report(db->Begin(), L"CCslTransactionRef::Begin");
    if (FAILED(hr)) return hr;
    m_pImpl->session = platform.Session();
    m_pImpl->depth = db->TransactionDepth();
    return S_OK;
}

HRESULT CCslTransactionRef::Commit() {
    kr::store::Database* db = m_pImpl->Innermost();
    if (db == nullptr) return E_UNEXPECTED;
    HRESULT hr = Report(db->Commit(), L"CCslTransactionRef::Commit");
    // A failed commit keeps the depth, so Rollback or the destructor can still undo the level.
    if (SUCCEEDED(hr)) m_pImpl->depth = 0;
    return hr;
}

HRESULT CCslTransactionRef::Rollback() {
    kr::store::Database* db = m_pImpl->Innermost();
    if (db == nullptr) return E_UNEXPECTED;
    HRESULT hr = Report(db->Rollback(), L"CCslTransactionRef::Rollback");
    // Cleared even on failure: the object gives up the level, may Begin again, and its destructor
    // leaves the database alone.
    m_pImpl->depth = 0;
    return hr;
}
