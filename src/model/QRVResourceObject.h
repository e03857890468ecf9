// The base of the objects that name the media of the objects above them: a file outside the publication
// or a record inside it, opened in the resource manager each time their page is entered.
#pragma once

#include "foundation/KXString.h"
#include "model/QRVObject.h"

#include <cstdint>

class QRVResourceManager;

class QRVResourceObject : public QRVObject {
public:
    static constexpr int16_t kCategory = 4;
    static constexpr int16_t kExternalKind = 0;
    static constexpr int16_t kInternalKind = 1;
    // The resource manager's key 0 for a resource opened by an object whose record was read, and by one
    // whose record was not.
    static constexpr int32_t kReadRecordKey = 4;
    static constexpr int32_t kUnreadRecordKey = 5;

    QRVResourceObject(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    // A copy opens its own resource when its page is entered: it holds none and no locks.
    QRVResourceObject(const QRVResourceObject& other) : QRVObject(other) {}
    // Gives back every lock it holds.
    ~QRVResourceObject() override;

    // Entering opens the resource without a block; leaving gives back every lock and the number.
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;

    // Opens the resource (with a first block of that size, 0 for none) and adds the object's page to its
    // users; answers whether it is a user now.
    virtual bool Open(uint32_t blockSize) = 0;
    virtual int32_t GetResourceKind() const = 0;
    // Opens the resource without keeping its number and adds the page to its users.
    virtual bool RegisterForPage(const QRVObjectCode& pageCode) = 0;
    // Whether the object's code carries the class code of its kind.
    virtual bool IsOwnClass() const = 0;
    // The path that the file manager resolves for the object's identifier; false when there is none.
    virtual bool ResolvePath(KXString& path) {
        (void)path;
        return false;
    }

    // One lock of the whole item, which loads it; false, the count unchanged, when it cannot be had.
    bool LockResource();
    void UnlockResource();
    uint32_t GetResource() const { return m_resource; }
    int32_t GetLockCount() const { return m_lockCount; }

protected:
    static QRVResourceManager* Manager();
    void UnlockAll();
    // The object's page code, for its users' entry.
    QRVObjectCode OwnPageCode();

    uint32_t m_resource = 0;
    int32_t m_lockCount = 0;
};

// The first direct child of the object that is a resource object; null when there is none.
QRVResourceObject* firstResourceChild(QRVObject& owner);
