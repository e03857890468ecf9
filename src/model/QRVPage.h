// A page of a chapter: its settings, its base instance holding the page's objects once they are
// loaded, the further instances made for views that show it at the same time, and its users' count.
#pragma once

#include "foundation/KXList.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageProperties.h"
#include "qrvfile/QRVFileObject.h"

#include <cstdint>

class QRVBitmapObjectSurface;
class QRVChapter;
class QRVCompiledFile;
class QRVDrawingSurface;
class QRVFX;
class QRVPageView;
class QRVPublication;

class QRVPage : public QRVFileObject, public QRVPageInstance {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 4;

    QRVPage(uint32_t classWord, int32_t number);
    // The page manager forgets the page; every further instance goes, then the base instance with the
    // page's objects.
    ~QRVPage() override;

    bool Validate() override { return true; }
    virtual const QRVPageProperties& GetPageProperties() const = 0;
    // Takes one user; the first one has the page's objects loaded. Answers whether the page is usable.
    virtual bool Load();
    // Lets go of one user.
    virtual void Release();

    // Reads the page's objects from its folder, inside the open folder of its chapter.
    void ReadObjects(QRVCompiledFile& file);
    // Frees the objects of the base instance; a later load reads them again.
    void DeleteObjects() { QRVPageInstance::DeleteObjects(); }

    // Shows the page in the view in an instance that no view shows (a new one when forceNew or when
    // every instance is shown). Answers 0 when the page cannot be loaded.
    int ShowInView(QRVPageView& view, bool forceNew);
    // Takes the page out of the view; answers 0 when the view does not show it.
    int ReleaseFromView(QRVPageView& view);
    // Runs the page's events whose trigger is the auto-start trigger.
    void FireAutoStart();
    // The resources of the three pages after this one become users' entries of theirs, the next page is
    // expected after this one, and the resource manager queues what to preload.
    void PreloadFollowingPages();

    const QRVString& GetTitle() const { return GetPageProperties().m_Title; }
    // The page's own colour, or the publication's default page colour.
    uint32_t GetBackgroundColour();
    const QRVFXManager::FXParams& GetEntryEffect() const { return GetPageProperties().m_EntryEffect; }
    const QRVFXManager::FXParams& GetExitEffect() const { return GetPageProperties().m_ExitEffect; }
    // The transition the effect manager makes for the surface, shown on the owner; null without one.
    QRVFX* CreateEntryEffect(QRVBitmapObjectSurface* surface, QRVDrawingSurface* owner) const;
    QRVFX* CreateExitEffect(QRVBitmapObjectSurface* surface, QRVDrawingSurface* owner) const;

    QRVChapter* GetChapter() const;
    QRVPublication* GetPublication() const;
    int32_t GetReferenceCount() const { return m_referenceCount; }
    int32_t GetInstanceCount() const { return m_instances.GetCount(); }
    QRVPageInstance* FindInstanceIn(const QRVPageView& view);

protected:
    int32_t m_referenceCount = 0;

private:
    QRVPageInstance* FindDetachedInstance();
    // Loads the page and has each of its resource objects register it; goes on for depth more pages.
    static void MarkResourcesExpected(QRVPage& page, int32_t depth);
    // Binds the actions of the page's events to the instance's view and page.
    void BindEvents(const QRVPageInstance& instance);

    // The base instance first, each further one inserted at the head.
    KXList<QRVPageInstance*> m_instances;
};
