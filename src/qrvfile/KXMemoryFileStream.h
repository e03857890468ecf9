// A stream that serves reads of a stretch of its parent from one 512 KB read-ahead window.
#pragma once

#include "qrvfile/KXFileStream.h"

#include <cstdint>
#include <memory>

class KXMemoryFileStream : public KXFileStream {
public:
    static constexpr uint32_t kWindowSize = 0x80000;

    // An owner of a window over the length bytes of parent that follow its current position.
    KXMemoryFileStream(KXFileStream& parent, uint32_t length);

    ~KXMemoryFileStream() override;
    bool Read(void* buffer, uint32_t n, uint32_t& got) override;
    // Clones are views that read through this stream's window instead of filling windows of their own.
    bool Clone(std::unique_ptr<KXFileStream>& out) override;

    uint32_t GetLength() const { return m_Length; }

private:
    KXMemoryFileStream(KXMemoryFileStream* parent, uint32_t base, uint32_t length);

    bool ReadAsOwner(uint8_t* buffer, uint32_t n, uint32_t& got);
    bool ReadAsView(uint8_t* buffer, uint32_t n, uint32_t& got);
    uint32_t CopyFromWindow(uint8_t* buffer, uint32_t n);
    bool Refill();

    bool m_Owner;
    std::unique_ptr<KXFileStream> m_OwnedParent;
    KXFileStream* m_Parent;
    uint32_t m_Length;
    uint32_t m_Base;
    uint32_t m_WindowStart = 0;
    uint32_t m_WindowLength = 0;
    std::unique_ptr<uint8_t[]> m_Window;
};
