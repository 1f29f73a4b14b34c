// The platform session of the client program: the data root's database opened under the model,
// the folders handed to the platform, the logged-on user.
#pragma once

#include <string>

#include "DataRoot.h"

// Opens the platform on the data root. A root without a database gets one made from the sample's
// product data. Throws std::runtime_error naming the file at fault.
void KrOpenClientSession(const KrDataRoot& root, const std::string& sampleFolder, const std::wstring& user);
void KrCloseClientSession();

class KrModule;

// While it lives, the platform's copy of a part calls the module's part-copy callback
// (CToolsExport::PartCopy(VARIANT*, VARIANT*)) when the module exports it; a module without it
// leaves copies as the platform makes them. Removed before the module is unloaded.
class KrModulePartCopy {
public:
    explicit KrModulePartCopy(const KrModule& module);
    ~KrModulePartCopy();
    KrModulePartCopy(const KrModulePartCopy&) = delete;
    KrModulePartCopy& operator=(const KrModulePartCopy&) = delete;
    bool Registered() const { return m_registered; }

private:
    bool m_registered = false;
};

// While it lives, the pack tool asks for its package options (the folder and the three options)
// with the module's exported options dialog (CProductPackageOptionDlg), when the module exports it;
// without it the pack tool packs with its defaults. Removed before the module is unloaded.
class KrModulePackageOptions {
public:
    explicit KrModulePackageOptions(const KrModule& module);
    ~KrModulePackageOptions();
    KrModulePackageOptions(const KrModulePackageOptions&) = delete;
    KrModulePackageOptions& operator=(const KrModulePackageOptions&) = delete;
    bool Registered() const { return m_registered; }

private:
    bool m_registered = false;
};

// While it lives, the report engine asks the module's propagation rule
// (CBomExport::PropagationRuleForReport) about every next node of a report's walk, when the module
// exports it; without it every next node is taken. Removed before the module is unloaded.
class KrModuleReportRule {
public:
    explicit KrModuleReportRule(const KrModule& module);
    ~KrModuleReportRule();
    KrModuleReportRule(const KrModuleReportRule&) = delete;
    KrModuleReportRule& operator=(const KrModuleReportRule&) = delete;
    bool Registered() const { return m_registered; }

private:
    bool m_registered = false;
};
