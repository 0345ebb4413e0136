// Runs the built orvutil binary on temporary files and checks its output,
// exit statuses and JSON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "testing/temp_folder.h"

namespace {

// status stays -1 when a pipe could not be made or the tool did not exit normally.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file or a read error.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Runs orvutil with `args` in `cwd` (empty: here); standard input is `input`
// through a pipe, or /dev/null (not a terminal) when `input` is empty.
Result RunTool(const std::vector<std::string>& args, const std::string& registry_dir,
               const std::string& cwd = "", const std::string& input = "") {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // A failing pipe returns a Result with status -1, which the calling test then sees as a wrong
  // status.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (input.empty()) {
      // With no input the tool reads /dev/null: it gets end of file at once and no terminal.
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, STDIN_FILENO);
    } else {
      dup2(in_pipe[0], STDIN_FILENO);
    }
    // The child keeps no end of the input pipe beyond standard input, so end of file reaches the
    // tool once the parent closes its write end.
    close(in_pipe[0]);
    close(in_pipe[1]);
    // Status 126 tells a failed chdir apart from 127, a failed execv.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Each run gets ORV_REGISTRY_DIR set to the directory it is given, inside the test's temporary
    // folder.
    setenv("ORV_REGISTRY_DIR", registry_dir.c_str(), 1);
    std::vector<char*> argv;
    std::string program = ORVUTIL_BINARY;
    argv.push_back(program.data());
    // execv wants writable char*, so the const arguments are copied first.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes the write ends so ReadAll gets end of file when the tool exits. It keeps the
  // input write end only to send input.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  // Small inputs only: they fit in the pipe before the tool reads them.
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
    close(in_pipe[1]);
    return {};
  }
  close(in_pipe[1]);
  Result result;
  // Standard error is small; read standard output first, then standard error.
  result.out = ReadAll(out_pipe[0]);
  result.err = ReadAll(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // The child is reaped only after both pipes are drained; a death by signal gives -1.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A minimal JSON reader for checking the tool's output.
struct Json {
  // Every JSON number is kept as a double, so tests compare integers such as 65535 as doubles.
  std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>,
               std::map<std::string, Json>>
      value;
  // Indexing throws if the value is not an object or the key is absent; the exception fails the
  // test.
  const Json& operator[](const std::string& key) const {
    return std::get<std::map<std::string, Json>>(value).at(key);
  }
  const Json& operator[](size_t index) const { return std::get<std::vector<Json>>(value).at(index); }
  // size works only for arrays and objects; any other value throws.
  size_t size() const {
    if (auto* a = std::get_if<std::vector<Json>>(&value)) return a->size();
    return std::get<std::map<std::string, Json>>(value).size();
  }
  const std::string& str() const { return std::get<std::string>(value); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  // True only when one value was read and nothing but white space follows it, so "{} x" is
  // refused.
  bool Read(Json* out) {
    bool ok = Value(out);
    Space();
    return ok && pos_ == text_.size();
  }

 private:
  void Space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Eat(char c) {
    Space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        char e = text_[pos_++];
        if (e == 'u') {
          if (pos_ + 4 > text_.size()) return false;
          out->push_back(static_cast<char>(std::stoi(text_.substr(pos_, 4), nullptr, 16)));
          pos_ += 4;
        } else {
          out->push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
        }
      } else {
        out->push_back(c);
      }
    }
    // An unterminated string fails here, at the end of the text.
    return Eat('"');
  }
  bool Value(Json* out) {
    Space();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '"') {
      std::string s;
      if (!String(&s)) return false;
      out->value = s;
      return true;
    }
    if (c == '[') {
      ++pos_;
      std::vector<Json> items;
      // An immediate ']' is the empty array; otherwise the array is values separated by commas up
      // to ']'.
      if (!Eat(']')) {
        do {
          Json item;
          if (!Value(&item)) return false;
          items.push_back(item);
        } while (Eat(','));
        if (!Eat(']')) return false;
      }
      out->value = items;
      return true;
    }
    if (c == '{') {
      ++pos_;
      std::map<std::string, Json> fields;
      if (!Eat('}')) {
        do {
          std::string key;
          Json item;
          Space();
          if (!String(&key) || !Eat(':') || !Value(&item)) return false;
          // A later duplicate key replaces the earlier one.
          fields[key] = item;
        } while (Eat(','));
        if (!Eat('}')) return false;
      }
      out->value = fields;
      return true;
    }
    // The literals are matched as prefixes of the remaining text.
    for (const char* word : {"true", "false", "null"}) {
      if (text_.compare(pos_, std::strlen(word), word) == 0) {
        pos_ += std::strlen(word);
        if (word[0] == 'n') out->value = nullptr; else out->value = (word[0] == 't');
        return true;
      }
    }
    // A number is the longest run of digits and + - . e E, converted by stod. An empty run means
    // no value starts here.
    size_t end = pos_;
    while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) ||
                                  std::strchr("+-.eE", text_[end]) != nullptr)) {
      ++end;
    }
    if (end == pos_) return false;
    out->value = std::stod(text_.substr(pos_, end - pos_));
    pos_ = end;
    return true;
  }

  // A reference, so the text must outlive the reader, as it does inside ParseJson.
  const std::string& text_;
  size_t pos_ = 0;
};

Json ParseJson(const std::string& text) {
  Json json;
  // A parse failure is recorded but does not stop the test; the partly filled value is returned.
  EXPECT_TRUE(JsonReader(text).Read(&json)) << "not JSON: " << text;
  return json;
}

// Every line of `text` must be one JSON object; returns them in order.
std::vector<Json> ParseJsonLines(const std::string& text) {
  // A final line end adds no empty line, since the loop stops when start reaches the size. An
  // empty text gives no objects.
  std::vector<Json> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Json json = ParseJson(text.substr(start, end - start));
    bool is_object = std::holds_alternative<std::map<std::string, Json>>(json.value);
    EXPECT_TRUE(is_object)
        << text.substr(start, end - start);
    lines.push_back(json);
    start = end + 1;
  }
  return lines;
}

double Num(const Json& json) { return std::get<double>(json.value); }

class OrvutilTest : public testing::Test {
 protected:
  // Each test's registry values go into dir_/registry inside its own temporary folder.
  Result Tool(const std::vector<std::string>& args) { return RunTool(args, dir_ + "/registry"); }
  Result RunIn(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& input = "") {
    return RunTool(args, dir_ + "/registry", cwd, input);
  }
  std::string PathOf(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
    orv::test_support::WriteBytes(PathOf(name), bytes);
  }
  std::string Read(const std::string& name) const {
    return orv::test_support::ReadBytes(PathOf(name));
  }

  orv::test_support::TempFolder folder_{"orvutil"};
  // Initialized after folder_ because it is declared after it; swapping the two declarations would
  // read a folder not yet built.
  const std::string dir_ = folder_.path();
};

TEST_F(OrvutilTest, VersionHelpAndUsageErrors) {
  Result r = Tool({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "orvutil 1.0.0\n");
  // The top-level help and nested subcommand helps all print usage and exit 0.
  for (std::vector<std::string> help : std::vector<std::vector<std::string>>{
           {"--help"}, {"md5", "--help"}, {"reg", "set", "--help"}, {"value", "limits", "--help"}}) {
    SCOPED_TRACE(help[0]);
    r = Tool(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage"), std::string::npos);
  }
  struct Case {
    std::vector<std::string> args;
  } usage[] = {{{"frobnicate"}}, {{"md5"}}, {{"value", "format", "Quad", "1"}},
               {{"reg", "get", "NOROOT\\x"}}, {{"ip", "compare", "1.2.3.4"}},
               {{"guid", "--from-id", "-1"}}};
  for (const auto& c : usage) {
    SCOPED_TRACE(c.args[0]);
    r = Tool(c.args);
    EXPECT_EQ(r.status, 2);
    // A usage error prints exactly one line, starting with "orvutil: ", and exits 2.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("orvutil: ", 0), 0u) << r.err;
  }
}

TEST_F(OrvutilTest, SealVerifyAndTheTamperedFile) {
  Write("a.dat", "abc");
  Write("b.dat", "payload");
  Result r = Tool({"md5", PathOf("a.dat")});
  EXPECT_EQ(r.status, 0);
  // The expected digest is the well-known MD5 of "abc".
  EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  " + PathOf("a.dat") + "\n");
  EXPECT_EQ(Tool({"md5", PathOf("missing.dat")}).status, 1);

  EXPECT_EQ(Tool({"seal", PathOf("a.dat"), PathOf("b.dat")}).status, 0);
  // Sealing appends a 37-byte trailer, so 3 + 37 gives 40 bytes.
  EXPECT_EQ(Read("a.dat").size(), 3u + 37u);
  r = Tool({"verify", PathOf("a.dat"), PathOf("b.dat")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OK  " + PathOf("a.dat") + "\nOK  " + PathOf("b.dat") + "\n");

  std::string bytes = Read("b.dat");
  // Changing one data byte leaves the trailer in place but makes it disagree with the data.
  bytes[0] = 'P';
  Write("b.dat", bytes);
  r = Tool({"--json", "verify", PathOf("a.dat"), PathOf("b.dat")});
  EXPECT_EQ(r.status, 1);
  std::vector<Json> json = ParseJsonLines(r.out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["status"].str(), "OK");
  EXPECT_EQ(json[1]["status"].str(), "FAILED");
  EXPECT_EQ(json[1]["path"].str(), PathOf("b.dat"));
  EXPECT_EQ(json[1]["error"].str(), "checksum does not match");
}

TEST_F(OrvutilTest, EveryFailingFileGetsItsReason) {
  Write("sealed.dat", "payload");
  ASSERT_EQ(Tool({"seal", PathOf("sealed.dat")}).status, 0);
  Write("plain.dat", "no trailer here, just data");
  Write("locked.dat", "x");
  // Mode 0 makes the file unreadable to anyone but root.
  chmod(PathOf("locked.dat").c_str(), 0);
  mkdir(PathOf("folder").c_str(), 0755);
  // A folder and a FIFO are two paths that exist but are not regular files.
  mkfifo(PathOf("fifo").c_str(), 0644);
  struct Case {
    std::string name, status, reason;
  } cases[] = {{"sealed.dat", "OK", ""},
               {"plain.dat", "NOT SEALED", "no well-formed checksum trailer"},
               {"missing.dat", "ERROR", "No such file or directory"},
               {"folder", "ERROR", "Is a directory"},
               {"fifo", "ERROR", "Not a regular file"},
               {"locked.dat", "ERROR", "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == "Permission denied" && geteuid() == 0) continue;  // root reads it anyway
    Result r = Tool({"--json", "verify", PathOf(c.name)});
    // Only the sealed file passes; every other case exits 1.
    EXPECT_EQ(r.status, c.reason.empty() ? 0 : 1);
    std::vector<Json> json = ParseJsonLines(r.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["status"].str(), c.status);
    if (!c.reason.empty()) {
      EXPECT_EQ(json[0]["error"].str(), c.reason);
    }
    if (c.status == "ERROR") {
      // An error also goes to standard error as "orvutil: PATH: reason".
      EXPECT_EQ(r.err, "orvutil: " + PathOf(c.name) + ": " + c.reason + "\n");
    }
  }
  // --quiet prints only failures, --status nothing; the exit status stays.
  Result r = Tool({"verify", "--quiet", PathOf("sealed.dat"), PathOf("plain.dat")});
  EXPECT_EQ(r.out, "NOT SEALED  " + PathOf("plain.dat") + "\n");
  EXPECT_EQ(r.status, 1);
  r = Tool({"verify", "--status", PathOf("sealed.dat"), PathOf("plain.dat")});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
}

TEST_F(OrvutilTest, SealRefusesASealedFileAndUnsealGivesTheDataBack) {
  Write("a.dat", "abc");
  ASSERT_EQ(Tool({"seal", PathOf("a.dat")}).status, 0);
  std::string sealed = Read("a.dat");
  Result r = Tool({"--json", "seal", PathOf("a.dat")});
  EXPECT_EQ(r.status, 1);
  // The refusal carries an error field and leaves the file as it was.
  EXPECT_EQ(ParseJsonLines(r.out)[0]["error"].str(), "already sealed");
  EXPECT_EQ(Read("a.dat"), sealed);
  EXPECT_EQ(Tool({"seal", "--force", PathOf("a.dat")}).status, 0);
  // --force seals the sealed file again, adding a second 37-byte trailer.
  EXPECT_EQ(Read("a.dat").size(), sealed.size() + 37);

  // Puts back the once-sealed bytes before unsealing.
  Write("a.dat", sealed);
  EXPECT_EQ(Tool({"unseal", PathOf("a.dat")}).status, 0);
  EXPECT_EQ(Read("a.dat"), "abc");
  r = Tool({"unseal", PathOf("a.dat")});
  EXPECT_EQ(r.status, 1);
  // A file without a trailer cannot be unsealed.
  EXPECT_NE(r.err.find("not sealed"), std::string::npos) << r.err;
  // A tampered sealed file is not cut back either.
  sealed[0] = 'X';
  Write("a.dat", sealed);
  EXPECT_EQ(Tool({"unseal", PathOf("a.dat")}).status, 1);
  EXPECT_EQ(Read("a.dat"), sealed);
}

TEST_F(OrvutilTest, Md5ListsAgreeWithMd5sum) {
  // Skipped where md5sum is not installed, since the lists are checked against it.
  if (system("command -v md5sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "no md5sum";
  Write("plain", "a");
  Write("with\\slash", "b");  // checked only through a list: refused as a path
  Write("new\nline", "c");
  Write("gone", "d");
  std::string dir = folder_.path();
  // md5sum writes, orvutil checks.
  std::string list = PathOf("sums.md5");
  // md5sum lists three files, including the name with a line feed. gone is then removed, so the
  // list names a file that no longer exists.
  std::string command = "cd '" + dir + "' && md5sum plain 'new\nline' gone > sums.md5 && rm gone";
  ASSERT_EQ(system(command.c_str()), 0);
  Result r = RunIn(dir, {"md5", "-c", "sums.md5"});
  EXPECT_EQ(r.status, 1);
  // Check output escapes the name holding a line feed and gives it a leading backslash, as md5sum
  // does.
  EXPECT_EQ(r.out, "plain: OK\n\\new\\nline: OK\ngone: FAILED open or read\n");
  EXPECT_NE(r.err.find("gone: No such file or directory"), std::string::npos) << r.err;
  // The count of unreadable files goes to standard error.
  EXPECT_NE(r.err.find("1 listed file could not be read"), std::string::npos) << r.err;

  // orvutil writes, md5sum checks; a changed file fails in both.
  r = RunIn(dir, {"md5", "plain", "new\nline"});
  ASSERT_EQ(r.status, 0);
  // The first line is plain's. Its digest, that of "a", starts with 0, so the line has no leading
  // backslash.
  EXPECT_EQ(r.out.substr(0, 1), "0");
  EXPECT_NE(r.out.find("\\"), std::string::npos);  // the escaped name's line
  Write("mine.md5", r.out);
  // md5sum itself accepts the list that orvutil wrote.
  ASSERT_EQ(system(("cd '" + dir + "' && md5sum -c --status mine.md5").c_str()), 0);
  Write("plain", "changed");
  EXPECT_NE(system(("cd '" + dir + "' && md5sum -c --status mine.md5").c_str()), 0);
  r = RunIn(dir, {"md5", "-c", "mine.md5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("plain: FAILED\n"), std::string::npos) << r.out;

  // A malformed line is warned about; it fails nothing, as with md5sum.
  Write("plain", "a");
  // garbage is malformed; the second line holds the MD5 of "a", which plain contains again.
  Write("mixed.md5", "garbage\n0cc175b9c0f1b6a831c399e269772661  plain\n");
  int peer = system(("cd '" + dir + "' && md5sum -c --status mixed.md5 2>/dev/null").c_str());
  r = RunIn(dir, {"md5", "-c", "mixed.md5"});
  // Whatever status md5sum gives for this list, orvutil must give the same.
  EXPECT_EQ(r.status, WEXITSTATUS(peer));
  EXPECT_EQ(r.out, "plain: OK\n");
  EXPECT_NE(r.err.find("1 line is improperly formatted"), std::string::npos) << r.err;
  // --status also silences the warning about the malformed line.
  EXPECT_EQ(RunIn(dir, {"md5", "-c", "--status", "mixed.md5"}).err, "");

  // Standard input and lists of paths.
  r = RunIn(dir, {"md5", "-"}, "abc");
  EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  -\n");
  // The list is 11 bytes: "plain", NUL, "gone", NUL. The length is given because the literal's
  // first NUL would end a C string.
  r = RunIn(dir, {"md5", "--files-from", "-", "-0"}, std::string("plain\0gone\0", 11));
  EXPECT_EQ(r.status, 1);
  // The missing file gets no line on standard output, only a failing status.
  EXPECT_EQ(r.out.find("gone"), std::string::npos);
  EXPECT_NE(r.out.find("  plain\n"), std::string::npos);
  r = RunIn(dir, {"--json", "md5", "plain", "gone"});
  std::vector<Json> json = ParseJsonLines(r.out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[1]["path"].str(), "gone");
  // In JSON the failing file still gets a record, with its reason under error.
  EXPECT_EQ(json[1]["error"].str(), "No such file or directory");
}

TEST_F(OrvutilTest, ParallelWorkKeepsTheOrderOfOneJob) {
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 15; ++f) {
      // 4 folders of 15 files with varied sizes of 1 + (f * 7919) % 5000 bytes; f = 1 gives 2921
      // bytes. The different sizes make items finish at different times.
      Write("tree/d" + std::to_string(d) + "/f" + std::to_string(f),
            std::string(static_cast<size_t>(1 + (f * 7919) % 5000), static_cast<char>('a' + f)));
    }
  }
  // The link to d0 is not followed, so 60 files are listed, not 75.
  symlink(PathOf("tree/d0").c_str(), PathOf("tree/link").c_str());  // not followed
  Result one = Tool({"md5", "-r", "-j", "1", PathOf("tree")});
  Result many = Tool({"md5", "-r", "-j", "8", PathOf("tree")});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 60);
  // Eight workers must print exactly what one does: output keeps item order.
  EXPECT_EQ(one.out, many.out);
  EXPECT_EQ(Tool({"seal", "-r", "-j", "3", PathOf("tree")}).status, 0);
  // Rewriting the whole file removes its trailer, so it is reported NOT SEALED rather than FAILED.
  Write("tree/d2/f3", "tampered");
  one = Tool({"verify", "-r", "-j", "1", PathOf("tree")});
  many = Tool({"verify", "-r", "-j", "4", PathOf("tree")});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(one.out, many.out);
  EXPECT_NE(one.out.find("NOT SEALED  " + PathOf("tree/d2/f3")), std::string::npos);
}

TEST_F(OrvutilTest, ExitStatusMeansWhatItSays) {
  Write("ro/x.log", "");
  mkdir(PathOf("dir").c_str(), 0755);
  // Status 2 is for usage errors and 1 for runtime failures. The date cases use a leap year, where
  // February 29 exists and 30 does not. The 64-bit cases are 2^64 - 1, the largest unsigned value,
  // and 2^63, one past the largest signed value.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"seal", PathOf("missing.dat")}, 1},
      {{"md5", PathOf("missing.dat")}, 1},
      {{"verify", PathOf("missing.dat")}, 1},
      {{"log", PathOf("no-folder/x.log"), "hi"}, 1},
      {{"log", PathOf("dir"), "hi"}, 1},
      {{"log", PathOf("fine.log"), "hi"}, 0},
      {{"ls", PathOf("nothere")}, 1},
      {{"ls", PathOf("dir")}, 0},
      {{"reg", "delete", "HKCU\\Software\\OrvExit", "nomatch"}, 1},
      {{"value", "parse", "UINT16", "70000"}, 1},
      {{"value", "parse", "UINT16", "abc"}, 1},
      {{"value", "parse", "INT16", "12x"}, 1},
      {{"value", "parse", "Date", "2024-02-30"}, 1},
      {{"value", "parse", "Date", "2024-02-29"}, 0},
      {{"value", "parse", "UINT16", "65535"}, 0},
      {{"value", "parse", "ULong64", "18446744073709551615"}, 0},
      {{"value", "parse", "Long64", "9223372036854775808"}, 1},
      {{"seal"}, 2},
      {{"md5", "-j", "0", PathOf("dir")}, 2},
      {{"help", "seal"}, 0},
  };
  // Creates the key with a value, so it exists when the delete of nomatch runs.
  EXPECT_EQ(Tool({"reg", "set", "HKCU\\Software\\OrvExit", "a", "first"}).status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // A runtime failure must also say why on standard error.
    if (c.status == 1) {
      EXPECT_FALSE(r.err.empty());
    }
  }
  // help seal is rewritten to seal --help, so the two outputs match.
  EXPECT_EQ(Tool({"help", "seal"}).out, Tool({"seal", "--help"}).out);
}

TEST_F(OrvutilTest, ABackslashPathIsRefusedAndNothingIsTouched) {
  Write("p/q.dat", "data");
  mkdir(PathOf("x").c_str(), 0755);
  Write("x/y/keep", "k");
  // Each command refuses a path with a backslash as a usage error, in one line that names the
  // backslash.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"rmtree", "--yes", PathOf("x\\y")},
           {"seal", PathOf("p\\q.dat")},
           {"unseal", PathOf("p\\q.dat")},
           {"ls", PathOf("x\\y")},
           {"ini", "set", PathOf("p\\s.ini"), "A", "k", "v"},
           {"log", PathOf("p\\t.log"), "text"}}) {
    SCOPED_TRACE(args[0]);
    Result r = Tool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("backslash"), std::string::npos) << r.err;
  }
  // The refused commands left the files untouched.
  EXPECT_EQ(Read("x/y/keep"), "k");
  EXPECT_EQ(Read("p/q.dat"), "data");
  // Registry keys keep their backslashes.
  EXPECT_EQ(Tool({"reg", "set", "HKCU\\Software\\OrvBs", "n", "v"}).status, 0);
  // Control characters and bad UTF-8 of arguments are escaped in messages.
  Result r = Tool({"value", "format", std::string("Bad\x01\xff\nType"), "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Bad\\x01\\xff\\nType"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(OrvutilTest, JsonIsOneObjectPerLineEverywhere) {
  Write("a.dat", "abc");
  Write("KeyWords.ini", "IF\r\n");
  const std::string key = "HKCU\\Software\\OrvJson";
  std::vector<std::vector<std::string>> commands = {
      {"md5", PathOf("a.dat"), PathOf("missing")},
      {"seal", PathOf("a.dat")},
      {"verify", PathOf("a.dat")},
      {"unseal", PathOf("a.dat")},
      {"name", "check", "A", "if", "--keywords", PathOf("KeyWords.ini")},
      {"path", "check", "a:b"},
      {"numeric", "12"},
      {"value", "format", "INT16", "-2", "--hex"},
      {"value", "parse", "UINT16", "70000"},
      {"value", "limits", "INT32"},
      {"replace", "A+B", "--delimiters", "+", "--old", "A", "--new", "X"},
      {"log", PathOf("t.log"), "line"},
      {"reg", "set", key, "n", "7", "--number"},
      {"reg", "get", key, "n", "--number"},
      {"reg", "list", key},
      {"ini", "set", PathOf("s.ini"), "S", "k", "v"},
      {"ini", "list", PathOf("s.ini")},
      {"ini", "list", PathOf("s.ini"), "S"},
      {"ini", "get", PathOf("s.ini"), "S", "k"},
      {"ini", "delete", PathOf("s.ini"), "S", "k"},
      {"mkdirs", PathOf("m/n")},
      {"ls", PathOf("m"), "-r"},
      {"rmtree", "--yes", PathOf("m")},
      {"ip", "valid", "10.0.0.1", "1.2.3"},
      {"ip", "compare", "10.0.0.9", "10.0.0.10"},
      {"ip", "local"},
      {"adapters"},
      {"guid"},
      {"machine"},
      {"encode", "A中"},
  };
  for (std::vector<std::string> args : commands) {
    // args[1 % args.size()] is args[0] again for a one-word command such as adapters, so the trace
    // never indexes past the end.
    SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
    // Once --json is put in front, args[1] is the command name.
    args.insert(args.begin(), "--json");
    Result r = Tool(args);
    EXPECT_NE(r.status, 2) << r.err;
    // ip and adapters may print nothing, e.g. ip local on a machine without addresses, so only the
    // JSON form of their output is checked.
    if (args[1] != "ip" && args[1] != "adapters") {
      EXPECT_FALSE(r.out.empty());
    }
    // Any output must be JSON Lines, one object per line.
    ParseJsonLines(r.out);
  }
  // Numbers are numbers, bytes are hex, failures carry "error".
  EXPECT_EQ(Num(ParseJsonLines(Tool({"--json", "value", "limits", "INT32"}).out)[0]["min"]),
            -2147483648.0);
  // Bytes come as lowercase hex, two digits per byte; three bytes here.
  EXPECT_EQ(ParseJsonLines(Tool({"--json", "encode", "A中"}).out)[0]["bytes"].str(), "41d6d0");
  EXPECT_EQ(ParseJsonLines(Tool({"--json", "value", "parse", "UINT16", "70000"}).out)[0]["error"]
                .str(),
            "out of range");
}

TEST_F(OrvutilTest, SettingsListedAndDeleted) {
  Write("s.ini", "[Main]\nPath=C:\\data\nMode=2\n[Other]\nx=1\n");
  Result r = Tool({"ini", "list", PathOf("s.ini")});
  // ini list without a section prints the section names in file order.
  EXPECT_EQ(r.out, "Main\nOther\n");
  r = Tool({"ini", "list", PathOf("s.ini"), "main"});
  // Section lookup ignores case, and keys are listed as name, two spaces, value.
  EXPECT_EQ(r.out, "Path  C:\\data\nMode  2\n");
  EXPECT_EQ(Tool({"ini", "list", PathOf("s.ini"), "Nope"}).status, 1);
  EXPECT_EQ(Tool({"ini", "list", PathOf("nofile.ini")}).status, 1);
  EXPECT_EQ(Tool({"ini", "delete", PathOf("s.ini"), "Main", "Mode"}).status, 0);
  // A second delete of the same key finds nothing and fails; the same holds for the section below.
  EXPECT_EQ(Tool({"ini", "delete", PathOf("s.ini"), "Main", "Mode"}).status, 1);
  EXPECT_EQ(Tool({"ini", "delete", PathOf("s.ini"), "Other"}).status, 0);
  EXPECT_EQ(Tool({"ini", "delete", PathOf("s.ini"), "Other"}).status, 1);
  EXPECT_EQ(Tool({"ini", "list", PathOf("s.ini")}).out, "Main\n");
  EXPECT_EQ(Tool({"ini", "list", PathOf("s.ini"), "Main"}).out, "Path  C:\\data\n");
}

TEST_F(OrvutilTest, AFileSizeLimitLeavesNoHalfTrailer) {
  // 8 KiB limit, 8,180 bytes of data: the 37-byte trailer cannot fit.
  Write("big.dat", std::string(8180, 'x'));
  // bash counts ulimit -f in 1024-byte blocks, so the limit is 8192 bytes. 8180 bytes of data fit;
  // 8180 + 37 = 8217 bytes do not.
  std::string command = "ulimit -f 8; '" + std::string(ORVUTIL_BINARY) + "' seal '" +
                        PathOf("big.dat") + "' >/dev/null 2>&1";
  int status = system(("bash -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The failed seal leaves the data at its old size, with no part of the trailer.
  EXPECT_EQ(Read("big.dat").size(), 8180u);
}

TEST_F(OrvutilTest, NamesPathsAndNumbers) {
  Write("KeyWords.ini", "IF\r\nMOTOR\r\n");
  Result r = Tool({"--json", "name", "check", "Motor_1", "motor", "a b", "--keywords",
                   PathOf("KeyWords.ini")});
  EXPECT_EQ(r.status, 1);
  std::vector<Json> json = ParseJsonLines(r.out);
  ASSERT_EQ(json.size(), 3u);
  // Code 0 for Motor_1, 4 for motor as a keyword, 2 for the space in "a b".
  EXPECT_EQ(std::get<double>(json[0]["code"].value), 0);
  EXPECT_EQ(std::get<double>(json[1]["code"].value), 4);
  EXPECT_EQ(json[1]["meaning"].str(), "reserved keyword");
  EXPECT_EQ(std::get<double>(json[2]["code"].value), 2);
  EXPECT_EQ(Tool({"name", "check", "Valve_2"}).status, 0);
  EXPECT_EQ(Tool({"path", "check", "recipe.dat"}).status, 0);
  EXPECT_EQ(Tool({"path", "check", "a:b"}).status, 1);
  EXPECT_EQ(Tool({"numeric", "12.5", "--decimal-point"}).status, 0);
  // Without --decimal-point, the point makes the text not numeric.
  EXPECT_EQ(Tool({"numeric", "12.5"}).status, 1);
}

TEST_F(OrvutilTest, ValuesFormatParseAndLimits) {
  Result r = Tool({"value", "format", "INT16", "-2", "--hex"});
  EXPECT_EQ(r.status, 0);
  // -2 as a 16-bit value in hex is FFFE, its two's complement.
  EXPECT_NE(r.out.find("FFFE"), std::string::npos) << r.out;
  r = Tool({"--json", "value", "format", "Double64", "2.5", "--decimals", "3"});
  // --decimals 3 pads 2.5 to three places.
  EXPECT_EQ(ParseJson(r.out)["text"].str(), "2.500");
  r = Tool({"--json", "value", "parse", "uint32", "12"});
  EXPECT_EQ(Num(ParseJson(r.out)["number"]), 12);
  r = Tool({"--json", "value", "limits", "UINT16"});
  Json json = ParseJson(r.out);
  EXPECT_EQ(Num(json["min"]), 0);
  EXPECT_EQ(Num(json["max"]), 65535);
  EXPECT_EQ(Tool({"value", "limits", "Date"}).status, 1);
  r = Tool({"--json", "value", "limits", "UINT16", "--format", "8", "--hex"});
  EXPECT_EQ(Num(ParseJson(r.out)["max"]), 2576980377.0);
}

TEST_F(OrvutilTest, ReplaceAndTrackLog) {
  Result r = Tool({"replace", "A+B*A1", "--delimiters", "+*", "--old", "A", "--new", "X"});
  // Only the whole token A between delimiters is replaced; A1 stays as it is.
  EXPECT_EQ(r.out, "X+B*A1\n");
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "first", "--fresh"}).status, 0);
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "second"}).status, 0);
  std::string log = Read("t.log");
  // Each record line ends with " : text" and CRLF.
  EXPECT_NE(log.find(" : first\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" : second\r\n"), std::string::npos) << log;
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "only", "--fresh"}).status, 0);
  // --fresh starts the log anew and drops earlier records.
  EXPECT_EQ(Read("t.log").find("first"), std::string::npos);
}

TEST_F(OrvutilTest, RegistryValuesInTheEmbeddedStore) {
  const std::string key = "HKCU\\Software\\OrvTest";
  EXPECT_EQ(Tool({"reg", "set", key, "Count", "42", "--number"}).status, 0);
  Result r = Tool({"--json", "reg", "get", key, "Count", "--number"});
  EXPECT_EQ(std::get<double>(ParseJson(r.out)["value"].value), 42);
  EXPECT_EQ(Tool({"reg", "set", key + "\\List", "a", "first"}).status, 0);
  EXPECT_EQ(Tool({"reg", "set", key + "\\List", "b", "second"}).status, 0);
  r = Tool({"reg", "list", key + "\\List"});
  EXPECT_EQ(r.out, "second\nfirst\n");
  EXPECT_EQ(Tool({"reg", "delete", key + "\\List", "first"}).status, 0);
  EXPECT_EQ(Tool({"reg", "list", key + "\\List"}).out, "second\n");
  r = Tool({"reg", "get", "HKCU\\Software\\NoSuchKey", "x"});
  EXPECT_EQ(r.status, 1);
  // With --number, a value that is not a number is a usage error.
  EXPECT_EQ(Tool({"reg", "set", key, "n", "many", "--number"}).status, 2);
}

TEST_F(OrvutilTest, SettingsFiles) {
  EXPECT_EQ(Tool({"ini", "set", PathOf("s.ini"), "Main", "Path", "C:\\data"}).status, 0);
  // Section and key lookups ignore case.
  Result r = Tool({"ini", "get", PathOf("s.ini"), "main", "PATH"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "C:\\data\n");
  EXPECT_EQ(Tool({"ini", "get", PathOf("s.ini"), "Main", "Other"}).status, 1);
}

TEST_F(OrvutilTest, FoldersListedCreatedAndRemovedOnlyWithConsent) {
  EXPECT_EQ(Tool({"mkdirs", PathOf("t/a/b")}).status, 0);
  Write("t/a/x.txt", "x");
  Write("t/a/b/y.TXT", "y");
  Write("t/a/z.doc", "z");
  // *.txt also matches y.TXT, so the pattern ignores case. Folders a and b are listed along with
  // the two files.
  Result r = Tool({"--json", "ls", PathOf("t"), "*.txt", "-r"});
  std::vector<Json> json = ParseJsonLines(r.out);
  int files = 0, folders = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    (json[i]["type"].str() == "file" ? files : folders)++;
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(folders, 2);

  r = Tool({"rmtree", PathOf("t")});
  // Without --yes, rmtree refuses with a usage status and removes nothing.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(access(PathOf("t/a/x.txt").c_str(), F_OK), 0);
  EXPECT_EQ(Tool({"rmtree", "--yes", PathOf("t")}).status, 0);
  EXPECT_NE(access(PathOf("t").c_str(), F_OK), 0);
}

TEST_F(OrvutilTest, ListingNamesWhatItSkips) {
  Write("s/plain.txt", "p");
  Write("s/a\\b.txt", "b");
  Result r = Tool({"ls", PathOf("s")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("plain.txt"), std::string::npos);
  // The file with a backslash in its name is skipped and named on standard error with the reason;
  // the listing still succeeds.
  EXPECT_EQ(r.out.find("b.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("a\\b.txt: not listed: the name holds a backslash"), std::string::npos)
      << r.err;
}

TEST_F(OrvutilTest, AddressesAndIdentity) {
  EXPECT_EQ(Tool({"ip", "valid", "192.168.1.20"}).status, 0);
  // One failing address among several makes the status 1.
  EXPECT_EQ(Tool({"ip", "valid", "192.168.1.20", "127.0.0.1"}).status, 1);
  EXPECT_EQ(Tool({"ip", "compare", "10.0.0.9", "10.0.0.10"}).out, "-1\n");
  // Leading zeros do not change the address.
  EXPECT_EQ(Tool({"ip", "same", "10.0.0.1", "10.000.0.1"}).status, 0);
  EXPECT_EQ(Tool({"ip", "local"}).status, 0);
  ParseJsonLines(Tool({"--json", "adapters"}).out);
  Result r = Tool({"guid"});
  // 36 GUID characters plus the line feed; the first dash comes after 8 hex digits.
  ASSERT_EQ(r.out.size(), 37u) << r.out;
  EXPECT_EQ(r.out[8], '-');
  // The derived GUID depends only on the number.
  EXPECT_EQ(Tool({"guid", "--from-id", "7"}).out, Tool({"guid", "--from-id", "7"}).out);
  Json machine = ParseJson(Tool({"--json", "machine"}).out);
  EXPECT_GE(std::get<double>(machine["processors"].value), 1);
}

TEST_F(OrvutilTest, TourRunsToTheEnd) {
  Result r = Tool({"tour"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tour finished"), std::string::npos);
  // The tour shows a FAILED check of its tampered file and still exits 0.
  EXPECT_NE(r.out.find("FAILED"), std::string::npos);  // the tampered file
}

// The manual page and the completions name every subcommand the tool has.
TEST_F(OrvutilTest, ManualPageAndCompletionsCoverEverySubcommand) {
  Result help = Tool({"--help"});
  size_t at = help.out.find("Subcommands:\n");
  ASSERT_NE(at, std::string::npos) << help.out;
  std::vector<std::string> names;
  // Subcommand names are read from the help. After "Subcommands:\n" (13 characters), each line
  // that starts with two spaces gives its first word.
  for (size_t line = at + 13; line < help.out.size() && help.out.compare(line, 2, "  ") == 0;) {
    size_t start = help.out.find_first_not_of(' ', line);
    names.push_back(help.out.substr(start, help.out.find(' ', start) - start));
    line = help.out.find('\n', line) + 1;
  }
  // Guards against a help layout the loop cannot read, which would otherwise check almost nothing.
  ASSERT_GT(names.size(), 15u);
  std::string manual = orv::test_support::ReadBytes(ORVUTIL_MANPAGE);
  std::string bash = orv::test_support::ReadBytes(ORVUTIL_COMPLETION_DIR "/orvutil.bash");
  std::string zsh = orv::test_support::ReadBytes(ORVUTIL_COMPLETION_DIR "/_orvutil");
  EXPECT_NE(manual.find("\"orvutil 1.0.0\""), std::string::npos);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Letters, digits, _ and - count as part of a word, so "ls" does not match inside "als" or
    // "ls-x".
    std::regex word("(^|[^A-Za-z0-9_-])" + name + "([^A-Za-z0-9_-]|$)");
    // In the manual, on a line that sets a command in bold.
    std::regex entry("^\\.B[RI]?\\b.*[^A-Za-z0-9_-]" + name + "([^A-Za-z0-9_-]|$)",
                     std::regex::multiline);
    // tour and help are exempt from the manual page, but not from the completions.
    if (name != "tour" && name != "help") {
      EXPECT_TRUE(std::regex_search(manual, entry));
    }
    EXPECT_TRUE(std::regex_search(bash, word));
    // The zsh completion must hold each name in the form 'name:.
    EXPECT_NE(zsh.find("'" + name + ":"), std::string::npos);
  }
  if (system("command -v bash >/dev/null 2>&1") == 0) {
    // Only a syntax check: bash -n reads the completion script without running it.
    EXPECT_EQ(system(("bash -n '" ORVUTIL_COMPLETION_DIR "/orvutil.bash'")), 0);
  }
}

}  // namespace
