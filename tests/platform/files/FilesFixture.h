// A private temporary tree per test, with the drive map and data directory pointed into it.
#pragma once

#include "platform/WinBase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

// Derived fixtures call this SetUp before their own steps and this TearDown after them, because
// Path, Put and UseDrives need the root to exist.
class FilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/qrv_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        unsetenv("QRV_DRIVES");
        // The path settings are reloaded after every change to these variables here, so the
        // mapping follows the new values.
        ReloadPathEnvironment();
    }
    void TearDown() override {
        std::error_code ignored;
        // Gives the owner back full access to the root so that its content can be removed; errors
        // in the clean-up don't fail a test.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
        unsetenv("QRV_DRIVES");
        unsetenv("XDG_DATA_HOME");
        ReloadPathEnvironment();
    }
    void UseDrives(const std::string& value) {
        setenv("QRV_DRIVES", value.c_str(), 1);
        ReloadPathEnvironment();
    }
    std::string Path(const std::string& relative) const { return root + "/" + relative; }
    void Put(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << content;
    }
    // A missing file reads as "", the same as an empty one.
    std::string Get(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The marker keeps a failed mapping distinct from an empty path.
    static std::string Mapped(const std::string& windowsPath) {
        std::string host;
        return MapToHostPath(windowsPath.c_str(), host) ? host : "<failed>";
    }

    std::string root;
};
