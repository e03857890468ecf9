// The base of every visible page object: a rectangle on the page, visibility that changes with effects,
// animations and delays, a stacking order that can be raised and restored, drawing into the parent's
// surface or into surfaces of its own composed with translucency, key colour and shadow, and dragging.
#pragma once

#include "foundation/QRVRect.h"
#include "fx/QRVFXManager.h"
#include "model/QRVObject.h"
#include "qrvfile/QRVObjectCode.h"
#include "render/QRVImageLoadParams.h"
#include "render/QRVSurfaceObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVAnimationController;
class QRVBitmapGraphicalObjectSurface;
class QRVDragDropController;
class QRVDrawingSurface;
class QRVFX;
class QRVGfxImage;
class QRVGraphicsContext;
class QRVRunView;

class QRVGraphicalObject : public QRVObject, public QRVSurfaceObject {
public:
    static constexpr int16_t kCategory = 1;

    // The actions every graphical object takes itself.
    static constexpr uint32_t kShowAction = 12;
    static constexpr uint32_t kHideAction = 13;
    static constexpr uint32_t kHideNowAction = 18;
    static constexpr uint32_t kRaiseAction = 19;
    static constexpr uint32_t kRestoreOrderAction = 20;
    static constexpr uint32_t kShowFinishedAction = 21;

    // Drawing flag bits, derived from the record by UpdateFlags.
    static constexpr uint32_t kFlagPartial = 0x1;
    static constexpr uint32_t kFlagBackground = 0x2;
    static constexpr uint32_t kFlagMask = 0x4;
    static constexpr uint32_t kFlagMoving = 0x8;
    static constexpr uint32_t kFlagEffects = 0x10;
    static constexpr uint32_t kFlagColourKey = 0x20;
    static constexpr uint32_t kFlagTranslucent = 0x40;
    static constexpr uint32_t kFlagBlendOffset = 0x100;
    static constexpr uint32_t kFlagTwoStage = 0x200;
    static constexpr uint32_t kFlagShadow = 0x400;
    static constexpr uint32_t kFlagCopyBackground = 0x800;
    static constexpr uint32_t kFlagNothingToDraw = 0x1000;
    static constexpr uint32_t kInitialFlags = kFlagBackground;

    static constexpr int32_t kOpaque = 256;
    static constexpr int32_t kNoDelay = -1;

    struct DrawFlags {
        uint32_t m_Flags = kInitialFlags;
        // 256 less the opacity: 0 is opaque.
        int32_t m_Transparency = 0;
    };

    // The record every visible kind's record starts with.
    class QRVGraphicalObjectProperties : public QRVObject::QRVObjectObjectProperties {
    public:
        QRVGraphicalObjectProperties() = default;
        QRVGraphicalObjectProperties(const QRVGraphicalObjectProperties& other);
        QRVGraphicalObjectProperties& operator=(const QRVGraphicalObjectProperties&) = delete;

        // The fields in file order; an early end takes each optional field's short value and drops the
        // object at a mandatory one.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return nullptr; }
        void CopyFrom(const QRVObjectProperties& other) override;

        // Whether a code list (ended by its zero code) holds the code; false without a list.
        static bool ListHolds(const std::vector<QRVObjectCode>& list, const QRVObjectCode& code);

        QRVRect m_DesignRect;
        int32_t m_HorizontalMode = 1;
        int32_t m_VerticalMode = 1;
        uint8_t m_ContentAbsent = 0;
        QRVFXManager::FXParams m_ShowEffect;
        QRVFXManager::FXParams m_HideEffect;
        QRVObjectCode m_ShowAnimation = QRVObjectCode::None();
        QRVObjectCode m_HideAnimation = QRVObjectCode::None();
        QRVObjectCode m_ShownAnimation = QRVObjectCode::None();
        int16_t m_Opacity = kOpaque;
        int32_t m_BlendOffsetX = 0;
        int32_t m_BlendOffsetY = 0;
        uint8_t m_ColourKey = 0;
        uint8_t m_Visible = 1;
        int32_t m_ShowDelay = kNoDelay;
        int32_t m_HideDelay = kNoDelay;
        int32_t m_ShadowX = 0;
        int32_t m_ShadowY = 0;
        COLORREF m_ShadowColour = 0;
        int16_t m_ShadowOpacity = kOpaque;
        uint8_t m_Draggable = 0;
        int16_t m_ReturnTime = 1000;
        uint8_t m_DropTarget = 0;
        QRVObjectCode m_KeyImage = QRVObjectCode::None();
        QRVImageLoadParams m_Placement;
        // Empty: no list; otherwise the codes and the zero code that ends them.
        std::vector<QRVObjectCode> m_AcceptedSources;
        std::vector<QRVObjectCode> m_AllowedTargets;
        uint8_t m_EffectOnView = 1;

    private:
        void CopyOwnFields(const QRVGraphicalObjectProperties& source);
        void ReadLook(QRVCompiledFile& file);
        void ReadBehaviour(QRVCompiledFile& file);
    };

    QRVGraphicalObject(uint32_t classWord, int32_t number);
    // Copies the bounds and the guide indices; everything else starts afresh. The children are cloned.
    QRVGraphicalObject(const QRVGraphicalObject& other);
    ~QRVGraphicalObject() override;

    // ---- Object life cycle ----
    // Actions 12, 13, 18, 19, 20 and 21 addressed to the object; others go to the object base.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Start() override;
    void Show(int32_t depth) override;
    void Hide(int32_t depth) override;

    // ---- Drawing (QRVSurfaceObject) ----
    void Draw(const QRVRect& clip, QRVGraphicsContext& context) override;
    QRVRect GetCurrentRect() const override { return m_bounds; }
    bool IsNotOpaque() const override { return IsTransparent(); }
    bool IsVisible() const override { return m_visible; }
    void PaintContent(QRVGraphicsContext& context, const QRVRect& clip) override { Paint(clip, context); }
    void ComposeSurface(QRVBitmapGraphicalObjectSurface& surface, QRVGraphicsContext& target,
                        const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* secondMask,
                        int32_t extraLevel) override;
    // A repainted part of the object's surface also repaints its shadow.
    QRVRect MapToParent(const QRVRect& rect) const override;

    // ---- The kinds' operations ----
    // The picture, then the children; kinds draw their own content first.
    virtual void Paint(const QRVRect& clip, QRVGraphicsContext& context);
    virtual void SetBounds(const QRVRect& rect);
    virtual void MoveTo(const QRVRect& rect) { SetBounds(rect); }
    virtual bool IsHeightFromContent();
    virtual int32_t GetHeightForWidth(int32_t) { return -1; }
    virtual bool IsHorizontallyStretched();
    virtual bool IsVerticallyStretched();
    virtual bool CanShareSurfaceDepth(int32_t parentDepth);
    virtual bool IsTransparent() const;
    virtual bool NeedsOwnSurface();
    virtual void ShowFinished();
    // The drop tests; on success the drop trigger fires here.
    virtual bool AcceptDrop(QRVGraphicalObject& dropped);
    virtual void ReleaseDragCapture();
    virtual bool HasNoPicture(bool withChildren);
    virtual bool ChildrenHaveNoPicture();
    virtual void BeginDrag(int32_t x, int32_t y);
    // Answers the controller's answer; false without a controller.
    virtual bool DragTo(int32_t x, int32_t y, bool buttonHeld);
    virtual void FireDropTrigger(const QRVGraphicalObject& dropped);
    virtual void UpdateFlags();
    virtual void PaintPicture(const QRVRect& clip, QRVGraphicsContext& context);
    virtual void UpdateRects();
    virtual void CreateSurfaces(QRVRunView* view);
    virtual void LayoutChildren(const QRVRect& rect);

    // ---- Visibility ----
    void ShowWithEffect(int32_t depth);
    void HideWithEffect();
    bool IsShowInProgress() const { return m_showInProgress; }
    bool IsHideInProgress() const { return m_hideInProgress; }
    bool WasParentActive() const { return m_parentActive; }
    bool HasAnimations();
    void SetAnimator(QRVAnimationController* animator) { m_animator = animator; }
    void AnimatorStopped(QRVAnimationController* animator);

    // ---- Stacking and dragging ----
    void RaiseToTop();
    void RestoreOrder();
    void PostRaise() { PostToSelf(kRaiseAction, 0); }
    void PostRestoreOrder() { PostToSelf(kRestoreOrderAction, 0); }
    int32_t GetSavedOrderIndex() const { return m_savedOrderIndex; }
    QRVDragDropController* GetDragController() const { return m_dragController.get(); }

    // ---- Surfaces and geometry ----
    void Invalidate();
    void RebuildSurfaces();
    void ReleaseSurfaces();
    void UpdateSurfaceRect();
    void SetSurfaceIndex(int32_t index) { m_surfaceIndex = index & 1; }
    int32_t GetSurfaceIndex() const { return m_surfaceIndex; }
    // The surface the object paints into: its own, or its parent's.
    QRVDrawingSurface* GetPrimarySurface() const { return m_primary[m_surfaceIndex]; }
    QRVBitmapGraphicalObjectSurface* GetSecondarySurface() const { return m_secondary[m_surfaceIndex].get(); }
    bool HasOwnSurfaces() const { return m_ownSurfaces; }
    void DrawShadowDirect(const QRVRect& clip, QRVGraphicsContext& context);
    void CopyBackground(const QRVRect& clip);
    const QRVRect& GetBounds() const { return m_bounds; }
    const QRVRect& GetUpdateRect() const { return m_updateRect; }
    const QRVRect& GetSurfaceRelativeBounds() const { return m_surfaceBounds; }
    const QRVRect& GetDesignRect() { return GetGraphicalProperties().m_DesignRect; }
    DrawFlags& GetDrawFlags() { return m_drawFlags; }
    const DrawFlags& GetDrawFlags() const { return m_drawFlags; }
    int32_t& GuideIndex(int32_t edge) { return m_guides[edge & 3]; }

    // ---- Picture ----
    void LoadPicture();
    void ReleasePicture();
    QRVGfxImage* GetPicture() const { return m_picture; }

    // The record of the kind, read as its graphical part.
    QRVGraphicalObjectProperties& GetGraphicalProperties();
    const QRVGraphicalObjectProperties& GetGraphicalProperties() const;
    // Null unless the object is in a page shown by a run view.
    QRVRunView* GetRunView() const;
    // The object's page is shown on the screen (not printed).
    bool IsViewLive() const;
    // The parent as a graphical object; null for an object directly on the page.
    QRVGraphicalObject* GetGraphicalParent() const;

protected:
    // The bounds change and nothing else: no invalidation, no children, no surfaces.
    void AssignBounds(const QRVRect& rect) { m_bounds = rect; }
    // The children draw themselves, bottom up from the topmost opaque one that covers the clip.
    void PaintChildren(const QRVRect& clip, QRVGraphicsContext& context);
    // A plain action with the object's code as target and its view and page codes, after the delay.
    void PostToSelf(uint32_t code, int32_t delayMs);
    // The action (owned from here on) with the object's code as target and its view and page codes.
    void PostToSelf(QRVObjectAction* action, int32_t delayMs);
    // The effect for one of the object's surfaces, shown on the surface's parent; null when the effect
    // manager makes none.
    virtual QRVFX* CreateSurfaceEffect(const QRVFXManager::FXParams& reference, QRVDrawingSurface& surface);
    // Start and stop the direct child animation controller of that code; false when there is none.
    virtual bool StartChildAnimation(const QRVObjectCode& code);
    virtual void StopChildAnimation(const QRVObjectCode& code);
    // The effect that paints the object in place of its surface while it runs; the object owns it.
    QRVFX* GetRunningEffect() const { return m_runningEffect.get(); }
    void SetRunningEffect(QRVFX* effect);
    void DeleteRunningEffect();

private:
    // The layout manager of the page instance or frame that holds the object places it.
    void PlaceInParent();
    bool RunEffect(const QRVFXManager::FXParams& reference, int32_t direction);
    // Drawing noticed that a show or hide has ended: one action 21 or 18 to the object.
    void PostEndOfTransition(uint32_t code);
    void DeleteOwnedSurfaces(int32_t set);
    void ClearSurfaces();
    bool IsEffectRunning() const;
    // The surface the object's own surface composes into, or the surface it draws into.
    QRVDrawingSurface* GetInvalidationSurface() const;
    void InvalidateOn(const QRVRect& rect);
    void MoveOwnSurfaces(const QRVRect& rect);
    template <class Visit> void VisitGraphicalChildren(Visit visit);
    int32_t BlendLevel(int32_t extraLevel) const;
    int32_t ShadowLevel() const;
    void ShowChildrenAfterShow();

    DrawFlags m_drawFlags;
    QRVRect m_bounds;
    QRVRect m_surfaceBounds;
    QRVRect m_updateRect;
    bool m_visible = false;
    bool m_parentActive = false;
    bool m_hideInProgress = false;
    bool m_showInProgress = false;
    bool m_endOfTransitionPosted = false;
    int32_t m_guides[4] = {-1, -1, -1, -1};
    QRVAnimationController* m_animator = nullptr;
    // Either the object's own surface of the set or the parent's surface it draws into.
    QRVDrawingSurface* m_primary[2] = {};
    std::unique_ptr<QRVBitmapGraphicalObjectSurface> m_ownedPrimary[2];
    int32_t m_surfaceIndex = 0;
    bool m_ownSurfaces = false;
    std::unique_ptr<QRVBitmapGraphicalObjectSurface> m_secondary[2];
    std::unique_ptr<QRVFX> m_runningEffect;
    std::unique_ptr<QRVDragDropController> m_dragController;
    int32_t m_savedOrderIndex = -1;
    QRVGfxImage* m_picture = nullptr;
    bool m_ownsPicture = false;
};

// The container's direct children that are graphical objects, in child order, taken before the caller
// works on them.
std::vector<QRVGraphicalObject*> graphicalChildrenOf(QRVRecursiveObjectContainer& container);
// Before the entry transition: every object's drawing flags derived again, bottom up, and every sibling
// of an object that needs an own surface marked for one.
void updateChildFlags(QRVRecursiveObjectContainer& container);
void rebuildChildSurfaces(QRVRecursiveObjectContainer& container);
