#include "console/terminal_console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "console/line_editor.h"
#include "failure/error_locations.h"
#include "failure/io_error.h"

namespace treskavine {

namespace {

// What the signal handlers and the exit handler need to restore the
// terminal; set while a TerminalConsole lives.
volatile sig_atomic_t terminalActive = 0;
int activeInputFd = -1;
int activeOutputFd = -1;
termios savedSettings{};

// Async-signal-safe: tcsetattr and write only.
void restoreTerminalNow() noexcept {
  tcsetattr(activeInputFd, TCSANOW, &savedSettings);
  [[maybe_unused]] const ssize_t ignored =
      ::write(activeOutputFd, kShowCursor.data(), kShowCursor.size());
}

extern "C" void restoreAndEnd(int signalNumber) {
  if (terminalActive != 0) {
    restoreTerminalNow();
    terminalActive = 0;
  }
  // The handler was installed with SA_RESETHAND: the signal, delivered again
  // when this handler returns, ends the process as it would have.
  raise(signalNumber);
}

extern "C" void restoreAtExit() {
  if (terminalActive != 0) {
    restoreTerminalNow();
    terminalActive = 0;
  }
}

// An exception that nothing catches ends the process through abort(), which
// runs no exit handler: the terminal is put back first.
std::terminate_handler previousTerminateHandler = nullptr;

[[noreturn]] void restoreAndTerminate() {
  restoreAtExit();
  if (previousTerminateHandler != nullptr) previousTerminateHandler();
  std::abort();
}

termios rawModeOf(const termios& saved) {
  termios raw = saved;
  // Input: no break as interrupt, no CR to NL, no parity check, no stripping
  // of the eighth bit, no XON/XOFF flow control (Ctrl-S and Ctrl-Q are keys).
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Output: bytes go out as written; the console sends CR LF itself.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // Local: no echo, no line editing, no extended characters (Ctrl-V is a
  // key). ISIG stays on for Ctrl-C; NOFLSH keeps the screen output that a
  // Ctrl-C would otherwise throw away (the console empties the input itself).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cc[VINTR] = kCtrlC;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // A read returns as soon as one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Installs restoreAndEnd for `signalNumber` unless the signal is ignored
// (nohup), which it then stays.
void installRestoreHandler(int signalNumber, struct sigaction& previous) {
  sigaction(signalNumber, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = restoreAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

void registerExitHandlerOnce() {
  static const bool registered = [] {
    previousTerminateHandler = std::set_terminate(restoreAndTerminate);
    return std::atexit(restoreAtExit) == 0;
  }();
  (void)registered;
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : EscapeConsole(outputFd), inputFd_(inputFd) {
  if (terminalActive != 0) throw std::logic_error("a TerminalConsole is already in use");
  termios saved{};
  if (tcgetattr(inputFd, &saved) != 0) {
    throw IoError{errorNumberOf(errno, false), kLocationTerminalSettings};
  }
  registerExitHandlerOnce();
  activeInputFd = inputFd;
  activeOutputFd = outputFd;
  savedSettings = saved;
  terminalActive = 1;
  installRestoreHandler(SIGTERM, previousTerminate_);
  installRestoreHandler(SIGHUP, previousHangUp_);
  const termios raw = rawModeOf(saved);
  // TCSADRAIN: what was written before goes out first; keys typed ahead stay.
  if (tcsetattr(inputFd, TCSADRAIN, &raw) != 0) {
    const int error = errno;
    terminalActive = 0;
    sigaction(SIGTERM, &previousTerminate_, nullptr);
    sigaction(SIGHUP, &previousHangUp_, nullptr);
    throw IoError{errorNumberOf(error, true), kLocationTerminalSettings};
  }
}

TerminalConsole::~TerminalConsole() {
  output_.flushQuietly();
  if (terminalActive != 0) {
    // TCSADRAIN: the screen output leaves before line mode comes back.
    tcsetattr(inputFd_, TCSADRAIN, &savedSettings);
    output_.writeSequence(kShowCursor);
    output_.flushQuietly();
    terminalActive = 0;
  }
  sigaction(SIGTERM, &previousTerminate_, nullptr);
  sigaction(SIGHUP, &previousHangUp_, nullptr);
}

void TerminalConsole::discardInput() {
  tcflush(inputFd_, TCIFLUSH);
  input_.clear();
  pendingScanCode_.reset();
}

bool TerminalConsole::readInput(int milliseconds) {
  output_.flush();
  for (;;) {
    if (!waitForInput(inputFd_, milliseconds)) return false;
    char bytes[256];
    const ssize_t n = ::read(inputFd_, bytes, sizeof bytes);
    if (n > 0) {
      input_.append(bytes, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0) throw InputEnded{};
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw IoError{errorNumberOf(errno, false), kLocationConsoleRead};
    }
  }
}

KeyDecoding TerminalConsole::nextKey() {
  for (;;) {
    KeyDecoding key = decodeKey(input_, true);
    if (key.status == KeyDecoding::Status::kNeedMore) {
      if (input_.empty()) {
        readInput(-1);
        continue;
      }
      if (readInput(kEscapeWaitMilliseconds)) continue;
      key = decodeKey(input_, false);
    }
    input_.erase(0, key.consumed);
    if (key.codeCount > 0) return key;
  }
}

std::optional<WindowSize> TerminalConsole::windowSize() const {
  winsize size{};
  if (::ioctl(inputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

int TerminalConsole::readKey() {
  checkBreak();
  if (pendingScanCode_) {
    const int scanCode = *pendingScanCode_;
    pendingScanCode_.reset();
    return scanCode;
  }
  output_.flush();
  const KeyDecoding key = nextKey();
  if (key.codeCount == 1 && key.codes[0] == kCtrlC) breakNow();
  if (key.codeCount == 2) pendingScanCode_ = key.codes[1];
  return key.codes[0];
}

std::string TerminalConsole::readLine(std::size_t capacity) {
  checkBreak();
  pendingScanCode_.reset();
  output_.flush();
  return readEchoedLine(
      capacity,
      [&] {
        const KeyDecoding key = nextKey();
        return key.codeCount == 2 ? kTwoCodeKey : key.codes[0];
      },
      output_, [&] { breakNow(); });
}

}  // namespace treskavine
