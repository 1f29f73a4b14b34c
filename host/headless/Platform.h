// Test and client access to the platform session and to what the error service showed.
//
//   KrPlatformScope platform(model, L"designer");    // ":memory:" database, user logged on
//   ... run a behaviour ...
//   ASSERT_EQ(KrShownErrors().size(), 1u);
//   EXPECT_EQ(KrShownErrors()[0].records[0].code, static_cast<HRESULT>(0x83060101));
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/plm/errors/ErrorDisplays.h"
#include "host/plm/session/Platform.h"

// Opens the process's session on the model for the life of the scope and logs the user on; at the
// end the session is closed and the user who was logged on before is back.
class KrPlatformScope {
public:
    explicit KrPlatformScope(std::shared_ptr<const kr::store::Model> model, std::wstring user = {},
                             std::string path = ":memory:");
    ~KrPlatformScope();
    KrPlatformScope(const KrPlatformScope&) = delete;
    KrPlatformScope& operator=(const KrPlatformScope&) = delete;

    // What the open answered (S_OK, or why there is no session).
    HRESULT Result() const { return m_hr; }
    kr::store::Database& Db() const { return *KrCurrentPlatform().Database(); }

private:
    HRESULT m_hr;
    std::wstring m_savedUser;
};

// Logs another user on for the life of the scope (empty: nobody).
class KrCurrentUserScope {
public:
    explicit KrCurrentUserScope(std::wstring user) : m_saved(KrCurrentPlatform().CurrentUser()) {
        KrCurrentPlatform().SetCurrentUser(std::move(user));
    }
    ~KrCurrentUserScope() { KrCurrentPlatform().SetCurrentUser(std::move(m_saved)); }
    KrCurrentUserScope(const KrCurrentUserScope&) = delete;
    KrCurrentUserScope& operator=(const KrCurrentUserScope&) = delete;

private:
    std::wstring m_saved;
};
