// The process's platform session.
#include "host/plm/session/Platform.h"

KrPlatform::KrPlatform() = default;
KrPlatform::~KrPlatform() = default;

HRESULT KrPlatform::Open(std::string_view path, std::shared_ptr<const kr::store::Model> model) {
    if (!model) return E_INVALIDARG;
    // Comes after the model check: a call without a model leaves the open session as it is, while
    // a database that fails to open leaves none.
    Close();
    kr::store::Result<kr::store::Database> db = kr::store::Database::Open(path);
    if (!db) {
        m_openError = db.status().message();
        return E_FAIL;
    }
    m_openError.clear();
    m_db = std::make_unique<kr::store::Database>(std::move(db).value());
    m_model = std::move(model);
    return S_OK;
}

void KrPlatform::Close() {
    // Counted even when nothing is open, so objects made in an earlier session no longer match.
    ++m_session;
    m_db.reset();
    m_model.reset();
}

KrPlatform& KrCurrentPlatform() {
    static KrPlatform platform;
    return platform;
}
