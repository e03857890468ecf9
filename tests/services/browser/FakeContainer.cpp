// A container library for the tests of the web-browser pane: its container and control note every call
// by name, and the test sets what they answer through the exports at the end.
#include "olecontainer/QRVClassFactory.h"
#include "olecontainer/QRVNamedDispatch.h"
#include "services/QRVOleContainerClass.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The one set of switches and counters that the fake objects and the exported functions share, so
// a test can steer objects it has no pointer to.
struct FakeState {
    std::string log;
    std::set<std::string> unknownNames;
    bool failAttach = false;
    bool busy = false;
    LONG controlWindow = 0;
    int live = 0;
};

// Built on first use, so code that runs during static initialisation cannot meet it unconstructed.
FakeState& State() {
    static FakeState state;
    return state;
}

void Note(const std::string& line) { State().log += line + "\n"; }

std::string Describe(const VARIANT& argument) {
    if (argument.vt == VT_I4)
        return std::to_string(argument.lVal);
    if (argument.vt != VT_BSTR)
        return "vt" + std::to_string(argument.vt);
    // A BSTR holds its length in bytes in the four bytes before the text. Dividing by the
    // character size gives the count: a prefix of 6 with 2-byte characters means 3.
    const UINT length = reinterpret_cast<const uint32_t*>(argument.bstrVal)[-1] / UINT(sizeof(OLECHAR));
    std::string text;
    for (UINT i = 0; i < length; ++i)
        text.push_back(argument.bstrVal[i] < 0x80 ? char(argument.bstrVal[i]) : '?');
    return "'" + text + "'";
}

// Notes each look-up and call, and withholds the names the test hid.
class NotingDispatch : public QRVNamedDispatch {
public:
    NotingDispatch(const char* what, std::vector<std::string> names)
        : QRVNamedDispatch(std::move(names)), m_what(what) {
        // Counted here and uncounted in the destructor, so a total above zero tells a test that
        // some object still lives.
        ++State().live;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
        // Noted before the base class looks the names up, so a name the test hid still shows in
        // the log.
        for (UINT i = 0; i < count; ++i)
            Note("name " + AsciiName(names[i]) + (locale == LOCALE_SYSTEM_DEFAULT ? "" : " in another locale"));
        return QRVNamedDispatch::GetIDsOfNames(riid, names, count, locale, ids);
    }

protected:
    ~NotingDispatch() override {
        Note("release " + m_what);
        --State().live;
    }
    HRESULT Call(const std::string& name, WORD flags, const std::vector<const VARIANT*>& arguments,
                 VARIANT* result) override {
        std::string line = ((flags & DISPATCH_PROPERTYGET) ? "get " : "call ") + name;
        for (const VARIANT* argument : arguments)
            line += " " + Describe(*argument);
        // Noted before the answer is made, so calls that fail are logged too. Navigate with the
        // single text argument a gives the line: call Navigate 'a'.
        Note(line);
        return Answer(name, result);
    }
    // Asks the shared set each time, so hiding a name also affects objects that already exist.
    bool Serves(const std::string& name) const override { return !State().unknownNames.count(name); }
    virtual HRESULT Answer(const std::string& name, VARIANT* result) = 0;

private:
    std::string m_what;
};

class Control final : public NotingDispatch {
public:
    Control() : NotingDispatch("control", {"Navigate", "Stop", "GoBack", "GoForward", "GoHome", "Busy"}) {}

protected:
    // Every call succeeds; only Busy fills in a result, and only when the caller passed a place
    // for it.
    HRESULT Answer(const std::string& name, VARIANT* result) override {
        if (name == "Busy" && result) {
            result->vt = VT_BOOL;
            result->boolVal = State().busy ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
};

class Container final : public NotingDispatch {
public:
    Container() : NotingDispatch("container", {"AttachToWebInterface", "GetWebDispatchPtr", "m_HWND"}) {
        Note("create container");
    }

protected:
    // This body runs before the base destructor, so if the container held the last reference, the
    // control's release is logged ahead of the container's.
    ~Container() override {
        if (m_control)
            m_control->Release();
    }
    HRESULT Answer(const std::string& name, VARIANT* result) override {
        if (name == "AttachToWebInterface")
            return State().failAttach ? E_FAIL : S_OK;
        if (!result)
            return E_INVALIDARG;
        // The control is made on the first request and kept, so later requests give the same
        // object. The container keeps the creating reference for its destructor; AddRef gives the
        // caller one of its own to release.
        if (name == "GetWebDispatchPtr") {
            if (!m_control)
                m_control = new Control();
            m_control->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = m_control;
        } else {
            result->vt = VT_I4;
            result->lVal = State().controlWindow;
        }
        return S_OK;
    }

private:
    Control* m_control = nullptr;
};


} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID classId, REFIID riid, void** object) {
    return QRVClassFactory<Container>::GetClassObject(kQRVOleContainerClassId, classId, riid, object);
}

extern "C" HRESULT DllRegisterServer() { return S_OK; }

// ---- What the tests set and read ----

extern "C" const char* FakeContainerLog() { return State().log.c_str(); }
extern "C" int FakeContainerLiveObjects() { return State().live; }
// Clears the log, the hidden names and the switches but carries the live count over. Objects that
// outlast the reset still subtract themselves later: with 2 alive, a zeroed count would end at -2.
extern "C" void FakeContainerReset() {
    const int live = State().live;
    State() = FakeState();
    State().live = live;
}
extern "C" void FakeContainerSetBusy(int busy) { State().busy = busy != 0; }
extern "C" void FakeContainerSetFailAttach(int fail) { State().failAttach = fail != 0; }
extern "C" void FakeContainerSetControlWindow(uint32_t window) { State().controlWindow = LONG(window); }
extern "C" void FakeContainerHideName(const char* name) { State().unknownNames.insert(name); }
