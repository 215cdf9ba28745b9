// ScopedTempDir: a fresh directory in the system's folder for temporary files
// ($TMPDIR or /tmp; on Windows %TEMP%) for one test, removed with everything
// in it when the object goes away. Also reads and
// writes whole files in it, for building fixtures and comparing bytes.
#ifndef PLAXEL_TESTING_SCOPED_TEMP_DIR_H_
#define PLAXEL_TESTING_SCOPED_TEMP_DIR_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace plaxel {

class ScopedTempDir {
 public:
  ScopedTempDir() {
    // A name no other test can have made: create_directory reports whether
    // it made the directory or found it there, and a found one is passed by.
    // Six letters and digits, as mkdtemp takes, keep paths short enough for
    // the tests that show them on one screen row.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "plaxel-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      std::filesystem::path candidate = base / name;
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate.string();
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary directory in " + base.string());
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The directory, without a trailing separator.
  const std::string& path() const { return path_; }
  // The directory as the program's data directory: ending in a backslash.
  std::string data_directory() const { return path_ + "\\"; }
  // The host path of `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_SCOPED_TEMP_DIR_H_
