// The layout manager of one container (a page instance or the inside of a frame): guide lines through the
// edges of the container and of its graphical objects, classified from the objects anchored to them and
// moved for a new container size, so that the objects stay fixed, keep their distances, share the extra
// space or follow the height of their content.
#pragma once

#include "foundation/QRVRect.h"

#include <cstdint>
#include <vector>

class QRVGraphicalObject;
class QRVRecursiveObjectContainer;

class QRVGraphicalObjectContainerManager {
public:
    enum QRVLayoutGuideKind : int32_t {
        kUnclassified = 0,
        kFixed = 1,
        // A fixed distance from the reference guide.
        kOffset = 2,
        // A share of the extra space after the reference guide.
        kShare = 3,
        // Below the content of the objects anchored to it.
        kFitContent = 4,
    };

    // An object whose content height ends on a guide, with the guide through its top edge.
    struct Anchor {
        int32_t m_TopGuide = 0;
        QRVGraphicalObject* m_Object = nullptr;
    };

    // One guide line.
    struct Entry {
        // Where objects are placed.
        int32_t m_Current = 0;
        // Where it was designed; the guides of an axis are sorted by it.
        int32_t m_Design = 0;
        // Where the last layout pass put it.
        int32_t m_Computed = 0;
        int32_t m_Reference = 0;
        int32_t m_Offset = 0;
        std::vector<Anchor> m_Anchors;
        QRVLayoutGuideKind m_Kind = kUnclassified;
    };

    // The horizontal axis holds the guides of left and right edges (x positions), the vertical axis those of
    // top and bottom edges (y positions).
    enum Axis : int32_t { kHorizontal = 0, kVertical = 1 };

    explicit QRVGraphicalObjectContainerManager(QRVRecursiveObjectContainer& container);
    // The guides and their anchors of another container's manager, for a copy of that container whose
    // children are copies in the same order; the sizes are not laid out and the rectangles unset.
    QRVGraphicalObjectContainerManager(const QRVGraphicalObjectContainerManager& other,
                                       QRVRecursiveObjectContainer& container);
    QRVGraphicalObjectContainerManager(const QRVGraphicalObjectContainerManager&) = delete;
    QRVGraphicalObjectContainerManager& operator=(const QRVGraphicalObjectContainerManager&) = delete;
    virtual ~QRVGraphicalObjectContainerManager() = default;

    // Stores the design rectangle, takes it as the current one (moved with a graphical parent of the
    // container) and builds the guides from the container's graphical children.
    void SetDesignRect(const QRVRect& rect);
    // Anew: the container's edges, then every graphical child's edges, then the classification.
    void BuildGuides();
    // A new size lays the objects out and places them; the same size only places them at the new origin.
    void SetContainerRect(const QRVRect& rect);
    // The container moved without a new size: later placements start from the new origin.
    void MoveContainerRect(const QRVRect& rect);
    // The content bottom at that width; nothing moves.
    int32_t GetHeightForWidth(int32_t width);
    // Height -1: the vertical pass gives no extra space and only fits the content.
    void Relayout(int32_t width, int32_t height, bool force);
    void CommitLayout();
    void PlaceAtDesign();
    void PlaceObjects();
    void PlaceObject(QRVGraphicalObject& object);
    // Finds or inserts the guides of the object's design edges; always ends by placing at the design.
    void AddObject(QRVGraphicalObject& object, bool reclassify);
    // Removes the guides that only the object used, then classifies again. The object is no longer a
    // child of the container.
    void RemoveObject(QRVGraphicalObject& object);
    // For the container's own insert and remove operations: graphical children only.
    void ChildInserted(QRVRecursiveObjectContainer* child);
    void ChildRemoved(QRVRecursiveObjectContainer* child);
    virtual void ClassifyGuides();

    int32_t FindHorizontalGuide(int32_t position) const { return FindGuide(kHorizontal, position); }
    int32_t FindVerticalGuide(int32_t position) const { return FindGuide(kVertical, position); }
    bool IsHorizontalGuideUsed(int32_t index, const QRVGraphicalObject* except) {
        return IsGuideUsed(kHorizontal, index, except);
    }
    bool IsVerticalGuideUsed(int32_t index, const QRVGraphicalObject* except) {
        return IsGuideUsed(kVertical, index, except);
    }

    // What the container answers its own container: its height follows its content when a guide fits
    // content; it stretches on an axis when one of its objects stretches there.
    bool IsHeightFromContent() const;
    bool IsHorizontallyStretched() const { return m_stretches[kHorizontal]; }
    bool IsVerticallyStretched() const { return m_stretches[kVertical]; }

    const std::vector<Entry>& GetGuides(Axis axis) const { return m_axes[axis].m_Guides; }
    // The indices of the container's near (left, top) and far (right, bottom) edge guides.
    int32_t GetNearEdge(Axis axis) const { return m_axes[axis].m_NearEdge; }
    int32_t GetFarEdge(Axis axis) const { return m_axes[axis].m_FarEdge; }
    int32_t GetShareSpan(Axis axis) const { return m_axes[axis].m_ShareSpan; }
    int32_t GetLaidOutWidth() const { return m_axes[kHorizontal].m_LaidOut; }
    int32_t GetLaidOutHeight() const { return m_axes[kVertical].m_LaidOut; }
    const QRVRect& GetContainerRect() const { return m_containerRect; }
    const QRVRect& GetDesignRect() const { return m_designRect; }

private:
    struct AxisGuides {
        std::vector<Entry> m_Guides;
        int32_t m_NearEdge = -1;
        int32_t m_FarEdge = -1;
        int32_t m_ShareSpan = 0;
        // The width of the last horizontal pass, or the content bottom of the last vertical pass.
        int32_t m_LaidOut = -1;
    };

    template <class Visit> void ForEachGraphicalChild(Visit visit) const;
    int32_t FindGuide(Axis axis, int32_t position) const;
    int32_t FindOrInsertGuide(Axis axis, int32_t position);
    void RemoveGuide(Axis axis, int32_t index);
    bool IsGuideUsed(Axis axis, int32_t index, const QRVGraphicalObject* except);
    // Every stored index of the axis at or above the point moves by the step.
    void ShiftIndices(Axis axis, int32_t from, int32_t step);
    void ClassifyHorizontal(QRVGraphicalObject& object);
    void ClassifyVertical(QRVGraphicalObject& object);
    // Every guide after the first up to the last becomes a fixed distance from the one before it.
    void ChainGuides(Axis axis, int32_t first, int32_t last);
    void FinishAxis(Axis axis);
    void LayoutHorizontal(int32_t width);
    void LayoutVertical(int32_t height);
    // The computed positions of kinds 1 to 3 with the extra space shared out.
    void ComputeGuide(AxisGuides& axis, int32_t index, int32_t& extra, int32_t& span);
    // The object's content height at its computed width.
    int32_t ContentHeightOf(QRVGraphicalObject& object) const;
    bool IsValidGuide(Axis axis, int32_t index) const;

    QRVRecursiveObjectContainer& m_container;
    AxisGuides m_axes[2];
    bool m_stretches[2] = {false, false};
    int32_t m_lastWidth = -1;
    int32_t m_lastHeight = -1;
    QRVRect m_designRect;
    QRVRect m_containerRect;
};
