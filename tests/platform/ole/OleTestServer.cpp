// An in-process server of one class whose objects count themselves, for the tests of making objects.
#include "olecontainer/QRVClassFactory.h"

namespace {

constexpr CLSID kServedClass = {0x5eed0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
int g_live = 0;

class Counted final : public IUnknown {
public:
    Counted() { ++g_live; }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown)
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // Kept in a local because m_references no longer exists after delete this.
        const ULONG left = --m_references;
        if (left == 0) {
            --g_live;
            delete this;
        }
        return left;
    }

private:
    // Private, so outside code can end an object only through Release, which is also where g_live
    // goes down.
    ~Counted() = default;
    // Starts at one: the creator already holds a reference and owes one Release.
    ULONG m_references = 1;
};


} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID classId, REFIID riid, void** object) {
    return QRVClassFactory<Counted>::GetClassObject(kServedClass, classId, riid, object);
}

extern "C" int OleTestServerLiveObjects() { return g_live; }
