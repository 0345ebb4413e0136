// Runs `orvutil log show` on track logs the tool itself wrote.
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// A running orvutil, its standard output read through a pipe.
class Tool {
 public:
  // Forks and runs ORVUTIL_BINARY with args, the child's standard output going into the pipe. args
  // is taken by value so its strings give the writable char* that execv wants. If pipe fails, pid_
  // and out_ stay -1 and nothing runs. A failed execv ends the child with status 127.
  explicit Tool(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::string program = ORVUTIL_BINARY;
      std::vector<char*> argv{program.data()};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // The parent drops its copy of the write end so a read returns end of file once the child
    // exits; with it still open, Rest would block forever.
    close(out[1]);
    out_ = out[0];
  }
  // SIGTERM ends a child that would not stop by itself, such as a --follow run, and Wait reaps it.
  // Wait sets pid_ to -1, so a child already waited for is not signalled again.
  ~Tool() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Wait();
    }
    if (out_ >= 0) close(out_);
  }
  // The next line of output, or "" when none came within 10 seconds.
  std::string Line() {
    // One deadline for the whole call: several partial reads together still get 10 seconds, not 10
    // seconds each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      // Earlier reads may already have buffered a full line. It is returned without touching the
      // pipe, and its newline is dropped with it.
      size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      // Poll waits only for the time left, e.g. 2500 ms once 7.5 s have passed. A timeout, an
      // error or no time left gives "", and any partial line stays in buffer_.
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof chunk);
      // End of file or a read error also gives "", so a process that dies mid-line is seen as
      // giving no line.
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // All output up to the end, and the exit status.
  std::string Rest() {
    // Blocks until the child closes its output, so it suits only a process that ends. Text already
    // buffered by Line comes first.
    std::string all = buffer_;
    char chunk[4096];
    ssize_t n;
    while ((n = read(out_, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(n));
    buffer_.clear();
    return all;
  }
  // Returns the exit code, or -1 when the child ended by a signal. Clearing pid_ keeps the
  // destructor from signalling and waiting again.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// All output is read before waiting, so a child that writes more than the pipe holds is never
// stuck while the test waits for it.
int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
  Tool tool(args);
  std::string text = tool.Rest();
  if (out != nullptr) *out = text;
  return tool.Wait();
}

// Appends raw bytes. ASSERT_NE in a void function returns early, so a file that cannot be opened
// fails the test without any write.
void Append(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "ab");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

class LogShowTest : public ::testing::Test {
 protected:
  orv::test_support::TempFolder folder_{"log_show"};
  std::string log_ = folder_.path() + "/track.log";
};

TEST_F(LogShowTest, ShowsRecordsAsTextAndJsonLines) {
  ASSERT_EQ(RunTool({"log", log_, "电机 €5\nsecond line", "--fresh"}), 0);
  // Adds a separator line of 58 '=' and CRLF, then a record header with a fixed time and text
  // bytes but no line end. show must mark that record [torn].
  Append(log_, std::string(58, '=') + "\r\n2026/12/13 04:05:06.123 : \xB0\xEB");  // "半", cut
  std::string out;
  ASSERT_EQ(RunTool({"log", "show", log_}, &out), 0);
  // The second line of a multi-line text is indented 25 spaces: the 10-character date, a space,
  // the 12-character time and two spaces. That lines it up under the text.
  EXPECT_THAT(out, MatchesRegex("[0-9/]{10} [0-9:.]{12}  电机 €5\n"
                                " {25}second line\n"
                                "2026/12/13 04:05:06.123  \\[torn\\] 半\n"));

  // In JSON the line break stays inside one text field as \n, the date uses dashes, and torn is a
  // boolean on each record.
  ASSERT_EQ(RunTool({"--json", "log", "show", log_}, &out), 0);
  EXPECT_THAT(out, MatchesRegex("\\{\"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12}\","
                                "\"text\":\"电机 €5\\\\nsecond line\",\"torn\":false\\}\n"
                                "\\{\"time\":\"2026-12-13 04:05:06.123\",\"text\":\"半\","
                                "\"torn\":true\\}\n"));

  // A --since one millisecond after the torn record's time leaves that record out.
  ASSERT_EQ(RunTool({"log", "show", log_, "--since", "2026-12-13T04:05:06.124", "--json"}, &out), 0);
  EXPECT_THAT(out, Not(HasSubstr("半")));
}

TEST_F(LogShowTest, RefusesBadArgumentsAndMissingFiles) {
  // Creates the log so the two usage cases fail on their arguments and not on a missing file.
  ASSERT_EQ(RunTool({"log", log_, "x"}), 0);
  // Status 2 for a bad date or a missing path argument; 1 for a path that cannot be read as a log
  // file.
  EXPECT_EQ(RunTool({"log", "show", log_, "--since", "yesterday"}), 2);
  EXPECT_EQ(RunTool({"log", "show"}), 2);
  EXPECT_EQ(RunTool({"log", "show", folder_.path() + "/missing.log"}), 1);
  EXPECT_EQ(RunTool({"log", "show", folder_.path()}), 1);  // a folder
}

TEST_F(LogShowTest, FollowsTheFileAcrossReplacement) {
  ASSERT_EQ(RunTool({"log", log_, "first", "--fresh"}), 0);
  // The follower keeps running; each Line waits up to 10 seconds for the next record it prints.
  Tool follow({"log", "show", "--follow", "--json", log_});
  EXPECT_THAT(follow.Line(), HasSubstr("\"text\":\"first\""));
  ASSERT_EQ(RunTool({"log", log_, "second"}), 0);
  EXPECT_THAT(follow.Line(), HasSubstr("\"text\":\"second\""));
  // Replaced by a new file, as a log rotation does.
  const std::string fresh = log_ + ".new";
  ASSERT_EQ(RunTool({"log", fresh, "third"}), 0);
  // rename puts a new file in place of the followed one. "third" exists only in the new file, so
  // the follower must reopen the path to see it.
  ASSERT_EQ(rename(fresh.c_str(), log_.c_str()), 0);
  EXPECT_THAT(follow.Line(), HasSubstr("\"text\":\"third\""));
}

}  // namespace
