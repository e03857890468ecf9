/*
 * Places the graphical children of a container by guide lines, one sorted list per axis, and moves
 * those lines when the container gets a new size. Each child stores four guide indices in the
 * order left, right, top, bottom, so inserting or removing a guide has to renumber the children
 * too. Classification then gives every guide a rule for its position, and rules refer to other
 * guides by index, so it must run again after the lists change. Relayout writes only the computed
 * positions; CommitLayout copies them to the current ones, from which the children get their
 * bounds. That split lets GetHeightForWidth measure without moving anything.
 */
#include "objects/QRVGraphicalObjectContainerManager.h"

#include "model/QRVRecursiveObjectContainer.h"
#include "objects/QRVGraphicalObject.h"

#include <algorithm>

namespace {

// Positions come from the file: sums wrap in 32 bits as the stored arithmetic does.
int32_t Wrap(int64_t value) {
    // The cast to unsigned reduces modulo 2^32 without signed overflow: 2147483647 + 1 comes out
    // as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// First of the axis's two slots in GuideIndex: 0 and 1 are left and right, 2 and 3 are top and
// bottom. The far edge is therefore this value plus one throughout.
int32_t NearEdgeOf(QRVGraphicalObjectContainerManager::Axis axis) {
    return axis == QRVGraphicalObjectContainerManager::kHorizontal ? 0 : 2;
}

int32_t DesignNear(const QRVRect& rect, QRVGraphicalObjectContainerManager::Axis axis) {
    return axis == QRVGraphicalObjectContainerManager::kHorizontal ? rect.left : rect.top;
}

int32_t DesignFar(const QRVRect& rect, QRVGraphicalObjectContainerManager::Axis axis) {
    return axis == QRVGraphicalObjectContainerManager::kHorizontal ? rect.right : rect.bottom;
}

constexpr QRVGraphicalObjectContainerManager::Axis kAxes[] = {QRVGraphicalObjectContainerManager::kHorizontal,
                                                              QRVGraphicalObjectContainerManager::kVertical};

} // namespace

QRVGraphicalObjectContainerManager::QRVGraphicalObjectContainerManager(QRVRecursiveObjectContainer& container)
    : m_container(container) {}

QRVGraphicalObjectContainerManager::QRVGraphicalObjectContainerManager(
    const QRVGraphicalObjectContainerManager& other, QRVRecursiveObjectContainer& container)
    : m_container(container) {
    for (Axis axis : kAxes) {
        m_axes[axis] = other.m_axes[axis];
        // The copied computed positions do not count as a layout; with -1 here the next Relayout
        // for a real width runs both passes.
        m_axes[axis].m_LaidOut = -1;
        m_stretches[axis] = other.m_stretches[axis];
    }
    // An anchor names the copy's child at the index its object has in the other container.
    for (Entry& guide : m_axes[kVertical].m_Guides) {
        // Only vertical guides are handled because ClassifyVertical is the one place that adds
        // anchors. The top guide index carries over unchanged, since the guides were copied in the
        // same order, while the object pointer must be swapped for the copy's own child.
        std::vector<Anchor> anchors;
        for (const Anchor& anchor : guide.m_Anchors) {
            const int32_t index = other.m_container.IndexOf(anchor.m_Object);
            // An anchor without a graphical counterpart in the copy is dropped.
            if (auto* object = dynamic_cast<QRVGraphicalObject*>(container.GetChildAt(index)))
                anchors.push_back({anchor.m_TopGuide, object});
        }
        guide.m_Anchors = std::move(anchors);
    }
}

template <class Visit> void QRVGraphicalObjectContainerManager::ForEachGraphicalChild(Visit visit) const {
    for (QRVGraphicalObject* child : graphicalChildrenOf(m_container))
        visit(*child);
}

// ---- Design and container rectangles ----

void QRVGraphicalObjectContainerManager::SetDesignRect(const QRVRect& rect) {
    m_designRect = rect;
    m_containerRect = rect;
    // The design rectangle is relative to the parent, while placement needs the origin in the
    // parent's coordinates. With a parent at left 100 and a design left of 20, the container
    // starts at 120.
    if (const auto* parent = dynamic_cast<const QRVGraphicalObject*>(m_container.GetParent())) {
        const QRVRect& bounds = parent->GetBounds();
        m_containerRect = rect.GetTranslated(bounds.left, bounds.top);
    }
    BuildGuides();
}

void QRVGraphicalObjectContainerManager::BuildGuides() {
    for (Axis axis : kAxes) {
        AxisGuides& guides = m_axes[axis];
        guides.m_Guides.clear();
        guides.m_ShareSpan = 0;
        guides.m_LaidOut = -1;
        // Both edges are unset before the first insertion, because ShiftIndices would otherwise
        // renumber values left from the previous list.
        guides.m_NearEdge = guides.m_FarEdge = -1;
        guides.m_NearEdge = FindOrInsertGuide(axis, 0);
        const int32_t size = axis == kHorizontal ? m_designRect.GetWidth() : m_designRect.GetHeight();
        // A size of 0 finds the guide just made for the near edge, so both edges then share one
        // index.
        guides.m_FarEdge = FindOrInsertGuide(axis, size);
    }
    const std::vector<QRVGraphicalObject*> children = graphicalChildrenOf(m_container);
    // All children are reset before the first is added: AddObject shifts the indices of every
    // child and places every child, and leftovers from the old list would take part in both.
    // PlaceObject skips a child whose first index is -1.
    for (QRVGraphicalObject* child : children)
        for (int32_t edge = 0; edge < 4; ++edge)
            child->GuideIndex(edge) = -1;
    // Classification is put off to the single call below, since each further insertion would make
    // its indices stale.
    for (QRVGraphicalObject* child : children)
        AddObject(*child, false);
    ClassifyGuides();
}

void QRVGraphicalObjectContainerManager::SetContainerRect(const QRVRect& rect) {
    m_containerRect = rect;
    const int32_t width = rect.GetWidth(), height = rect.GetHeight();
    // Compared with the last size set here and not with the laid out values, which
    // GetHeightForWidth changes without moving any child, and whose height is the content bottom,
    // not the requested height.
    if (width == m_lastWidth && height == m_lastHeight) {
        PlaceObjects();
        return;
    }
    Relayout(width, height, false);
    CommitLayout();
    m_lastWidth = width;
    m_lastHeight = height;
}

void QRVGraphicalObjectContainerManager::MoveContainerRect(const QRVRect& rect) {
    m_containerRect = rect;
}

int32_t QRVGraphicalObjectContainerManager::GetHeightForWidth(int32_t width) {
    // A repeated question for the same width is answered from the last pass. Otherwise only
    // m_Computed and the laid out values change, so the children stay where they are until
    // CommitLayout.
    if (width != GetLaidOutWidth())
        Relayout(width, -1, false);
    return GetLaidOutHeight();
}

// ---- Layout ----

void QRVGraphicalObjectContainerManager::Relayout(int32_t width, int32_t height, bool force) {
    // Read before LayoutHorizontal, which stores the new width and would make the second test
    // below miss the change. The horizontal pass must come first, because content heights depend
    // on the computed widths.
    const bool widthChanged = width != GetLaidOutWidth();
    if (widthChanged || force)
        LayoutHorizontal(width);
    if (widthChanged || force || (height != -1 && height != GetLaidOutHeight()))
        LayoutVertical(height);
}

// Must be called in ascending index order, because a guide builds on the computed position of its
// reference. The caller's extra and span are reduced by each share handed out, so rounding never
// loses a unit. With extra 10 and three gaps of 1, span is 3: the shares are 10/3 = 3, then 7/2 =
// 3, then 4/1 = 4, together 10.
void QRVGraphicalObjectContainerManager::ComputeGuide(AxisGuides& axis, int32_t index, int32_t& extra,
                                                      int32_t& span) {
    Entry& guide = axis.m_Guides[index];
    const int32_t count = static_cast<int32_t>(axis.m_Guides.size());
    const bool hasReference = guide.m_Reference >= 0 && guide.m_Reference < count;
    const Entry* reference = hasReference ? &axis.m_Guides[guide.m_Reference] : nullptr;
    switch (guide.m_Kind) {
    case kOffset:
        guide.m_Computed = Wrap(int64_t{guide.m_Offset} + (reference ? reference->m_Computed : 0));
        break;
    case kShare: {
        // The gap in the design is the weight of the guide: a gap twice as wide takes about twice
        // the share. A negative extra gives negative shares and so narrows the gaps.
        const int32_t gap = reference ? Wrap(int64_t{guide.m_Design} - reference->m_Design) : 0;
        // The product of two 32-bit values needs 64 bits; the quotient truncates toward zero.
        const int32_t share = span == 0 ? 0 : Wrap(int64_t{gap} * extra / span);
        guide.m_Computed = Wrap(int64_t{guide.m_Offset} + (reference ? reference->m_Computed : 0) + share);
        extra = Wrap(int64_t{extra} - share);
        span = Wrap(int64_t{span} - gap);
        break;
    }
    default:
        guide.m_Computed = guide.m_Design;
        break;
    }
}

void QRVGraphicalObjectContainerManager::LayoutHorizontal(int32_t width) {
    AxisGuides& axis = m_axes[kHorizontal];
    int32_t extra = 0;
    if (IsValidGuide(kHorizontal, axis.m_FarEdge))
        extra = Wrap(int64_t{width} - axis.m_Guides[axis.m_FarEdge].m_Design);
    int32_t span = axis.m_ShareSpan;
    for (int32_t index = 0; index < static_cast<int32_t>(axis.m_Guides.size()); ++index)
        ComputeGuide(axis, index, extra, span);
    axis.m_LaidOut = width;
}

int32_t QRVGraphicalObjectContainerManager::ContentHeightOf(QRVGraphicalObject& object) const {
    const std::vector<Entry>& guides = m_axes[kHorizontal].m_Guides;
    const int32_t left = object.GuideIndex(0), right = object.GuideIndex(1);
    // Without both guides there is no width to ask for, and -1 stands in as the content height.
    if (!IsValidGuide(kHorizontal, left) || !IsValidGuide(kHorizontal, right))
        return -1;
    // Asked one pixel wider than the object is placed, as pages were designed with.
    return object.GetHeightForWidth(Wrap(int64_t{guides[right].m_Computed} - guides[left].m_Computed + 1));
}

// Works in two rounds. The first estimates from design positions how much the fitted content
// grows, so that this growth is taken out of the extra space before any is shared. The second
// walks the guides in order and computes the real positions, fitted guides from their content and
// the others through ComputeGuide.
void QRVGraphicalObjectContainerManager::LayoutVertical(int32_t height) {
    AxisGuides& axis = m_axes[kVertical];
    std::vector<Entry>& guides = axis.m_Guides;
    const int32_t count = static_cast<int32_t>(guides.size());
    int32_t extra = 0;
    if (height != -1 && IsValidGuide(kVertical, axis.m_FarEdge))
        extra = Wrap(int64_t{height} - guides[axis.m_FarEdge].m_Design);
    // Each anchored object's content height, asked once for both uses below.
    std::vector<std::vector<int32_t>> contentHeights(guides.size());
    int64_t growth = 0;
    for (int32_t index = 0; index < count; ++index) {
        Entry& guide = guides[index];
        if (guide.m_Kind != kFitContent || guide.m_Anchors.empty())
            continue;
        // The minimum lets any first sum replace it, even a negative one; guides without anchors
        // were skipped above, so it never reaches the growth.
        int64_t lowest = INT64_MIN;
        for (const Anchor& anchor : guide.m_Anchors) {
            const int32_t content = ContentHeightOf(*anchor.m_Object);
            contentHeights[index].push_back(content);
            const int32_t top =
                IsValidGuide(kVertical, anchor.m_TopGuide) ? guides[anchor.m_TopGuide].m_Design : 0;
            lowest = std::max(lowest, int64_t{top} + content);
        }
        // Counts against the design bottom: content ending at 130 on a guide designed at 100 adds
        // 30, content ending at 90 adds -10.
        growth += lowest - guide.m_Design;
    }
    // With extra 50, a growth of 30 leaves 20 to share, a growth of -10 leaves 60, and a growth of
    // 70 leaves 0, so the shared gaps keep their design size and the bottom moves past the
    // requested height.
    int32_t remaining = extra < growth ? 0 : Wrap(extra - growth);
    int32_t span = axis.m_ShareSpan;
    for (int32_t index = 0; index < count; ++index) {
        Entry& guide = guides[index];
        if (guide.m_Kind != kFitContent) {
            ComputeGuide(axis, index, remaining, span);
            continue;
        }
        int64_t lowest = -1;
        for (size_t n = 0; n < guide.m_Anchors.size(); ++n) {
            const int32_t topGuide = guide.m_Anchors[n].m_TopGuide;
            // Uses the computed top, unlike the first round, so content is pushed down by whatever
            // grew above it. The heights are read back by anchor position, which relies on the
            // anchor lists staying unchanged between the rounds.
            const int32_t top = IsValidGuide(kVertical, topGuide) ? guides[topGuide].m_Computed : 0;
            const int64_t bottom = int64_t{top} + contentHeights[index][n];
            // The first bottom replaces -1 even when it is lower, so -1 remains only for a guide
            // without anchors.
            lowest = n == 0 ? bottom : std::max(lowest, bottom);
        }
        guide.m_Computed = Wrap(lowest);
    }
    // Stores where the bottom really landed, not the height asked for, because content may need
    // more room. GetHeightForWidth returns this value.
    axis.m_LaidOut = IsValidGuide(kVertical, axis.m_FarEdge) ? guides[axis.m_FarEdge].m_Computed : -1;
}

void QRVGraphicalObjectContainerManager::CommitLayout() {
    for (AxisGuides& axis : m_axes)
        for (Entry& guide : axis.m_Guides)
            guide.m_Current = guide.m_Computed;
    PlaceObjects();
}

// Touches only the current positions; the results of the last layout pass stay available in
// m_Computed.
void QRVGraphicalObjectContainerManager::PlaceAtDesign() {
    for (AxisGuides& axis : m_axes)
        for (Entry& guide : axis.m_Guides)
            guide.m_Current = guide.m_Design;
    PlaceObjects();
}

void QRVGraphicalObjectContainerManager::PlaceObjects() {
    ForEachGraphicalChild([this](QRVGraphicalObject& child) { PlaceObject(child); });
}

void QRVGraphicalObjectContainerManager::PlaceObject(QRVGraphicalObject& object) {
    // The child has no guides yet, as happens in BuildGuides, where each AddObject places all
    // children while later ones still wait for their turn.
    if (object.GuideIndex(0) == -1)
        return;
    int32_t position[4];
    for (int32_t edge = 0; edge < 4; ++edge) {
        const Axis axis = edge < 2 ? kHorizontal : kVertical;
        const int32_t index = object.GuideIndex(edge);
        // One bad index leaves the old bounds whole, since SetBounds is reached only with all four
        // positions known.
        if (!IsValidGuide(axis, index))
            return;
        const int32_t origin = axis == kHorizontal ? m_containerRect.left : m_containerRect.top;
        position[edge] = Wrap(int64_t{origin} + m_axes[axis].m_Guides[index].m_Current);
    }
    // The positions are in guide order left, right, top, bottom, while the call passes left, top,
    // right, bottom, hence the swapped middle indices.
    object.SetBounds(QRVRect(position[0], position[2], position[1], position[3]));
}

// ---- Guides of the objects ----

int32_t QRVGraphicalObjectContainerManager::FindGuide(Axis axis, int32_t position) const {
    const std::vector<Entry>& guides = m_axes[axis].m_Guides;
    // Sorted by design position: the last guide at or before it is the only candidate.
    const auto after = std::upper_bound(guides.begin(), guides.end(), position,
                                        [](int32_t p, const Entry& guide) { return p < guide.m_Design; });
    // With guides at 0, 50 and 200, position 50 stops at index 2 and the guide before it matches,
    // giving 1. Position 60 stops at the same place, but 50 differs from 60, so the answer is -1.
    if (after == guides.begin() || (after - 1)->m_Design != position)
        return -1;
    return static_cast<int32_t>(after - 1 - guides.begin());
}

// Inserts only when no guide has this design position, which keeps positions unique within an axis
// and lets edges that line up share one guide.
int32_t QRVGraphicalObjectContainerManager::FindOrInsertGuide(Axis axis, int32_t position) {
    const int32_t found = FindGuide(axis, position);
    if (found != -1)
        return found;
    std::vector<Entry>& guides = m_axes[axis].m_Guides;
    const auto after = std::upper_bound(guides.begin(), guides.end(), position,
                                        [](int32_t p, const Entry& guide) { return p < guide.m_Design; });
    const auto index = static_cast<int32_t>(after - guides.begin());
    // The guide now at this index and those after it move up by one, so children and container
    // edges that name them must follow. The index was taken before the insertion, which
    // invalidates the iterator.
    ShiftIndices(axis, index, 1);
    Entry guide;
    guide.m_Design = position;
    guides.insert(after, std::move(guide));
    m_axes[axis].m_LaidOut = -1;
    return index;
}

// The caller must have made sure that nobody uses the guide: an index equal to the removed one is
// not adjusted and would then name its successor.
void QRVGraphicalObjectContainerManager::RemoveGuide(Axis axis, int32_t index) {
    std::vector<Entry>& guides = m_axes[axis].m_Guides;
    guides.erase(guides.begin() + index);
    ShiftIndices(axis, index + 1, -1);
}

// Unset indices of -1 stay untouched, since the callers pass a starting point of 0 or more.
// References and anchor tops inside the guides are not shifted, so ClassifyGuides has to rebuild
// them before the next layout.
void QRVGraphicalObjectContainerManager::ShiftIndices(Axis axis, int32_t from, int32_t step) {
    const int32_t near = NearEdgeOf(axis);
    ForEachGraphicalChild([&](QRVGraphicalObject& child) {
        for (int32_t edge = near; edge < near + 2; ++edge)
            if (child.GuideIndex(edge) >= from)
                child.GuideIndex(edge) += step;
    });
    AxisGuides& guides = m_axes[axis];
    for (int32_t* edge : {&guides.m_NearEdge, &guides.m_FarEdge})
        if (*edge >= from)
            *edge += step;
}

bool QRVGraphicalObjectContainerManager::IsGuideUsed(Axis axis, int32_t index,
                                                     const QRVGraphicalObject* except) {
    const AxisGuides& guides = m_axes[axis];
    // The container's own edges count as used, so RemoveObject keeps them even when no child
    // touches them.
    if (index == guides.m_NearEdge || index == guides.m_FarEdge)
        return true;
    const int32_t near = NearEdgeOf(axis);
    bool used = false;
    ForEachGraphicalChild([&](QRVGraphicalObject& child) {
        if (&child != except && (child.GuideIndex(near) == index || child.GuideIndex(near + 1) == index))
            used = true;
    });
    return used;
}

bool QRVGraphicalObjectContainerManager::IsValidGuide(Axis axis, int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(m_axes[axis].m_Guides.size());
}

void QRVGraphicalObjectContainerManager::AddObject(QRVGraphicalObject& object, bool reclassify) {
    // Indices the object brought from elsewhere must not shift with the guides inserted here.
    for (int32_t edge = 0; edge < 4; ++edge)
        object.GuideIndex(edge) = -1;
    const QRVRect& design = object.GetDesignRect();
    for (Axis axis : kAxes) {
        const int32_t near = NearEdgeOf(axis);
        object.GuideIndex(near) = FindOrInsertGuide(axis, DesignNear(design, axis));
        object.GuideIndex(near + 1) = FindOrInsertGuide(axis, DesignFar(design, axis));
    }
    if (reclassify)
        ClassifyGuides();
    // A guide just inserted has 0 as its current and computed position, so placing from those
    // would pull edges to the origin. The design position is the one valid for every guide at this
    // point.
    PlaceAtDesign();
}

void QRVGraphicalObjectContainerManager::RemoveObject(QRVGraphicalObject& object) {
    for (Axis axis : kAxes) {
        const int32_t near = NearEdgeOf(axis);
        // References into the object, so the corrections below write straight to its stored
        // indices. The object must already be out of the container, or ShiftIndices would lower
        // its far index a second time.
        int32_t& first = object.GuideIndex(near);
        int32_t& second = object.GuideIndex(near + 1);
        if (IsValidGuide(axis, first) && !IsGuideUsed(axis, first, &object)) {
            RemoveGuide(axis, first);
            // The object is no longer a child: its own far index follows the removal here.
            if (second == first)
                second = -1;
            else if (second > first)
                --second;
        }
        if (IsValidGuide(axis, second) && !IsGuideUsed(axis, second, &object))
            RemoveGuide(axis, second);
        // Marks the object as having no guides, which makes PlaceObject skip it.
        first = second = -1;
    }
    ClassifyGuides();
}

void QRVGraphicalObjectContainerManager::ChildInserted(QRVRecursiveObjectContainer* child) {
    if (auto* object = dynamic_cast<QRVGraphicalObject*>(child))
        AddObject(*object, true);
}

void QRVGraphicalObjectContainerManager::ChildRemoved(QRVRecursiveObjectContainer* child) {
    if (auto* object = dynamic_cast<QRVGraphicalObject*>(child))
        RemoveObject(*object);
}

// ---- Classification ----

void QRVGraphicalObjectContainerManager::ClassifyGuides() {
    // Every guide starts afresh, the first one too, so that no anchor outlives its classification.
    for (Axis axis : kAxes) {
        for (Entry& guide : m_axes[axis].m_Guides) {
            guide.m_Kind = kUnclassified;
            guide.m_Anchors.clear();
        }
        m_axes[axis].m_ShareSpan = 0;
        m_stretches[axis] = false;
    }
    ForEachGraphicalChild([this](QRVGraphicalObject& child) {
        if (child.GuideIndex(0) == -1)
            return;
        ClassifyHorizontal(child);
        ClassifyVertical(child);
    });
    // Runs after all children, because it claims every guide that no child has classified.
    FinishAxis(kHorizontal);
    FinishAxis(kVertical);
}

// Chains through the guides in between instead of linking the two ends directly. With guides at
// 20, 50 and 100, an object from 20 to 100 gives offsets 30 and 50 and so keeps its size of 80,
// and the guide at 50 can no longer take extra space. Index 0 is left out because it has no guide
// before it.
void QRVGraphicalObjectContainerManager::ChainGuides(Axis axis, int32_t first, int32_t last) {
    std::vector<Entry>& guides = m_axes[axis].m_Guides;
    for (int32_t index = std::max(first + 1, 1); index <= last && IsValidGuide(axis, index); ++index) {
        guides[index].m_Kind = kOffset;
        guides[index].m_Reference = index - 1;
        guides[index].m_Offset = Wrap(int64_t{guides[index].m_Design} - guides[index - 1].m_Design);
    }
}

void QRVGraphicalObjectContainerManager::ClassifyHorizontal(QRVGraphicalObject& object) {
    const int32_t left = object.GuideIndex(0), right = object.GuideIndex(1);
    if (!IsValidGuide(kHorizontal, left) || !IsValidGuide(kHorizontal, right))
        return;
    // Comparing indices compares positions, as the guides are sorted. An object reaching past the
    // far edge keeps its designed width even if it reports itself as stretched.
    const bool inside = right <= m_axes[kHorizontal].m_FarEdge;
    const bool fits = object.IsHeightFromContent() && inside;
    const bool stretches = !fits && inside && object.IsHorizontallyStretched();
    m_stretches[kHorizontal] = m_stretches[kHorizontal] || stretches;
    // A right edge of a stretched or content-sized object stays unclassified here, so FinishAxis
    // turns it into a share unless another object fixes it. Once an object has chained this guide,
    // later ones ending on it change nothing.
    if (m_axes[kHorizontal].m_Guides[right].m_Kind == kUnclassified && !fits && !stretches)
        ChainGuides(kHorizontal, left, right);
}

// The outcome for a bottom guide depends on the objects ending there. Objects sized by content
// collect as anchors, an object of fixed height overrides them, and a stretched one leaves the
// guide as it is. After a fixed height has won, later content-sized objects on that guide add no
// anchor.
void QRVGraphicalObjectContainerManager::ClassifyVertical(QRVGraphicalObject& object) {
    const int32_t top = object.GuideIndex(2), bottom = object.GuideIndex(3);
    if (!IsValidGuide(kVertical, top) || !IsValidGuide(kVertical, bottom))
        return;
    std::vector<Entry>& guides = m_axes[kVertical].m_Guides;
    const bool inside = bottom <= m_axes[kVertical].m_FarEdge;
    const bool fits = object.IsHeightFromContent() && inside;
    const bool stretches = !fits && inside && object.IsVerticallyStretched();
    m_stretches[kVertical] = m_stretches[kVertical] || stretches;
    Entry& end = guides[bottom];
    if (end.m_Kind == kUnclassified) {
        if (fits) {
            end.m_Anchors.push_back({top, &object});
            end.m_Kind = kFitContent;
        } else if (!stretches) {
            ChainGuides(kVertical, top, bottom);
        }
    } else if (end.m_Kind == kFitContent) {
        if (fits) {
            end.m_Anchors.push_back({top, &object});
        } else if (!stretches) {
            // The object's own height holds the guide below the other content.
            end.m_Kind = kOffset;
            end.m_Anchors.clear();
            end.m_Reference = top;
            // Measured from the object's own top and not from the previous guide: an object from
            // 40 to 100 keeps its bottom 60 below its top guide, wherever that one lands.
            end.m_Offset = Wrap(int64_t{end.m_Design} - guides[top].m_Design);
        }
    }
}

void QRVGraphicalObjectContainerManager::FinishAxis(Axis axis) {
    AxisGuides& guides = m_axes[axis];
    for (int32_t index = 0; index < static_cast<int32_t>(guides.m_Guides.size()); ++index) {
        Entry& guide = guides.m_Guides[index];
        if (guide.m_Kind != kUnclassified)
            continue;
        // The first guide has nothing before it to refer to, so it stays at its design position.
        if (index == 0) {
            guide.m_Kind = kFixed;
            continue;
        }
        guide.m_Kind = kShare;
        guide.m_Reference = index - 1;
        guide.m_Offset = Wrap(int64_t{guide.m_Design} - guides.m_Guides[index - 1].m_Design);
        // Sums the gaps of all shared guides. ComputeGuide counts the same gaps down again, so the
        // last one meets a span equal to its own gap and takes all the extra that is left.
        guides.m_ShareSpan = Wrap(int64_t{guides.m_ShareSpan} + guide.m_Offset);
    }
}

bool QRVGraphicalObjectContainerManager::IsHeightFromContent() const {
    // A single fitted guide is enough, wherever it lies on the axis. The answer reflects the last
    // classification.
    for (const Entry& guide : m_axes[kVertical].m_Guides)
        if (guide.m_Kind == kFitContent)
            return true;
    return false;
}
