// The error reporter: shows its current message to the user as a message box (through the UI
// driver) and records every display for tests and the client's report.
#include <atlbase.h>

#include "host/com/ClassRegistry.h"
#include "host/plm/errors/ErrorMessage.h"
#include "host/plm/errors/ErrorService.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/errors/ErrorDisplays.h"

namespace {

// Shows the current message as a message box and keeps a log of what was shown. A caller gets a
// message from get_new_message, fills it and calls show, which turns each record into a view for
// the log and a line for the box. The current message belongs to one reporter, while the log is
// shared by all reporters in the process. KrCollectedErrors uses the same view conversion on the
// records still waiting in the collector.
std::vector<KrShownError>& Shown() {
    static std::vector<KrShownError> shown;
    return shown;
}

KrErrorRecordView ViewOf(IKrErrorRecord* record) {
    KrErrorRecordView view;
    record->get_code(&view.code);
    CComBSTR source;
    record->get_source(&source);
    if (source) view.source.assign(source, source.Length());
    CComPtr<IKrStringArray> parameters;
    if (SUCCEEDED(record->get_parameters(&parameters)) && parameters) {
        LONG n = 0;
        parameters->get_string_count(&n);
        for (LONG i = 0; i < n; ++i) {
            CComBSTR s;
            parameters->get_string(i, &s);
            // A null string becomes an empty entry, so the later parameters keep their positions.
            view.parameters.emplace_back(s ? std::wstring(s, s.Length()) : std::wstring());
        }
    }
    CComPtr<IDispatch> object;
    if (SUCCEEDED(record->get_object(&object)) && object) {
        view.hasObject = true;
        view.object = KrIdOf(object);
    }
    return view;
}

class KrErrorReporter final : public KrComObject<IKrErrorReporter> {
public:
    HRESULT STDMETHODCALLTYPE show(LONG* pAnswer) override {
        // Set first, so that the caller reads 0 when there is nothing to show.
        if (pAnswer) *pAnswer = 0;
        // The records and icon are readable only on the host's own class, not through the
        // interface as used here. A null current message also gives null and ends in S_FALSE.
        auto* message = dynamic_cast<KrErrorMessage*>(m_current.p);
        if (message == nullptr || message->Records().empty()) return S_FALSE;  // nothing to tell

        KrShownError shown;
        shown.iconStyle = message->IconStyle();
        for (const CComPtr<IKrErrorRecord>& record : message->Records()) {
            shown.records.push_back(ViewOf(record));
            if (!shown.text.empty()) shown.text += L"\n";
            shown.text += KrErrorRecordText(record);
        }
        // Only the icon bits of the style count: 0x34 gives 0x30, the warning icon, and its button
        // bits are dropped because the box has just an OK button. A style without icon bits, such
        // as 0, gives the error icon.
        const UINT icon = shown.iconStyle & MB_ICONMASK ? shown.iconStyle & MB_ICONMASK : MB_ICONERROR;
        const std::wstring caption = KrCurrentPlatform().ApplicationName();
        // Logged before the box opens, so the display is already listed, with answer 0, while the
        // user is looking at it.
        Shown().push_back(shown);
        const int answer = MessageBoxW(nullptr, shown.text.c_str(), caption.c_str(), MB_OK | icon);
        Shown().back().answer = answer;
        if (pAnswer) *pAnswer = answer;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_current_message(IKrErrorMessage** ppMessage) override {
        if (ppMessage == nullptr) return E_POINTER;
        return m_current.CopyTo(ppMessage);
    }

    HRESULT STDMETHODCALLTYPE get_new_message(IKrErrorMessage** ppMessage) override {
        if (ppMessage == nullptr) return E_POINTER;
        // Attach takes over the new message's first reference and releases the former current
        // message, which lives on only if someone else holds it.
        m_current.Attach(new KrErrorMessage);
        return m_current.CopyTo(ppMessage);
    }

private:
    CComPtr<IKrErrorMessage> m_current;
};

const KrClassRegistration reporterClass(CLSID_KrErrorReporter, [](IUnknown** pp) {
    *pp = static_cast<IKrErrorReporter*>(new KrErrorReporter);
    return S_OK;
});

}  // namespace

std::vector<KrShownError> KrShownErrors() { return Shown(); }
void KrClearShownErrors() { Shown().clear(); }

std::vector<KrErrorRecordView> KrCollectedErrors() {
    std::vector<KrErrorRecordView> views;
    CComPtr<IUnknown> unknown;
    if (FAILED(KrCreateObject(CLSID_KrErrorCollector, &unknown))) return views;
    CComQIPtr<IKrErrorCollector> collector{unknown};
    CComVariant records;
    // An empty collector returns VT_EMPTY, which ends here as an empty list.
    if (!collector || FAILED(collector->get_records(&records)) || records.vt != VT_DISPATCH) return views;
    CComQIPtr<IKrIDispatchArray> array{records.pdispVal};
    ULONG n = 0;
    if (array) array->size(&n);
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IDispatch> element;
        array->get_element(static_cast<LONG>(i), &element);
        // Elements that are not error records are skipped, so the result can be shorter than the
        // array.
        if (CComQIPtr<IKrErrorRecord> record{element}) views.push_back(ViewOf(record));
    }
    return views;
}

void KrClearCollectedErrors() {
    CComPtr<IUnknown> unknown;
    if (FAILED(KrCreateObject(CLSID_KrErrorCollector, &unknown))) return;
    if (CComQIPtr<IKrErrorCollector> collector{unknown}) collector->clear_records();
}
