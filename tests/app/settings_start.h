// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A settings file in a folder of the test's own, and one start of the
// game with it: the settings it read, the file as start-up left it, and
// what it said on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "support/ini_file.h"

class SettingsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/armorlink-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/armorlink.ini";
    err = dir + "/stderr";
  }
  void TearDown() override {
    unlink(path.c_str());
    unlink(err.c_str());
    rmdir(dir.c_str());
  }
  Settings start(const std::string &text, std::string *file_after, std::string *said) {
    std::ofstream(path, std::ios::binary) << text;
    fflush(stderr);
    const int saved = dup(2);
    FILE *capture = std::fopen(err.c_str(), "w");
    dup2(fileno(capture), 2);
    IniFile ini;
    ini.load(path.c_str());
    Settings s = read_settings(ini);
    ini.save();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    *file_after = slurp(path);
    *said = slurp(err);
    return s;
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, path, err;
};
