// Test helper: compiled files written by the publication builder into a private temporary directory.
#pragma once

#include "qrvfile/KXWin32File.h"
#include "qrvfile/QRVCompiledFile.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Gives each test its own directory, made before it and removed with its contents after it. The
// random number in the name keeps test processes running side by side apart.
class BuiltFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_Dir = std::filesystem::temp_directory_path() / ("qrvfile_test_" + std::to_string(random()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    // The stream is closed when this returns, so the caller finds the file complete. A second call
    // with the same name overwrites the first file.
    std::string WriteBytes(const std::vector<uint8_t>& bytes, const std::string& name = "pub.qrv") {
        const std::string path = (m_Dir / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A failed open is recorded as a test failure, but the object is still returned.
    std::unique_ptr<QRVCompiledFile> OpenBytes(const std::vector<uint8_t>& bytes) {
        auto file = std::make_unique<QRVCompiledFile>(new KXWin32File(WriteBytes(bytes).c_str()));
        EXPECT_TRUE(file->Open(false, false));
        return file;
    }

    std::unique_ptr<QRVCompiledFile> Open(const qrvbuild::PublicationBuilder& builder) {
        return OpenBytes(builder.Build());
    }

    std::filesystem::path m_Dir;
};

// The key of a top-level folder is its number as four bytes, lowest first: 2 becomes 02 00 00 00.
inline void OpenTopLevel(QRVCompiledFile& file, uint32_t number, bool readAhead = false,
                         bool openData = true) {
    uint8_t key[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                      static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
    file.OpenFolder(key, 4, false, readAhead, openData);
}

inline void OpenKey(QRVCompiledFile& file, const std::vector<uint8_t>& key, bool openData = true) {
    file.OpenFolder(key.data(), static_cast<uint32_t>(key.size()), false, false, openData);
}

// Call this with the position at the start of the record: it asks for the record's size and then
// reads that many bytes from where the file stands.
inline std::vector<uint8_t> ReadAll(QRVCompiledFile& file) {
    uint32_t size = 0;
    file.GetDataSize(size);
    std::vector<uint8_t> bytes(size);
    file.ReadExact(bytes.data(), size);
    return bytes;
}
