// The floor of a search run: walks a folder tree (hidden names skipped, links
// to folders not followed), and reads every file whose name matches a pattern
// in 4096-byte blocks. With --memmem WORD it also counts WORD in each block
// with glibc memmem, occurrences across block borders left out.
//
// Usage: trovix_readloop [--memmem WORD] FOLDER PATTERN
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Totals {
  long long files = 0;
  long long bytes = 0;
  long long matches = 0;
};

const char* g_word = nullptr;
std::size_t g_wordLength = 0;

void ReadFile(int dirFd, const char* name, Totals& totals) {
  const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) {
    totals.bytes += n;
    if (g_word == nullptr) continue;
    const char* p = block;
    const char* end = block + n;
    while (const void* hit = memmem(p, static_cast<std::size_t>(end - p), g_word, g_wordLength)) {
      ++totals.matches;
      p = static_cast<const char*>(hit) + 1;
    }
  }
  ++totals.files;
  close(fd);
}

void Walk(int dirFd, const char* pattern, Totals& totals) {
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st {};
      if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode)) continue;  // links to folders are not followed
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) {
      const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) Walk(sub, pattern, totals);
    } else if (fnmatch(pattern, e->d_name, FNM_CASEFOLD) == 0) {
      ReadFile(dirfd(dir), e->d_name, totals);
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (argc > 2 && std::strcmp(argv[1], "--memmem") == 0) {
    g_word = argv[2];
    g_wordLength = std::strlen(g_word);
    arg = 3;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "Usage: %s [--memmem WORD] FOLDER PATTERN\n", argv[0]);
    return 2;
  }
  const int root = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::perror(argv[arg]);
    return 2;
  }
  Totals totals;
  Walk(root, argv[arg + 1], totals);
  std::printf("%lld files, %lld bytes, %lld matches\n", totals.files, totals.bytes, totals.matches);
  return 0;
}
