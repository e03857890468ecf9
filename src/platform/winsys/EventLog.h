// The run's event log: JSON Lines, each object with "t" (ms since the run started) and "ev" (QRV_LOG).
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One event being built: LogEvent(KLogRecord("wave_open").Str("file", name).Int("rate", 22050)).
// Strings are ANSI (code page 1252) and are written as escaped JSON; a secret field is written masked.
class KLogRecord {
public:
    explicit KLogRecord(std::string_view ev);
    KLogRecord& Str(std::string_view key, std::string_view value);
    KLogRecord& Int(std::string_view key, int64_t value);
    KLogRecord& Bool(std::string_view key, bool value);
    KLogRecord& Rect(std::string_view key, const RECT& rect);
    // A field whose value must never be logged (a password typed into an edit field): written masked.
    KLogRecord& Secret(std::string_view key, std::string_view value);
    const std::string& Event() const { return event_; }
    const std::string& Fields() const { return fields_; }

private:
    void Key(std::string_view key);
    std::string event_;
    std::string fields_; // ,"key":value pairs after "t" and "ev"
};

// Writes one line to the log (when QRV_LOG or a capture is set); "t" is the backend's time of the run.
void LogEvent(const KLogRecord& record);
// The JSON string literal for ANSI text, quotes included (code page 1252 turned into \u escapes).
std::string JsonString(std::string_view ansi);

// Where lines go: the QRV_LOG file (opened on first use of the window system), and an in-process
// capture for tests. Closing writes nothing further.
bool OpenEventLogFile(const std::string& path);
void CloseEventLogFile();
void SetEventLogCapture(std::function<void(const std::string&)> capture);
