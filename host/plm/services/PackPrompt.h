// What the pack tool asks the user. Packing asks for the package options (the folder the package
// goes to and three options) through the prompt the client registers (krclient shows the module's
// CProductPackageOptionDlg); without one it packs with the options on into "Packages" of the system
// user-data folder. Unpacking asks for the package file with the kit's file dialog ("Open").
#pragma once

#include <KrPlatform.h>

#include <functional>
#include <string>

struct KrPackageOptions {
    std::wstring folder;              // the folder the package is written to
    bool onlyCurrentRevision = true;  // else every revision the structure reaches
    bool objectState = true;          // else unpacked objects come in the design state
    bool objectManager = true;        // else the objects' managers are not packed
};

// S_OK with the options chosen, S_FALSE when the user cancelled, or a failure.
using KrPackageOptionsPrompt = std::function<HRESULT(KrPackageOptions& options)>;

// Registers the prompt in place of the one before (empty: none), and hands back that one.
KrPackageOptionsPrompt KrSetPackageOptionsPrompt(KrPackageOptionsPrompt prompt);

class KrPackageOptionsPromptScope {
public:
    explicit KrPackageOptionsPromptScope(KrPackageOptionsPrompt prompt)
        : m_before(KrSetPackageOptionsPrompt(std::move(prompt))) {}
    ~KrPackageOptionsPromptScope() { KrSetPackageOptionsPrompt(std::move(m_before)); }
    KrPackageOptionsPromptScope(const KrPackageOptionsPromptScope&) = delete;
    KrPackageOptionsPromptScope& operator=(const KrPackageOptionsPromptScope&) = delete;

private:
    KrPackageOptionsPrompt m_before;
};

// The options of the next pack: the registered prompt's answer, or the defaults without one.
// S_FALSE: cancelled.
HRESULT KrAskPackageOptions(KrPackageOptions& options);

// The package to unpack, chosen in the file dialog (it opens on the user's documents folder).
// S_FALSE: cancelled.
HRESULT KrAskPackageToUnpack(std::wstring& path);
