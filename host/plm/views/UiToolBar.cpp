/*
 * Fills a combo box on the main window's frame with the names of the objects on the clipboard. The
 * toolbar item carries two bound methods, one to empty the box and one to refill it, and hands out
 * a second COM object for direct access to the entries. Both objects keep the bare window handle
 * and can outlive the window, so they test it before sending messages. The entries themselves live
 * only in the control. Closing the main window detaches the item, which in turn detaches its combo
 * box object.
 */
#include "host/plm/views/UiToolBar.h"

#include <atlbase.h>

#include <string>

#include "host/plm/services/Clipboard.h"
#include "host/com/ComObject.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiMethodWnd.h"

namespace {

// The combo box object over the window; every call is a message to it, as on Windows.
class KrUiComboBox final : public KrComObject<IKrUIComboBox> {
public:
    explicit KrUiComboBox(HWND hwnd) : m_hwnd(hwnd) {}
    void Detach() { m_hwnd = nullptr; }

    HRESULT STDMETHODCALLTYPE get_string_count(LONG* pCount) override {
        if (pCount == nullptr) return E_POINTER;
        *pCount = 0;
        if (!Live()) return E_UNEXPECTED;
        *pCount = static_cast<LONG>(SendMessageW(m_hwnd, CB_GETCOUNT, 0, 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_string(BSTR bstrText) override {
        if (!Live()) return E_UNEXPECTED;
        // A null BSTR adds an empty entry. The message reads the text up to the first null
        // character, so anything after an embedded one does not show.
        std::wstring text(bstrText ? bstrText : L"", bstrText ? SysStringLen(bstrText) : 0);
        LRESULT at = SendMessageW(m_hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The control answers with the new entry's index, which may be 0, so only the two error
        // codes count as failure.
        return at == CB_ERR || at == CB_ERRSPACE ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_string_by_index(LONG nIndex) override {
        if (!Live()) return E_UNEXPECTED;
        // The control returns how many entries are left. With 3 entries, deleting index 2 returns
        // 2, and deleting index 3 returns CB_ERR, which becomes E_INVALIDARG.
        LRESULT left = SendMessageW(m_hwnd, CB_DELETESTRING, static_cast<WPARAM>(nIndex), 0);
        return left == CB_ERR ? E_INVALIDARG : S_OK;
    }
    // An index past the entries leaves nothing selected, as the control does: S_FALSE then.
    HRESULT STDMETHODCALLTYPE set_current_select(LONG nIndex) override {
        if (!Live()) return E_UNEXPECTED;
        if (nIndex < -1) return E_INVALIDARG;
        LRESULT selected = SendMessageW(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
        // CB_SETCURSEL returns CB_ERR for -1 even though clearing the selection worked, so -1 is
        // tested first. With 3 entries, -1 and 2 give S_OK, and 5 gives S_FALSE.
        return nIndex == -1 || selected != CB_ERR ? S_OK : S_FALSE;
    }

private:
    // The null test covers a detached object, IsWindow a control that was destroyed before Detach
    // was called.
    bool Live() const { return m_hwnd != nullptr && IsWindow(m_hwnd); }
    HWND m_hwnd;
};

// Derives from KrMethodWnd beside its COM interfaces, so KrMethodWndOf can reach the bound methods
// from a plain interface pointer.
class KrClipboardToolBarItem final : public KrComObject<IKrUIWnd, IKrUIToolBarItem>, public KrMethodWnd {
public:
    explicit KrClipboardToolBarItem(HWND hCombo) : m_hwnd(hCombo) {
        // Attach takes over the new object's first reference; an ordinary assignment would add a
        // second one that nobody releases.
        m_combo.Attach(new KrUiComboBox(hCombo));
        // The handlers capture this and ignore the window passed in, so they must not be used
        // after the item is gone.
        Bind(L"ClearClipboardItems", [this](IKrUIWnd*) { return Clear(); });
        Bind(L"ShowClipboardItems", [this](IKrUIWnd*) { return Show(); });
    }
    void Detach() {
        m_hwnd = nullptr;
        // A caller may have kept the combo box from get_combobox, so it has to lose the handle
        // too. The static_cast holds because the constructor is the only place that sets m_combo.
        static_cast<KrUiComboBox*>(m_combo.p)->Detach();
    }

    // IKrUIWnd: a toolbar item shows no object and has no definition or children.
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override { return Null(ppObjSet); }
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override { return Null(ppMetaWnd); }
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override { return Null(ppParent); }
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override {
        if (pChildren == nullptr) return E_POINTER;
        return VariantClear(pChildren);
    }
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR, IKrUIWnd** ppWnd) override { return Null(ppWnd); }
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override {
        if (phWnd == nullptr) return E_POINTER;
        *phWnd = m_hwnd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR, VARIANT_BOOL) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE get_combobox(IKrUIComboBox** ppComboBox) override {
        if (ppComboBox == nullptr) return E_POINTER;
        return m_combo.CopyTo(ppComboBox);
    }

protected:
    IKrUIWnd* Self() override { return this; }

private:
    template <class T>
    static HRESULT Null(T** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }

    HRESULT Clear() {
        if (m_hwnd == nullptr || !IsWindow(m_hwnd)) return E_UNEXPECTED;
        SendMessageW(m_hwnd, CB_RESETCONTENT, 0, 0);
        return S_OK;
    }

    // Empties the box before reading the clipboard, so old entries never mix with new ones. If an
    // item fails midway, the names already added stay and nothing is selected.
    HRESULT Show() {
        HRESULT hr = Clear();
        if (FAILED(hr)) return hr;
        CComPtr<IKrUIClipboard> pClipboard;
        CComPtr<IKrUIClipboardData> pData;
        if (FAILED(hr = KrClientClipboard(&pClipboard))) return hr;
        if (FAILED(hr = pClipboard->get_clipboard_data(&pData))) return hr;
        if (!pData) return S_OK;  // nothing on the clipboard: an empty list, nothing selected
        CComVariant varItems;
        std::vector<CComPtr<IDispatch>> items;
        if (FAILED(hr = pData->get_all_items(&varItems))) return hr;
        if (FAILED(hr = KrArrayFromVariant(&varItems, items))) return hr;
        for (const auto& item : items) {
            std::wstring name;
            if (FAILED(hr = NameOf(item, name))) return hr;
            SendMessageW(m_hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        // Selects the first entry. If the clipboard data holds no items, the message fails and
        // nothing is selected; its result is ignored because that is a valid outcome.
        SendMessageW(m_hwnd, CB_SETCURSEL, 0, 0);
        return S_OK;
    }

    // The "name" of the object the clipboard item shows, as text.
    static HRESULT NameOf(IDispatch* pItem, std::wstring& name) {
        name.clear();
        CComQIPtr<IKrUIWnd> pWnd(pItem);
        if (!pWnd) return E_NOINTERFACE;
        CComPtr<IKrOtlObjectSet> pSet;
        CComPtr<IKrOtlObject> pObject;
        HRESULT hr = pWnd->get_obj_set(&pSet);
        // If the window has no object set, pObject stays null and the name stays empty, with S_OK.
        if (SUCCEEDED(hr) && pSet) hr = pSet->to_object(&pObject);
        if (FAILED(hr)) return hr;
        CComQIPtr<IKrOtlAttribute> pAttribute(pObject);
        if (!pAttribute) return S_OK;  // an item that shows no object has no name
        CComPtr<IKrPropertySet> pInfo;
        CComVariant value;
        if (FAILED(hr = pAttribute->get_info(&pInfo))) return hr;
        if (!pInfo) return E_POINTER;
        if (FAILED(hr = pInfo->get_property_value(CComBSTR(L"name"), &value))) return hr;
        // An unset name is treated as empty text and is handled before the conversion, since
        // ChangeType cannot turn VT_NULL into a string.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL) return S_OK;
        // Names of other types become text: a numeric value of 42 shows as "42".
        if (FAILED(hr = value.ChangeType(VT_BSTR))) return hr;
        name.assign(value.bstrVal ? value.bstrVal : L"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
        return S_OK;
    }

    HWND m_hwnd;
    CComPtr<IKrUIComboBox> m_combo;
};

}  // namespace

HWND KrCreateToolBarCombo(HWND hFrame) {
    // Without CBS_SORT, entries keep the order they are added in, so index 0 is the first
    // clipboard item. The height of 200 includes the dropped-down list. As a child window, the box
    // is destroyed with the frame.
    return CreateWindowExW(0, L"ComboBox", kKrClipboardToolBarName, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                           0, 0, 300, 200, hFrame, nullptr, nullptr, nullptr);
}

HRESULT KrNewClipboardToolBarItem(HWND hCombo, IKrUIWnd** ppItem) {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    // Catches a failed KrCreateToolBarCombo: its null handle arrives here, and KrMainWnd::Create
    // then fails with E_INVALIDARG.
    if (hCombo == nullptr) return E_INVALIDARG;
    *ppItem = static_cast<IKrUIWnd*>(new KrClipboardToolBarItem(hCombo));
    return S_OK;
}

void KrDetachClipboardToolBarItem(IKrUIWnd* pItem) {
    if (auto* item = dynamic_cast<KrClipboardToolBarItem*>(pItem)) item->Detach();
}
