/*
 * Points HOME and XDG_CONFIG_HOME at fresh folders in a temporary directory for the length of one
 * test, so that results do not depend on the user's own folders. SetUp saves the old values before
 * it sets new ones, and TearDown puts them back. In between, a test writes user-dirs.dirs through
 * Settings and creates folders below home through Folder. The environment belongs to the whole
 * process, so tests using this fixture must not run at the same time in one process.
 */
#pragma once

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zarnu::test {

// A home folder and a configuration folder of the test's own.
class UserFoldersTest : public testing::Test {
  protected:
    void SetUp() override {
        home = std::filesystem::path(dir.path()) / "home";
        configHome = std::filesystem::path(dir.path()) / "config";
        std::filesystem::create_directories(home / ".config");
        std::filesystem::create_directories(configHome);
        SaveVariable("HOME", savedHome);
        SaveVariable("XDG_CONFIG_HOME", savedConfigHome);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }
    void TearDown() override {
        RestoreVariable("HOME", savedHome);
        RestoreVariable("XDG_CONFIG_HOME", savedConfigHome);
    }

    void Settings(const std::string& content) const {
        fixtures::WriteBytes((configHome / "user-dirs.dirs").string(), content);
    }
    std::string Folder(const char* name) const {
        const std::filesystem::path path = home / name;
        std::filesystem::create_directories(path);
        return path.string();
    }

    fixtures::TempDir dir;
    std::filesystem::path home;
    std::filesystem::path configHome;

  private:
    static void SaveVariable(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        // The text is copied because a later setenv may invalidate getenv's pointer; nullopt keeps
        // an unset variable apart from an empty one.
        saved = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> savedHome;
    std::optional<std::string> savedConfigHome;
};

} // namespace zarnu::test
