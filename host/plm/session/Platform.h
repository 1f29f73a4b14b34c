// The platform session of this process: the product database, the model, the user who is logged
// on, the application's name and the system folders. The platform keeps exactly one such session
// per process (as the real one does); every host platform object reaches the database through it
// and refers to stored data only by identity, so closing or reopening the session leaves old
// objects answering failures rather than dangling.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"

// The folders CSystemPathHelper hands out: folders of the client's data root (tests: temp folders).
struct KrSystemFolders {
    std::wstring application;     // the application's own folder
    std::wstring appConfig;       // the application configuration folder
    std::wstring appUserData;     // the application user-data folder
    std::wstring systemUserData;  // the system user-data folder
    std::wstring system;          // the system folder
    std::wstring systemConfig;    // the system configuration folder
    std::wstring templateServer;  // the template store's server folder
};

class KrPlatform {
public:
    KrPlatform();
    ~KrPlatform();
    KrPlatform(const KrPlatform&) = delete;
    KrPlatform& operator=(const KrPlatform&) = delete;

    // Opens a database (a UTF-8 native path, or ":memory:") under the model, closing the session
    // open before. The current user is kept. E_INVALIDARG without a model; E_FAIL when the database
    // cannot be opened (OpenError tells why; nothing is open then).
    HRESULT Open(std::string_view path, std::shared_ptr<const kr::store::Model> model);
    void Close();
    const std::string& OpenError() const { return m_openError; }
    bool IsOpen() const { return m_db != nullptr; }

    // Null while no session is open.
    kr::store::Database* Database() { return m_db.get(); }
    const kr::store::Model* Model() const { return m_model.get(); }
    std::shared_ptr<const kr::store::Model> SharedModel() const { return m_model; }
    // Grows with every Open and Close: objects remember the session they were made in.
    std::uint64_t Session() const { return m_session; }

    // The user's login name; empty: nobody logged on (every right is refused).
    const std::wstring& CurrentUser() const { return m_user; }
    void SetCurrentUser(std::wstring name) { m_user = std::move(name); }

    const std::wstring& ApplicationName() const { return m_application; }  // "krclient" by default
    void SetApplicationName(std::wstring name) { m_application = std::move(name); }

    const KrSystemFolders& Folders() const { return m_folders; }
    void SetFolders(KrSystemFolders folders) { m_folders = std::move(folders); }

private:
    std::unique_ptr<kr::store::Database> m_db;
    std::shared_ptr<const kr::store::Model> m_model;
    std::uint64_t m_session = 0;
    std::string m_openError;
    std::wstring m_user;
    std::wstring m_application = L"krclient";
    KrSystemFolders m_folders;
};

// The process's session.
KrPlatform& KrCurrentPlatform();
