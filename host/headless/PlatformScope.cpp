// The test hooks' session scope.
#include "host/headless/Platform.h"

KrPlatformScope::KrPlatformScope(std::shared_ptr<const kr::store::Model> model, std::wstring user,
                                 std::string path)
    : m_savedUser(KrCurrentPlatform().CurrentUser()) {
    // A failed open does not throw; callers check Result() before they use Db().
    m_hr = KrCurrentPlatform().Open(path, std::move(model));
    KrCurrentPlatform().SetCurrentUser(std::move(user));
}

// Closes the session before restoring the user, the reverse of the constructor.
KrPlatformScope::~KrPlatformScope() {
    KrCurrentPlatform().Close();
    KrCurrentPlatform().SetCurrentUser(std::move(m_savedUser));
}
