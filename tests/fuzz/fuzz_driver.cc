// Runs a libFuzzer entry point without libFuzzer: every file of the seed
// folders given on the command line, then a fixed set of pseudo-random inputs
// (mutations of the seeds and plain noise), so that CTest exercises each
// parser on every build.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kRandomInputs = 4000;
constexpr size_t kMaxRandomSize = 4096;

std::vector<std::string> ListFiles(const std::string& path) {
  std::vector<std::string> files;
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return files;
  if (!S_ISDIR(st.st_mode)) {
    files.push_back(path);
    return files;
  }
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    std::vector<std::string> nested = ListFiles(path + "/" + name);
    files.insert(files.end(), nested.begin(), nested.end());
  }
  closedir(dir);
  return files;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>());
}

void RunOne(const std::vector<uint8_t>& input) {
  LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> files = ListFiles(argv[i]);
    // A missing or emptied seed folder would leave only noise, which
    // reaches little of a parser: that is a broken test, not a pass.
    if (files.empty()) {
      fprintf(stderr, "fuzz driver: no seeds in %s\n", argv[i]);
      return 1;
    }
    for (const std::string& file : files)
      seeds.push_back(ReadFile(file));
  }
  for (const auto& seed : seeds)
    RunOne(seed);
  RunOne({});

  std::mt19937 rng(20261231);
  for (int i = 0; i < kRandomInputs; ++i) {
    std::vector<uint8_t> input;
    if (!seeds.empty() && i % 4 != 0) {
      input = seeds[rng() % seeds.size()];
      const int mutations = 1 + rng() % 8;
      for (int m = 0; m < mutations && !input.empty(); ++m) {
        switch (rng() % 3) {
          case 0:
            input[rng() % input.size()] = static_cast<uint8_t>(rng());
            break;
          case 1:
            input.resize(rng() % (input.size() + 1));
            break;
          default:
            input.insert(input.begin() + rng() % (input.size() + 1),
                         static_cast<uint8_t>(rng()));
        }
      }
    } else {
      input.resize(rng() % kMaxRandomSize);
      for (auto& byte : input)
        byte = static_cast<uint8_t>(rng());
    }
    RunOne(input);
  }
  printf("fuzz driver: %zu seeds and %d generated inputs ran\n", seeds.size(),
         kRandomInputs);
  return 0;
}
