// The container library: its automation object attaches a page of the web engine to a window of the
// player and hands out the control that drives it by name. It links nothing of the player; the window
// system's hosting services are found by name in the running program.
#include "olecontainer/QRVClassFactory.h"
#include "olecontainer/QRVNamedDispatch.h"
#include "olecontainer/WebPane.h"
#include "platform/WinNativeHost.h"
#include "services/QRVOleContainerClass.h"

#include <glib.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Turns of the engine's event loop per retrieval of the player's messages, so that neither starves.
constexpr int kLoopTurns = 50;

const QRVNativeHostServices* Host() {
    static const QRVNativeHostServices* host = [] {
        auto get = reinterpret_cast<const QRVNativeHostServices* (*)()>(
            dlsym(RTLD_DEFAULT, "QRVGetNativeHostServices"));
        const QRVNativeHostServices* services = get ? get() : nullptr;
        return services && services->version >= 2 ? services : nullptr;
    }();
    return host;
}

// A page of the engine over the player's window that stands for it.
struct HostedPane {
    std::unique_ptr<WebPane> pane;
    uint32_t window = 0;
};

std::vector<std::shared_ptr<HostedPane>>& Panes() {
    static std::vector<std::shared_ptr<HostedPane>> panes;
    return panes;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(const VARIANT& text) {
    std::string out;
    if (text.vt != VT_BSTR || !text.bstrVal)
        return out;
    const UINT length = reinterpret_cast<const uint32_t*>(text.bstrVal)[-1] / UINT(sizeof(OLECHAR));
    for (UINT i = 0; i < length; ++i) {
        char32_t c = text.bstrVal[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text.bstrVal[i + 1] >= 0xDC00 &&
            text.bstrVal[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text.bstrVal[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// On every retrieval of the player's messages: the engine's events, then each pane over its window.
void PumpEngine(void*) {
    for (int i = 0; i < kLoopTurns && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    for (const auto& hosted : Panes()) {
        QRVNativePlacement placement{};
        if (Host()->placementOf(hosted->window, &placement))
            hosted->pane->Follow(placement);
        else
            hosted->pane->Withdraw();
    }
}

class Control final : public QRVNamedDispatch {
public:
    explicit Control(std::shared_ptr<HostedPane> hosted)
        : QRVNamedDispatch({"Navigate", "Stop", "GoBack", "GoForward", "GoHome", "Busy"}),
          m_hosted(std::move(hosted)) {}

protected:
    HRESULT Call(const std::string& name, WORD flags, const std::vector<const VARIANT*>& arguments,
                 VARIANT* result) override {
        WebPane& pane = *m_hosted->pane;
        if (name == "Busy") {
            if (!(flags & DISPATCH_PROPERTYGET) || !result)
                return DISP_E_MEMBERNOTFOUND;
            result->vt = VT_BOOL;
            result->boolVal = pane.IsLoading() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        if (name == "Navigate") {
            if (arguments.empty() || arguments[0]->vt != VT_BSTR)
                return arguments.empty() ? DISP_E_BADPARAMCOUNT : DISP_E_TYPEMISMATCH;
            const std::string address = Utf8Of(*arguments[0]);
            if (!WebPane::IsLoadableAddress(address))
                return E_INVALIDARG;
            pane.Navigate(address);
        } else if (name == "Stop") {
            pane.Stop();
        } else if (name == "GoBack") {
            pane.GoBack();
        } else if (name == "GoForward") {
            pane.GoForward();
        } else {
            pane.GoHome();
        }
        return S_OK;
    }

private:
    std::shared_ptr<HostedPane> m_hosted;
};

class Container final : public QRVNamedDispatch {
public:
    Container() : QRVNamedDispatch({"AttachToWebInterface", "GetWebDispatchPtr", "m_HWND"}) {}

protected:
    ~Container() override { Detach(); }

    HRESULT Call(const std::string& name, WORD flags, const std::vector<const VARIANT*>& arguments,
                 VARIANT* result) override {
        if (name == "AttachToWebInterface") {
            if (arguments.size() != 1 || arguments[0]->vt != VT_I4)
                return DISP_E_BADPARAMCOUNT;
            return Attach(uint32_t(arguments[0]->lVal));
        }
        if (!(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        if (!m_hosted)
            return E_UNEXPECTED;
        if (name == "GetWebDispatchPtr") {
            result->vt = VT_DISPATCH;
            result->pdispVal = new Control(m_hosted);
        } else {
            result->vt = VT_I4;
            result->lVal = LONG(m_hosted->window);
        }
        return S_OK;
    }

private:
    // Only where the player's window lies on an X11 window and the engine starts: headless runs and
    // other displays never start it.
    HRESULT Attach(uint32_t window) {
        QRVNativePlacement placement{};
        if (m_hosted || !Host() || !Host()->placementOf(window, &placement) || !WebPane::StartEngine())
            return E_FAIL;
        auto hosted = std::make_shared<HostedPane>();
        hosted->window = Host()->createHostWindow(window);
        if (!hosted->window)
            return E_FAIL;
        hosted->pane = std::make_unique<WebPane>();
        Panes().push_back(hosted);
        m_hosted = hosted;
        Host()->setPumpHook(PumpEngine, nullptr);
        return S_OK;
    }

    void Detach() {
        if (!m_hosted)
            return;
        auto& panes = Panes();
        panes.erase(std::remove(panes.begin(), panes.end(), m_hosted), panes.end());
        // The control may still hold the pane; its window goes now.
        m_hosted->pane->Withdraw();
        Host()->destroyHostWindow(m_hosted->window);
        m_hosted.reset();
    }

    std::shared_ptr<HostedPane> m_hosted;
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID classId, REFIID riid,
                                                                            void** object) {
    return QRVClassFactory<Container>::GetClassObject(kQRVOleContainerClassId, classId, riid, object);
}

// Nothing to write anywhere: the player finds the class through the loaded library.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return S_OK;
}
