// The class factory of a library that serves one class of objects made with `new`, and the answer of
// its DllGetClassObject. Header-only and calling no function of the player, as QRVNamedDispatch.h.
#pragma once

#include "platform/WinOle.h"

template <class Object> class QRVClassFactory final : public IClassFactory {
public:
    // The library's factory for `served`; CLASS_E_CLASSNOTAVAILABLE for any other class.
    static HRESULT GetClassObject(REFCLSID served, REFCLSID asked, REFIID riid, void** object) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        static QRVClassFactory factory;
        return asked == served ? factory.QueryInterface(riid, object) : CLASS_E_CLASSNOTAVAILABLE;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The factory lives as long as the library.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* made = new Object();
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};
