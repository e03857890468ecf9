// A score manager over a private tree: drive C, the publication's directory C:\pub and TMP inside it.
#pragma once

#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "platform/WinBase.h"
#include "services/QRVScoreManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The fields of a store-information action, named.
struct StoreSpec {
    // Selects how source is taken: 0 is the text itself, 1 a variable's value, 2 a file's
    // contents, 3 an expression's result and 4 statements to run, as the cases in StoreInfoTest
    // show.
    uint32_t kind = 0;
    std::string source{}, file{}, variable{};
    bool replace = false, ask = false;
    bool sourceInTemp = false, fileInTemp = false, sourceIsVariable = false, fileIsVariable = false;
};

// Calls the manager directly, with no player around it. SetUp points the drive map, the data
// directory and TMP into one fresh tree, so tests name files the Windows way to the manager and
// check them by host paths under root.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qrv_services_XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directories(Path("c/pub"));
        std::filesystem::create_directories(Path("tmp"));
        for (const char* name : {"QRV_DRIVES", "XDG_DATA_HOME", "TMP", "TEMP", "TMPDIR"}) {
            // Read before unsetenv, which may invalidate the pointer. An unset variable is kept as
            // nullopt, apart from one set to an empty string, so that TearDown can unset it again.
            const char* value = getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("QRV_DRIVES", ("C=" + Path("c")).c_str(), 1);
        setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
        setenv("TMP", Path("tmp").c_str(), 1);
        // Comes after the last setenv and before the manager gets its directory, so that C:
        // already means this tree.
        ReloadPathEnvironment();
        manager.SetPublicationDirectory("C:\\pub\\");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ReloadPathEnvironment();
        std::error_code ignored;
        // The error_code overload does not throw, so a failed cleanup does not fail the test.
        std::filesystem::remove_all(root, ignored);
    }

    std::string Path(const std::string& relative) const { return root + "/" + relative; }
    void Put(const std::string& relative, const std::string& content) const {
        std::ofstream(Path(relative), std::ios::binary) << content;
    }
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::string Get(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }

    static QRVStoreInfoObjectAction MakeStoreAction(const StoreSpec& spec) {
        QRVStoreInfoObjectAction action;
        action.SetActionCode(QRVScoreManager::kStoreInfoAction);
        action.m_sourceKind = spec.kind;
        action.m_source = spec.source.c_str();
        action.m_fileName = spec.file.c_str();
        action.m_askForFile = spec.ask;
        action.m_variableName = spec.variable.c_str();
        action.m_replace = spec.replace;
        action.m_sourceInTempDirectory = spec.sourceInTemp;
        action.m_fileInTempDirectory = spec.fileInTemp;
        action.m_sourceIsVariableName = spec.sourceIsVariable;
        action.m_fileNameIsVariableName = spec.fileIsVariable;
        return action;
    }
    bool Deliver(QRVObjectAction& action) {
        QRVActionContext context(nullptr, nullptr, nullptr, nullptr);
        return manager.HandleAction(action, context);
    }
    bool Store(const StoreSpec& spec) {
        QRVStoreInfoObjectAction action = MakeStoreAction(spec);
        return Deliver(action);
    }
    // Creates the variable if there is none, so a test for absence has to use Find on the list.
    QRVVariable& Variable(const char* name) { return *manager.GetVariableList()->FindOrCreate(name); }
    std::string Value(const char* name) { return Variable(name).GetValue(); }

    std::string root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    QRVScoreManager manager;
};
