/*
 * Implements the top of the automation tree: the application object and its Workbooks collection.
 * A script's Workbooks.Open passes through the collection to AppObject::Open, which hands out a
 * workbook that is already open or creates one. The list m_open owns one reference per workbook,
 * and whatever hands a workbook out adds another for the receiver. Quit is final: it cuts off the
 * open workbooks, and from then on opening, counting or looking up workbooks fails with
 * RPC_E_DISCONNECTED.
 */
#include <comdef.h>

#include <algorithm>

#include "host/office/Automation.h"
#include "host/office/OfficeError.h"
#include "host/win/kernel/PathLayer.h"

namespace kr::office {

void ThrowDisconnected() {
    throw OfficeError(
        RPC_E_DISCONNECTED,
        L"The object invoked has disconnected from its clients: its workbook was closed, its sheet "
        L"deleted or the application ended.");
}

// Omitted, empty and null arguments give "", and so does a value that has no text form. Taking the
// length from SysStringLen keeps text that contains null characters whole.
std::wstring TextOf(const VARIANT& value) {
    if (IsMissingArg(value) || value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
    _variant_t text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || !text.bstrVal) return {};
    return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}

// COM marks an omitted optional argument by this error code instead of leaving it out, so an
// argument that really holds another error is not missing.
bool IsMissingArg(const VARIANT& value) {
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

// No AddRef happens here: the caller must bring a reference that the result then owns. Whatever
// the result held before is released first.
void PutDispatch(VARIANT* result, IDispatch* object) {
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
}

AppObject::~AppObject() { Quit(); }

void AppObject::CheckRunning() const {
    if (m_quit) ThrowDisconnected();
}

// The caller receives a reference of its own on either path and must release it. A path that
// resolves to an empty string matches no open workbook and goes on to Workbook::Open.
WorkbookObject* AppObject::Open(const std::wstring& path, bool readOnly) {
    CheckRunning();
    // The application hands out a workbook that is already open rather than opening it twice.
    std::string native = KrResolvePath(path);
    for (WorkbookObject* book : m_open) {
        // Connected() is tested first because a workbook that was cut off has no engine workbook
        // to ask for its path.
        if (book->Connected() && !native.empty() && book->Book().NativePath() == native) {
            book->AddRef();
            return book;
        }
    }
    auto* book = new WorkbookObject(this, Workbook::Open(path, readOnly));
    m_open.push_back(book);  // the creation reference
    book->AddRef();          // the caller's
    return book;
}

// Drops the list's reference. A workbook that isn't listed is ignored, which is the case once Quit
// has emptied the list. The entry goes before the Release, since that may destroy the object and
// would leave a dangling pointer in m_open.
void AppObject::Forget(WorkbookObject* book) {
    auto it = std::find(m_open.begin(), m_open.end(), book);
    if (it == m_open.end()) return;
    m_open.erase(it);
    book->Release();
}

// The list is swapped out before any workbook is touched, so a call to Forget during the loop
// finds nothing: it can neither release a workbook twice nor upset the iteration. A second Quit,
// such as the destructor's after a script's, has an empty list to walk.
void AppObject::Quit() {
    m_quit = true;
    std::vector<WorkbookObject*> open;
    open.swap(m_open);
    for (WorkbookObject* book : open) {
        book->Disconnect();
        book->Release();
    }
}

// The table is built on the first call and shared by all instances, so its lambdas get the object
// as an argument and capture nothing. Name, Visible and DisplayAlerts don't check for Quit and
// still answer after it.
const KrDispatchTable<AppObject>& AppObject::Table() {
    static const auto table = KrDispatchTable<AppObject>(L"Microsoft Excel")
                                  .Get(L"Name",
                                       [](AppObject&, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(L"Microsoft Excel").Detach();
                                           return S_OK;
                                       })
                                  .Get(L"Workbooks",
                                       [](AppObject& self, KrDispArgs, VARIANT* r) {
                                           // Member turns the OfficeError thrown by CheckRunning
                                           // into a KrDispatchError. Lambdas that raise no
                                           // OfficeError return S_OK without it.
                                           return Member([&] {
                                               self.CheckRunning();
                                               // The new collection's creation reference passes to
                                               // the result, so no AddRef is needed.
                                               PutDispatch(r, new WorkbooksObject(&self));
                                           });
                                       })
                                  .Get(L"Visible",
                                       [](AppObject& self, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(self.visible).Detach();
                                           return S_OK;
                                       })
                                  .Put(L"Visible", VT_BOOL,
                                       [](AppObject& self, KrDispArgs a, VARIANT*) {
                                           self.visible = a[0].boolVal != VARIANT_FALSE;
                                           return S_OK;
                                       })
                                  .Get(L"DisplayAlerts",
                                       [](AppObject& self, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(self.displayAlerts).Detach();
                                           return S_OK;
                                       })
                                  .Put(L"DisplayAlerts", VT_BOOL,
                                       [](AppObject& self, KrDispArgs a, VARIANT*) {
                                           self.displayAlerts = a[0].boolVal != VARIANT_FALSE;
                                           return S_OK;
                                       })
                                  .Method(L"Quit", {}, [](AppObject& self, KrDispArgs, VARIANT*) {
                                      self.Quit();
                                      return S_OK;
                                  });
    return table;
}

// The reference keeps the application object alive as long as a script holds the collection, even
// after Quit; App() then refuses to use it.
WorkbooksObject::WorkbooksObject(AppObject* app) : m_app(app) { m_app->AddRef(); }
WorkbooksObject::~WorkbooksObject() { m_app->Release(); }

AppObject& WorkbooksObject::App() const {
    if (!m_app->Running()) ThrowDisconnected();
    return *m_app;
}

const KrDispatchTable<WorkbooksObject>& WorkbooksObject::Table() {
    static const auto table =
        KrDispatchTable<WorkbooksObject>(L"Microsoft Excel")
            .Get(L"Count",
                 [](WorkbooksObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] { *r = _variant_t(static_cast<int>(self.App().Count())).Detach(); });
                 })
            .Get(
                L"Item",
                [](WorkbooksObject& self, KrDispArgs a, VARIANT* r) {
                    return Member([&] {
                        AppObject& app = self.App();
                        // Text is tried as a name and never as a position, so the string "2" looks
                        // for a workbook called 2.
                        if (a[0].vt == VT_BSTR) {
                            std::wstring name(a[0].bstrVal ? a[0].bstrVal : L"");
                            for (size_t i = 0; i < app.Count(); ++i) {
                                WorkbookObject* book = app.At(i);
                                if (book->Connected() && book->Book().FileName() == name) {
                                    book->AddRef();
                                    return PutDispatch(r, book);
                                }
                            }
                            throw OfficeError(DISP_E_BADINDEX,
                                              L"No open workbook is called '" + name + L"'.");
                        }
                        _variant_t index;
                        // Positions count from 1: with three workbooks open, 3 becomes At(2),
                        // while 0 and 4 are refused. Both bounds must be tested here because At
                        // doesn't check its index.
                        if (FAILED(VariantChangeType(&index, &a[0], 0, VT_I4)) || index.lVal < 1 ||
                            static_cast<size_t>(index.lVal) > app.Count())
                            throw OfficeError(DISP_E_BADINDEX, L"Subscript out of range.");
                        WorkbookObject* book = app.At(static_cast<size_t>(index.lVal - 1));
                        // At only lends the list's pointer, and PutDispatch takes over a
                        // reference, so one is added in between.
                        book->AddRef();
                        PutDispatch(r, book);
                    });
                },
                {VT_VARIANT}, DISPID_VALUE)
            .Method(
                L"Open",
                {VT_BSTR, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT,
                 VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT},
                [](WorkbooksObject& self, KrDispArgs a, VARIANT* r) {
                    return Member([&] {
                        bool readOnly = false;
                        // Of the fifteen parameters only the path and this third one are used.
                        // When it is omitted or can't be converted to a Boolean, the workbook is
                        // opened for writing.
                        if (!IsMissingArg(a[2])) {
                            _variant_t flag;
                            if (SUCCEEDED(VariantChangeType(&flag, &a[2], 0, VT_BOOL)))
                                readOnly = flag.boolVal != 0;
                        }
                        PutDispatch(r, self.App().Open(a[0].bstrVal ? a[0].bstrVal : L"", readOnly));
                    });
                },
                14);
    return table;
}

}  // namespace kr::office
