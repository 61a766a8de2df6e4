// Runs the program with its standard output on a named pipe whose server disconnects it while
// the listing goes out: the program's next write fails with ERROR_PIPE_NOT_CONNECTED (233), which
// is the reader gone, as a closed pipe is. Passes when the run ends with status 1 and writes
// nothing on standard error.
//   pirsut_disconnected_pipe PROGRAM.exe [WORD...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// `word` quoted for a command line (the words this test passes hold no quotes).
std::string quoted(const char* word) { return "\"" + std::string(word) + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pirsut_disconnected_pipe PROGRAM.exe [WORD...]\n");
    return 2;
  }
  const std::string name =
      "\\\\.\\pipe\\pirsut-disconnected-" + std::to_string(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "no named pipe: error %lu\n", GetLastError());
    return 2;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE client = CreateFileA(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE errorsRead = INVALID_HANDLE_VALUE;
  HANDLE errorsWrite = INVALID_HANDLE_VALUE;
  if (client == INVALID_HANDLE_VALUE || CreatePipe(&errorsRead, &errorsWrite, &inherited, 0) == 0) {
    std::fprintf(stderr, "no client or no pipe for standard error: error %lu\n", GetLastError());
    return 2;
  }
  SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);

  std::string commandLine = quoted(argv[1]);
  for (int i = 2; i < argc; ++i) commandLine += " " + quoted(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = client;
  startup.hStdError = errorsWrite;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process) == 0) {
    std::fprintf(stderr, "cannot start the program: error %lu\n", GetLastError());
    return 2;
  }
  CloseHandle(client);
  CloseHandle(errorsWrite);

  // Some of the listing, so that the program is writing; then the server lets the client go.
  char buffer[4096];
  DWORD got = 0;
  if (ReadFile(server, buffer, sizeof buffer, &got, nullptr) == 0 || got == 0) {
    std::fprintf(stderr, "nothing came through the pipe: error %lu\n", GetLastError());
  }
  DisconnectNamedPipe(server);

  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    std::fprintf(stderr, "FAIL the run did not end\n");
    return 1;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  std::string errors;
  while (ReadFile(errorsRead, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    errors.append(buffer, got);
  }
  const bool passed = status == 1 && errors.empty();
  std::printf("%s status %lu, standard error \"%s\"\n", passed ? "ok  " : "FAIL", status,
              errors.c_str());
  return passed ? 0 : 1;
}
