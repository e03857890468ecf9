/*
 * Moves bytes between callers and one host file, with the newline rules of a Windows C stream in
 * text mode. Open turns a mode string and a Windows path into a descriptor; Read drains a raw
 * buffer that Fill tops up, and Write goes straight to the descriptor. A file opened with "w" is
 * written under a temporary name until Close hands it to FinishAtomicReplace. A failed read or
 * write sets m_failed, which blocks later writes and which Close takes into account.
 */
#include "platform/KTextFile.h"

#include "platform/files/FileInternals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qrv::files;

namespace {

constexpr size_t kChunk = 1 << 16;

struct ParsedMode {
    char kind = 0;
    bool plus = false;
    bool text = true;
};

// "r", "w", "a" and "a+", each with 't' or 'b' anywhere after the first letter.
bool parseMode(const char* mode, ParsedMode& out) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        return false;
    }
    out.kind = mode[0];
    for (const char* p = mode + 1; *p; ++p) {
        // The last of several 't' and 'b' wins: "rtb" is binary.
        switch (*p) {
        case '+':
            out.plus = true;
            break;
        case 't':
            out.text = true;
            break;
        case 'b':
            out.text = false;
            break;
        default:
            return false;
        }
    }
    // '+' is accepted only with 'a', so "r+" and "w+" are refused, while "a+b" gives an append
    // that can also read.
    return !out.plus || out.kind == 'a';
}

} // namespace

KTextFile::KTextFile(int fd, Kind kind, bool text, bool readable, std::string hostPath, std::string temporary)
    : m_fd(fd), m_kind(kind), m_text(text), m_readable(readable), m_hostPath(std::move(hostPath)),
      m_temporary(std::move(temporary)) {}

std::unique_ptr<KTextFile> KTextFile::Open(LPCSTR path, LPCSTR mode) {
    ParsedMode parsed;
    if (!parseMode(mode, parsed)) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string host;
    if (!MapToHostPath(path, host)) {
        return nullptr;
    }
    std::string temporary;
    int fd = -1;
    Kind kind = Kind::read;
    // Reading and appending never wait on a FIFO or a device, and take regular files only; an append never
    // follows a link at the name, as a replacement never does.
    if (parsed.kind == 'r') {
        fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } else if (parsed.kind == 'w') {
        kind = Kind::write;
        fd = BeginAtomicReplace(host, temporary);
    } else {
        kind = Kind::append;
        const int access = parsed.plus ? O_RDWR : O_WRONLY;
        fd = ::open(host.c_str(), access | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    }
    // errno must still be that of the failed open here. The path goes along so that a missing
    // directory can be told from a missing file.
    if (fd < 0) {
        FailFromErrno(host);
        return nullptr;
    }
    // On failure TakeRegularFile has already closed the descriptor, so only the temporary name is
    // left to remove.
    if (!TakeRegularFile(fd)) {
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        return nullptr;
    }
    const bool readable = parsed.kind == 'r' || parsed.plus;
    return std::unique_ptr<KTextFile>(new KTextFile(fd, kind, parsed.text, readable, host, temporary));
}

KTextFile::~KTextFile() {
    Close();
}

// Appends up to kChunk bytes to the unread rest of m_raw and tells whether any arrived. The end of
// the file and an error both set m_endOfFile, so later calls return false without reading.
bool KTextFile::Fill() {
    if (m_endOfFile) {
        return false;
    }
    m_raw.erase(m_raw.begin(), m_raw.begin() + ptrdiff_t(m_rawBegin));
    m_rawBegin = 0;
    // Read calls with either nothing unread or a single CR, so this is 0 or 1. That CR moves to
    // index 0.
    const size_t kept = m_raw.size();
    m_raw.resize(kept + kChunk);
    ssize_t got;
    do {
        got = ::pread(m_fd, m_raw.data() + kept, kChunk, m_readOffset);
    } while (got < 0 && errno == EINTR);
    m_raw.resize(kept + size_t(got > 0 ? got : 0));
    if (got <= 0) {
        m_endOfFile = true;
        if (got < 0) {
            m_failed = true;
            FailFromErrno();
        }
        return false;
    }
    m_readOffset += got;
    return true;
}

// Returns the count after translation: "a\r\nb" yields the 3 bytes "a\nb". A CR with no LF behind
// it is passed on. A count below size means the end or an error.
size_t KTextFile::Read(void* buffer, size_t size) {
    if (m_fd < 0 || !m_readable) {
        return 0;
    }
    char* out = static_cast<char*>(buffer);
    size_t given = 0;
    while (given < size) {
        if (m_rawBegin == m_raw.size() && !Fill()) {
            break;
        }
        const char c = m_raw[m_rawBegin];
        if (m_text && c == '\r') {
            // A CR at the end of what was read may be the first half of a CRLF: look at the next byte.
            if (m_rawBegin + 1 == m_raw.size()) {
                Fill();
            }
            if (m_rawBegin + 1 < m_raw.size() && m_raw[m_rawBegin + 1] == '\n') {
                // Only the CR is skipped; the LF is delivered on the next turn.
                ++m_rawBegin;
                continue;
            }
        }
        out[given++] = c;
        ++m_rawBegin;
    }
    return given;
}

// A read error ends the text just as the end of the file does; Close then returns false.
std::string KTextFile::ReadAll() {
    std::string text;
    char chunk[8192];
    for (size_t got; (got = Read(chunk, sizeof chunk)) > 0;) {
        text.append(chunk, got);
    }
    return text;
}

bool KTextFile::Write(const void* data, size_t size) {
    if (m_fd < 0 || m_kind == Kind::read || m_failed) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    bool written = true;
    if (!m_text) {
        written = WriteAll(m_fd, bytes, size);
    } else {
        std::string translated;
        translated.reserve(size + size / 8);
        for (size_t i = 0; i < size; ++i) {
            // Each LF gains a CR, even one that already follows a CR: "a\n" is written as 3 bytes,
            // "a\r\n" as 4.
            if (bytes[i] == '\n') {
                translated += '\r';
            }
            translated += bytes[i];
        }
        written = WriteAll(m_fd, translated.data(), translated.size());
    }
    if (!written) {
        m_failed = true;
        FailFromErrno(m_hostPath);
    }
    return written;
}

bool KTextFile::Close() {
    if (m_fd < 0) {
        return !m_failed;
    }
    const int fd = m_fd;
    // Cleared first, so a second call, such as the destructor's, only reports the outcome.
    m_fd = -1;
    if (m_kind == Kind::write) {
        const bool replaced = FinishAtomicReplace(fd, m_temporary, m_hostPath, !m_failed);
        m_failed = m_failed || !replaced;
        return replaced;
    }
    // Some file systems report a delayed write error only at close, so its result counts.
    if (::close(fd) != 0) {
        m_failed = true;
        FailFromErrno(m_hostPath);
    }
    return !m_failed;
}
