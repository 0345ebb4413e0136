// ls, mkdirs, rmtree: folders and their contents.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <memory>

#include "platform/files/find_file.h"
#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

// Each subcommand's options sit in a shared_ptr captured by its callback, because CLI11 fills them
// during parsing and the callbacks run after AddFiles returns.
void AddFiles(CLI::App& app, Context& context) {
  struct ListOptions {
    std::string dir;
    std::string pattern = "*.*";
    bool recurse = false;
  };
  auto list = std::make_shared<ListOptions>();
  CLI::App* command = app.add_subcommand(
      "ls", "list the folders of DIR and its files whose extension matches PATTERN");
  command->footer(
      "PATTERN matches extensions only, as the library does: \"*.txt\" lists every file whose\n"
      "extension is .txt in any case (a.txt, B.TXT), \"*.*\" lists every file; the part\n"
      "before the last dot is not compared. Names holding a backslash cannot be path text:\n"
      "they are not listed (nor entered), and each one is named on standard error.");
  command->add_option("DIR", list->dir, "folder")->required()->check(PosixPath());
  command->add_option("PATTERN", list->pattern, "\"*.*\" (default) or e.g. \"*.txt\"");
  command->add_flag("-r,--recursive", list->recurse, "descend into subfolders (not into links)");
  command->callback([list, &context] {
    struct stat st{};
    // errno is taken right after the failed stat. An existing path that is not a folder becomes
    // ENOTDIR, so "ls somefile" complains "Not a directory".
    int problem = stat(list->dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (problem != 0) {
      Complain(list->dir, ErrnoText(problem));
      context.Fail();
      return;
    }
    CStringArray folders, files;
    // The library passes over names that path text cannot hold; say which.
    orv::platform::SetSkippedEntryHandler(
        [](void*, const char* folder, const char* name) {
          Complain(std::string(folder) + "/" + name, "not listed: the name holds a backslash");
        },
        nullptr);
    COrvUtility::GetDirInfo(LibraryPath(list->dir), FromUtf8(list->pattern), folders, files,
                            list->recurse);
    orv::platform::SetSkippedEntryHandler(nullptr, nullptr);
    // Printed straight from the arrays through one buffer, each string
    // freed once printed: the listing of a large tree costs the arrays and
    // no copy of them.
    std::string buffer, path;
    auto print = [&](const char* type, CStringArray& paths) {
      for (int i = 0; i < paths.GetSize(); ++i) {
        if (context.json) {
          path.clear();
          AppendShellPath(path, paths[i]);
          // JSON entries are written by hand as {"type": ..., "path": ...} rather than through
          // Record, with the path escaped by JsonString.
          buffer.append("{\"type\": \"").append(type).append("\", \"path\": ");
          buffer.append(JsonString(path)).append("}\n");
        } else {
          buffer.append(type).append("  ");
          AppendShellPath(buffer, paths[i]);
          buffer.push_back('\n');
        }
        paths[i].Empty();
        if (buffer.size() >= (64u << 10)) {
          std::cout.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
          buffer.clear();
        }
      }
    };
    // All folders are printed first and then all files; the two kinds are never interleaved.
    print("dir", folders);
    print("file", files);
    // This writes what is left, less than 64 KiB and possibly nothing.
    std::cout.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  });

  auto mkdirs = std::make_shared<std::string>();
  command = app.add_subcommand("mkdirs", "create PATH with every missing folder above it");
  command->add_option("PATH", *mkdirs, "folder")->required()->check(PosixPath());
  command->callback([mkdirs, &context] {
    // On failure, the reason comes from the thread's last platform error. On success, only JSON
    // output prints anything.
    if (!COrvUtility::CreateAllDirectories(LibraryPath(*mkdirs))) {
      Complain(*mkdirs, ReasonText(static_cast<long>(GetLastError())));
      context.Fail();
      return;
    }
    EmitJsonOnly(context, Record().Add("path", *mkdirs).Add("status", "CREATED"));
  });

  struct RemoveOptions {
    std::string path;
    bool yes = false;
  };
  auto rmtree = std::make_shared<RemoveOptions>();
  command = app.add_subcommand(
      "rmtree", "remove folder PATH with everything below it (links are removed, not followed)");
  command->add_option("PATH", rmtree->path, "folder")->required()->check(PosixPath());
  command->add_flag("-y,--yes", rmtree->yes, "do not ask for confirmation");
  command->callback([rmtree, &context] {
    if (!rmtree->yes) {
      // Without --yes and with no terminal on standard input, there is no one to ask. This is
      // therefore a usage error (status 2), not an answer read from a pipe.
      if (!isatty(STDIN_FILENO)) {
        std::cerr << "orvutil: rmtree needs --yes when not run from a terminal\n";
        context.status = kExitUsage;
        return;
      }
      std::cerr << "remove " << rmtree->path << " and everything below it? [y/N] " << std::flush;
      std::string answer;
      std::getline(std::cin, answer);
      // Only y, Y and yes confirm. An empty line, end of input or anything else refuses with
      // status 1.
      if (answer != "y" && answer != "Y" && answer != "yes") {
        std::cerr << "not removed\n";
        context.status = kExitNo;
        return;
      }
    }
    // A CFileException names the file the removal stopped on, which may lie below PATH. That name
    // is shown in shell form with the platform reason; a plain false result gives only "not
    // removed".
    try {
      if (!COrvUtility::RemoveDirectoryW(LibraryPath(rmtree->path))) {
        Complain(rmtree->path, "not removed");
        context.Fail();
        return;
      }
      EmitJsonOnly(context, Record().Add("path", rmtree->path).Add("status", "REMOVED"));
    } catch (const CFileException& error) {
      Complain(ShellPath(error.m_strFileName), ReasonText(error.m_lOsError));
      context.Fail();
    }
  });
}

// The tree is built so that "*.txt" lists a.txt and notes.TXT but not plan.doc, since extensions
// are compared in any case. It is removed with --yes because the tour has no one to answer.
void Tour(TourRunner& runner) {
  runner.Run({"mkdirs", "{dir}/projects/line3/recipes"});
  std::ofstream(runner.dir() + "/projects/line3/recipes/a.txt") << "a";
  std::ofstream(runner.dir() + "/projects/line3/notes.TXT") << "n";
  std::ofstream(runner.dir() + "/projects/line3/plan.doc") << "p";
  runner.Run({"ls", "{dir}/projects", "*.txt", "-r"});
  runner.Run({"rmtree", "--yes", "{dir}/projects"});
}

// This registers the group before main runs, with order 90 and the tour part "folders".
const bool registered = RegisterCommands({90, AddFiles, "folders", Tour});

}  // namespace
}  // namespace orvutil
