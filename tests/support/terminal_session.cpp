/*
 * Runs a program on a pseudo-terminal and renders its output with libvterm. What pump reads from
 * the master goes both to output_, as raw bytes, and to the emulator, whose cells the waits then
 * search. Two separate facts end a session: outputEnded_, when the master has no more to give, and
 * exitStatus_, when waitpid has reported the process. Either can come first, so waitForExit
 * handles both orders.
 */
#include "support/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "text/utf8.h"

extern char** environ;

namespace treskavine::testing {

// Static because libvterm takes plain C function pointers; `user` is the VirtualTerminal given to
// vterm_screen_set_callbacks. Cursor visibility follows the latest request, while the other two
// flags stay set once raised, so a program that enters the alternate screen and leaves it again is
// still noticed.
struct VirtualTerminalCallbacks {
  static int setTerminalProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        if (value->boolean != 0) self->alternateScreenRequested_ = true;
        break;
      case VTERM_PROP_MOUSE:
        if (value->number != VTERM_PROP_MOUSE_NONE) self->mouseReportRequested_ = true;
        break;
      default:
        break;
    }
    // Nonzero tells libvterm that the property change is accepted.
    return 1;
  }
};

namespace {

// libvterm keeps the pointer to this table, so it has to outlive every emulator. The entries are
// positional and must keep the order of the struct.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                                         // damage
    nullptr,                                         // moverect
    nullptr,                                         // movecursor
    &VirtualTerminalCallbacks::setTerminalProperty,  // settermprop
    nullptr,                                         // bell
    nullptr,                                         // resize
    nullptr,                                         // sb_pushline
    nullptr,                                         // sb_popline
};

// Never negative, because poll takes a negative timeout as no limit. Fractions are dropped: with
// 0.9 ms left the result is 0 and the callers treat the deadline as passed.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

VirtualTerminal::VirtualTerminal()
    : terminal_(vterm_new(kScreenRows, kScreenColumns)), screen_(nullptr) {
  if (terminal_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // As xterm has one; without it a request for it would go unnoticed.
  vterm_screen_enable_altscreen(screen_, 1);
  // The hard reset puts the screen in a defined state before the first feed. It comes after the
  // callbacks are set, so they hear of the initial properties too.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(terminal_); }

void VirtualTerminal::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
}

std::string VirtualTerminal::row(int row) const {
  if (row < 1 || row > kScreenRows) throw std::out_of_range("row outside the screen");
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) {
    VTermScreenCell cell{};
    // Rows count from 1 here and from 0 in libvterm: row 25 is read as 24.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    // A value above 0x10FFFF adds nothing to the text, so a row with a wide character has fewer
    // than 80 characters.
    const std::uint32_t c = cell.chars[0];
    if (c == 0) {
      text += ' ';
    } else if (c <= 0x10FFFF) {
      // The cell after a wide character holds no character of its own.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        // A cell can hold a base character followed by combining marks; all of them belong to the
        // text.
        appendUtf8(text, cell.chars[i]);
      }
    }
  }
  return text;
}

CursorPosition VirtualTerminal::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  // Column first, both counted from 1: libvterm's row 24, column 8 becomes {9, 25}.
  return {position.col + 1, position.row + 1};
}

bool VirtualTerminal::shows(std::string_view text) const {
  for (int r = 1; r <= kScreenRows; ++r) {
    if (row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string VirtualTerminal::dump() const {
  std::ostringstream out;
  for (int r = 1; r <= kScreenRows; ++r) {
    const std::string text = row(r);
    // Trailing blanks are dropped, and a blank row, where nothing is found, prints as its number
    // alone.
    const std::size_t end = text.find_last_not_of(' ');
    out << (r < 10 ? " " : "") << r << "|"
        << (end == std::string::npos ? "" : text.substr(0, end + 1)) << "\n";
  }
  out << "cursor " << cursor() << "\n";
  return out.str();
}

TerminalSession::TerminalSession(const ProgramToRun& program) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> arguments = {program.path};
  arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
  std::vector<std::string> environment = {"TERM=xterm"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The TERM of whoever runs the tests must not reach the program, or its output would depend on
    // it.
    if (std::strncmp(*entry, "TERM=", 5) != 0) environment.emplace_back(*entry);
  }
  for (const std::string& setting : program.environment) {
    // The '=' stays part of the name, so setting PATH removes "PATH=..." but not "PATHEXT=...".
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(setting);
  }
  std::vector<char*> argv;
  // These pointers lead into the strings themselves, so `arguments` and `environment` must not
  // change from here to execve.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* directory =
      program.workingDirectory.empty() ? nullptr : program.workingDirectory.c_str();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(program.rows);
  size.ws_col = static_cast<unsigned short>(program.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // The program should hold the terminal only as its standard descriptors, which login_tty makes
  // as copies without this flag.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // Read before the fork, so the program cannot have changed anything yet.
  tcgetattr(slave, &initialSettings_);

  pid_ = fork();
  if (pid_ < 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    close(slave);
    close(master_);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid_ == 0) {
    // The child: a new session whose controlling terminal is the slave.
    if (login_tty(slave) != 0) _exit(127);
    // The signal mask and ignored signals survive execve; without the reset the program would
    // inherit those of the test runner.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP}) signal(s, SIG_DFL);
    if (directory != nullptr && chdir(directory) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    // _exit, not exit: the child must not run the test's exit handlers or flush its copied stdio
    // buffers.
    _exit(127);
  }
  // While the parent kept its own copy open, the master would never report that the last user of
  // the slave is gone.
  close(slave);
}

TerminalSession::~TerminalSession() {
  // Once reaped, the process id may belong to another process, so it is signalled only while no
  // status is known. SIGKILL cannot be caught, so the blocking wait that follows comes to an end.
  if (!exitStatus_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  close(master_);
}

void TerminalSession::reap(bool block) {
  if (exitStatus_) return;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG a running process gives 0; exitStatus_ then stays empty and a later call asks
  // again.
  if (done != pid_) return;
  if (WIFEXITED(status)) {
    exitStatus_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // The shell's convention: SIGKILL, number 9, gives 137.
    exitStatus_ = 128 + WTERMSIG(status);
  }
}

// Makes at most one read of up to 4096 bytes, so callers loop. True means only that more may come,
// not that anything was read: a timeout or an interrupted poll also returns true, and the caller
// checks its deadline again.
bool TerminalSession::pump(int milliseconds) {
  if (outputEnded_) return false;
  pollfd ready{master_, POLLIN, 0};
  const int events = poll(&ready, 1, milliseconds);
  if (events <= 0) return true;
  char bytes[4096];
  const ssize_t n = read(master_, bytes, sizeof bytes);
  if (n > 0) {
    output_.append(bytes, static_cast<std::size_t>(n));
    terminal_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // EIO (or end of file): no process has the slave open any longer.
  outputEnded_ = true;
  return false;
}

void TerminalSession::typeText(std::string_view text) {
  for (const char c : text) {
    typeKey(std::string_view(&c, 1));
    // Takes up any echo already there without waiting for it.
    pump(0);
  }
}

// A short write is continued from where it stopped, and an interrupted one is repeated.
void TerminalSession::typeKey(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      throw std::runtime_error(std::string("typing into the pty: ") + std::strerror(errno));
    }
  }
}

bool TerminalSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so text already on the screen counts even with a timeout of
    // zero.
    if (terminal_.shows(text)) return true;
    const int left = millisecondsUntil(deadline);
    if (left == 0) return false;
    if (!pump(left)) return terminal_.shows(text);
  }
}

std::optional<int> TerminalSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    reap(false);
    if (exitStatus_) break;
    const int left = millisecondsUntil(deadline);
    if (left == 0) return std::nullopt;
    // Short slices: the end of the process shows only through waitpid.
    if (!pump(std::min(left, 10))) {
      reap(false);
      if (!exitStatus_) {
        pollfd none{-1, 0, 0};
        // With no descriptors poll is a plain sleep; without it the loop would spin, as pump now
        // returns at once.
        poll(&none, 0, std::min(left, 10));
      }
    }
  }
  // What the program wrote before it ended.
  while (millisecondsUntil(deadline) > 0 && pump(std::min(millisecondsUntil(deadline), 50))) {
    pollfd ready{master_, POLLIN, 0};
    // Stops once nothing is waiting. A process left behind by the program may keep the slave open,
    // and then the end of output would not come before the deadline.
    if (poll(&ready, 1, 0) == 0) break;
  }
  return exitStatus_;
}

void TerminalSession::settle(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  // pump returns after each read, so the time left is worked out anew; only the end of output cuts
  // the duration short.
  while (millisecondsUntil(deadline) > 0 && pump(millisecondsUntil(deadline))) {
  }
}

termios TerminalSession::terminalSettings() const {
  termios settings{};
  if (tcgetattr(master_, &settings) != 0) {
    throw std::runtime_error(std::string("tcgetattr on the pty: ") + std::strerror(errno));
  }
  return settings;
}

void TerminalSession::sendSignal(int signalNumber) const { kill(pid_, signalNumber); }

}  // namespace treskavine::testing
