// ls, mkdirs, rmtree: folders and their contents.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "tools/orvutil/commands.h"

namespace orvutil {
namespace {

void AddFiles(CLI::App& app, Context& context) {
  struct ListOptions {
    std::string dir;
    std::string pattern = "*.*";
    bool recurse = false;
  };
  auto list = std::make_shared<ListOptions>();
  CLI::App* command = app.add_subcommand(
      "ls", "list the folders of DIR and its files whose extension matches PATTERN");
  command->add_option("DIR", list->dir, "folder")->required();
  command->add_option("PATTERN", list->pattern, "\"*.*\" (default) or e.g. \"*.txt\"");
  command->add_flag("-r,--recursive", list->recurse, "descend into subfolders (not into links)");
  command->callback([list, &context] {
    CStringArray folders, files;
    COrvUtility::GetDirInfo(LibraryPath(list->dir), FromUtf8(list->pattern), folders, files,
                            list->recurse);
    std::vector<Record> records;
    for (int i = 0; i < folders.GetSize(); ++i) {
      records.push_back(Record().Add("type", std::string("dir")).Add("path", ShellPath(folders[i])));
    }
    for (int i = 0; i < files.GetSize(); ++i) {
      records.push_back(Record().Add("type", std::string("file")).Add("path", ShellPath(files[i])));
    }
    Print(context, records);
  });

  auto mkdirs = std::make_shared<std::string>();
  command = app.add_subcommand("mkdirs", "create PATH with every missing folder above it");
  command->add_option("PATH", *mkdirs, "folder")->required();
  command->callback([mkdirs, &context] {
    if (!COrvUtility::CreateAllDirectories(LibraryPath(*mkdirs))) {
      std::cerr << "orvutil: " << *mkdirs << ": "
                << ErrorText(static_cast<long>(GetLastError())) << "\n";
      context.status = kExitNo;
    }
  });

  struct RemoveOptions {
    std::string path;
    bool yes = false;
  };
  auto rmtree = std::make_shared<RemoveOptions>();
  command = app.add_subcommand(
      "rmtree", "remove folder PATH with everything below it (links are removed, not followed)");
  command->add_option("PATH", rmtree->path, "folder")->required();
  command->add_flag("-y,--yes", rmtree->yes, "do not ask for confirmation");
  command->callback([rmtree, &context] {
    if (!rmtree->yes) {
      if (!isatty(STDIN_FILENO)) {
        std::cerr << "orvutil: rmtree needs --yes when not run from a terminal\n";
        context.status = kExitUsage;
        return;
      }
      std::cerr << "remove " << rmtree->path << " and everything below it? [y/N] " << std::flush;
      std::string answer;
      std::getline(std::cin, answer);
      if (answer != "y" && answer != "Y" && answer != "yes") {
        std::cerr << "not removed\n";
        context.status = kExitNo;
        return;
      }
    }
    try {
      if (!COrvUtility::RemoveDirectoryW(LibraryPath(rmtree->path))) {
        std::cerr << "orvutil: " << rmtree->path << " was not removed\n";
        context.status = kExitNo;
      }
    } catch (const CFileException& error) {
      std::cerr << "orvutil: " << ShellPath(error.m_strFileName) << ": "
                << ErrorText(error.m_lOsError) << "\n";
      context.status = kExitNo;
    }
  });
}

void Tour(TourRunner& runner) {
  runner.Run({"mkdirs", "{dir}/projects/line3/recipes"});
  std::ofstream(runner.dir() + "/projects/line3/recipes/a.txt") << "a";
  std::ofstream(runner.dir() + "/projects/line3/notes.TXT") << "n";
  std::ofstream(runner.dir() + "/projects/line3/plan.doc") << "p";
  runner.Run({"ls", "{dir}/projects", "*.txt", "-r"});
  runner.Run({"rmtree", "--yes", "{dir}/projects"});
}

const bool registered = RegisterCommands({90, AddFiles, "folders", Tour});

}  // namespace
}  // namespace orvutil
