// Runs a fuzz target over files, without libFuzzer: each argument is a file
// or a folder of files (a seed corpus, the kept regression cases), each file
// one input. The ordinary and the sanitizer builds use it to replay the
// corpora as tests. Exits non-zero when an argument cannot be read; a
// target that finds a fault aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target that keeps state across inputs (a window) may define this to
// release it before the process ends; libFuzzer never calls it.
extern "C" __attribute__((weak)) void TlrxFuzzEnd();

namespace {

bool runFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}   // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(arg))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());   // the same order every run
      for (const auto& p : files) {
        if (!runFile(p)) return 2;
        ++inputs;
      }
    } else if (runFile(arg)) {
      ++inputs;
    } else {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("%d inputs replayed\n", inputs);
  if (TlrxFuzzEnd != nullptr) TlrxFuzzEnd();
  return 0;
}
