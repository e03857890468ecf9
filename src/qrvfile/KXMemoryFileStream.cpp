/*
 * Two kinds of stream share this class. An owner fills a window from its own clone of the parent,
 * while a view has no window and borrows the stream it was cloned from by moving that stream,
 * reading and moving it back. A view must therefore not outlive that stream, nor be read at the
 * same time as it. Positions count from m_Base, the parent position at which the stretch starts.
 */
#include "qrvfile/KXMemoryFileStream.h"

#include "qrvfile/KXFile.h"
#include "qrvfile/QRVFileException.h"

#include <algorithm>
#include <cstring>

KXMemoryFileStream::KXMemoryFileStream(KXFileStream& parent, uint32_t length)
    : KXFileStream(parent.GetFile(), 0), m_Owner(true), m_Parent(nullptr), m_Length(length),
      m_Base(parent.GetPosition()) {
    // OpenTopLevelFolder replaces the very stream it passes in here, so refills go through an
    // owned clone and not through the argument.
    if (!parent.Clone(m_OwnedParent)) {
        throw QRVFileErrorException();
    }
    m_Parent = m_OwnedParent.get();
}

KXMemoryFileStream::KXMemoryFileStream(KXMemoryFileStream* parent, uint32_t base, uint32_t length)
    : KXFileStream(parent->GetFile(), 0), m_Owner(false), m_Parent(parent), m_Length(length), m_Base(base) {}

KXMemoryFileStream::~KXMemoryFileStream() = default;

bool KXMemoryFileStream::Read(void* buffer, uint32_t n, uint32_t& got) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    return m_Owner ? ReadAsOwner(bytes, n, got) : ReadAsView(bytes, n, got);
}

bool KXMemoryFileStream::ReadAsOwner(uint8_t* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    // A first read of 600,000 bytes from a longer stretch copies nothing, refills, copies 524,288,
    // refills again and copies the last 75,712.
    while (got < n) {
        const uint32_t copied = CopyFromWindow(buffer + got, n - got);
        got += copied;
        m_Position += copied;
        if (got < n && !Refill()) {
            break;
        }
    }
    // Running out of data is no failure here, so callers must compare got with n.
    return true;
}

// Only a position inside the window is served from it; anything else waits for a refill.
uint32_t KXMemoryFileStream::CopyFromWindow(uint8_t* buffer, uint32_t n) {
    const uint64_t windowEnd = static_cast<uint64_t>(m_WindowStart) + m_WindowLength;
    if (!m_Window || m_Position < m_WindowStart || m_Position >= windowEnd) {
        return 0;
    }
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(n, windowEnd - m_Position));
    std::memcpy(buffer, m_Window.get() + (m_Position - m_WindowStart), count);
    return count;
}

bool KXMemoryFileStream::Refill() {
    if (m_Position >= m_Length) {
        return false;
    }
    const uint32_t wanted = std::min(kWindowSize, m_Length - m_Position);
    if (!m_Window) {
        m_Window = std::make_unique<uint8_t[]>(std::min(kWindowSize, m_Length));
    }
    m_WindowStart = m_Position;
    // Emptied before the parent is read, so that a failed refill cannot leave old bytes filed
    // under the new start.
    m_WindowLength = 0;
    uint32_t got = 0;
    if (!m_Parent->Seek(static_cast<int64_t>(m_Base) + m_Position, KXFile::kFromStart) ||
        !m_Parent->Read(m_Window.get(), wanted, got)) {
        return false;
    }
    m_WindowLength = std::min(got, wanted);
    return m_WindowLength > 0;
}

bool KXMemoryFileStream::ReadAsView(uint8_t* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    // The owner's own reader must find its position unchanged, so it is saved here and put back
    // after the read.
    const uint32_t ownerPosition = m_Parent->GetPosition();
    if (m_Parent->Seek(static_cast<int64_t>(m_Base) + m_Position, KXFile::kFromStart)) {
        m_Parent->Read(buffer, n, got);
        m_Position += got;
    }
    m_Parent->Seek(ownerPosition, KXFile::kFromStart);
    return true;
}

bool KXMemoryFileStream::Clone(std::unique_ptr<KXFileStream>& out) {
    out.reset(new KXMemoryFileStream(this, m_Position, m_Length));
    return true;
}
