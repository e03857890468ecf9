// The hot spot that holds other graphical objects and lays them out with a layout manager of its own
// when it is resized; moved without a new size, its objects move with it.
#pragma once

#include "objects/QRVGraphicalObjectContainerManager.h"
#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"

class QRVFrame : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 1;

    class QRVFrameProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVFrameProperties() = default;
        QRVFrameProperties(const QRVFrameProperties&) = default;
        QRVObjectProperties* Clone() const override { return new QRVFrameProperties(*this); }
    };

    QRVFrame(uint32_t classWord, int32_t number);
    // The children are copies; the new layout manager starts from the other frame's design rectangle.
    QRVFrame(const QRVFrame& other);

    // Graphical objects.
    bool CanContain(const QRVObjectCode& classCode) const override;
    // Every stored child is read and inserted; the graphical ones join the guide lines.
    void InsertBefore(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) override;
    void InsertAfter(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) override;
    bool RemoveChild(QRVRecursiveObjectContainer* child, bool recursive) override;

    // The frame answers for its own container from the guide lines of its objects.
    bool IsHeightFromContent() override { return m_manager.IsHeightFromContent(); }
    int32_t GetHeightForWidth(int32_t width) override { return m_manager.GetHeightForWidth(width); }
    bool IsHorizontallyStretched() override;
    bool IsVerticallyStretched() override;
    void LayoutChildren(const QRVRect& rect) override;

    // Lays the children out for the rectangle, which becomes the frame's bounds without invalidating.
    void SetContainerRect(const QRVRect& rect);
    QRVGraphicalObjectContainerManager& GetContainerManager() { return m_manager; }

protected:
    void OnRecordRead() override;

private:
    QRVGraphicalObjectContainerManager m_manager;
};

// The stored class (1,1).
using QRVPlayerFrame = QRVPlayerObject<QRVFrame, QRVFrame::QRVFrameProperties>;
