/*
 * Gives a test a scratch folder tied to the lifetime of a stack object, with helpers that read,
 * write and look for whole files at paths built by its operator/.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sc::test {

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and path
    // is taken only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sc-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~TempDir() {
    // With an error code the removal reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // A copy would delete the folder while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool exists(const std::string& file) { return std::filesystem::exists(file); }

}  // namespace sc::test
