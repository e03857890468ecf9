// Automation strings and values, and objects made by the class factories of loaded libraries.
#include "platform/WinOle.h"
#include "platform/shell/LoadedLibraries.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Raised by OleInitialize and lowered by OleUninitialize; CoCreateInstance makes nothing while it
// is 0.
int g_oleCount = 0;

constexpr USHORT kAlphaBool = 0x2; // VARIANT_ALPHABOOL: booleans as "True" and "False"

// The prefix before a string's characters holds its length in bytes.
uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

// Widens each byte to one OLECHAR. The cast to unsigned char keeps a byte of 0x80 or more from
// becoming a negative number first. A null result means the allocation failed, and the caller then
// owns nothing.
BSTR bstrFromAscii(const std::string& text) {
    BSTR made = SysAllocStringLen(nullptr, UINT(text.size()));
    if (made)
        for (size_t i = 0; i < text.size(); ++i)
            made[i] = OLECHAR(static_cast<unsigned char>(text[i]));
    return made;
}

// The string's characters when all are ASCII; false otherwise.
bool asciiOf(BSTR text, std::string& out) {
    // A null string has length 0, so it gives empty text and true. The loop goes by the stored
    // length, so a zero character inside the string does not end it.
    out.clear();
    for (UINT i = 0, n = SysStringLen(text); i < n; ++i) {
        if (text[i] >= 0x80)
            return false;
        out.push_back(char(text[i]));
    }
    return true;
}

// Strips blanks and tabs only. For " 42 " the first kept index is 1 and the last is 2, so 2 - 1 +
// 1 = 2 characters remain.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only a is folded to lower case, so b has to be passed in lower case already.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
        if (c != b[i])
            return false;
    }
    return true;
}

// A whole decimal number with an optional sign and blanks around it.
HRESULT numberFromText(BSTR text, LONG& value) {
    std::string ascii;
    if (!asciiOf(text, ascii))
        return DISP_E_TYPEMISMATCH;
    const std::string t = trimmed(ascii);
    // Starts after a sign if there is one. Empty text and a lone sign both leave no digits, which
    // the next test turns into a type mismatch.
    size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
    if (i >= t.size())
        return DISP_E_TYPEMISMATCH;
    int64_t magnitude = 0;
    bool overflow = false;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return DISP_E_TYPEMISMATCH;
        magnitude = magnitude * 10 + (t[i] - '0');
        // Past 2^32 the magnitude is pinned there, so the 64-bit product cannot overflow however
        // many digits follow. The loop still runs to the end because a later bad character takes
        // precedence: "99999999999x" is a type mismatch, not an overflow.
        overflow = overflow || magnitude > int64_t(1) << 32;
        if (overflow)
            magnitude = int64_t(1) << 32;
    }
    // The sign is applied in 64 bits, so the lowest LONG is accepted although its magnitude is one
    // more than the highest LONG.
    const int64_t signedValue = t[0] == '-' ? -magnitude : magnitude;
    if (overflow || signedValue < std::numeric_limits<LONG>::min() ||
        signedValue > std::numeric_limits<LONG>::max())
        return DISP_E_OVERFLOW;
    value = LONG(signedValue);
    return S_OK;
}

// The types VariantChangeType converts between; asNumber and asText have a case for each of them,
// so a type added here needs one there too.
bool isSimpleType(VARTYPE type) {
    return type == VT_EMPTY || type == VT_I4 || type == VT_BOOL || type == VT_BSTR;
}

// The value as a number (booleans are -1 and 0).
HRESULT asNumber(const VARIANT& source, LONG& value) {
    switch (source.vt) {
    case VT_EMPTY:
        value = 0;
        return S_OK;
    case VT_I4:
        value = source.lVal;
        return S_OK;
    case VT_BOOL:
        value = source.boolVal ? -1 : 0;
        return S_OK;
    case VT_BSTR:
        return numberFromText(source.bstrVal, value);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The words "true" and "false" are tried first, in any letter case and with blanks around them.
// Everything else goes through asNumber, so "2" is true, "0" is false and "yes" is a type
// mismatch.
HRESULT asBoolean(const VARIANT& source, VARIANT_BOOL& value) {
    if (source.vt == VT_BSTR) {
        std::string ascii;
        if (asciiOf(source.bstrVal, ascii)) {
            const std::string t = trimmed(ascii);
            if (equalsIgnoringCase(t, "true") || equalsIgnoringCase(t, "false")) {
                value = equalsIgnoringCase(t, "true") ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            }
        }
    }
    LONG number = 0;
    const HRESULT hr = asNumber(source, number);
    // Set even when asNumber fails, in which case number is still 0; the caller has to look at hr
    // before using the value.
    value = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

// On success the caller owns the new string. An empty value becomes an empty string, not a null
// one, since null here means the allocation failed.
HRESULT asText(const VARIANT& source, USHORT flags, BSTR& value) {
    std::string text;
    switch (source.vt) {
    case VT_EMPTY:
        break;
    case VT_I4:
        text = std::to_string(source.lVal);
        break;
    case VT_BOOL:
        text = (flags & kAlphaBool) ? (source.boolVal ? "True" : "False") : (source.boolVal ? "-1" : "0");
        break;
    case VT_BSTR:
        // Copies by stored length, so zero characters inside survive. A null source has length 0
        // and becomes an allocated empty string.
        value = SysAllocStringLen(source.bstrVal, SysStringLen(source.bstrVal));
        return value ? S_OK : E_OUTOFMEMORY;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    value = bstrFromAscii(text);
    return value ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// ---- Strings ----

BSTR SysAllocString(LPCOLESTR text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    // The byte length must fit its 32-bit prefix.
    if (length > (std::numeric_limits<uint32_t>::max() - 8) / sizeof(OLECHAR))
        return nullptr;
    // One block holds the length prefix, the characters and a terminator. The returned pointer is
    // past the prefix, so it must be freed with SysFreeString, which steps back to the start of
    // the block.
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    // The terminator is allocated but not counted.
    block[0] = length * uint32_t(sizeof(OLECHAR));
    BSTR characters = reinterpret_cast<BSTR>(block + 1);
    if (text)
        std::memcpy(characters, text, size_t(length) * sizeof(OLECHAR));
    else
        std::memset(characters, 0, size_t(length) * sizeof(OLECHAR));
    characters[length] = 0;
    return characters;
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *prefixOf(text) : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / UINT(sizeof(OLECHAR)); }

// ---- VARIANT ----

void VariantInit(VARIANT* value) {
    if (!value)
        return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

// Releases what the value owns, a string or one object reference, then resets it to VT_EMPTY, so
// clearing twice does not release twice. It reads vt first, so the value must have been
// initialised.
HRESULT VariantClear(VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_DISPATCH:
        if (value->pdispVal)
            value->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source)
        return E_INVALIDARG;
    // Without this, clearing the destination below would also release what the source holds.
    if (destination == source)
        return S_OK;
    // The copy is completed before the destination is touched. If the string cannot be allocated,
    // the destination keeps its old value.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (source->vt == VT_DISPATCH && source->pdispVal) {
        // Taken before the destination is cleared: if both hold the same object, releasing first
        // could destroy it.
        source->pdispVal->AddRef();
    } else if (source->vt == VT_UNKNOWN && source->punkVal) {
        source->punkVal->AddRef();
    }
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}

// Builds the converted value in a local and replaces the destination last. The two pointers may
// therefore be the same, and a failed conversion leaves the destination as it was.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type) {
    if (!destination || !source)
        return E_INVALIDARG;
    if (source->vt == type)
        return VariantCopy(destination, source);
    if (!isSimpleType(type))
        return type == VT_NULL || type == VT_DISPATCH || type == VT_UNKNOWN ? DISP_E_TYPEMISMATCH
                                                                            : DISP_E_BADVARTYPE;
    if (!isSimpleType(source->vt))
        return DISP_E_TYPEMISMATCH;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    switch (type) {
    case VT_I4:
        hr = asNumber(*source, result.lVal);
        break;
    case VT_BOOL:
        hr = asBoolean(*source, result.boolVal);
        break;
    case VT_BSTR:
        hr = asText(*source, flags, result.bstrVal);
        break;
    default:
        break;
    }
    if (FAILED(hr))
        return hr;
    // The type is set only after the conversion succeeded. VT_EMPTY has no case above and simply
    // yields the empty result.
    result.vt = type;
    VariantClear(destination);
    *destination = result;
    return S_OK;
}

// ---- Objects ----

HRESULT OleInitialize(void*) { return g_oleCount++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
    if (g_oleCount > 0)
        --g_oleCount;
}

int OleInitializeCount() { return g_oleCount; }

// Asks the loaded libraries in turn for a class factory and lets the first one that has it make
// the object. The output is nulled before the other checks, so their error returns leave no stale
// pointer.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (g_oleCount == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    for (void* symbol : ExportOfEveryLoadedLibrary("DllGetClassObject")) {
        auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(symbol);
        void* factory = nullptr;
        // A library that does not know the class is skipped, and the search goes on with the next.
        if (FAILED(getClassObject(classId, IID_IClassFactory, &factory)) || !factory)
            continue;
        auto* classFactory = static_cast<IClassFactory*>(factory);
        const HRESULT hr = classFactory->CreateInstance(nullptr, riid, object);
        // The factory reference is dropped whether or not creation worked. Its result is final: a
        // failed CreateInstance does not lead to another library being tried.
        classFactory->Release();
        return hr;
    }
    return REGDB_E_CLASSNOTREG;
}
