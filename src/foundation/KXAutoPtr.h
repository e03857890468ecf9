// Owning pointers whose destructors never let an exception escape.
#pragma once

#include "foundation/QRVException.h"

namespace kx_detail {

// An object's destructor may throw: a QRVException thrown by pointer is deleted, anything else is dropped.
template <class Deleter> void DeleteQuietly(Deleter deleteObject) noexcept {
    try {
        deleteObject();
    } catch (QRVException* exception) {
        delete exception;
    } catch (...) {
    }
}

} // namespace kx_detail

template <class T> class KXAutoPtr {
public:
    explicit KXAutoPtr(T* object = nullptr) : m_object(object) {}
    KXAutoPtr(const KXAutoPtr&) = delete;
    KXAutoPtr& operator=(const KXAutoPtr&) = delete;
    virtual ~KXAutoPtr() {
        kx_detail::DeleteQuietly([this] { KXAutoPtr::DeleteObject(); });
    }

    // The pointer is forgotten before the object goes, so a throwing destructor cannot cause a second
    // deletion.
    virtual void DeleteObject() {
        T* object = m_object;
        m_object = nullptr;
        delete object;
    }

    T* Get() const { return m_object; }
    T* Release() {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

protected:
    T* m_object;
};

template <class T> class KXAutoArrayPtr : public KXAutoPtr<T> {
public:
    explicit KXAutoArrayPtr(T* objects = nullptr) : KXAutoPtr<T>(objects) {}
    // The base destructor would call the base's DeleteObject, so the array is deleted here.
    ~KXAutoArrayPtr() override {
        kx_detail::DeleteQuietly([this] { KXAutoArrayPtr::DeleteObject(); });
    }

    void DeleteObject() override {
        T* objects = this->m_object;
        this->m_object = nullptr;
        delete[] objects;
    }
};
