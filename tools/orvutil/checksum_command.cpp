// md5, seal, verify: digests of files and the checksum trailer of data files.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

constexpr long long kProgressThreshold = 64LL << 20;

// Bytes this process has read so far (rchar of /proc/self/io), or -1.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// Runs `work` on a worker thread; while it runs, draws a bar on standard error
// from the bytes the process reads, against `size`. Only for large files and
// when standard error is a terminal.
template <typename Work>
auto WithProgress(const std::string& label, long long size, Work work) {
  long long start = BytesRead();
  if (size < kProgressThreshold || !isatty(STDERR_FILENO) || start < 0) return work();
  std::atomic<bool> done{false};
  decltype(work()) result{};
  std::thread worker([&] {
    result = work();
    done = true;
  });
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long long read = BytesRead() - start;
    int percent = static_cast<int>(std::min(100LL, read * 100 / size));
    int filled = percent / 4;
    std::cerr << "\r" << label << " [" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(25 - filled), ' ') << "] " << percent << "%"
              << std::flush;
  }
  worker.join();
  std::cerr << "\r" << std::string(label.size() + 35, ' ') << "\r" << std::flush;
  return result;
}

long long FileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

struct Files {
  std::vector<std::string> paths;
};

void AddChecksum(CLI::App& app, Context& context) {
  auto md5 = std::make_shared<Files>();
  CLI::App* command = app.add_subcommand("md5", "print the MD5 digest of each FILE");
  command->add_option("FILE", md5->paths, "files")->required();
  command->callback([md5, &context] {
    std::vector<Record> records;
    for (const std::string& path : md5->paths) {
      try {
        CString digest = WithProgress("md5 " + path, FileSize(path),
                                      [&path] { return COrvUtility::GetMD5(LibraryPath(path)); });
        records.push_back(Record().Add("digest", ToUtf8(digest)).Add("path", path));
      } catch (const CFileException& error) {
        std::cerr << "orvutil: " << path << ": " << ErrorText(error.m_lOsError) << "\n";
        context.status = kExitNo;
      }
    }
    Print(context, records);
  });

  auto seal = std::make_shared<Files>();
  command = app.add_subcommand("seal", "append the checksum trailer to each FILE");
  command->add_option("FILE", seal->paths, "files")->required()->check(CLI::ExistingFile);
  command->callback([seal, &context] {
    std::vector<Record> records;
    for (const std::string& path : seal->paths) {
      int ok = WithProgress("seal " + path, FileSize(path),
                            [&path] { return COrvUtility::SaveMD5(LibraryPath(path)); });
      records.push_back(Record().Add("status", std::string(ok ? "SEALED" : "FAILED")).Add("path", path));
      if (!ok) context.status = kExitNo;
    }
    Print(context, records);
  });

  auto verify = std::make_shared<Files>();
  command = app.add_subcommand("verify", "check the checksum trailer of each FILE");
  command->add_option("FILE", verify->paths, "files")->required();
  command->callback([verify, &context] {
    std::vector<Record> records;
    for (const std::string& path : verify->paths) {
      int ok = WithProgress("verify " + path, FileSize(path), [&path] {
        return COrvUtility::CheckBinaryDataIsValid(LibraryPath(path));
      });
      records.push_back(Record().Add("status", std::string(ok ? "OK" : "FAILED")).Add("path", path));
      if (!ok) context.status = kExitNo;
    }
    Print(context, records);
  });
}

void Tour(TourRunner& runner) {
  std::ofstream(runner.dir() + "/recipe.dat") << "speed=1200\nramp=15\n";
  std::ofstream(runner.dir() + "/other.dat") << "speed=900\n";
  runner.Run({"md5", "{dir}/recipe.dat"});
  runner.Run({"seal", "{dir}/recipe.dat", "{dir}/other.dat"});
  runner.Run({"verify", "{dir}/recipe.dat", "{dir}/other.dat"});
  runner.Say("changing one byte of other.dat");
  {
    std::fstream file(runner.dir() + "/other.dat", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(6);
    file.put('8');
  }
  runner.Run({"verify", "{dir}/recipe.dat", "{dir}/other.dat"});
}

const bool registered =
    RegisterCommands({20, AddChecksum, "checksums: seal and verify data files", Tour});

}  // namespace
}  // namespace orvutil
