// The container library beside the player: its automation object answers by name, and where the
// player's windows are no X11 windows (headless) it attaches nothing and starts no engine.
#include "platform/WinNativeHost.h"
#include "platform/WinOle.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "services/QRVOleContainerClass.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Looks the name up first and invokes only the id that was found. A failed lookup is returned as
// it is, so a failure seen by the caller may come from either step.
HRESULT Call(IDispatch* target, const char16_t* name, WORD flags, VARIANT* arguments, UINT count,
             VARIANT* result) {
    DISPID member = DISPID_UNKNOWN;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    const HRESULT found = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &member);
    if (FAILED(found))
        return found;
    // The arguments are positional only: no named ids and a named count of 0. Automation expects
    // positional arguments in reverse order, which matters once a caller passes more than one.
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    return target->Invoke(member, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &parameters, result, nullptr, nullptr);
}

TEST(ContainerLibraryTest, HeadlessItAnswersByNameButAttachesNothing) {
    KHeadlessHarness harness;
    const fs::path library(QRV_CONTAINER_LIBRARY);
    SetProgramDirectoryForTesting(library.parent_path().string());
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    HMODULE module = LoadLibraryA(library.string().c_str());
    ASSERT_TRUE(module) << library;
    void* made = nullptr;
    ASSERT_EQ(CoCreateInstance(kQRVOleContainerClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &made), S_OK);
    auto* container = static_cast<IDispatch*>(made);

    // Both ids start at 0, a value that satisfies neither check below, so the checks prove that
    // the call wrote both. One unknown name fails the whole call, yet the id of the known one is
    // still filled in.
    DISPID ids[2] = {0, 0};
    LPOLESTR names[2] = {const_cast<LPOLESTR>(u"attachToWebInterface"), const_cast<LPOLESTR>(u"Refresh")};
    EXPECT_EQ(container->GetIDsOfNames(IID_NULL, names, 2, LOCALE_SYSTEM_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_GT(ids[0], 0) << "names are found without regard to case";
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "ContainerTestWindow";
    RegisterClassA(&windowClass);
    const HWND top = CreateWindowExA(0, "ContainerTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                     200, HWND(), HMENU(), HINSTANCE(), nullptr);
    const HWND child = CreateWindowExA(0, "ContainerTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top,
                                       HMENU(), HINSTANCE(), nullptr);
    QRVNativePlacement placement{};
    // Establishes the condition that the attach below depends on: the host services have no
    // placement to give for this window.
    EXPECT_EQ(QRVGetNativeHostServices()->placementOf(child.id, &placement), 0) << "no X11 window headless";

    VARIANT window{};
    window.vt = VT_I4;
    // The window travels as a plain 32-bit integer variant holding the handle's id, not as a
    // handle.
    window.lVal = LONG(child.id);
    EXPECT_TRUE(FAILED(Call(container, u"AttachToWebInterface", DISPATCH_METHOD, &window, 1, nullptr)));
    VARIANT control{};
    EXPECT_TRUE(FAILED(Call(container, u"GetWebDispatchPtr", DISPATCH_PROPERTYGET, nullptr, 0, &control)));
    // The variant was zeroed, hence VT_EMPTY, and the failed read must leave it that way.
    EXPECT_EQ(control.vt, VT_EMPTY);
    EXPECT_EQ(GetWindow(child, GW_CHILD), HWND()) << "no window was made for a control";

    // A count of 0 shows that the refused attach kept no reference to the object. The release has
    // to precede FreeLibrary, because the object's code lies in that module.
    EXPECT_EQ(container->Release(), 0u);
    DestroyWindow(top);
    FreeLibrary(module);
    OleUninitialize();
    SetProgramDirectoryForTesting("");
}

} // namespace
