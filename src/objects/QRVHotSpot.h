// The graphical object that answers the pointer and the keyboard: mouse and key triggers fired on itself,
// the pointer's place and held button tracked, a held button repeated, the cursor changed while the
// pointer is over it, and dragging begun. Each pointer event is taken or passed on by its pass flags.
#pragma once

#include "events/QRVObjectAction.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "objects/QRVGraphicalObject.h"

#include <cstdint>

class QRVGraphicalObjectAction;
class QRVKeyboardObjectAction;

class QRVHotSpot : public QRVGraphicalObject {
public:
    enum MouseState : int32_t { kPressed = 0, kRightPressed = 1, kOver = 2, kOutside = 3 };

    // Pass flags: the events of a set bit go on to the objects below.
    static constexpr uint8_t kPassButtonDown = 0x01;
    static constexpr uint8_t kPassButtonUp = 0x02;
    static constexpr uint8_t kPassMove = 0x10;
    static constexpr uint8_t kPassLeftDouble = 0x20;
    static constexpr uint8_t kPassRightDouble = 0x40;

    // Mouse trigger kinds.
    static constexpr uint16_t kLeftDown = 1, kLeftUp = 2, kLeftDouble = 3, kRightDown = 4, kRightUp = 5,
                              kRightDouble = 6, kEnter = 7, kLeave = 8;

    static constexpr uint32_t kCursorRefresh = 22;
    static constexpr uint32_t kAutoRepeatAction = 20000;
    static constexpr int32_t kFirstRepeatMs = 400;
    static constexpr int32_t kRepeatMs = 100;

    class QRVHotSpotProperties : public QRVGraphicalObject::QRVGraphicalObjectProperties {
    public:
        QRVHotSpotProperties() = default;
        QRVHotSpotProperties(const QRVHotSpotProperties& other);
        QRVHotSpotProperties& operator=(const QRVHotSpotProperties&) = delete;

        // Its own sub-folder inside the object's folder: the graphical record, the pass flags, both
        // cursors and the auto-repeat byte. The sub-folder is closed also when a read fails.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVHotSpotProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint8_t m_PassFlags = 0xFF;
        QRVExternalResourceIdentifier m_Cursor;
        // An empty path: the cursor above serves.
        QRVExternalResourceIdentifier m_PressedCursor;
        uint8_t m_AutoRepeat = 0;

    private:
        void CopyOwnFields(const QRVHotSpotProperties& source);
    };

    // Made at run time only: the repeat of a held button, posted to the hot spot itself.
    class QRVHotspotAutoRepeatObjectAction : public QRVObjectAction {
    public:
        QRVHotspotAutoRepeatObjectAction() = default;
        QRVHotspotAutoRepeatObjectAction(const QRVHotspotAutoRepeatObjectAction&) = default;
        QRVObjectAction* Clone() const override { return new QRVHotspotAutoRepeatObjectAction(*this); }

        int32_t m_PressNumber = -1;
        uint8_t m_Right = 0;
        uint32_t m_TriggerBits = 0;
        int32_t m_X = 0;
        int32_t m_Y = 0;
    };

    QRVHotSpot(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
    QRVHotSpot(const QRVHotSpot& other) : QRVGraphicalObject(other) {}

    // Pointer events 2 to 8, the cursor refresh 22, key events 9 to 11 and the auto-repeat 20000.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    // The pointers under the pointer see enter and leave again after the next update.
    void Hide(int32_t depth) override;

    virtual bool IsEnabled() { return true; }
    virtual bool HitTest(int32_t x, int32_t y);
    virtual bool OnLeftButtonDown(const QRVGraphicalObjectAction& event);
    virtual bool OnLeftButtonUp(const QRVGraphicalObjectAction& event);
    virtual bool OnLeftDoubleClick(const QRVGraphicalObjectAction& event);
    virtual bool OnRightButtonDown(const QRVGraphicalObjectAction& event);
    virtual bool OnRightButtonUp(const QRVGraphicalObjectAction& event);
    virtual bool OnRightDoubleClick(const QRVGraphicalObjectAction& event);
    virtual bool OnMouseMove(const QRVGraphicalObjectAction& event);
    virtual bool OnKeyDown(const QRVKeyboardObjectAction& event);
    virtual bool OnKeyUp(const QRVKeyboardObjectAction& event);
    virtual bool OnChar(const QRVKeyboardObjectAction& event);
    virtual void FireLeftDown(uint32_t bits);
    virtual void FireLeftUp(uint32_t bits);
    virtual void FireLeftDoubleClick(uint32_t bits);
    virtual void FireRightDown(uint32_t bits);
    virtual void FireRightUp(uint32_t bits);
    virtual void FireRightDoubleClick(uint32_t bits);
    virtual void FireMouseEnter(uint32_t bits);
    virtual void FireMouseLeave(uint32_t bits);
    virtual void FireKeyTrigger(uint32_t keyCode);
    virtual void OnKeyReleased(uint32_t) {}
    virtual void OnCharacter(uint32_t) {}

    // The pointer event's Ctrl, Alt and Shift as trigger bits 0x10, 0x20 and 0x40.
    static uint32_t GetModifierBits(uint32_t eventModifiers);
    bool IsDragging() const;
    bool CanBeDragged();
    void ApplyNormalCursor();
    void ApplyPressedCursor();

    int32_t GetMouseState() const { return m_mouseState; }
    int32_t GetPressNumber() const { return m_pressNumber; }
    QRVHotSpotProperties& GetHotSpotProperties();

protected:
    // Whether the live key table still shows the press's button down.
    virtual bool IsButtonStillDown(bool right);

private:
    // "Taken unless bit": taken when the pass bit is clear.
    bool TakenUnless(uint8_t passBit);
    void FireMouse(uint16_t kind, uint32_t bits);
    void StartRepeat(bool right, uint32_t bits, int32_t x, int32_t y);
    void PostRepeat(const QRVHotspotAutoRepeatObjectAction& press, int32_t delayMs);
    void OnAutoRepeat(const QRVObjectAction& action);
    // A press whose release never reached the window ends as a release outside.
    void EndStalePress(int32_t x, int32_t y);
    bool HandlePointer(const QRVGraphicalObjectAction& event);

    int32_t m_mouseState = kOutside;
    int32_t m_pressNumber = -1;
    int32_t m_pressCounter = 0;
};
