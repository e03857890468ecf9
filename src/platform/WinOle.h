// The slice of OLE automation the player uses: in-process objects made through a library's class
// factory, interfaces with the Windows method order, late-bound calls by name (IDispatch) with VARIANT
// arguments and length-prefixed UTF-16 strings (BSTR).
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// ---- Results
// ------------------------------------------------------------------------------------------------

#define S_OK HRESULT(0)
#define S_FALSE HRESULT(1)
#define E_NOTIMPL HRESULT(0x80004001u)
#define E_NOINTERFACE HRESULT(0x80004002u)
#define E_POINTER HRESULT(0x80004003u)
#define E_FAIL HRESULT(0x80004005u)
#define E_UNEXPECTED HRESULT(0x8000FFFFu)
#define E_OUTOFMEMORY HRESULT(0x8007000Eu)
#define E_INVALIDARG HRESULT(0x80070057u)
#define CLASS_E_NOAGGREGATION HRESULT(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE HRESULT(0x80040111u)
#define REGDB_E_CLASSNOTREG HRESULT(0x80040154u)
#define CO_E_NOTINITIALIZED HRESULT(0x800401F0u)
#define DISP_E_MEMBERNOTFOUND HRESULT(0x80020003u)
#define DISP_E_TYPEMISMATCH HRESULT(0x80020005u)
#define DISP_E_UNKNOWNNAME HRESULT(0x80020006u)
#define DISP_E_BADVARTYPE HRESULT(0x80020008u)
#define DISP_E_EXCEPTION HRESULT(0x80020009u)
#define DISP_E_OVERFLOW HRESULT(0x8002000Au)
#define DISP_E_BADPARAMCOUNT HRESULT(0x8002000Eu)

#define SUCCEEDED(hr) (HRESULT(hr) >= 0)
#define FAILED(hr) (HRESULT(hr) < 0)

// ---- Class and interface identifiers
// -------------------------------------------------------------------------

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Strings
// ------------------------------------------------------------------------------------------------

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// Points at the characters; the 32-bit byte length lies just before them, a terminator just after.
using BSTR = OLECHAR*;

// A copy of the terminated text; null for null text or without memory.
BSTR SysAllocString(LPCOLESTR text);
// `length` characters of the text (uninitialised, but terminated, for null text).
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
// Characters and bytes, not counting the terminator; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// ---- VARIANT
// ------------------------------------------------------------------------------------------------

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
#define VARIANT_TRUE VARIANT_BOOL(-1)
#define VARIANT_FALSE VARIANT_BOOL(0)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        LONGLONG llVal;
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* value);
// Frees the string or releases the interface it holds, and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// A deep copy: its own string, one more reference on an interface.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// Converts among VT_EMPTY, VT_I4, VT_BOOL and VT_BSTR as automation does: a boolean is -1 or 0 as a number
// and as text; a number is true when it is not 0; text is read as a whole decimal number (DISP_E_OVERFLOW
// beyond 32 bits, DISP_E_TYPEMISMATCH for anything else). Destination and source may be the same.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type);

// ---- Interfaces
// --------------------------------------------------------------------------------------------

using DISPID = LONG;
using LCID = DWORD;
using MEMBERID = DISPID;

#define LOCALE_SYSTEM_DEFAULT LCID(0x800)
#define LOCALE_USER_DEFAULT LCID(0x400)
#define DISPID_UNKNOWN DISPID(-1)
#define DISPID_VALUE DISPID(0)
#define DISPID_PROPERTYPUT DISPID(-3)

#define DISPATCH_METHOD WORD(0x1)
#define DISPATCH_PROPERTYGET WORD(0x2)
#define DISPATCH_PROPERTYPUT WORD(0x4)

// The arguments of a call, last argument first.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};

struct ITypeInfo;

// No interface has a virtual destructor: an object goes with its last Release.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

// ---- Objects
// -----------------------------------------------------------------------------------------------

#define CLSCTX_INPROC_SERVER DWORD(0x1)

// A counter of the callers: answers S_OK, or S_FALSE when it was already initialised.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
// How many initialisations are open (for tests).
int OleInitializeCount();

// The in-process servers are the libraries loaded with LoadLibraryA: each one's DllGetClassObject is
// asked for the class in the order they were loaded, and the first factory found makes the object.
// CO_E_NOTINITIALIZED before OleInitialize; REGDB_E_CLASSNOTREG when no library serves the class;
// CLASS_E_NOAGGREGATION for an outer object.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID riid, void** object);

// The export each in-process server library provides.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID classId, REFIID riid, void** object);
