// Stream files as the C runtime's fopen gives them to the services, with its text-mode line ends.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Text mode (the default, or 't') stores each "\n" as "\r\n" and reads "\r\n" back as "\n"; a lone "\r"
// and the byte 0x1A are ordinary data. 'b' turns the translation off.
//
// Modes: "r" reads an existing file; "w" writes a new content that replaces the file atomically when the
// file is closed (until then the old content stays, and a failed write keeps it); "a" appends, creating
// the file; "a+" also reads from the start. In a shared directory nothing is opened through a link.
class KTextFile {
public:
    // Null (with the last error set) when the file cannot be opened or the mode is not one of the above.
    static std::unique_ptr<KTextFile> Open(LPCSTR path, LPCSTR mode);
    ~KTextFile();
    KTextFile(const KTextFile&) = delete;
    KTextFile& operator=(const KTextFile&) = delete;

    // Up to size bytes after translation; 0 at the end of the file or on failure.
    size_t Read(void* buffer, size_t size);
    // The rest of the file after translation.
    std::string ReadAll();
    bool Write(const void* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Ends the file; for "w" the new content takes the place of the old one now. False when any write or
    // the replacement failed.
    bool Close();

private:
    enum class Kind { read, write, append };
    KTextFile(int fd, Kind kind, bool text, bool readable, std::string hostPath, std::string temporary);
    bool Fill();

    int m_fd = -1;
    Kind m_kind = Kind::read;
    bool m_text = true;
    bool m_readable = false;
    bool m_failed = false;
    std::string m_hostPath;
    std::string m_temporary; // the new file of a "w" stream, renamed over m_hostPath when closed
    std::vector<char> m_raw; // bytes read and not yet handed out: [m_rawBegin, m_raw.size())
    size_t m_rawBegin = 0;
    off_t m_readOffset = 0;
    bool m_endOfFile = false;
};
