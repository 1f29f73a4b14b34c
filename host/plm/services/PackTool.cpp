// The pack tool (CLSID_KrPackTool). pack writes the product with the structure below it (the
// product-structure tree, type 1) into one package: a zip holding "manifest.xml" (the format and the
// root object) and "data.xml" (the objects, links and lifecycle states in the product data file's
// shape). Objects whose class the package filter ("PackageFilter.xml" in SysCfg\CommCfg of the
// system user-data folder) does not list stay out, with everything reached only through them.
// unpack brings the package last packed back below the target object: every object and link gets a
// new identity, and the root is joined to the target by the first link class that takes both,
// all in one transaction.
#include <KrPlatform.h>
#include <XmlIo.h>
#include <afx.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <set>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/services/GraphTraversal.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/ProductData.h"
#include "host/plm/views/UiArray.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace {

using kr::store::Id;

// The package of the last pack of this process: what unpack reads.
std::wstring& LastPackage() {
    static std::wstring path;
    return path;
}

std::wstring PackageFolder() { return KrCurrentPlatform().Folders().systemUserData + L"\\Packages"; }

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
        return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    }
    return S_OK;
}

bool Listed(const std::optional<std::set<std::wstring>>& classes, std::wstring cls) {
    if (!classes) return true;
    for (wchar_t& c : cls) c = static_cast<wchar_t>(towlower(c));
    return classes->count(cls) > 0;
}

HRESULT StatusHr(const kr::store::Status& s) { return KrHresultOf(s); }

// Copies the object into the package's database (once), keeping its identity.
HRESULT PackObject(const kr::store::Database& db, kr::store::Database& out, Id id, std::set<Id>& packed) {
    if (!packed.insert(id).second) return S_OK;
    auto record = db.GetObject(id);
    if (!record) return StatusHr(record.status());
    auto properties = db.GetProperties(id);
    if (!properties) return StatusHr(properties.status());
    kr::store::NewObject object;
    object.id = id;
    object.className = record->className;
    object.properties = std::move(*properties);
    object.state = record->state ? record->state->name : L"";
    object.revision = record->revision;
    object.isolatedRevision = record->isolatedRevision;
    object.created = record->created;
    object.modified = record->modified;
    auto made = out.CreateObject(object);
    return made ? S_OK : StatusHr(made.status());
}

HRESULT PackNode(const kr::store::Database& db, kr::store::Database& out, const KrTraversedNode& node,
                 const std::optional<std::set<std::wstring>>& filter, std::set<Id>& packed,
                 std::set<Id>& links) {
    HRESULT hr = PackObject(db, out, node.object, packed);
    if (FAILED(hr)) return hr;
    for (const KrTraversedNode& next : node.next) {
        auto record = db.GetObject(next.object);
        if (!record) return StatusHr(record.status());
        if (!Listed(filter, record->className)) continue;
        if (FAILED(hr = PackNode(db, out, next, filter, packed, links))) return hr;
        if (!links.insert(next.link).second) continue;
        auto link = db.GetLink(next.link);
        if (!link) return StatusHr(link.status());
        auto attributes = db.GetProperties(next.link);
        if (!attributes) return StatusHr(attributes.status());
        kr::store::NewLink copy{
            link->linkClass,        link->a,     link->roleA, link->b,       link->roleB,
            std::move(*attributes), link->order, link->id,    link->created, link->modified};
        auto made = out.CreateLink(copy);
        if (!made) return StatusHr(made.status());
    }
    return S_OK;
}

HRESULT WriteZip(const std::string& native, const std::map<std::string, std::string>& entries) {
    std::string temp = native + ".tmp";
    int error = 0;
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            zip_discard(zip);
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    std::error_code ec;
    std::filesystem::rename(temp, native, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
}

HRESULT ReadZipEntry(zip_t* zip, const char* name, std::string& out) {
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    if (st.size > 256u * 1024 * 1024) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    zip_file_t* file = zip_fopen(zip, name, 0);
    if (file == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    out.resize(st.size);
    zip_int64_t n = zip_fread(file, out.data(), st.size);
    zip_fclose(file);
    return n == static_cast<zip_int64_t>(st.size) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
}

// The root's identity from the manifest ("<package format="1" root="12"/>").
HRESULT ManifestRoot(const std::string& manifest, Id& root) {
    const std::string key = "root=\"";
    size_t at = manifest.find(key);
    if (at == std::string::npos || manifest.find("<package") == std::string::npos)
        return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    std::uint64_t value = 0;
    bool digits = false;
    for (size_t i = at + key.size(); i < manifest.size() && manifest[i] != '"'; ++i) {
        if (manifest[i] < '0' || manifest[i] > '9' || value > kr::store::kMaxId)
            return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
        value = value * 10 + static_cast<unsigned>(manifest[i] - '0');
        digits = true;
    }
    if (!digits || value == 0 || value > kr::store::kMaxId) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    root = static_cast<Id>(value);
    return S_OK;
}

class KrPackTool final : public KrComObject<IKrPackTool> {
public:
    HRESULT STDMETHODCALLTYPE pack(VARIANT* pProduct) override {
        if (pProduct == nullptr || pProduct->vt != VT_DISPATCH || pProduct->pdispVal == nullptr)
            return E_INVALIDARG;
        kr::store::Database* db = KrCurrentPlatform().Database();
        const kr::store::Model* model = KrCurrentPlatform().Model();
        if (db == nullptr || model == nullptr) return E_UNEXPECTED;
        const Id product = KrIdOf(pProduct->pdispVal);
        if (product == kr::store::kNoId) return E_INVALIDARG;

        std::optional<std::set<std::wstring>> filter;
        HRESULT hr = ReadFilter(filter);
        if (FAILED(hr)) return hr;
        auto root = KrTraverse(*db, *model, product, 1);
        if (!root) return StatusHr(root.status());

        auto out = kr::store::Database::Open(":memory:");
        if (!out) return StatusHr(out.status());
        auto states = db->States();
        if (!states) return StatusHr(states.status());
        for (const kr::store::LifecycleState& s : *states)
            if (auto d = out->DefineState(s); !d) return StatusHr(d);
        std::set<Id> packed, links;
        if (FAILED(hr = PackNode(*db, *out, *root, filter, packed, links))) return hr;
        auto data = kr::store::ProductDataToXml(*out);
        if (!data) return StatusHr(data.status());

        std::wstring folder = PackageFolder();
        std::wstring path = folder + L"\\Product-" + std::to_wstring(product) + L".krpkg";
        std::error_code ec;
        std::string nativeFolder = KrResolvePath(folder + L"\\");
        if (nativeFolder.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        std::filesystem::create_directories(nativeFolder, ec);
        std::string native = KrResolvePath(path);
        if (native.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        std::map<std::string, std::string> entries{
            {"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package format=\"1\" root=\"" +
                                 std::to_string(product) + "\"/>\n"},
            {"data.xml", *data}};
        if (FAILED(hr = WriteZip(native, entries))) return hr;
        LastPackage() = path;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE unpack(VARIANT* pTarget) override {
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
        if (LastPackage().empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

        std::string native = KrResolvePath(LastPackage());
        int error = 0;
        zip_t* zip = native.empty() ? nullptr : zip_open(native.c_str(), ZIP_RDONLY, &error);
        if (zip == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        std::string manifest, data;
        hr = ReadZipEntry(zip, "manifest.xml", manifest);
        if (SUCCEEDED(hr)) hr = ReadZipEntry(zip, "data.xml", data);
        zip_discard(zip);
        if (FAILED(hr)) return hr;
        Id root = 0;
        if (FAILED(hr = ManifestRoot(manifest, root))) return hr;

        auto package = kr::store::Database::Open(":memory:");
        if (!package) return StatusHr(package.status());
        if (auto s = kr::store::ParseProductData(*package, data, "package", model); !s) return StatusHr(s);
        auto rootRecord = package->GetObject(root);
        if (!rootRecord) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

        const kr::store::LinkClassDef* place = nullptr;
        for (const kr::store::LinkClassDef& link : model->LinkClasses())
            if (model->CanLink(link.name, targetRecord->className, rootRecord->className)) {
                place = &link;
                break;
            }
        if (place == nullptr) return E_INVALIDARG;

        kr::store::Transaction transaction(*db);
        if (!transaction.status()) return StatusHr(transaction.status());
        auto packageStates = package->States();
        if (!packageStates) return StatusHr(packageStates.status());
        for (const kr::store::LifecycleState& s : *packageStates) {
            if (db->FindState(s.name)) continue;
            if (auto d = db->DefineState(s); !d) return StatusHr(d);
        }
        auto objects = package->AllObjects();
        if (!objects) return StatusHr(objects.status());
        std::map<Id, Id> ids;
        for (Id old : *objects) {
            auto record = package->GetObject(old);
            auto properties = package->GetProperties(old);
            if (!record || !properties) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
            kr::store::NewObject object;
            object.className = record->className;
            object.properties = std::move(*properties);
            object.state = record->state ? record->state->name : L"";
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
                kr::store::NewLink copy{link.linkClass, ids.at(link.a), link.roleA,
                                        ids.at(link.b), link.roleB,     std::move(*attributes)};
                auto made = db->CreateLink(copy);
                if (!made) return StatusHr(made.status());
            }
        }
        kr::store::NewLink under{place->name, target, place->a.role, ids.at(root), place->b.role, {}};
        auto made = db->CreateLink(under);
        if (!made) return StatusHr(made.status());
        return StatusHr(transaction.Commit());
    }
};

const KrClassRegistration packToolClass(CLSID_KrPackTool, [](IUnknown** pp) {
    *pp = static_cast<IKrPackTool*>(new KrPackTool);
    return S_OK;
});

}  // namespace
