// Writes a made-up callers log of a given size, the same for the same seed:
//   generate_callers_log SIZE [--seed N] [--lf] [--short | --blank] [-o FILE]
// SIZE in bytes, or with a K, M or G suffix; --lf ends lines in LF alone (a log without CR);
// --short makes lines of 0 to 13 characters, --blank empty lines alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korval/testing/callers_log_generator.h"

namespace {

bool ParseSize(const char* text, unsigned long long& size) {
  char* end = nullptr;
  size = std::strtoull(text, &end, 10);
  if (end == text) return false;
  switch (*end) {
    case 'K':
      size <<= 10;
      ++end;
      break;
    case 'M':
      size <<= 20;
      ++end;
      break;
    case 'G':
      size <<= 30;
      ++end;
      break;
    default: break;
  }
  return *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long size = 0;
  unsigned long long seed = 1996;
  bool cr_lf = true;
  LogShape shape = LogShape::kBoard;
  const char* output = nullptr;
  bool have_size = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--lf") == 0) {
      cr_lf = false;
    } else if (std::strcmp(argv[i], "--short") == 0) {
      shape = LogShape::kShort;
    } else if (std::strcmp(argv[i], "--blank") == 0) {
      shape = LogShape::kBlank;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (!have_size && ParseSize(argv[i], size)) {
      have_size = true;
    } else {
      std::fprintf(stderr, "usage: %s SIZE[K|M|G] [--seed N] [--lf] [--short | --blank] [-o FILE]\n", argv[0]);
      return 2;
    }
  }
  if (!have_size) {
    std::fprintf(stderr, "usage: %s SIZE[K|M|G] [--seed N] [--lf] [--short | --blank] [-o FILE]\n", argv[0]);
    return 2;
  }
  std::FILE* out = output == nullptr ? stdout : std::fopen(output, "wb");
  if (out == nullptr) {
    std::perror(output);
    return 1;
  }
  CallersLogGenerator generator = MakeCallersLogGenerator(seed, cr_lf, shape);
  std::string chunk;
  unsigned long long written = 0;
  // Whole lines only; the log ends where the next line would pass SIZE.
  std::string line;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      line.clear();
      AppendCallersLogLine(generator, line);
      if (written + chunk.size() + line.size() > size) break;
      chunk += line;
    }
    if (chunk.empty()) break;
    if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
      std::perror("write");
      return 1;
    }
    written += chunk.size();
  }
  if (std::fclose(out) != 0) {
    std::perror("close");
    return 1;
  }
  return 0;
}
