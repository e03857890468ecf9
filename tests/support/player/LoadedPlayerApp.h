// The player application loaded in-process up to its event queue, so that a test can show pages and
// deliver actions one step at a time. Only for tests that link the whole player.
#pragma once

#include "events/QRVActionKinds.h"
#include "model/QRVPlayerPublication.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"

#include <string>

class LoadedPlayerApp : public QRVPlayerApp {
public:
    LoadedPlayerApp() : QRVPlayerApp(HINSTANCE()) {}
    // The start-up's steps up to the event queue; false when the publication cannot be read.
    bool Load(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        if (!LoadPublicationRoot())
            return false;
        GetPublication()->SetFilePath(path.c_str());
        CreateEventQueue();
        return true;
    }
    // As Load, with the resource manager, the video file library and the sound manager that the run's
    // start-up makes before, so that pages open outside media and play their sound.
    bool LoadWithMedia(const std::string& path) {
        CreateResourceManager();
        InitialiseVideoFileLibrary();
        CreateSoundManager();
        return Load(path);
    }
    int Goto(int32_t page) {
        QRVPlayerGotoPageAction action;
        action.SetTarget(GetCode());
        action.SetActionCode(kGotoPageAction);
        action.m_gotoPageCode = QRVObjectCode(0, 4, page);
        return GotoPage(action);
    }
    // The page the main view shows; the zero code without one.
    QRVObjectCode ShownPageCode() const {
        return GetViews().empty() ? QRVObjectCode::None() : GetViews().front()->GetCurrentPageCode();
    }
};
