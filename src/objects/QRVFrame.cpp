/*
 * Keeps a layout manager in step with the frame's children and rectangle. Insertions and removals
 * go to the hot spot base first and are then reported to the manager, the design rectangle is
 * handed over once the record is read, and a new rectangle either lays the children out again or
 * just shifts them.
 */
#include "objects/QRVFrame.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVFrame::kKind,
                                        QRVCreateObject<QRVPlayerFrame>);

} // namespace

QRVFrame::QRVFrame(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number), m_manager(*this) {}

// The manager is built anew on this frame instead of being copied, since it works for the frame it
// was given.
QRVFrame::QRVFrame(const QRVFrame& other) : QRVHotSpot(other), m_manager(*this) {
    // The record is not this object's yet; the other frame's holds the same design rectangle.
    m_manager.SetDesignRect(other.GetGraphicalProperties().m_DesignRect);
}

bool QRVFrame::CanContain(const QRVObjectCode& classCode) const {
    return classCode.m_Category == kCategory;
}

void QRVFrame::OnRecordRead() {
    m_manager.SetDesignRect(GetDesignRect());
}

void QRVFrame::InsertBefore(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) {
    QRVHotSpot::InsertBefore(child, reference);
    m_manager.ChildInserted(child);
}

void QRVFrame::InsertAfter(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) {
    QRVHotSpot::InsertAfter(child, reference);
    m_manager.ChildInserted(child);
}

bool QRVFrame::RemoveChild(QRVRecursiveObjectContainer* child, bool recursive) {
    // A grandchild taken out of a deeper container has its guides there, not here.
    const bool direct = child && child->GetParent() == this;
    const bool removed = QRVHotSpot::RemoveChild(child, recursive);
    if (removed && direct)
        m_manager.ChildRemoved(child);
    return removed;
}

bool QRVFrame::IsHorizontallyStretched() {
    // A mode of 0 answers false without asking the guide lines.
    return GetGraphicalProperties().m_HorizontalMode != 0 && m_manager.IsHorizontallyStretched();
}

bool QRVFrame::IsVerticallyStretched() {
    return GetGraphicalProperties().m_VerticalMode != 0 && m_manager.IsVerticallyStretched();
}

void QRVFrame::LayoutChildren(const QRVRect& rect) {
    // The shift is measured against the current bounds, so this must run before they are set to
    // the new rectangle.
    const QRVRect& bounds = GetBounds();
    if (rect.GetWidth() != bounds.GetWidth() || rect.GetHeight() != bounds.GetHeight()) {
        m_manager.SetContainerRect(rect);
        return;
    }
    // Subtracting as unsigned wraps where signed subtraction could overflow. Bounds left 10 and
    // new left 40 give dx 30, which is added to the children's own positions.
    const int32_t dx =
        static_cast<int32_t>(static_cast<uint32_t>(rect.left) - static_cast<uint32_t>(bounds.left));
    const int32_t dy =
        static_cast<int32_t>(static_cast<uint32_t>(rect.top) - static_cast<uint32_t>(bounds.top));
    for (QRVGraphicalObject* child : graphicalChildrenOf(*this))
        child->SetBounds(child->GetBounds().GetTranslated(dx, dy));
    // Objects the manager places later (a hidden child shown) start from where the frame is now.
    m_manager.MoveContainerRect(rect);
}

void QRVFrame::SetContainerRect(const QRVRect& rect) {
    m_manager.SetContainerRect(rect);
    // The bounds follow the layout, so while the manager works GetBounds still answers the old
    // rectangle.
    AssignBounds(rect);
}
