// The pack tool (CLSID_KrPackTool). pack asks for the package options (PackPrompt.h) and writes the
// product with the structure below it (the product-structure tree, type 1) into one package
// (PackageFile.h) in the chosen folder: the objects, links and lifecycle states, and the stored
// files of the packed documents. Objects whose class the package filter ("PackageFilter.xml" in
// SysCfg\CommCfg of the system user-data folder) does not list stay out, with everything reached
// only through them. unpack asks for the package with the file dialog and brings it back below the
// target object: every object and link gets a new identity, the root is joined to the target by
// the first link class that takes both, and the stored files go into the document store of the
// argument under the new documents' identities, all or nothing.
#include <KrPlatform.h>
#include <ObjectModelAccess.h>
#include <XmlIo.h>
#include <afx.h>

#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/documents/DocumentStore.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/services/GraphTraversal.h"
#include "host/plm/services/PackPrompt.h"
#include "host/plm/services/PackageFile.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/ProductData.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/views/UiArray.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace {

using kr::store::Id;

const HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);
const HRESULT kCorrupt = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

// The property that names an object's manager: the user who made it.
constexpr const wchar_t* kManagerProperty = L"creator";

// The classes the filter lists; none when there is no filter (everything is packed).
HRESULT ReadFilter(std::optional<std::set<std::wstring>>& classes) {
    std::wstring path =
        KrCurrentPlatform().Folders().systemUserData + L"\\SysCfg\\CommCfg\\PackageFilter.xml";
    std::string native = KrResolvePath(path);
    std::error_code ec;
    if (native.empty() || !std::filesystem::exists(native, ec)) return S_OK;
    classes.emplace();
    try {
        CXmlReader reader;
        reader.LoadFile(path.c_str());
        while (reader.Read()) {
            if (reader.GetNodeName() != L"UFilterClass") continue;
            while (reader.ReadAttribute())
                if (reader.GetAttrbuteName() == L"NAME") {
                    std::wstring name(reader.GetAttrbuteValue().GetString());
                    for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
                    classes->insert(name);
                }
        }
    } catch (CException* e) {
        e->Delete();
        return kCorrupt;
    }
    return S_OK;
}

bool Listed(const std::optional<std::set<std::wstring>>& classes, std::wstring cls) {
    if (!classes) return true;
    for (wchar_t& c : cls) c = static_cast<wchar_t>(towlower(c));
    return classes->count(cls) > 0;
}

HRESULT StatusHr(const kr::store::Status& s) { return KrHresultOf(s); }

struct PackRun {
    const kr::store::Database& db;
    kr::store::Database& out;
    const std::optional<std::set<std::wstring>>& filter;
    const KrPackageOptions& options;
    std::set<Id> packed, links;
};

// Copies the object into the package's database (once), keeping its identity; without the state
// or the manager when the options leave them out.
HRESULT PackObject(PackRun& run, Id id) {
    if (!run.packed.insert(id).second) return S_OK;
    auto record = run.db.GetObject(id);
    if (!record) return StatusHr(record.status());
    auto properties = run.db.GetProperties(id);
    if (!properties) return StatusHr(properties.status());
    kr::store::NewObject object;
    object.id = id;
    object.className = record->className;
    for (kr::store::Property& p : *properties)
        if (run.options.objectManager || !kr::store::SameName(p.name, kManagerProperty))
            object.properties.push_back(std::move(p));
    object.state = run.options.objectState && record->state ? record->state->name : L"";
    object.revision = record->revision;
    object.isolatedRevision = record->isolatedRevision;
    object.created = record->created;
    object.modified = record->modified;
    auto made = run.out.CreateObject(object);
    return made ? S_OK : StatusHr(made.status());
}

// Whether the object goes into the package: its class is listed, and with only the current
// revisions it is no revision cut off from its chain.
HRESULT Wanted(PackRun& run, Id id, bool& wanted) {
    auto record = run.db.GetObject(id);
    if (!record) return StatusHr(record.status());
    wanted = Listed(run.filter, record->className) &&
             !(run.options.onlyCurrentRevision && record->isolatedRevision);
    return S_OK;
}

HRESULT PackNode(PackRun& run, const KrTraversedNode& node) {
    HRESULT hr = PackObject(run, node.object);
    if (FAILED(hr)) return hr;
    for (const KrTraversedNode& next : node.next) {
        bool wanted = false;
        if (FAILED(hr = Wanted(run, next.object, wanted))) return hr;
        if (!wanted) continue;
        if (FAILED(hr = PackNode(run, next))) return hr;
        if (!run.links.insert(next.link).second) continue;
        auto link = run.db.GetLink(next.link);
        if (!link) return StatusHr(link.status());
        auto attributes = run.db.GetProperties(next.link);
        if (!attributes) return StatusHr(attributes.status());
        kr::store::NewLink copy{
            link->linkClass,        link->a,     link->roleA, link->b,       link->roleB,
            std::move(*attributes), link->order, link->id,    link->created, link->modified};
        auto made = run.out.CreateLink(copy);
        if (!made) return StatusHr(made.status());
    }
    return S_OK;
}

// The document store's folder of the platform (where pack finds the stored files).
std::wstring PlatformStoreFolder() {
    CComPtr<IKrOtlQuarn> pQuarn;
    if (FAILED(CQuarnHelper::GetAvailableQuarn(&pQuarn, 0)) || !pQuarn) return {};
    return KrQuarnFolder(pQuarn);
}

// The files kept for each packed object: "<store>\<id>\<file name>".
void AddStoredFiles(const std::set<Id>& packed, KrPackageWriter& writer) {
    const std::wstring store = PlatformStoreFolder();
    if (store.empty()) return;
    for (Id id : packed) {
        const std::string folder = KrResolvePath(store + L"\\" + std::to_wstring(id));
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) continue;
        std::set<std::string> names;  // in name order, so packages of the same data are the same
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec)) names.insert(entry.path().filename().string());
        for (const std::string& name : names)
            writer.AddFile(id, KrFromUtf8(name), (std::filesystem::path(folder) / name).string());
    }
}

HRESULT Pack(VARIANT* pProduct) {
    if (pProduct == nullptr || pProduct->vt != VT_DISPATCH || pProduct->pdispVal == nullptr)
        return E_INVALIDARG;
    kr::store::Database* db = KrCurrentPlatform().Database();
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (db == nullptr || model == nullptr) return E_UNEXPECTED;
    const Id product = KrIdOf(pProduct->pdispVal);
    if (product == kr::store::kNoId) return E_INVALIDARG;
    if (auto live = db->LiveObject(product); !live) return StatusHr(live);

    KrPackageOptions options;
    HRESULT hr = KrAskPackageOptions(options);
    if (hr == S_FALSE) return kCancelled;
    if (FAILED(hr)) return hr;

    std::optional<std::set<std::wstring>> filter;
    if (FAILED(hr = ReadFilter(filter))) return hr;
    auto root = KrTraverse(*db, *model, product, 1);
    if (!root) return StatusHr(root.status());

    auto out = kr::store::Database::Open(":memory:");
    if (!out) return StatusHr(out.status());
    if (options.objectState) {
        auto states = db->States();
        if (!states) return StatusHr(states.status());
        for (const kr::store::LifecycleState& s : *states)
            if (auto d = out->DefineState(s); !d) return StatusHr(d);
    }
    PackRun run{*db, *out, filter, options, {}, {}};
    if (FAILED(hr = PackNode(run, *root))) return hr;
    auto data = kr::store::ProductDataToXml(*out);
    if (!data) return StatusHr(data.status());

    KrPackageManifest manifest;
    manifest.root = product;
    manifest.allRevisions = !options.onlyCurrentRevision;
    manifest.states = options.objectState;
    manifest.managers = options.objectManager;
    KrPackageWriter writer;
    writer.AddText("manifest.xml", KrPackageManifestXml(manifest));
    writer.AddText("data.xml", std::move(*data));
    AddStoredFiles(run.packed, writer);

    std::error_code ec;
    std::string nativeFolder = KrResolvePath(options.folder + L"\\");
    if (nativeFolder.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    std::filesystem::create_directories(nativeFolder, ec);
    std::string native = KrResolvePath(options.folder + L"\\Product-" + std::to_wstring(product) + L".krpkg");
    if (native.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    return writer.Write(native);
}

// The state an unpacked object gets: its own when the package kept it and the database knows it,
// else the design state (the database's first). A package never defines states.
std::wstring StateFor(const kr::store::ObjectRecord& record, const KrPackageManifest& manifest,
                      const kr::store::Database& db, const std::wstring& designState) {
    if (manifest.states && record.state && db.FindState(record.state->name)) return record.state->name;
    if (manifest.states && !record.state) return L"";
    return designState;
}

HRESULT Unpack(VARIANT* pTarget) {
    if (pTarget == nullptr) return E_INVALIDARG;
    std::vector<CComPtr<IDispatch>> elements;
    HRESULT hr = KrArrayFromVariant(pTarget, elements);
    if (FAILED(hr)) return hr;
    if (elements.size() != 2 || !elements[0]) return E_INVALIDARG;
    kr::store::Database* db = KrCurrentPlatform().Database();
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (db == nullptr || model == nullptr) return E_UNEXPECTED;
    const Id target = KrIdOf(elements[0]);
    if (target == kr::store::kNoId) return E_INVALIDARG;
    auto targetRecord = db->GetObject(target);
    if (!targetRecord) return StatusHr(targetRecord.status());
    const std::wstring store = KrQuarnFolder(elements[1]);

    std::wstring path;
    hr = KrAskPackageToUnpack(path);
    if (hr == S_FALSE) return kCancelled;
    if (FAILED(hr)) return hr;
    const std::string native = KrResolvePath(path);
    if (native.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    KrPackageReader reader;
    if (FAILED(hr = reader.Open(native))) return hr;

    auto package = kr::store::Database::Open(":memory:");
    if (!package) return StatusHr(package.status());
    if (auto s = kr::store::ParseProductData(*package, reader.Data(), "package", model); !s) return kCorrupt;
    const KrPackageManifest& manifest = reader.Manifest();
    auto rootRecord = package->GetObject(manifest.root);
    if (!rootRecord) return kCorrupt;
    for (const KrPackageReader::File& file : reader.Files())
        if (!package->Exists(file.document)) return kCorrupt;
    if (!reader.Files().empty() && store.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

    const kr::store::LinkClassDef* place = nullptr;
    for (const kr::store::LinkClassDef& link : model->LinkClasses())
        if (model->CanLink(link.name, targetRecord->className, rootRecord->className)) {
            place = &link;
            break;
        }
    if (place == nullptr) return E_INVALIDARG;
    auto states = db->States();
    if (!states) return StatusHr(states.status());
    const std::wstring designState = states->empty() ? std::wstring() : states->front().name;

    KrStoredFiles copied;  // removed again unless everything is stored
    kr::store::Transaction transaction(*db);
    if (!transaction.status()) return StatusHr(transaction.status());
    auto objects = package->AllObjects();
    if (!objects) return StatusHr(objects.status());
    std::map<Id, Id> ids;
    for (Id old : *objects) {
        auto record = package->GetObject(old);
        auto properties = package->GetProperties(old);
        if (!record || !properties) return kCorrupt;
        kr::store::NewObject object;
        object.className = record->className;
        for (kr::store::Property& p : *properties) {
            // A manager is kept only when the package has managers and the user exists here.
            if (kr::store::SameName(p.name, kManagerProperty)) {
                const std::wstring* user = p.value.text();
                if (!manifest.managers || user == nullptr || model->FindUser(*user) == nullptr) continue;
            }
            object.properties.push_back(std::move(p));
        }
        object.state = StateFor(*record, manifest, *db, designState);
        if (manifest.allRevisions) {
            object.revision = record->revision;
            object.isolatedRevision = record->isolatedRevision;
        }
        auto made = db->CreateObject(object);
        if (!made) return StatusHr(made.status());
        ids[old] = *made;
    }
    for (Id old : *objects) {
        auto children = package->ChildLinks(old);
        if (!children) return StatusHr(children.status());
        for (const kr::store::LinkRecord& link : *children) {
            auto attributes = package->GetProperties(link.id);
            if (!attributes) return StatusHr(attributes.status());
            auto a = ids.find(link.a), b = ids.find(link.b);
            if (a == ids.end() || b == ids.end()) return kCorrupt;
            kr::store::NewLink copy{link.linkClass, a->second,  link.roleA,
                                    b->second,      link.roleB, std::move(*attributes)};
            auto made = db->CreateLink(copy);
            if (!made) return StatusHr(made.status());
        }
    }
    kr::store::NewLink under{place->name, target, place->a.role, ids.at(manifest.root), place->b.role, {}};
    auto made = db->CreateLink(under);
    if (!made) return StatusHr(made.status());

    if (!reader.Files().empty()) CreateDirectoryW(store.c_str(), nullptr);
    for (const KrPackageReader::File& file : reader.Files()) {
        const std::wstring folder = store + L"\\" + std::to_wstring(ids.at(file.document));
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return HRESULT_FROM_WIN32(GetLastError());
        const std::wstring stored = folder + L"\\" + file.name;
        copied.Add(stored, folder);
        const std::string nativeFile = KrResolvePath(stored);
        if (nativeFile.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        if (FAILED(hr = reader.Extract(file, nativeFile))) return hr;
    }
    if (FAILED(hr = StatusHr(transaction.Commit()))) return hr;
    copied.Keep();
    return S_OK;
}

class KrPackTool final : public KrComObject<IKrPackTool> {
public:
    // No exception leaves the tool: a failure of memory is E_OUTOFMEMORY, anything else E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE pack(VARIANT* pProduct) override {
        return Guarded([&] { return Pack(pProduct); });
    }
    HRESULT STDMETHODCALLTYPE unpack(VARIANT* pTarget) override {
        return Guarded([&] { return Unpack(pTarget); });
    }

private:
    template <class F>
    static HRESULT Guarded(F&& f) {
        try {
            return f();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
};

const KrClassRegistration packToolClass(CLSID_KrPackTool, [](IUnknown** pp) {
    *pp = static_cast<IKrPackTool*>(new KrPackTool);
    return S_OK;
});

}  // namespace
