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
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "testing/temp_folder.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Runs orvutil with `args`, standard input from /dev/null (not a terminal).
Result RunTool(const std::vector<std::string>& args, const std::string& registry_dir) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    setenv("ORV_REGISTRY_DIR", registry_dir.c_str(), 1);
    std::vector<char*> argv;
    std::string program = ORVUTIL_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Result result;
  // Standard error is small; read standard output first, then standard error.
  result.out = ReadAll(out_pipe[0]);
  result.err = ReadAll(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A minimal JSON reader for checking the tool's output.
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>,
               std::map<std::string, Json>>
      value;
  const Json& operator[](const std::string& key) const {
    return std::get<std::map<std::string, Json>>(value).at(key);
  }
  const Json& operator[](size_t index) const { return std::get<std::vector<Json>>(value).at(index); }
  size_t size() const {
    if (auto* a = std::get_if<std::vector<Json>>(&value)) return a->size();
    return std::get<std::map<std::string, Json>>(value).size();
  }
  const std::string& str() const { return std::get<std::string>(value); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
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
          fields[key] = item;
        } while (Eat(','));
        if (!Eat('}')) return false;
      }
      out->value = fields;
      return true;
    }
    for (const char* word : {"true", "false", "null"}) {
      if (text_.compare(pos_, std::strlen(word), word) == 0) {
        pos_ += std::strlen(word);
        if (word[0] == 'n') out->value = nullptr; else out->value = (word[0] == 't');
        return true;
      }
    }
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

  const std::string& text_;
  size_t pos_ = 0;
};

Json ParseJson(const std::string& text) {
  Json json;
  EXPECT_TRUE(JsonReader(text).Read(&json)) << "not JSON: " << text;
  return json;
}

class OrvutilTest : public testing::Test {
 protected:
  Result Tool(const std::vector<std::string>& args) { return RunTool(args, dir_ + "/registry"); }
  std::string PathOf(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const {
    orv::test_support::WriteBytes(PathOf(name), bytes);
  }
  std::string Read(const std::string& name) const {
    return orv::test_support::ReadBytes(PathOf(name));
  }

  orv::test_support::TempFolder folder_{"orvutil"};
  const std::string dir_ = folder_.path();
};

TEST_F(OrvutilTest, VersionHelpAndUsageErrors) {
  Result r = Tool({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "orvutil 1.0.0\n");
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
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("orvutil: ", 0), 0u) << r.err;
  }
}

TEST_F(OrvutilTest, SealVerifyAndTheTamperedFile) {
  Write("a.dat", "abc");
  Write("b.dat", "payload");
  Result r = Tool({"md5", PathOf("a.dat")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "900150983cd24fb0d6963f7d28e17f72  " + PathOf("a.dat") + "\n");
  EXPECT_EQ(Tool({"md5", PathOf("missing.dat")}).status, 1);

  EXPECT_EQ(Tool({"seal", PathOf("a.dat"), PathOf("b.dat")}).status, 0);
  EXPECT_EQ(Read("a.dat").size(), 3u + 37u);
  r = Tool({"verify", PathOf("a.dat"), PathOf("b.dat")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OK  " + PathOf("a.dat") + "\nOK  " + PathOf("b.dat") + "\n");

  std::string bytes = Read("b.dat");
  bytes[0] = 'P';
  Write("b.dat", bytes);
  r = Tool({"--json", "verify", PathOf("a.dat"), PathOf("b.dat")});
  EXPECT_EQ(r.status, 1);
  Json json = ParseJson(r.out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["status"].str(), "OK");
  EXPECT_EQ(json[1]["status"].str(), "FAILED");
  EXPECT_EQ(json[1]["path"].str(), PathOf("b.dat"));
}

TEST_F(OrvutilTest, NamesPathsAndNumbers) {
  Write("KeyWords.ini", "IF\r\nMOTOR\r\n");
  Result r = Tool({"--json", "name", "check", "Motor_1", "motor", "a b", "--keywords",
                   PathOf("KeyWords.ini")});
  EXPECT_EQ(r.status, 1);
  Json json = ParseJson(r.out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(std::get<double>(json[0]["code"].value), 0);
  EXPECT_EQ(std::get<double>(json[1]["code"].value), 4);
  EXPECT_EQ(json[1]["meaning"].str(), "reserved keyword");
  EXPECT_EQ(std::get<double>(json[2]["code"].value), 2);
  EXPECT_EQ(Tool({"name", "check", "Valve_2"}).status, 0);
  EXPECT_EQ(Tool({"path", "check", "recipe.dat"}).status, 0);
  EXPECT_EQ(Tool({"path", "check", "a:b"}).status, 1);
  EXPECT_EQ(Tool({"numeric", "12.5", "--decimal-point"}).status, 0);
  EXPECT_EQ(Tool({"numeric", "12.5"}).status, 1);
}

TEST_F(OrvutilTest, ValuesFormatParseAndLimits) {
  Result r = Tool({"value", "format", "INT16", "-2", "--hex"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("FFFE"), std::string::npos) << r.out;
  r = Tool({"--json", "value", "format", "Double64", "2.5", "--decimals", "3"});
  EXPECT_EQ(ParseJson(r.out)["text"].str(), "2.500");
  r = Tool({"--json", "value", "parse", "uint32", "12"});
  EXPECT_EQ(ParseJson(r.out)["number"].str(), "12");
  r = Tool({"--json", "value", "limits", "UINT16"});
  Json json = ParseJson(r.out);
  EXPECT_EQ(json["min"].str(), "0");
  EXPECT_EQ(json["max"].str(), "65535");
  EXPECT_EQ(Tool({"value", "limits", "Date"}).status, 1);
  r = Tool({"--json", "value", "limits", "UINT16", "--format", "8", "--hex"});
  EXPECT_EQ(ParseJson(r.out)["max"].str(), "2576980377");
}

TEST_F(OrvutilTest, ReplaceAndTrackLog) {
  Result r = Tool({"replace", "A+B*A1", "--delimiters", "+*", "--old", "A", "--new", "X"});
  EXPECT_EQ(r.out, "X+B*A1\n");
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "first", "--fresh"}).status, 0);
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "second"}).status, 0);
  std::string log = Read("t.log");
  EXPECT_NE(log.find(" : first\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" : second\r\n"), std::string::npos) << log;
  EXPECT_EQ(Tool({"log", PathOf("t.log"), "only", "--fresh"}).status, 0);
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
  EXPECT_EQ(Tool({"reg", "set", key, "n", "many", "--number"}).status, 2);
}

TEST_F(OrvutilTest, SettingsFiles) {
  EXPECT_EQ(Tool({"ini", "set", PathOf("s.ini"), "Main", "Path", "C:\\data"}).status, 0);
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
  Result r = Tool({"--json", "ls", PathOf("t"), "*.txt", "-r"});
  Json json = ParseJson(r.out);
  int files = 0, folders = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    (json[i]["type"].str() == "file" ? files : folders)++;
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(folders, 2);

  r = Tool({"rmtree", PathOf("t")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(access(PathOf("t/a/x.txt").c_str(), F_OK), 0);
  EXPECT_EQ(Tool({"rmtree", "--yes", PathOf("t")}).status, 0);
  EXPECT_NE(access(PathOf("t").c_str(), F_OK), 0);
}

TEST_F(OrvutilTest, AddressesAndIdentity) {
  EXPECT_EQ(Tool({"ip", "valid", "192.168.1.20"}).status, 0);
  EXPECT_EQ(Tool({"ip", "valid", "192.168.1.20", "127.0.0.1"}).status, 1);
  EXPECT_EQ(Tool({"ip", "compare", "10.0.0.9", "10.0.0.10"}).out, "-1\n");
  EXPECT_EQ(Tool({"ip", "same", "10.0.0.1", "10.000.0.1"}).status, 0);
  EXPECT_EQ(Tool({"ip", "local"}).status, 0);
  ParseJson(Tool({"--json", "adapters"}).out);
  Result r = Tool({"guid"});
  ASSERT_EQ(r.out.size(), 37u) << r.out;
  EXPECT_EQ(r.out[8], '-');
  EXPECT_EQ(Tool({"guid", "--from-id", "7"}).out, Tool({"guid", "--from-id", "7"}).out);
  Json machine = ParseJson(Tool({"--json", "machine"}).out);
  EXPECT_GE(std::get<double>(machine["processors"].value), 1);
}

TEST_F(OrvutilTest, TourRunsToTheEnd) {
  Result r = Tool({"tour"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tour finished"), std::string::npos);
  EXPECT_NE(r.out.find("FAILED"), std::string::npos);  // the tampered file
}

}  // namespace
