// A temporary Windows directory for one test: TLRX_WINDIR points below a
// fresh temporary folder (the Windows directory itself does not exist yet,
// so writes must create it), and everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A test name from a case description: letters and digits, '_' for the rest.
inline std::string CaseName(const char* description) {
  std::string n = description;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

class TempWindowsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tlrx-windir-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ + "/sub/windows";
    const char* old = std::getenv("TLRX_WINDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TLRX_WINDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("TLRX_WINDIR", old_.c_str(), 1);
    } else {
      unsetenv("TLRX_WINDIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Put(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(dir_);
    std::ofstream f(Path(name), std::ios::binary);
    f << content;
  }

  std::string Get(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  std::string root_;
  std::string dir_;
  std::string old_;
  bool hadOld_ = false;
};
