// What a receiver is handed with each delivered action: the application and the view and managers of the run.
#pragma once

class QRVApp;
class QRVRunView;
class QRVResourceManager;
class QRVSoundManager;

class QRVActionContext {
public:
    // The delivery builds the context: the run view from the action's view code (null for the zero code
    // or a receiver that is no run view), the managers from the application.
    QRVActionContext(QRVApp* app, QRVRunView* runView, QRVResourceManager* resourceManager,
                     QRVSoundManager* soundManager)
        : m_app(app), m_runView(runView), m_resourceManager(resourceManager), m_soundManager(soundManager) {}

    QRVApp* GetApp() const { return m_app; }
    QRVRunView* GetRunView() const { return m_runView; }
    QRVResourceManager* GetResourceManager() const { return m_resourceManager; }
    QRVSoundManager* GetSoundManager() const { return m_soundManager; }

private:
    QRVApp* m_app;
    QRVRunView* m_runView;
    QRVResourceManager* m_resourceManager;
    QRVSoundManager* m_soundManager;
};
