/*
 * Answers questions about an owner's key image by finding the resource child anew on each call and
 * keeping nothing in between.
 */
#include "objects/QRVKeyImage.h"

#include "foundation/KXString.h"
#include "model/QRVObject.h"
#include "model/QRVResourceObject.h"

int32_t QRVKeyImage::ResourceKind(QRVObject& owner, const QRVObjectCode& code) {
    const QRVResourceObject* child = owner.FindResourceChild(code);
    return child ? child->GetResourceKind() : 0;
}

bool QRVKeyImage::ShowsPicture(QRVObject& owner, const QRVObjectCode& code) {
    QRVResourceObject* child = owner.FindResourceChild(code);
    if (!child)
        return false;
    // Decided before any path is resolved, since the item has no file of its own.
    if (child->GetCode().m_Kind == QRVResourceObject::kInternalKind)
        return true;
    KXString path;
    return child->ResolvePath(path) && path.GetLength() != 0;
}

bool QRVKeyImage::Open(QRVObject& owner, const QRVObjectCode& code, uint32_t& resource) {
    resource = 0;
    QRVResourceObject* child = owner.FindResourceChild(code);
    if (!child)
        return false;
    // Success is judged by the resource number afterwards, not by what Open answers.
    child->Open(0);
    resource = child->GetResource();
    return resource != 0;
}
