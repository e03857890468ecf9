/*
 * Builds JSON lines and hands them to a log file, an in-process capture, or both. A KLogRecord
 * gathers its fields as ready JSON text, and LogEvent puts the time and the event name in front
 * and sends the line out. The file, its path, the failure flag and the capture live in one shared
 * object whose mutex is held while they are used. A failed write silences the file until another
 * is opened, while the capture goes on receiving lines.
 */
#include "platform/winsys/EventLog.h"

#include "platform/winsys/WinSysState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct KEventLogSinks {
    std::mutex mutex;
    FILE* file = nullptr;
    std::string path;
    bool failed = false; // a write failed: said once on stderr, nothing more goes to the file
    std::function<void(const std::string&)> capture;
};

// Once per log: the run goes on, the log takes nothing more.
void ReportUnwritableLog(KEventLogSinks& sinks) {
    // The message prints errno, so this must be called straight after the failing call, with the
    // mutex held.
    if (sinks.failed) {
        return;
    }
    sinks.failed = true;
    std::fprintf(stderr, "qrvplayer: QRV_LOG: cannot write \"%s\": %s; the run goes on without its log\n",
                 sinks.path.c_str(), std::strerror(errno));
    std::fflush(stderr);
}

KEventLogSinks& Sinks() {
    static KEventLogSinks sinks;
    return sinks;
}

// Code page 1252's characters 0x80..0x9F; the rest of the page is Latin-1.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUnicodeEscape(std::string& out, unsigned code) {
    // Six characters and the terminator fit in 8 bytes, since the codes passed in have at most
    // four hex digits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
    out += buffer;
}

} // namespace

std::string JsonString(std::string_view ansi) {
    std::string out = "\"";
    // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and fall
    // into the wrong range.
    for (unsigned char c : ansi) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                AppendUnicodeEscape(out, c);
            } else if (c >= 0x80 && c < 0xA0) {
                AppendUnicodeEscape(out, kCp1252High[c - 0x80]);
            } else if (c >= 0xA0) {
                AppendUnicodeEscape(out, c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

KLogRecord::KLogRecord(std::string_view ev) : event_(ev) {}

void KLogRecord::Key(std::string_view key) {
    // The comma can come first without a check because LogEvent always writes "t" and "ev" before
    // the fields. Repeated keys are not merged.
    fields_ += ',';
    fields_ += JsonString(key);
    fields_ += ':';
}

KLogRecord& KLogRecord::Str(std::string_view key, std::string_view value) {
    Key(key);
    fields_ += JsonString(value);
    return *this;
}

KLogRecord& KLogRecord::Int(std::string_view key, int64_t value) {
    Key(key);
    fields_ += std::to_string(value);
    return *this;
}

KLogRecord& KLogRecord::Bool(std::string_view key, bool value) {
    Key(key);
    fields_ += value ? "true" : "false";
    return *this;
}

KLogRecord& KLogRecord::Rect(std::string_view key, const RECT& rect) {
    Key(key);
    fields_ += '[' + std::to_string(rect.left) + ',' + std::to_string(rect.top) + ',' +
               std::to_string(rect.right) + ',' + std::to_string(rect.bottom) + ']';
    return *this;
}

// The value has no parameter name and is not read, so not even its length reaches the log.
KLogRecord& KLogRecord::Secret(std::string_view key, std::string_view) {
    Key(key);
    fields_ += "{\"masked\":true}";
    return *this;
}

void LogEvent(const KLogRecord& record) {
    const uint64_t t = RunTimeMs();
    KEventLogSinks& sinks = Sinks();
    std::lock_guard lock(sinks.mutex);
    // With nowhere to send it, the line is not even built.
    if (!sinks.file && !sinks.capture) {
        return;
    }
    std::string line =
        "{\"t\":" + std::to_string(t) + ",\"ev\":" + JsonString(record.Event()) + record.Fields() + '}';
    if (sinks.file && !sinks.failed) {
        line += '\n';
        // Flushing after each line keeps the log complete up to the last event if the process
        // dies, and brings write errors to light at once.
        if (std::fputs(line.c_str(), sinks.file) == EOF || std::fflush(sinks.file) != 0) {
            ReportUnwritableLog(sinks);
        }
        line.pop_back();
    }
    if (sinks.capture) {
        // Runs with the mutex held, so a capture must not log or change the sinks itself: the
        // mutex is not recursive and the call would block.
        sinks.capture(line);
    }
}

bool OpenEventLogFile(const std::string& path) {
    KEventLogSinks& sinks = Sinks();
    std::lock_guard lock(sinks.mutex);
    if (sinks.file) {
        std::fclose(sinks.file);
        sinks.file = nullptr;
    }
    // Set before opening, because the report of an unwritable log prints it; clearing the flag
    // gives the new file a report of its own.
    sinks.path = path;
    sinks.failed = false;
    // A FIFO that nobody reads would hold the run at its start: opening never waits, then writes do.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0 && errno == ENXIO) {
        // A FIFO that nobody reads takes no line: said once, and the run goes on without its log.
        ReportUnwritableLog(sinks);
        return true;
    }
    // Other failures are left to the caller to report, and no file is set.
    if (fd < 0) {
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    sinks.file = ::fdopen(fd, "w");
    if (!sinks.file) {
        ::close(fd);
    }
    return sinks.file != nullptr;
}

void CloseEventLogFile() {
    KEventLogSinks& sinks = Sinks();
    std::lock_guard lock(sinks.mutex);
    // The capture stays in place, and closing again does nothing.
    if (sinks.file) {
        std::fclose(sinks.file);
        sinks.file = nullptr;
    }
}

void SetEventLogCapture(std::function<void(const std::string&)> capture) {
    KEventLogSinks& sinks = Sinks();
    std::lock_guard lock(sinks.mutex);
    // An empty function turns the capture off.
    sinks.capture = std::move(capture);
}
