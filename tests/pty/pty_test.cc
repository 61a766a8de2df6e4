// The real program on a real pseudo-terminal: the pager's prompts, the keys, and the terminal's
// attributes on every way out of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string programPath;  // pirsut_e2e, from the command line

const std::string kPrompt =
    "\x1b[45m\x83L\x81[\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb\x81\x99\x1b[0m";
const std::string kPromptLine = kPrompt + "\r\n";
const std::string kAbort =
    "\x1b[43m\x92\x86\x92"
    "f\x82\xb5\x82\xdc\x82\xb7\x81\x99\x1b[0m    ";
const std::string kSeparator = "\x1b[33m" + std::string(78, '=') + "\x1b[m";
// Up over the prompt, and its line erased, so that a shorter line leaves nothing of it.
const std::string kUpAndErase = "\x1bM\x1b[K";

// One run of the program with its standard input, output and error on a new pseudo-terminal.
class PtyRun {
 public:
  PtyRun(const std::string& schedule, const std::vector<std::string>& words) {
    const std::string path = std::filesystem::temp_directory_path() /
                             ("pirsut_pty_" + std::to_string(getpid()) + ".dat");
    std::ofstream(path, std::ios::binary) << schedule;
    termios initial{};
    cfmakeraw(&initial);  // start from something no program would leave behind by chance
    initial.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    initial.c_oflag |= OPOST | ONLCR;
    initial.c_cc[VMIN] = 1;
    initial.c_cc[VINTR] = 3;
    before_ = initial;
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, &initial, &size);
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(programPath.c_str())};
      for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      const std::string variable = "PIRSUT=" + path;
      char* env[] = {const_cast<char*>(variable.c_str()), const_cast<char*>("LC_ALL=C"),
                     const_cast<char*>("PIRSUT_TEST_TODAY=2026-12-20"), nullptr};
      execve(programPath.c_str(), argv.data(), env);
      _exit(127);
    }
    schedulePath_ = path;
  }

  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::filesystem::remove(schedulePath_);
  }

  // Reads until `text` has appeared in the output since the last call, or 10 seconds have
  // passed; returns what was read.
  std::string readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text, taken_) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      if (!readSome(100)) break;
    }
    const std::size_t at = output_.find(text, taken_);
    const std::size_t end = at == std::string::npos ? output_.size() : at + text.size();
    std::string part = output_.substr(taken_, end - taken_);
    taken_ = end;
    return part;
  }

  // Whether nothing more comes within `milliseconds`.
  bool quietFor(int milliseconds) {
    const std::size_t size = output_.size();
    readSome(milliseconds);
    return output_.size() == size;
  }

  // Waits until the program has the terminal in its key-reading mode: a person cannot type in
  // the moment between the prompt and that switch, a test can.
  void waitForKeyWait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((attributes().c_lflag & ICANON) != 0 && std::chrono::steady_clock::now() < deadline) {
      usleep(1000);
    }
  }

  void type(const std::string& keys) {
    waitForKeyWait();
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void signal(int number) { kill(pid_, number); }

  // Reads the rest of the output and waits for the end of the run; returns the wait status.
  int finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      readSome(50);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        while (readSome(50)) {
        }
        return status;
      }
    }
    return -1;
  }

  // What was read and not yet taken by readUntil.
  std::string rest() const { return output_.substr(taken_); }

  termios attributes() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }
  const termios& attributesBefore() const { return before_; }

 private:
  bool readSome(int milliseconds) {
    pollfd poller{master_, POLLIN, 0};
    if (poll(&poller, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  std::size_t taken_ = 0;
  std::string schedulePath_;
  termios before_{};
};

void expectSameAttributes(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
  EXPECT_EQ(before.c_cc[VTIME], after.c_cc[VTIME]);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// An empty schedule from Sunday 20 December: two counted lines a day, so the 21st counted line
// is the date line of the 11th day, 1 January 2027.
const std::string kJanuaryFirst = "2027\x94N 1\x8c\x8e 1\x93\xfa";

TEST(PagerOnATerminal, FirstPromptComesRightAfterTheTwentyFirstCountedLine) {
  PtyRun run("", {"/S2", "/E20"});
  const std::string page = run.readUntil(kPromptLine);
  ASSERT_NE(page.find(kPromptLine), std::string::npos) << page;
  EXPECT_EQ(count(page, kSeparator), 10u);  // ten days of two lines, and one date line
  EXPECT_EQ(count(page, "\x97j\x93\xfa\x1b[m"), 11u);
  EXPECT_NE(page.find(kJanuaryFirst + "  \x8b\xe0\x97j\x93\xfa\x1b[m\r\n" + kPrompt),
            std::string::npos);  // the 2027 date line, then the prompt on the next line
  EXPECT_TRUE(run.quietFor(300)) << "the listing did not wait";
  run.type("x");
  const std::string next = run.readUntil(kSeparator);
  // No echo: the cursor goes up over the prompt, its line is erased, and the listing goes on
  // on that line.
  EXPECT_EQ(next, kUpAndErase + kSeparator);
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

TEST(PagerOnATerminal, CtrlCAtThePromptGoesOn) {
  PtyRun run("", {"/S2", "/E12"});
  run.readUntil(kPromptLine);
  run.type("\x03");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count(run.rest(), kSeparator), 1u);  // the 11th day's separator
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

TEST(PagerOnATerminal, EscapeWritesTheAbortTextAndEndsTheRun) {
  PtyRun run("", {"/S2", "/E40"});
  run.readUntil(kPromptLine);
  run.type("\x1b");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rest(), kUpAndErase + kAbort + "\r\n");
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

TEST(PagerOnATerminal, KeysTypedAheadAnswerTheNextPrompts) {
  PtyRun run("", {"/S0", "/E30"});  // 62 counted lines: prompts after 21 and 42
  run.readUntil(kPromptLine);
  run.type("ab");  // one key that yields two bytes, say
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  EXPECT_EQ(count(run.rest(), kPrompt), 1u);
}

TEST(PagerOnATerminal, PagingOffNeverPrompts) {
  PtyRun run("", {"/S0", "/E400", "/M"});
  const int status = run.finish();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count(run.rest(), kPrompt), 0u);
  EXPECT_EQ(count(run.rest(), kSeparator), 401u);
}

TEST(PagerOnATerminal, SignalsDuringAKeyWaitRestoreTheTerminal) {
  for (const int number : {SIGTERM, SIGHUP}) {
    PtyRun run("", {"/S2", "/E40"});
    run.readUntil(kPromptLine);
    run.waitForKeyWait();
    run.signal(number);
    const int status = run.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << number;
    EXPECT_EQ(WTERMSIG(status), number);
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

TEST(PagerOnATerminal, InterruptDuringOutputEndsWithStatusOne) {
  PtyRun run("", {"/S-32768", "/E32767", "/M"});
  run.readUntil(kSeparator + "\r\n" + std::string(35, ' ') + "1940");
  run.signal(SIGINT);
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_LT(count(run.rest(), kSeparator), 65536u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  programPath = argv[1];
  return RUN_ALL_TESTS();
}
