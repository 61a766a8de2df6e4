// The real program on a real pseudo-terminal: the pager's prompts, the keys, and the terminal's
// attributes on every way out of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string programPath;  // pirsut_e2e, from the command line
std::string faultPath;    // pirsut_fault, from the command line

const std::string kPrompt =
    "\x1b[45m\x83L\x81[\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb\x81\x99\x1b[0m";
const std::string kAbort =
    "\x1b[43m\x92\x86\x92"
    "f\x82\xb5\x82\xdc\x82\xb7\x81\x99\x1b[0m    ";
const std::string kSeparator = "\x1b[33m" + std::string(78, '=') + "\x1b[m";
// The cursor waits behind the prompt. After the key, back to the start of the prompt's line, and
// the line erased, so that a shorter line leaves nothing of it.
const std::string kErase = "\r\x1b[K";

// How a run is started, where it differs from a plain run on the terminal.
struct RunSetup {
  std::vector<int> ignored;   // signals ignored from the start, as nohup leaves them
  bool outputToPipe = false;  // standard output a pipe that the test reads; the rest stays
  bool outputToFile = false;  // standard output a file, read by outputFile(); the rest stays
  // In a process group of its own, the terminal's foreground, below a stand-in for the shell:
  // a stop stops it only there (a lone session leader's group is orphaned, and the system
  // discards a stop sent to it).
  bool asJob = false;
  const std::string* program = &programPath;  // what is run
  unsigned short rows = 24;                   // the terminal's size
  unsigned short columns = 80;
  std::vector<std::string> environment;  // variables besides the test's own
};

// One run of the program with its standard input, output and error on a new pseudo-terminal.
class PtyRun {
 public:
  PtyRun(const std::string& schedule, const std::vector<std::string>& words,
         const RunSetup& setup = {}) {
    const std::string path = std::filesystem::temp_directory_path() /
                             ("pirsut_pty_" + std::to_string(getpid()) + ".dat");
    std::ofstream(path, std::ios::binary) << schedule;
    schedulePath_ = path;
    outputPath_ = path + ".out";
    termios initial{};
    cfmakeraw(&initial);  // start from something no program would leave behind by chance
    initial.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    initial.c_oflag |= OPOST | ONLCR;
    initial.c_cflag |= CREAD;  // as a pseudo-terminal always has it
    initial.c_cc[VMIN] = 1;
    initial.c_cc[VINTR] = 3;
    initial.c_cc[VQUIT] = 28;
    initial.c_cc[VSUSP] = 26;
    before_ = initial;
    winsize size{setup.rows, setup.columns, 0, 0};
    int output[2] = {-1, -1};
    int report[2] = {-1, -1};
    if ((setup.outputToPipe && pipe(output) != 0) || (setup.asJob && pipe(report) != 0)) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = forkpty(&master_, nullptr, &initial, &size);
    if (pid_ == 0) {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT ends a run here
      for (const int number : setup.ignored) std::signal(number, SIG_IGN);
      if (setup.outputToPipe) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
      }
      if (setup.outputToFile) {
        const int file = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
      }
      if (setup.asJob) standInShell(report);
      execProgram(*setup.program, words, path, setup.environment);
    }
    program_ = pid_;
    if (setup.outputToPipe) {
      close(output[1]);
      outputPipe_ = output[0];
    }
    if (setup.asJob) {
      close(report[1]);
      if (read(report[0], &program_, sizeof program_) != sizeof program_) program_ = -1;
      close(report[0]);
    }
  }

  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      if (program_ > 0) kill(program_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int descriptor : {master_, outputPipe_, terminal_}) {
      if (descriptor >= 0) close(descriptor);
    }
    std::filesystem::remove(schedulePath_);
    std::filesystem::remove(outputPath_);
  }

  // What the run wrote to its standard output when that was a file.
  std::string outputFile() const {
    std::ifstream file(outputPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Reads until `text` has appeared in the output since the last call, or 10 seconds have
  // passed; returns what was read.
  std::string readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A run may be quiet for a while in the first second (a schedule file written just before
    // it is read once it has stood still for a moment, after the title is written): only a
    // silence after that, or the run's end, ends the wait.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (output_.find(text, taken_) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      bool quiet = false;
      if (readSome(100, &quiet)) continue;
      if (!quiet || std::chrono::steady_clock::now() >= patience) break;
    }
    const std::size_t at = output_.find(text, taken_);
    const std::size_t end = at == std::string::npos ? output_.size() : at + text.size();
    std::string part = output_.substr(taken_, end - taken_);
    taken_ = end;
    return part;
  }

  // The same for standard output when it is a pipe: reads until `text`, returns all read.
  std::string readPipeUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (piped_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd poller{outputPipe_, POLLIN, 0};
      if (poll(&poller, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t count = read(outputPipe_, buffer, sizeof buffer);
      if (count <= 0) break;
      piped_.append(buffer, static_cast<std::size_t>(count));
    }
    return piped_;
  }

  // Whether nothing more comes within `milliseconds`.
  bool quietFor(int milliseconds) {
    const std::size_t size = output_.size();
    readSome(milliseconds);
    return output_.size() == size;
  }

  // Waits until the program has the terminal in its key-reading mode: a person cannot type in
  // the moment between the prompt and that switch, a test can. False when it does not come.
  bool waitForKeyWait() {
    return waitFor([this] { return (attributes().c_lflag & ICANON) == 0; });
  }

  // Waits until the terminal's attributes are those the run started with again.
  bool waitForAttributesBefore() {
    return waitFor([this] {
      const termios now = attributes();
      return now.c_lflag == before_.c_lflag && now.c_cc[VMIN] == before_.c_cc[VMIN];
    });
  }

  // Waits until the program is stopped, as a shell's job is (state T in /proc).
  bool waitUntilStopped() {
    return waitFor([this] {
      std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const std::size_t name = text.rfind(')');
      return name != std::string::npos && text.compare(name, 3, ") T") == 0;
    });
  }

  void type(const std::string& keys) {
    ASSERT_TRUE(waitForKeyWait()) << "no key wait";
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Types `keys` whenever the program is, in a key wait or not.
  void press(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void signal(int number) { kill(program_, number); }

  // Reads the rest of the output and waits for the end of the run; returns the wait status. A
  // job's status comes through its stand-in shell: an end by a signal as 128 and its number.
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

  // Sets the terminal's attributes as a shell sets its own when it takes the terminal back.
  void setAttributes(const termios& attributes) { tcsetattr(master_, TCSANOW, &attributes); }

  // Opens the terminal's other side as well, so that what its input holds outlives the run.
  void holdTerminal() { terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY); }

  // What the terminal's input still holds, unread: what a shell would read next. Taken with
  // the line discipline's line editing off, so that a line not ended counts too.
  std::string leftInInput() const {
    termios raw{};
    if (terminal_ < 0 || tcgetattr(terminal_, &raw) != 0) return "(no terminal)";
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal_, TCSANOW, &raw);
    std::string left;
    char buffer[256];
    for (ssize_t count = 0; (count = read(terminal_, buffer, sizeof buffer)) > 0;) {
      left.append(buffer, static_cast<std::size_t>(count));
    }
    return left;
  }

 private:
  template <typename Condition>
  static bool waitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      usleep(1000);
    }
    return true;
  }

  [[noreturn]] static void execProgram(const std::string& program,
                                       const std::vector<std::string>& words,
                                       const std::string& schedule,
                                       const std::vector<std::string>& environment) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const std::string variable = "PIRSUT=" + schedule;
    // A sanitized build would otherwise take the faults for itself and end with a report.
    std::vector<char*> env{const_cast<char*>(variable.c_str()), const_cast<char*>("LC_ALL=C"),
                           const_cast<char*>("PIRSUT_TEST_TODAY=2026-12-20"),
                           const_cast<char*>("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:"
                                             "handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
                                             "handle_sigtrap=0")};
    for (const std::string& setting : environment)
      env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }

  // The session leader of the terminal starts the program as a shell starts a job, tells the
  // test its process number and ends as it ends. Returns in the job, which goes on to become
  // the program; the stand-in shell never returns.
  static void standInShell(const int report[2]) {
    close(report[0]);
    const pid_t job = fork();
    if (job == 0) {
      close(report[1]);
      setpgid(0, 0);
      sigset_t output;
      sigemptyset(&output);
      sigaddset(&output, SIGTTOU);
      sigprocmask(SIG_BLOCK, &output, nullptr);  // a background group takes the terminal
      tcsetpgrp(STDIN_FILENO, getpid());
      sigprocmask(SIG_UNBLOCK, &output, nullptr);
      return;
    }
    setpgid(job, job);
    [[maybe_unused]] const ssize_t told = write(report[1], &job, sizeof job);
    close(report[1]);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  // Whether output came within `milliseconds`; `quiet`, where given, is set when none came in
  // that time.
  bool readSome(int milliseconds, bool* quiet = nullptr) {
    pollfd poller{master_, POLLIN, 0};
    const int ready = poll(&poller, 1, milliseconds);
    if (quiet != nullptr) *quiet = ready == 0;
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  int outputPipe_ = -1;
  int terminal_ = -1;
  pid_t pid_ = -1;      // the child of the test: the program, or the stand-in shell of a job
  pid_t program_ = -1;  // the program
  bool ended_ = false;
  std::string output_;
  std::size_t taken_ = 0;
  std::string piped_;
  std::string schedulePath_;
  std::string outputPath_;
  termios before_{};
};

void expectSameAttributes(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  for (std::size_t at = 0; at < NCCS; ++at) {
    EXPECT_EQ(before.c_cc[at], after.c_cc[at]) << "control character " << at;
  }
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
  const std::string page = run.readUntil(kPrompt);
  ASSERT_NE(page.find(kPrompt), std::string::npos) << page;
  EXPECT_EQ(count(page, kSeparator), 10u);  // ten days of two lines, and one date line
  EXPECT_EQ(count(page, "\x97j\x93\xfa\x1b[m"), 11u);
  EXPECT_NE(page.find(kJanuaryFirst + "  \x8b\xe0\x97j\x93\xfa\x1b[m\r\n" + kPrompt),
            std::string::npos);  // the 2027 date line, then the prompt on the next line
  EXPECT_TRUE(run.quietFor(300)) << "the listing did not wait";
  run.type("x");
  const std::string next = run.readUntil(kSeparator);
  // No echo: the cursor goes up over the prompt, its line is erased, and the listing goes on
  // on that line.
  EXPECT_EQ(next, kErase + kSeparator);
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

TEST(PagerOnATerminal, CtrlCAtThePromptGoesOn) {
  PtyRun run("", {"/S2", "/E12"});
  run.readUntil(kPrompt);
  run.type("\x03");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count(run.rest(), kSeparator), 1u);  // the 11th day's separator
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// The key-reading mode keeps the terminal's signals for the suspend character alone.
TEST(PagerOnATerminal, CtrlBackslashAtThePromptIsAKeyToo) {
  PtyRun run("", {"/S2", "/E12"});
  run.readUntil(kPrompt);
  ASSERT_TRUE(run.waitForKeyWait());
  const termios keyMode = run.attributes();
  EXPECT_NE(keyMode.c_lflag & ISIG, 0u);
  EXPECT_EQ(keyMode.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(keyMode.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(keyMode.c_cc[VSUSP], run.attributesBefore().c_cc[VSUSP]);
  run.type("\x1c");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// Ctrl-Z typed at the prompt of a job stops it, the terminal as it was; once continued, the
// prompt is drawn again and waits for its key.
TEST(PagerOnATerminal, CtrlZAtThePromptStopsTheRun) {
  RunSetup setup;
  setup.asJob = true;
  PtyRun run("", {"/S2", "/E12"}, setup);
  run.readUntil(kPrompt);
  run.type("\x1a");
  ASSERT_TRUE(run.waitUntilStopped());
  expectSameAttributes(run.attributesBefore(), run.attributes());
  run.signal(SIGCONT);
  ASSERT_TRUE(run.waitForKeyWait());
  // The shell has written over the screen meanwhile: the prompt is drawn again, and nothing else.
  EXPECT_EQ(run.readUntil(kPrompt), kPrompt);
  EXPECT_TRUE(run.quietFor(100));
  run.type("k");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rest().substr(0, kErase.size()), kErase);  // the prompt drawn again
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

TEST(PagerOnATerminal, EscapeWritesTheAbortTextAndEndsTheRun) {
  PtyRun run("", {"/S2", "/E40"});
  run.readUntil(kPrompt);
  run.type("\x1b");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rest(), kErase + kAbort + "\r\n");
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// Keys as terminals send them. A key whose sequence starts with Escape (in its CSI form, ESC "[",
// or its SS3 form, ESC "O", as a terminal in application mode sends it) is one key and goes on,
// and none of its bytes is left to answer the next prompt or for the shell to read (it would run
// "[6~" as a command). Escape alone, once nothing has followed it for a moment, and q and Q end
// the run. 40 days are 80 counted lines, so that a key that goes on meets a second prompt, which
// q answers.
TEST(PagerOnATerminal, KeysAsTerminalsSendThem) {
  const struct {
    const char* name;
    std::string keys;
    bool goesOn;
  } cases[] = {
      {"Down", "\x1b[B", true},
      {"Up", "\x1b[A", true},
      {"Down, SS3", "\x1bOB", true},
      {"PageDown", "\x1b[6~", true},
      {"PageUp", "\x1b[5~", true},
      {"Home", "\x1b[H", true},
      {"Home, SS3", "\x1bOH", true},
      {"Home, vt", "\x1b[1~", true},
      {"End", "\x1b[F", true},
      {"End, vt", "\x1b[4~", true},
      {"F1", "\x1bOP", true},
      {"F1, Linux console", "\x1b[[A", true},
      {"F5", "\x1b[15~", true},
      {"Shift-F5", "\x1b[15;2~", true},
      {"Insert", "\x1b[2~", true},
      {"Delete", "\x1b[3~", true},
      {"Ctrl-Down", "\x1b[1;5B", true},
      {"Alt-x", "\x1bx", true},
      {"Escape", "\x1b", false},
      {"q", "q", false},
      {"Q", "Q", false},
  };
  for (const auto& c : cases) {
    PtyRun run("", {"/S2", "/E40"});
    run.holdTerminal();
    run.readUntil(kPrompt);
    run.type(c.keys);
    if (c.goesOn) {
      const std::string page = run.readUntil(kPrompt);
      EXPECT_EQ(page.substr(0, kErase.size() + kSeparator.size()), kErase + kSeparator) << c.name;
      EXPECT_EQ(count(page, kPrompt), 1u) << c.name << ": one key, one prompt";
      run.type("q");
    }
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    EXPECT_EQ(run.rest(), kErase + kAbort + "\r\n") << c.name;
    expectSameAttributes(run.attributesBefore(), run.attributes());
    EXPECT_EQ(run.leftInInput(), "") << c.name;
  }
}

// The bytes of a key's sequence need not come in one piece, as over a network: each that comes
// within a moment of the one before belongs to the key.
TEST(PagerOnATerminal, AKeysSequenceInPiecesIsOneKey) {
  for (const std::string rest : {"[B", "O", "[6"}) {
    PtyRun run("", {"/S2", "/E40"});
    run.holdTerminal();
    run.readUntil(kPrompt);
    run.type("\x1b");
    usleep(30000);
    run.press(rest.substr(0, 1));
    usleep(30000);
    run.press(rest.substr(1) + (rest == "O" ? "B" : rest == "[6" ? "~" : ""));
    const std::string page = run.readUntil(kPrompt);
    EXPECT_EQ(page.substr(0, kErase.size()), kErase) << rest;
    EXPECT_EQ(page.find(kAbort), std::string::npos) << rest << ": taken for Escape";
    run.type("q");
    EXPECT_EQ(WEXITSTATUS(run.finish()), 0) << rest;
    EXPECT_EQ(run.rest(), kErase + kAbort + "\r\n") << rest;
    EXPECT_EQ(run.leftInInput(), "") << rest;
  }
}

// Keys typed ahead answer one prompt each, whole: two arrows, a letter and an arrow.
TEST(PagerOnATerminal, KeysTypedAheadAnswerOnePromptEach) {
  for (const std::string keys : {"\x1b[B\x1b[B", "k\x1b[B", "\x1b[Bk"}) {
    PtyRun run("", {"/S0", "/E40"});  // 82 counted lines: prompts after 21, 42 and 63
    run.holdTerminal();
    run.readUntil(kPrompt);
    run.type(keys);
    run.readUntil(kPrompt);
    run.readUntil(kPrompt);
    run.type("Q");
    EXPECT_EQ(WEXITSTATUS(run.finish()), 0) << keys;
    EXPECT_EQ(run.rest(), kErase + kAbort + "\r\n") << keys;
    EXPECT_EQ(run.leftInInput(), "") << keys;
  }
}

TEST(PagerOnATerminal, KeysTypedAheadAnswerTheNextPrompts) {
  PtyRun run("", {"/S0", "/E30"});  // 62 counted lines: prompts after 21 and 42
  run.readUntil(kPrompt);
  run.type("ab");  // one key that yields two bytes, say
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  EXPECT_EQ(count(run.rest(), kPrompt), 1u);
}

// `pirsut | less -R`, `pirsut > out.txt` typed at a terminal: a prompt there could not be seen,
// and a pager reading the pipe would share the terminal's keys with the run. With standard input
// still the terminal, the run never waits for a key, writes no prompt and leaves the terminal
// as it was.
TEST(PagerOnATerminal, OutputToAPipeOrAFileNeverWaits) {
  for (const bool toFile : {false, true}) {
    RunSetup setup;
    setup.outputToPipe = !toFile;
    setup.outputToFile = toFile;
    PtyRun run("", {"/S2", "/E40"}, setup);
    const int status = run.finish();
    const std::string listing = toFile ? run.outputFile() : run.readPipeUntil("(never)");
    ASSERT_TRUE(WIFEXITED(status)) << toFile;
    EXPECT_EQ(WEXITSTATUS(status), 0) << toFile;
    EXPECT_EQ(count(listing, kPrompt), 0u) << toFile;
    EXPECT_EQ(count(listing, "\x1b[K"), 0u) << toFile;
    EXPECT_EQ(count(listing, kSeparator + "\n"), 39u) << toFile;
    EXPECT_EQ(run.rest(), "") << toFile;  // nothing on the terminal
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

// A stop at the prompt: SIGTSTP from another process, which the run takes after giving the
// terminal back as it was, or SIGSTOP, which no one can catch and after which the shell puts its
// own attributes back. When the run is continued, the terminal is in the key-reading mode again,
// the prompt is drawn again and the wait goes on; the next key erases the prompt drawn last.
TEST(PagerOnATerminal, AStopAtThePromptGivesTheTerminalBackUntilTheRunGoesOn) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    RunSetup setup;
    setup.asJob = true;
    PtyRun run("", {"/S2", "/E12"}, setup);
    run.readUntil(kPrompt);
    ASSERT_TRUE(run.waitForKeyWait());
    run.signal(stop);
    ASSERT_TRUE(run.waitUntilStopped()) << stop;
    if (stop == SIGTSTP) {
      expectSameAttributes(run.attributesBefore(), run.attributes());
    } else {
      run.setAttributes(run.attributesBefore());
    }
    run.signal(SIGCONT);
    ASSERT_TRUE(run.waitForKeyWait()) << stop;
    EXPECT_EQ(run.readUntil(kPrompt), kPrompt) << stop;  // drawn again
    EXPECT_TRUE(run.quietFor(100)) << stop;
    run.type("k");
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << stop;
    EXPECT_EQ(WEXITSTATUS(status), 0) << stop;
    EXPECT_EQ(run.rest().substr(0, kErase.size()), kErase) << stop;
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

TEST(PagerOnATerminal, PagingOffNeverPrompts) {
  PtyRun run("", {"/S0", "/E400", "/M"});
  const int status = run.finish();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count(run.rest(), kPrompt), 0u);
  EXPECT_EQ(count(run.rest(), kSeparator), 401u);
}

// Whatever ends the run during a key wait: those that end a process by default end it as they
// came, a user interrupt from another process (Ctrl-C itself is a key there) with status 1.
TEST(PagerOnATerminal, SignalsDuringAKeyWaitRestoreTheTerminal) {
  for (const int number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGINT}) {
    PtyRun run("", {"/S2", "/E40"});
    run.readUntil(kPrompt);
    ASSERT_TRUE(run.waitForKeyWait());
    run.signal(number);
    const int status = run.finish();
    if (number == SIGINT) {
      ASSERT_TRUE(WIFEXITED(status)) << number;
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << number;
      EXPECT_EQ(WTERMSIG(status), number);
    }
    EXPECT_EQ(run.rest(), "") << number;
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

// Signals whose default action ends the process at once, from a fault, a limit of the system,
// a write to a closed pipe or another process: the run ends by each, the terminal as it was.
const int kEndingSignals[] = {SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                              SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP};

TEST(PagerOnATerminal, SignalsThatEndAProcessAtOnceRestoreTheTerminalDuringAKeyWait) {
  for (const int number : kEndingSignals) {
    PtyRun run("", {"/S2", "/E40"});
    run.readUntil(kPrompt);
    ASSERT_TRUE(run.waitForKeyWait()) << number;
    run.signal(number);
    const int status = run.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << number << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_EQ(run.rest(), "") << number;
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

TEST(PagerOnATerminal, SignalsThatEndAProcessAtOnceEndItDuringOutput) {
  for (const int number : kEndingSignals) {
    PtyRun run("", {"/S-32768", "/E32767", "/M"});
    run.readUntil(kSeparator + "\r\n" + std::string(35, ' ') + "1940");
    run.signal(number);
    const int status = run.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << number << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_LT(count(run.rest(), kSeparator), 65536u);
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

// A fault that the processor raises: the handler returns, and the instruction, run again, meets
// the action the run started with, which ends the process by the signal at once.
TEST(PagerOnATerminal, ARealFaultEndsTheRunByItsSignal) {
  RunSetup setup;
  setup.program = &faultPath;
  PtyRun run("", {}, setup);
  const int status = run.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGILL);
  EXPECT_EQ(run.rest(), "faulting\r\n");
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// A real stack overflow during a key wait: the stack the fault came on has no room left, so its
// handler runs on the spare stack, puts the terminal back, and the run ends by SIGSEGV.
TEST(PagerOnATerminal, AStackOverflowDuringAKeyWaitRestoresTheTerminal) {
  RunSetup setup;
  setup.program = &faultPath;
  PtyRun run("", {"overflow"}, setup);
  run.readUntil("waiting\r\n");
  ASSERT_TRUE(run.waitForKeyWait());
  run.signal(SIGWINCH);
  const int status = run.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(run.rest(), "");
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// Whether `program` is built with AddressSanitizer, whose allocator ends the run itself when
// memory runs out, and whose shadow memory no limit of the address space leaves room for.
bool sanitized(const std::string& program) {
  std::ifstream file(program, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return bytes.find("__asan_init") != std::string::npos;
}

// Memory that runs out during a key wait (under a limit on the address space): the run ends
// with status 1 and its one line, the terminal as it was.
TEST(PagerOnATerminal, MemoryRunningOutDuringAKeyWaitRestoresTheTerminal) {
  if (sanitized(faultPath)) GTEST_SKIP() << "a sanitized build ends the run itself";
  RunSetup setup;
  setup.program = &faultPath;
  PtyRun run("", {"memory"}, setup);
  run.readUntil("waiting\r\n");
  ASSERT_TRUE(run.waitForKeyWait());
  run.signal(SIGWINCH);
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(run.rest(), "pirsut: out of memory\r\n");
  expectSameAttributes(run.attributesBefore(), run.attributes());
}

// As nohup leaves them: no handler, so the signal does nothing and the wait goes on.
TEST(PagerOnATerminal, SignalsIgnoredFromTheStartStayIgnored) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGPROF, SIGSEGV}) {
    RunSetup setup;
    setup.ignored = {number};
    PtyRun run("", {"/S2", "/E12"}, setup);
    run.readUntil(kPrompt);
    ASSERT_TRUE(run.waitForKeyWait());
    run.signal(number);
    EXPECT_TRUE(run.quietFor(200)) << number;
    run.type("k");
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << number;
    EXPECT_EQ(WEXITSTATUS(status), 0) << number;
    EXPECT_EQ(run.rest().substr(0, kErase.size()), kErase) << number;
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

// The attributes are looked at while the run cannot reach its next prompt: after the key, it
// writes an entry far longer than the terminal takes unread.
TEST(PagerOnATerminal, TheTerminalIsInItsOwnModeRightAfterEachKey) {
  PtyRun run("01/01 " + std::string(300000, 'x') + "\n", {"/S2", "/E22"});  // two prompts
  run.readUntil(kPrompt);  // after the date line of 1 January
  run.type("k");
  EXPECT_TRUE(run.waitForAttributesBefore()) << "still in the key-reading mode after the key";
  expectSameAttributes(run.attributesBefore(), run.attributes());
  const std::string page = run.readUntil(kPrompt);
  EXPECT_EQ(page.substr(0, kErase.size() + 20), kErase + "        \x1b[37m" + std::string(7, 'x'));
  EXPECT_NE(page.find(kPrompt), std::string::npos) << "no second prompt";
  run.type("k");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

// The handlers of the key wait go with it: a Ctrl-Z while the run writes after the first prompt
// stops it at once, as the terminal's suspend character stops any job. The entry is far longer
// than the terminal takes unread, so that the run is still writing when the character comes.
TEST(PagerOnATerminal, CtrlZDuringOutputAfterAPromptStopsTheRun) {
  RunSetup setup;
  setup.asJob = true;
  PtyRun run("01/01 " + std::string(300000, 'x') + "\n", {"/S2", "/E22"}, setup);
  run.readUntil(kPrompt);
  run.type("k");
  ASSERT_TRUE(run.waitForAttributesBefore());
  termios suspending = run.attributesBefore();
  suspending.c_cc[VSUSP] = 26;  // Ctrl-Z
  run.setAttributes(suspending);
  run.press("\x1a");
  EXPECT_TRUE(run.waitUntilStopped()) << "Ctrl-Z during the output did not stop the run";
  run.signal(SIGCONT);
  run.readUntil(kPrompt);
  run.type("k");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

// A signal that ends the run in the middle of a colour on the terminal ends the colour first, so
// that the shell's text after it is not coloured: here inside a white entry far longer than the
// terminal takes unread, while the run waits to write more of it. Those acted on where the run
// looks (the interrupt, SIGTERM, SIGHUP), and one that ends it from its handler (SIGPROF).
TEST(PagerOnATerminal, ASignalInTheMiddleOfAColourEndsTheColour) {
  const std::string entryStart = "        \x1b[37m" + std::string(64, 'x');
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPROF}) {
    PtyRun run("12/22 " + std::string(300000, 'x') + "\n", {"/S2", "/E3", "/M"});
    run.readUntil(entryStart);
    usleep(100000);  // unread, the terminal soon holds the run in the middle of its write
    run.signal(number);
    const int status = run.finish();
    if (number == SIGINT) {
      ASSERT_TRUE(WIFEXITED(status)) << number;
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << number;
      EXPECT_EQ(WTERMSIG(status), number);
    }
    const std::string rest = run.rest();
    EXPECT_LT(count(rest, "x"), 300000u - 64) << number << ": the entry was written whole";
    EXPECT_EQ(rest.substr(rest.size() - std::min<std::size_t>(rest.size(), 4)), "x\x1b[m")
        << number;
    expectSameAttributes(run.attributesBefore(), run.attributes());
  }
}

// Where no colour is on, nothing is added: without colour (NO_COLOR), in the middle of the same
// entry; and to a pipe, which is read by another program, not shown.
TEST(PagerOnATerminal, ASignalAddsNothingWhereNoColourIsOn) {
  for (const bool toPipe : {false, true}) {
    RunSetup setup;
    setup.outputToPipe = toPipe;
    if (!toPipe) setup.environment = {"NO_COLOR=1"};
    PtyRun run("12/22 " + std::string(300000, 'x') + "\n", {"/S2", "/E3", "/M"}, setup);
    const std::string entryStart = toPipe ? "\x1b[37mxxxx" : "        xxxx";
    if (toPipe) {
      run.readPipeUntil(entryStart);
    } else {
      run.readUntil(entryStart);
    }
    run.signal(SIGINT);
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << toPipe;
    EXPECT_EQ(WEXITSTATUS(status), 1) << toPipe;
    const std::string output = toPipe ? run.readPipeUntil("(never)") : run.rest();
    ASSERT_FALSE(output.empty()) << toPipe;
    EXPECT_EQ(output.back(), 'x') << toPipe;
    if (!toPipe) {
      EXPECT_EQ(output.find('\x1b'), std::string::npos);
    }
  }
}

// An editor's shell window (TERM=dumb) takes no control sequences: no colour, no cursor
// movement and no erasing. The prompt stays on its line and is covered with blanks.
TEST(PagerOnATerminal, ADumbTerminalGetsNoEscapeAtAll) {
  const std::string prompt = "\x83L\x81[\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb\x81\x99";
  const std::string erased = "\r" + std::string(16, ' ') + "\r";
  const std::string abort = "\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb7\x81\x99    \r\n";
  RunSetup setup;
  setup.environment = {"TERM=dumb"};
  PtyRun run("12/22 予定\n", {"/S2", "/E40"}, setup);
  const std::string page = run.readUntil(prompt);
  EXPECT_EQ(count(page, "\r\n"), 22u) << page;  // the title and 21 counted lines
  EXPECT_TRUE(run.quietFor(300)) << "the listing did not wait";
  run.type("k");
  const std::string next = run.readUntil(prompt);
  EXPECT_EQ(next.substr(0, erased.size() + 2), erased + std::string(2, ' '));
  EXPECT_EQ(count(next, "\r\n"), 21u);
  run.type("\x1b");
  const int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.rest(), erased + abort);
  EXPECT_EQ((page + next + run.rest()).find('\x1b'), std::string::npos);
}

// On a terminal of 15 rows a page is 13 counted lines: the title, the page and the prompt fill
// the screen, and nothing scrolls away before the prompt. Every page after it is as long.
TEST(PagerOnATerminal, APageFitsASmallTerminal) {
  RunSetup setup;
  setup.rows = 15;
  PtyRun run("", {"/S2", "/E40"}, setup);
  const std::string page = run.readUntil(kPrompt);
  ASSERT_NE(page.find(kPrompt), std::string::npos) << page;
  EXPECT_EQ(count(page, "\r\n"), 14u) << page;  // title and 13 lines; the prompt on the 15th
  EXPECT_EQ(page.find("\x1b[33m===="), 0u) << "the title first";
  EXPECT_TRUE(run.quietFor(300)) << "the listing did not wait";
  run.type("k");
  const std::string next = run.readUntil(kPrompt);
  EXPECT_EQ(count(next, "\r\n"), 13u) << next;
  run.type("q");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

// The month grid above the listing, from 20 December: December and January, whose grids take
// eight lines (January 2027 has six weeks) and a blank one, each counted as a listing line is.
const std::string kJanuaryTitle = "2027\x94N 1\x8c\x8e";
const std::string kListingTitle = "\x1b[33m====\x1b[37m ";

TEST(MonthGridOnATerminal, GridLinesAreCountedByThePager) {
  PtyRun run("12/24 x\n", {"--month", "/S2", "/E20"});
  const std::string page = run.readUntil(kPrompt);
  ASSERT_NE(page.find(kPrompt), std::string::npos) << page;
  // In 80 columns the two grids stand side by side: January's title on December's line.
  EXPECT_NE(page.find("12\x8c\x8e            " + kJanuaryTitle + "\r\n"), std::string::npos)
      << page;
  EXPECT_LT(page.find(kJanuaryTitle), page.find(kListingTitle));
  // 9 lines of the grids, then 12 of the listing: six days, the entry of 24 December among them,
  // which makes the 21st line the date line of the sixth day, 27 December.
  EXPECT_EQ(count(page, kSeparator), 5u);
  EXPECT_NE(page.find("2026\x94N12\x8c\x8e"
                      "27\x93\xfa  \x1b[31m\x93\xfa\x97j\x93\xfa\x1b[m\r\n" +
                      kPrompt),
            std::string::npos)
      << page;
  EXPECT_TRUE(run.quietFor(300)) << "the listing did not wait";
  run.type("x");
  const std::string next = run.readUntil(kPrompt);
  EXPECT_EQ(count(next, kSeparator), 11u);  // 21 lines more: ten days and a half
  run.type("x");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(MonthGridOnATerminal, TheWidthComesFromTheTerminal) {
  RunSetup narrow;
  narrow.columns = 40;
  PtyRun run("", {"--month", "/S2", "/E20", "/M"}, narrow);
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  const std::string output = run.rest();
  // One grid a row: January's below December's, after the blank line that ends a row.
  EXPECT_NE(output.find("\r\n\r\n     " + kJanuaryTitle + "\r\n"), std::string::npos) << output;
  EXPECT_EQ(count(output, kPrompt), 0u);
}

TEST(MonthGridOnATerminal, PagingOffNeverPrompts) {
  PtyRun run("", {"--month", "/M", "/S0", "/E365"});
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  const std::string output = run.rest();
  EXPECT_EQ(count(output, kPrompt), 0u);
  EXPECT_EQ(count(output, kSeparator), 366u);
  EXPECT_EQ(count(output, "2027\x94N12\x8c\x8e\r\n"), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM FAULTING-PROGRAM\n", argv[0]);
    return 2;
  }
  programPath = argv[1];
  faultPath = argv[2];
  return RUN_ALL_TESTS();
}
