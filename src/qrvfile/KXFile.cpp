/*
 * Two files count as the same only when path, size and time agree; unreadable values count as
 * different.
 */
#include "qrvfile/KXFile.h"

bool KXFile::IsSameFile(KXFile& other) {
    if (m_Path != other.m_Path) {
        return false;
    }
    uint32_t size = 0, time = 0, otherSize = 0, otherTime = 0;
    if (!GetSizeAndTime(size, time) || !other.GetSizeAndTime(otherSize, otherTime)) {
        return false;
    }
    return size == otherSize && time == otherTime;
}
