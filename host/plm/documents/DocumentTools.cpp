// The product-structure tool (IKrPrdStrMgr) and the document manager (IKrDocMgr): documents made
// from real files, their files kept in the document store, linked to their owner; "retrieving
// information" reads the info file beside a drawing (DocumentInfoFile.h). Each call is all or
// nothing: one transaction around everything it stores.
#include <FileSystemAid.h>
#include <ObjectModelAccess.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/documents/DocumentInfoFile.h"
#include "host/plm/documents/DocumentStore.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/win/kernel/Utf.h"

namespace {

using kr::store::End;
using kr::store::Id;
using kr::store::kNoId;
using kr::store::Property;

// Uses the stored length of the BSTR, so embedded null characters are kept; a null BSTR counts as
// an empty string.
std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// The master that the product-structure tool hands back: asked for IKrOtlObject it gives the
// document.
class KrDocumentMaster final : public KrComObject<IKrOtlDocumentMaster> {
public:
    explicit KrDocumentMaster(IKrOtlObject* pDocument) : m_document(pDocument) {}
    // A request for IKrOtlObject is passed to the document, which answers with its own pointer and
    // reference; other ids go to the master itself. The document must not be null, which MasterOf
    // ensures by making it first.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv != nullptr && riid == __uuidof(IKrOtlObject)) return m_document->QueryInterface(riid, ppv);
        return KrComObject<IKrOtlDocumentMaster>::QueryInterface(riid, ppv);
    }

private:
    CComPtr<IKrOtlObject> m_document;
};

// What every call needs: the open database, the model and the document store.
struct Session {
    // Removes the copied files when the session ends without Keep. The methods declare their
    // Session before their Transaction, so on an early return the transaction is destroyed first
    // and the files go after it.
    KrStoredFiles copied;
    kr::store::Database* db = nullptr;
    const kr::store::Model* model = nullptr;
    std::wstring store;

    // Must succeed before the other members are used, since db and model are null until then.
    HRESULT Open() {
        KrPlatform& platform = KrCurrentPlatform();
        db = platform.Database();
        model = platform.Model();
        if (db == nullptr || model == nullptr) return E_UNEXPECTED;
        CComPtr<IKrOtlQuarn> quarn;
        HRESULT hr = CQuarnHelper::GetAvailableQuarn(&quarn, 0);
        if (FAILED(hr)) return hr;
        // May be empty when the platform has no system folder; the call then fails later, when
        // KrStoreDocumentFile is asked to copy a file.
        store = KrQuarnFolder(quarn);
        return S_OK;
    }
};

// The live stored object behind the interface.
HRESULT StoredObject(Session& s, IKrOtlObject* pObject, Id& id, std::wstring& cls) {
    // Turns an interface pointer into the identity and class of its record. An object without an
    // identity is refused with E_INVALIDARG, and the class comes from the record read from the
    // database, not from the object passed in.
    if (pObject == nullptr) return E_POINTER;
    id = KrIdOf(pObject);
    if (id == kNoId) return E_INVALIDARG;
    auto record = s.db->GetObject(id);
    if (!record) return KrHresultOf(record.status());
    cls = record->className;
    return S_OK;
}

// Looks a class name from the caller up in the model and hands on the model's own name for it; an
// unknown class is E_INVALIDARG.
HRESULT ModelClass(Session& s, const std::wstring& name, std::wstring& cls) {
    const kr::store::ClassDef* def = s.model->FindClass(name);
    if (def == nullptr) return E_INVALIDARG;
    cls = def->name;
    return S_OK;
}

// How every call starts: the session opened, the owner's stored object and the documents' class.
HRESULT OpenForOwner(Session& s, IKrOtlObject* pOwner, BSTR bstrDocClass, Id& owner, std::wstring& ownerClass,
                     std::wstring& docClass) {
    // The order matters: the owner's lookup needs the database and the class lookup needs the
    // model, both of which Open sets.
    HRESULT hr = s.Open();
    if (FAILED(hr)) return hr;
    hr = StoredObject(s, pOwner, owner, ownerClass);
    if (FAILED(hr)) return hr;
    return ModelClass(s, Text(bstrDocClass), docClass);
}

// An existing file, not a folder, given by a path whose file name is a plain name.
HRESULT CheckSource(const std::wstring& path) {
    // The same test of the name that KrStoreDocumentFile makes, done here so that a bad path fails
    // before a transaction is opened.
    const std::wstring name = KrDocumentFileName(path);
    if (name.empty() || name == L"." || name == L"..") return E_INVALIDARG;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Any failure to read the attributes is reported as a file not found.
    if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return E_INVALIDARG;
    return S_OK;
}

// A link of the class with the object whose role is given at that end and the other at the other.
kr::store::NewLink LinkOf(const kr::store::LinkClassDef& link, Id owner, Id other, End otherEnd,
                          std::vector<Property> attributes = {}) {
    // With otherEnd B the owner goes to a and the other object to b; with End::A they change
    // places. The roles come from the link class and stay at their ends either way.
    kr::store::NewLink n;
    n.linkClass = link.name;
    n.a = otherEnd == End::A ? other : owner;
    n.b = otherEnd == End::A ? owner : other;
    n.roleA = link.a.role;
    n.roleB = link.b.role;
    n.attributes = std::move(attributes);
    return n;
}

// The values a new document or part starts with: the file name serves as both Name and FileName,
// with the current user and the time cut to milliseconds.
std::vector<Property> NewProperties(const std::wstring& name) {
    std::vector<Property> props;
    props.push_back({L"Name", kr::store::Value(name)});
    props.push_back({L"FileName", kr::store::Value(name)});
    props.push_back({L"creator", kr::store::Value(KrCurrentPlatform().CurrentUser())});
    props.push_back({L"creationdate", kr::store::Value(std::chrono::time_point_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now()))});
    return props;
}

// Stores one document of the class for the file, linked to the owner by the link class (the
// document at docEnd), with the extra properties, and copies its file into the store.
HRESULT MakeDocument(Session& s, const std::wstring& cls, const std::wstring& path, Id owner,
                     const kr::store::LinkClassDef& link, End docEnd, const std::vector<Property>& extra, Id& doc) {
    // The document is created first because its identity is needed for the link and names its
    // folder in the store. The file is copied last, so an error in the database leaves no file
    // behind. Must run inside the caller's transaction, since a failure here does not take back
    // the object or link already made.
    std::vector<Property> props = NewProperties(KrDocumentFileName(path));
    for (const Property& p : extra) {
        // An extra property replaces a default of the same name: "Name = Bracket" in the info file
        // wins over the file name. Names are compared exactly, and when an extra name comes twice
        // the later value stays.
        auto same = std::find_if(props.begin(), props.end(), [&](const Property& q) { return q.name == p.name; });
        if (same != props.end()) same->value = p.value;
        else props.push_back(p);
    }
    auto created = s.db->CreateObject(cls, props);
    if (!created) return KrHresultOf(created.status());
    doc = *created;
    auto linked = s.db->CreateLink(LinkOf(link, owner, doc, docEnd));
    if (!linked) return KrHresultOf(linked.status());
    return KrStoreDocumentFile(s.store, doc, path, s.copied);
}

// What the info file says about the part: its properties and the parts below it.
HRESULT ApplyToPart(Session& s, Id part, const KrDocumentInfo& info) {
    // Sets the part's own properties first, then creates one new part per child and links it
    // below. Like MakeDocument it leaves undoing to the caller's transaction.
    if (!info.part.empty()) {
        if (auto st = s.db->SetProperties(part, info.part); !st) return KrHresultOf(st);
    }
    // Returns before the link class is looked up, so a model without "AssemblyStructure" matters
    // only when there are children.
    if (info.children.empty()) return S_OK;
    const kr::store::LinkClassDef* structure = s.model->FindLinkClass(L"AssemblyStructure");
    if (structure == nullptr) return E_UNEXPECTED;
    const std::wstring childClass = s.model->OverrideClass(L"part", L"copy");
    for (const KrDocumentInfo::Child& child : info.children) {
        // A child gets just the properties from its section, without the defaults of
        // NewProperties.
        auto created = s.db->CreateObject(childClass, child.properties);
        if (!created) return KrHresultOf(created.status());
        // The part stands at end A and the child at end B; the attributes found in the child's
        // section go on this link.
        auto linked = s.db->CreateLink(LinkOf(*structure, part, *created, End::B, child.attributes));
        if (!linked) return KrHresultOf(linked.status());
    }
    return S_OK;
}

// Passes the result on unchanged, including S_FALSE for a document without an info file. The line
// and reason of a refusal go to stderr only; the caller gets the code.
HRESULT ReadInfo(Session& s, const std::wstring& path, const std::wstring& partClass, const std::wstring& docClass,
                 KrDocumentInfo& info) {
    std::wstring error;
    HRESULT hr = KrReadDocumentInfo(path, *s.model, partClass, docClass, L"AssemblyStructure", info, error);
    if (FAILED(hr)) {
        std::fprintf(stderr, "info file %s refused: %s\n", KrToUtf8(KrDocumentInfoPath(path)).c_str(),
                     KrToUtf8(error).c_str());
    }
    return hr;
}

// Keep comes after a successful commit: if the commit fails, the copied files are still removed
// when the session ends.
HRESULT Commit(Session& s, kr::store::Transaction& transaction) {
    if (auto st = transaction.Commit(); !st) return KrHresultOf(st);
    s.copied.Keep();
    return S_OK;
}

// Callers may pass null when they do not want the master. It runs after the commit, because it
// makes an interface object for a document that is already stored.
HRESULT MasterOf(Id doc, IKrOtlDocumentMaster** ppMaster) {
    if (ppMaster == nullptr) return S_OK;
    CComPtr<IKrOtlObject> document;
    HRESULT hr = KrNewObject(doc, &document);
    if (FAILED(hr)) return hr;
    *ppMaster = new KrDocumentMaster(document);
    return S_OK;
}

// The files of a folder that lot input takes: every file but the info files, by name.
std::vector<std::wstring> FilesOf(const std::wstring& folder) {
    // Lists one folder without going into its subfolders. A folder that cannot be searched gives
    // an empty list, the same as one without files.
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    // A continue in a do loop goes on to the condition, so skipped entries still move the search
    // forward. The entries "." and ".." drop out as directories.
    do {
        const std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (KrDocumentFileType(name) == L"info") continue;
        files.push_back(folder + L"\\" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The search promises no order of names; sorting makes the order in which documents are
    // created repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Brings files in below a product or a part. The folder variant has its own loop, while the two
// single-file calls share ToPart and differ in whether the info file is read.
class KrPrdStrMgr final : public KrComObject<IKrPrdStrMgr> {
public:
    // Brings in a whole folder chosen by the user. Each file becomes a document linked to the
    // product, and a drawing with an info file also gets a part of its own below the product. All
    // files share one transaction, so an error at the third file also takes back the first two.
    HRESULT STDMETHODCALLTYPE lot_input_file(IKrOtlObject* pProduct, BSTR bstrDocClass, LONG, LONG, LONG) override {
        Session s;
        Id product = kNoId;
        std::wstring productClass, docClass;
        // Done before the dialog, so the user is not asked for a folder when the product or class
        // is no good.
        HRESULT hr = OpenForOwner(s, pProduct, bstrDocClass, product, productClass, docClass);
        if (FAILED(hr)) return hr;

        CDirDialog dialog;
        dialog.m_strWindowTitle = L"Lot input";
        dialog.m_strTitle = L"Select the folder of the files to bring in:";
        // Leaving the dialog without a choice is no error; S_FALSE tells the caller that nothing
        // was stored.
        if (dialog.DoBrowse() != 1) return S_FALSE;
        const std::vector<std::wstring> files = FilesOf(static_cast<LPCWSTR>(dialog.GetPathname()));

        const kr::store::LinkClassDef* documents = s.model->FindLinkByClassAndRole(docClass, L"DocumentInProduct");
        const kr::store::LinkClassDef* structure = s.model->FindLinkClass(L"TopAssemblyInProd");
        const kr::store::LinkClassDef* drawings = s.model->FindLinkClass(L"PartDrawing");
        // All three link classes must be in the model, even when the folder turns out to hold no
        // drawing with an info file.
        if (documents == nullptr || structure == nullptr || drawings == nullptr) return E_UNEXPECTED;
        const std::wstring partClass = s.model->OverrideClass(L"part", L"copy");
        const bool isDrawing = SameClass(s, docClass, L"drawing");

        kr::store::Transaction transaction(*s.db);
        // The transaction can fail to start, so its status is tested before anything is written.
        if (!transaction.status()) return KrHresultOf(transaction.status());
        for (const std::wstring& path : files) {
            KrDocumentInfo info;
            // For other document classes info stays empty, so MakeDocument adds no extra
            // properties.
            if (isDrawing) {
                hr = ReadInfo(s, path, partClass, docClass, info);
                if (FAILED(hr)) return hr;
            }
            Id doc = kNoId;
            hr = MakeDocument(s, docClass, path, product, *documents, End::B, info.drawing, doc);
            if (FAILED(hr)) return hr;
            // hr now holds MakeDocument's result, not ReadInfo's, so the presence of the info file
            // is asked for again. A drawing without one is linked to the product alone.
            if (hr == S_OK && isDrawing && HasInfo(path)) {
                // The drawing's part, below the product, with the drawing attached.
                auto part = s.db->CreateObject(partClass, NewProperties(KrDocumentFileName(path)));
                if (!part) return KrHresultOf(part.status());
                // The new part hangs below the product here, and the drawing is linked to the part
                // next, in addition to its link with the product.
                auto top = s.db->CreateLink(LinkOf(*structure, product, *part, End::B));
                if (!top) return KrHresultOf(top.status());
                auto drawing = s.db->CreateLink(LinkOf(*drawings, *part, doc, End::B));
                if (!drawing) return KrHresultOf(drawing.status());
                // Comes after the part was created with the file name as its Name, so a Name in
                // the [part] section is set over that default.
                hr = ApplyToPart(s, *part, info);
                if (FAILED(hr)) return hr;
            }
        }
        return Commit(s, transaction);
    }

    HRESULT STDMETHODCALLTYPE input_file_to_part(IKrOtlObject* pPart, BSTR bstrDocType, BSTR bstrPath, LONG, LONG,
                                                 LONG, IKrOtlDocumentMaster** ppMaster) override {
        // The true makes ToPart read the info file and apply it to the part as well as to the
        // document.
        return ToPart(pPart, bstrDocType, bstrPath, true, ppMaster);
    }

    HRESULT STDMETHODCALLTYPE attach_file(IKrOtlObject* pPart, BSTR bstrDocType, BSTR /*bstrName*/, BSTR bstrPath,
                                          LONG, LONG, IKrOtlDocumentMaster** ppMaster) override {
        // The same path without the info file: one beside the source is neither read nor checked,
        // and the part's own properties stay as they are.
        return ToPart(pPart, bstrDocType, bstrPath, false, ppMaster);
    }

private:
    // Compares definitions by address, which works because both sides come from the same model. It
    // decides whether a document class is treated as a drawing.
    static bool SameClass(Session& s, const std::wstring& cls, const wchar_t* base) {
        for (const kr::store::ClassDef* def : s.model->Ancestors(cls))
            if (s.model->FindClass(base) == def) return true;
        return false;
    }
    static bool HasInfo(const std::wstring& path) {
        return GetFileAttributesW(KrDocumentInfoPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // Adds one document to an existing part. Arguments, source file and info file are all checked
    // before the transaction opens, so most bad input is refused with nothing to undo. The master
    // is made only after the commit.
    HRESULT ToPart(IKrOtlObject* pPart, BSTR bstrDocType, BSTR bstrPath, bool retrieve,
                   IKrOtlDocumentMaster** ppMaster) {
        // Cleared before the first return, so the caller finds null there after a failure.
        if (ppMaster != nullptr) *ppMaster = nullptr;
        Session s;
        Id part = kNoId;
        std::wstring partClass, docClass;
        HRESULT hr = OpenForOwner(s, pPart, bstrDocType, part, partClass, docClass);
        if (FAILED(hr)) return hr;
        const std::wstring path = Text(bstrPath);
        hr = CheckSource(path);
        if (FAILED(hr)) return hr;
        const kr::store::LinkClassDef* drawings = s.model->FindLinkClass(L"PartDrawing");
        if (drawings == nullptr) return E_UNEXPECTED;

        // Stays empty when retrieve is false, and the document then gets just its default
        // properties.
        KrDocumentInfo info;
        if (retrieve) {
            hr = ReadInfo(s, path, partClass, docClass, info);
            if (FAILED(hr)) return hr;
        }
        kr::store::Transaction transaction(*s.db);
        if (!transaction.status()) return KrHresultOf(transaction.status());
        Id doc = kNoId;
        hr = MakeDocument(s, docClass, path, part, *drawings, End::B, info.drawing, doc);
        if (FAILED(hr)) return hr;
        if (retrieve) {
            // The part exists already, so the [part] section changes its stored properties, and
            // the [child] sections add new parts below it.
            hr = ApplyToPart(s, part, info);
            if (FAILED(hr)) return hr;
        }
        hr = Commit(s, transaction);
        if (FAILED(hr)) return hr;
        return MasterOf(doc, ppMaster);
    }
};

// Brings a given list of files in below an object of any class, with the role choosing the link.
class KrDocMgr final : public KrComObject<IKrDocMgr> {
public:
    // Works in three passes: check all paths, read all info files, then store everything in one
    // transaction. The new documents are handed back as an array in the order of the paths.
    HRESULT STDMETHODCALLTYPE lot_input_file_to_object(IKrOtlObject* pOwner, BSTR bstrClassName, BSTR bstrRoleName,
                                                       VARIANT* pPaths, LONG, LONG, VARIANT* pDocuments) override {
        if (pDocuments == nullptr) return E_POINTER;
        // Releases whatever the variant held, so the caller must pass an initialised one. It stays
        // empty unless the final to_variant fills it.
        VariantClear(pDocuments);
        Session s;
        Id owner = kNoId;
        std::wstring ownerClass, docClass;
        HRESULT hr = OpenForOwner(s, pOwner, bstrClassName, owner, ownerClass, docClass);
        if (FAILED(hr)) return hr;
        const std::wstring role = Text(bstrRoleName);
        // The role and the document class together select the link class, and EndOfRole then tells
        // which end has that role. The document goes to that end, so it may be A or B, unlike in
        // the calls of the other class, which use B throughout.
        const kr::store::LinkClassDef* link = s.model->FindLinkByClassAndRole(docClass, role);
        if (link == nullptr) return E_INVALIDARG;
        const std::optional<End> docEnd = kr::store::Model::EndOfRole(*link, role);
        if (!docEnd) return E_INVALIDARG;

        std::vector<std::wstring> paths;
        hr = Paths(pPaths, paths);
        if (FAILED(hr)) return hr;
        for (const std::wstring& path : paths) {
            hr = CheckSource(path);
            if (FAILED(hr)) return hr;
        }
        // Runs parallel to paths: infos[i] belongs to paths[i]. Reading them all first means a
        // malformed file is refused before anything is stored.
        std::vector<KrDocumentInfo> infos(paths.size());
        const std::wstring partClass = s.model->OverrideClass(L"part", L"copy");
        for (size_t i = 0; i < paths.size(); ++i) {
            hr = ReadInfo(s, paths[i], partClass, docClass, infos[i]);
            if (FAILED(hr)) return hr;
        }

        kr::store::Transaction transaction(*s.db);
        if (!transaction.status()) return KrHresultOf(transaction.status());
        std::vector<Id> docs;
        for (size_t i = 0; i < paths.size(); ++i) {
            Id doc = kNoId;
            // Just the drawing section is passed on; the owner may be something other than a part,
            // and no parts are made here.
            hr = MakeDocument(s, docClass, paths[i], owner, *link, *docEnd, infos[i].drawing, doc);
            if (FAILED(hr)) return hr;
            docs.push_back(doc);
        }
        hr = Commit(s, transaction);
        if (FAILED(hr)) return hr;
        // With no paths the call succeeds and pDocuments stays VT_EMPTY, so the caller has to
        // expect that instead of an empty array.
        if (docs.empty()) return S_OK;

        CComPtr<IKrIDispatchArray> array;
        hr = array.CoCreateInstance(CLSID_KrIDispatchArray);
        if (FAILED(hr)) return hr;
        // The array is made at its full size first, because put_element then fills it by index.
        hr = array->create_new(static_cast<LONG>(docs.size()));
        if (FAILED(hr)) return hr;
        for (size_t i = 0; i < docs.size(); ++i) {
            CComPtr<IKrOtlObject> document;
            hr = KrNewObject(docs[i], &document);
            if (FAILED(hr)) return hr;
            hr = array->put_element(static_cast<LONG>(i), document);
            if (FAILED(hr)) return hr;
        }
        return array->to_variant(pDocuments);
    }

private:
    // The paths: a string array object (or VT_EMPTY for none).
    static HRESULT Paths(VARIANT* pPaths, std::vector<std::wstring>& paths) {
        // No variant or an empty one means no paths and is accepted; another type than an object
        // that offers IKrStringArray is E_INVALIDARG.
        if (pPaths == nullptr || pPaths->vt == VT_EMPTY) return S_OK;
        if (pPaths->vt != VT_DISPATCH || pPaths->pdispVal == nullptr) return E_INVALIDARG;
        CComQIPtr<IKrStringArray> strings(pPaths->pdispVal);
        if (!strings) return E_INVALIDARG;
        LONG count = 0;
        HRESULT hr = strings->get_string_count(&count);
        if (FAILED(hr)) return hr;
        for (LONG i = 0; i < count; ++i) {
            // A new CComBSTR each round, since writing through & into one that still holds a
            // string would leak it.
            CComBSTR text;
            hr = strings->get_string(i, &text);
            if (FAILED(hr)) return hr;
            paths.push_back(Text(text));
        }
        return S_OK;
    }
};

// Ties the class id to a function that makes a new tool for each request. The cast picks the
// interface whose IUnknown is handed out.
const KrClassRegistration prdStrMgrClass(CLSID_KrPrdStrMgr, [](IUnknown** pp) {
    *pp = static_cast<IKrPrdStrMgr*>(new KrPrdStrMgr);
    return S_OK;
});
const KrClassRegistration docMgrClass(CLSID_KrDocMgr, [](IUnknown** pp) {
    *pp = static_cast<IKrDocMgr*>(new KrDocMgr);
    return S_OK;
});

}  // namespace
