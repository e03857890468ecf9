// What the video object tests share: the page of ObjectTest with video 1 on it, the video actions, runs
// that deliver the devices' messages, and the end notices seen.
#pragma once

#include "objects/ObjectTestSupport.h"

#include "events/QRVActionKinds.h"
#include "media/QRVVideo.h"
#include "support/builder/SoundWriters.h"
#include "support/builder/VideoWriters.h"

namespace objecttest {

class VideoTest : public ObjectTest {
protected:
    static constexpr COLORREF kPage = RGB(255, 255, 255);

    // Video 1 of the class (1,kind) over (10, 10, 90, 60) of page 1; its end notice beeps.
    void AddVideoObject(qrvbuild::VideoObjectFields fields, int16_t kind = qrvbuild::kVideoKind) {
        fields.hotSpot.graphical.left = 10;
        fields.hotSpot.graphical.top = 10;
        fields.hotSpot.graphical.right = 90;
        fields.hotSpot.graphical.bottom = 60;
        fields.hotSpot.graphical.events = {
            qrvbuild::OnSyncNotice(701, {1, kind, 1}, {qrvbuild::BeepAction(m_builder.Version())})};
        qrvbuild::AddVideo(AddPage(1, kPage), 1, fields, kind);
    }
    QRVVideo& Video() { return Object<QRVVideo>(1); }
    void Action(uint32_t code, int32_t first = -1, int32_t second = -1) {
        QRVVideoObjectAction action;
        action.SetTarget(Video().GetCode());
        action.SetActionCode(code);
        action.m_first = first;
        action.m_second = second;
        EXPECT_TRUE(Send(action));
    }
    // As Run, with the messages of the wave-out and MCI devices delivered at each step.
    void RunWithMessages(DWORD ms) {
        for (DWORD done = 0; done < ms; done += 5) {
            Run(5);
            MSG msg;
            while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
    }
    int EndNotices() { return static_cast<int>(m_harness.LogLinesOf("beep").size()); }
};

} // namespace objecttest
