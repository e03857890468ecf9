// Automation values and strings, code-page text to UTF-16, and objects made through a loaded library.
#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinOle.h"
#include "platform/WinShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Must hold the same value as the constant of this name in OleTestServer.cpp. The two are compiled
// into separate binaries, so nothing but these tests would notice them drifting apart.
constexpr CLSID kServedClass = {0x5eed0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from kServedClass in the first field alone, so when it is refused with the library
// loaded, the class id is the reason.
constexpr CLSID kOtherClass = {0x5eed0002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// Widens each char on its own, without a code page, so it holds for ASCII only: a byte from 0x80
// up could be sign-extended where char is signed.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

VARIANT number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT boolean(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The returned VARIANT owns its BSTR, and the caller must clear it or convert it in place. The
// length is passed explicitly, so "" becomes an allocated string of length 0.
VARIANT text(const std::string& ascii) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const std::u16string w = wide(ascii);
    v.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
    return v;
}

// Puts type and value into one string, so a single comparison checks both. A VT_BOOL holding 1
// reads "bool odd", which catches a conversion that stores a C++ true in place of VARIANT_TRUE
// (-1).
std::string describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "empty";
    case VT_I4:
        return "i4 " + std::to_string(v.lVal);
    case VT_BOOL:
        return std::string("bool ") + (v.boolVal == VARIANT_TRUE ? "true" : v.boolVal ? "odd" : "false");
    case VT_BSTR: {
        std::string s = "bstr ";
        // Counts by the stored length, not the terminator, so embedded zeros are kept and a null
        // BSTR yields no characters. The cast below keeps the low byte, enough for ASCII.
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i)
            s.push_back(char(v.bstrVal[i]));
        return s;
    }
    default:
        return "vt " + std::to_string(v.vt);
    }
}

TEST(OleStringTest, StringsCarryTheirLengthAndKeepEmbeddedZeros) {
    // The array has no terminator of its own: the length argument alone decides what is copied,
    // and the zero checked at s[3] has to come from the allocation.
    const char16_t chars[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(chars, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    // The prefix counts bytes and leaves out the terminator: 3 characters of 2 bytes give 6.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(s)[-1], 6u) << "the byte length lies just before";
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 0) << "terminated";
    SysFreeString(s);

    BSTR copied = SysAllocString(u"Navigate");
    EXPECT_EQ(SysStringLen(copied), 8u);
    EXPECT_EQ(std::u16string(copied), u"Navigate");
    SysFreeString(copied);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A null source with a length reserves room for that many characters, plus the terminator at
    // index 2.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[2], 0);
    SysFreeString(blank);
    // 0x7FFFFFFF characters take 0xFFFFFFFE bytes, and the two bytes of the terminator bring that
    // to 0x100000000, one more than 32 bits can hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr) << "a byte length past 32 bits";
}

TEST(OleStringTest, CodePageTextBecomesUtf16ByteForCharacter) {
    // The space ends the \xE9 escape; an 'a' straight after it would be read as another hex digit.
    // Six characters and the terminator make the 7 expected below.
    const char ansi[] = "\x80\x81\x9F\xE9 a";
    // Filled with 0xFFFF so that the zero found at out[6] must have been written by the call.
    std::vector<WCHAR> out(8, 0xFFFF);
    ASSERT_EQ(MultiByteToWideChar(1252, 0, ansi, -1, out.data(), 8), 7) << "with the terminator";
    EXPECT_EQ(out[0], 0x20AC) << "the euro sign";
    EXPECT_EQ(out[1], 0x0081) << "a byte the code page leaves undefined";
    EXPECT_EQ(out[2], 0x0178);
    EXPECT_EQ(out[3], 0x00E9);
    EXPECT_EQ(out[6], 0);
    // With an explicit length no terminator is added or counted, hence 1 and not 2.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, 1, out.data(), 8), 1);
    EXPECT_EQ(out[0], 0x20AC) << "the ANSI code page is 1252";
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0", 1, out.data(), 8), 1);
    EXPECT_EQ(out[0], 0x0410) << "Cyrillic A";

    EXPECT_EQ(MultiByteToWideChar(1252, 0, ansi, -1, nullptr, 0), 7) << "the size needed";
    // Reset before each failing call, so that the code read afterwards cannot be left over from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, ansi, -1, out.data(), 3), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The first pair fails for its page although the length is fine, the second for its length of
    // 0 although the page is one converted above.
    for (const auto& [page, length] : {std::pair<UINT, int>{65001, 1}, {1252, 0}}) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(page, 0, ansi, length, out.data(), 8), 0) << page;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(OleVariantTest, ValuesChangeTypeAsAutomationConvertsThem) {
    struct Case {
        VARIANT from;
        VARTYPE to;
        USHORT flags;
        HRESULT result;
        std::string expected;
    };
    VARIANT empty;
    VariantInit(&empty);
    // Boolean to text depends on the flags: with 0 true becomes "-1", with 0x2 false becomes
    // "False". The number limits are tried on both sides: -2147483648 is the lowest LONG and
    // converts, 2147483648 is one above the highest and overflows. VT_DISPATCH is a real type that
    // a number cannot become, while 0x7777 is no type at all, so their errors differ.
    const std::vector<Case> cases = {
        {number(7), VT_BOOL, 0, S_OK, "bool true"},
        {number(0), VT_BOOL, 0, S_OK, "bool false"},
        {number(-42), VT_BSTR, 0, S_OK, "bstr -42"},
        {boolean(true), VT_I4, 0, S_OK, "i4 -1"},
        {boolean(true), VT_BSTR, 0, S_OK, "bstr -1"},
        {boolean(false), VT_BSTR, 0x2, S_OK, "bstr False"},
        {text(" 123 "), VT_I4, 0, S_OK, "i4 123"},
        {text("-2147483648"), VT_I4, 0, S_OK, "i4 -2147483648"},
        {text("2147483648"), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {text("99999999999999999999"), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {text("12a"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {text(""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {text("TRUE"), VT_BOOL, 0, S_OK, "bool true"},
        {text("0"), VT_BOOL, 0, S_OK, "bool false"},
        {text("yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, ""},
        {empty, VT_I4, 0, S_OK, "i4 0"},
        {empty, VT_BSTR, 0, S_OK, "bstr "},
        {number(1), VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""},
        {number(1), VARTYPE(0x7777), 0, DISP_E_BADVARTYPE, ""},
    };
    for (const Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        // A plain struct copy shares its BSTR with c.from. Clearing it at the end of the loop
        // frees that string, so a case can be run only once.
        VARIANT from = c.from;
        // Built before the conversion, while the source is certain to be intact, and used to name
        // the case in a failure.
        const std::string what = describe(from) + " to " + std::to_string(c.to);
        EXPECT_EQ(VariantChangeType(&out, &from, c.flags, c.to), c.result) << what;
        if (c.result == S_OK)
            EXPECT_EQ(describe(out), c.expected) << what;
        else
            EXPECT_EQ(out.vt, VT_EMPTY) << "a failed change leaves the destination: " << what;
        VariantClear(&out);
        VariantClear(&from);
    }

    // The text must be read before the result overwrites it, as both are the same VARIANT. What
    // remains is a VT_I4, which owns nothing and needs no clearing.
    VARIANT inPlace = text("5");
    EXPECT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_I4), S_OK) << "destination may be the source";
    EXPECT_EQ(describe(inPlace), "i4 5");
}

TEST(OleVariantTest, CopiesOwnTheirStringsAndClearingEmpties) {
    VARIANT original = text("address");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    // Different pointers show that the characters were duplicated. With a shared string, clearing
    // the original would leave the copy pointing at freed memory.
    EXPECT_NE(copy.bstrVal, original.bstrVal);
    VariantClear(&original);
    EXPECT_EQ(original.vt, VT_EMPTY);
    EXPECT_EQ(describe(copy), "bstr address") << "the copy outlives the original";
    VariantClear(&copy);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

class OleObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        char self[4096] = {};
        // A null module asks for the running executable, so the library is looked for beside the
        // test program whatever the working directory is. The result is the path length without
        // its terminator.
        const DWORD n = GetModuleFileNameA(HMODULE(), self, sizeof self);
        m_server = fs::path(std::string(self, n)).parent_path() / "OleTestServer.so";
        ASSERT_TRUE(fs::exists(m_server)) << m_server;
    }
    fs::path m_server;
};

TEST_F(OleObjectTest, ObjectsComeFromTheFactoryOfALoadedLibraryOnlyOnceInitialised) {
    // Starts as a non-null value, so the null check below proves that a failing call clears the
    // result.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // A repeated initialisation succeeds with S_FALSE but still counts, so it needs its own
    // OleUninitialize. The one below balances it and leaves the first in force.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG)
        << "no library is loaded yet";

    HMODULE library = LoadLibraryA(m_server.string().c_str());
    ASSERT_TRUE(library);
    // This pointer leads into the library's code, so the last call through it has to come before
    // FreeLibrary.
    auto live = reinterpret_cast<int (*)()>(GetProcAddress(library, "OleTestServerLiveObjects"));
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(live(), 1);
    auto* unknown = static_cast<IUnknown*>(object);
    void* dispatch = nullptr;
    // A refused interface must add no reference; otherwise the single Release below would return 1
    // and the object would stay alive.
    EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, &dispatch), E_NOINTERFACE);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(live(), 0) << "the last release deletes it";

    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kServedClass, unknown, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(live(), 0);

    FreeLibrary(library);
    EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG)
        << "a freed library serves nothing";
    OleUninitialize();
    // Two initialisations and two uninitialisations bring the count back to 0, so later tests in
    // this process start uninitialised.
    EXPECT_EQ(OleInitializeCount(), 0);
}

} // namespace
