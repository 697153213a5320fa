#include "console/windows_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/byte_stream_input.h"
#include "console/cell_screen.h"
#include "console/escape_output.h"
#include "console/line_editor.h"
#include "console/windows_keys.h"
#include "failure/error_locations.h"
#include "failure/io_error.h"
#include "failure/windows_errors.h"

namespace treskavine {

namespace {

IoError lastConsoleError(ErrorLocation location, bool writing) {
  return IoError{errorNumberOf(fileSystemErrorOfWindowsCode(GetLastError()), writing), location};
}

// --- Ctrl-Break ---------------------------------------------------------

// Raised by the handler, which Windows runs on a thread of its own.
std::atomic<bool> breakRaised{false};
// Set with the flag, so that a wait for a key ends; made once, manual reset.
HANDLE breakEvent = nullptr;
// The thread that may be blocked in ReadFile on a pipe, whose read the
// handler cancels.
std::atomic<HANDLE> readingThread{nullptr};

BOOL WINAPI onControlEvent(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  breakRaised = true;
  SetEvent(breakEvent);
  if (HANDLE thread = readingThread.load(); thread != nullptr) CancelSynchronousIo(thread);
  return TRUE;
}

// --- The console's input mode, restored also at exit() -------------------

HANDLE modeInput = nullptr;
DWORD savedInputMode = 0;
bool inputModeSet = false;

void restoreInputMode() {
  if (!inputModeSet) return;
  SetConsoleMode(modeInput, savedInputMode);
  inputModeSet = false;
}

extern "C" void restoreInputModeAtExit() { restoreInputMode(); }

// An exception that nothing catches ends the process through abort(), which
// runs no exit handler: the input mode is put back first.
std::terminate_handler previousTerminateHandler = nullptr;

[[noreturn]] void restoreInputModeAndTerminate() {
  restoreInputMode();
  if (previousTerminateHandler != nullptr) previousTerminateHandler();
  std::abort();
}

// --- Screens ------------------------------------------------------------

class Screen {
 public:
  virtual ~Screen() = default;
  virtual void clear() = 0;
  virtual void moveTo(int column, int row) = 0;
  virtual void write(std::string_view text) = 0;
  virtual void lineEnd() = 0;
  virtual void eraseBack() = 0;
  // Shows what was written; throws IoError when that fails.
  virtual void flush() = 0;
  virtual void flushQuietly() noexcept = 0;
  virtual std::optional<WindowSize> windowSize() const { return std::nullopt; }
};

// The screen as cells of the console's screen buffer, drawn row by row.
class ConsoleScreen final : public Screen {
 public:
  explicit ConsoleScreen(HANDLE output) : output_(output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) {
      throw lastConsoleError(kLocationTerminalSettings, false);
    }
    COORD size = info.dwSize;
    if (size.X < kScreenColumns || size.Y < kScreenRows) {
      const COORD wanted{std::max<SHORT>(size.X, kScreenColumns),
                         std::max<SHORT>(size.Y, kScreenRows)};
      if (SetConsoleScreenBufferSize(output, wanted)) size = wanted;
    }
    attributes_ = info.wAttributes;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    // The screen holds the cursor: in a window taller than 25 rows whose
    // cursor stands lower, it ends at the cursor's row.
    if (info.dwCursorPosition.Y - origin_.Y >= kScreenRows) {
      origin_.Y = static_cast<SHORT>(info.dwCursorPosition.Y - (kScreenRows - 1));
    }
    if (origin_.Y + kScreenRows > size.Y) {
      origin_.Y = static_cast<SHORT>(std::max(0, size.Y - kScreenRows));
    }
    columns_ = std::min<int>(kScreenColumns, size.X - origin_.X);
    rows_ = std::min<int>(kScreenRows, size.Y - origin_.Y);
    // The screen as it is: rows that the program does not write stay.
    std::vector<wchar_t> cells(static_cast<std::size_t>(columns_));
    for (int row = 1; row <= rows_; ++row) {
      DWORD read = 0;
      if (ReadConsoleOutputCharacterW(output_, cells.data(), static_cast<DWORD>(columns_),
                                      at(1, row), &read)) {
        cells_.loadRow(row, std::u16string(cells.begin(), cells.begin() + read));
      }
    }
    cells_.moveTo(info.dwCursorPosition.X - origin_.X + 1, info.dwCursorPosition.Y - origin_.Y + 1);
    cells_.markUnchanged();
  }

  void clear() override {
    cells_.clear();
    cleared_ = true;
  }
  void moveTo(int column, int row) override { cells_.moveTo(column, row); }
  void write(std::string_view text) override { cells_.write(text); }
  void lineEnd() override { cells_.lineEnd(); }
  void eraseBack() override { cells_.eraseBack(); }

  void flush() override {
    if (!draw()) throw lastConsoleError(kLocationConsoleWrite, true);
  }
  void flushQuietly() noexcept override { draw(); }

  // The window, not the buffer: a buffer of 9001 rows shows only a few.
  std::optional<WindowSize> windowSize() const override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    return WindowSize{info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
  }

 private:
  COORD at(int column, int row) const {
    return {static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
  }

  bool draw() noexcept {
    bool ok = true;
    for (int row = 1; row <= rows_; ++row) {
      if (!cells_.rowChanged(row)) continue;
      DWORD done = 0;
      const std::u16string_view cells = cells_.rowCells(row);
      // A cleared screen loses the colours that were there, as on DOS.
      if (cleared_) {
        ok = FillConsoleOutputAttribute(output_, attributes_, static_cast<DWORD>(columns_),
                                        at(1, row), &done) &&
             ok;
      }
      ok = WriteConsoleOutputCharacterW(output_, reinterpret_cast<const wchar_t*>(cells.data()),
                                        static_cast<DWORD>(columns_), at(1, row), &done) &&
           ok;
    }
    cleared_ = false;
    cells_.markUnchanged();
    if (cells_.column() <= columns_ && cells_.row() <= rows_) {
      ok = SetConsoleCursorPosition(output_, at(cells_.column(), cells_.row())) && ok;
    }
    return ok;
  }

  HANDLE output_;
  CellScreen cells_;
  COORD origin_{};
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  WORD attributes_ = 0;
  bool cleared_ = false;
};

// The screen as the byte stream of escape sequences that the POSIX consoles
// send, for a standard output that is a file or a pipe.
class EscapeScreen final : public Screen {
 public:
  EscapeScreen() : output_(kStandardOutput) {
    // Bytes go out as written: no LF to CR LF.
    _setmode(kStandardOutput, _O_BINARY);
  }
  ~EscapeScreen() override { output_.flushQuietly(); }

  void clear() override { output_.clearScreen(); }
  void moveTo(int column, int row) override { output_.moveTo(column, row); }
  void write(std::string_view text) override { output_.write(text); }
  void lineEnd() override { output_.lineEnd(); }
  void eraseBack() override { output_.eraseBack(); }
  void flush() override { output_.flush(); }
  void flushQuietly() noexcept override { output_.flushQuietly(); }

 private:
  static constexpr int kStandardOutput = 1;
  EscapeOutput output_;
};

// --- Consoles -----------------------------------------------------------

std::atomic<bool> consoleActive{false};

// The screen and Ctrl-Break, shared by the key console and the stream one.
class WindowsConsole : public Console {
 public:
  ~WindowsConsole() override {
    screen_->flushQuietly();
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    consoleActive = false;
  }
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void clearScreen() override {
    checkBreak();
    screen_->clear();
  }
  void moveTo(int column, int row) override {
    checkBreak();
    screen_->moveTo(column, row);
  }
  void write(std::string_view text) override {
    checkBreak();
    screen_->write(text);
  }
  void lineEnd() override {
    checkBreak();
    screen_->lineEnd();
  }
  void flush() override {
    checkBreak();
    screen_->flush();
  }
  std::optional<WindowSize> windowSize() const override { return screen_->windowSize(); }

 protected:
  explicit WindowsConsole(std::unique_ptr<Screen> screen) : screen_(std::move(screen)) {
    if (consoleActive.exchange(true)) throw std::logic_error("a Windows console is already in use");
    if (breakEvent == nullptr) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(breakEvent);
    breakRaised = false;
    SetConsoleCtrlHandler(onControlEvent, TRUE);
  }

  void checkBreak() {
    // The event first: a Ctrl-C that comes after the flag is taken sets it
    // again and ends the next wait.
    ResetEvent(breakEvent);
    if (breakRaised.exchange(false)) breakNow();
  }

  [[noreturn]] void breakNow() {
    discardInput();
    screen_->write("^C");
    screen_->lineEnd();
    screen_->flush();
    throw BreakPressed{};
  }

  // Drops the keys typed ahead, for Ctrl-Break.
  virtual void discardInput() = 0;

  Screen& screen() { return *screen_; }

 private:
  std::unique_ptr<Screen> screen_;
};

// Keys from ReadConsoleInput.
class KeyConsole final : public WindowsConsole {
 public:
  KeyConsole(HANDLE input, std::unique_ptr<Screen> screen)
      : WindowsConsole(std::move(screen)), input_(input) {
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) throw lastConsoleError(kLocationTerminalSettings, false);
    static const bool registered = [] {
      previousTerminateHandler = std::set_terminate(restoreInputModeAndTerminate);
      return std::atexit(restoreInputModeAtExit) == 0;
    }();
    (void)registered;
    modeInput = input;
    savedInputMode = mode;
    // Keys as key events: no line input, no echo, no mouse or window
    // events, no escape sequences; Ctrl-C as an event for the handler.
    const DWORD keys = ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS |
                       (mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
    if (!SetConsoleMode(input, keys)) throw lastConsoleError(kLocationTerminalSettings, true);
    inputModeSet = true;
  }
  ~KeyConsole() override {
    screen().flushQuietly();
    restoreInputMode();
  }

  int readKey() override {
    checkBreak();
    if (pendingScanCode_) {
      const int scanCode = *pendingScanCode_;
      pendingScanCode_.reset();
      return scanCode;
    }
    screen().flush();
    const Key key = nextKey();
    if (key.count == 1 && key.codes[0] == kCtrlC) breakNow();
    if (key.count == 2) pendingScanCode_ = key.codes[1];
    return key.codes[0];
  }

  std::string readLine(std::size_t capacity) override {
    checkBreak();
    pendingScanCode_.reset();
    screen().flush();
    return readEchoedLine(
        capacity,
        [&] {
          const Key key = nextKey();
          return key.count == 2 ? kTwoCodeKey : key.codes[0];
        },
        screen(), [&] { breakNow(); });
  }

 private:
  struct Key {
    int codes[2];
    int count;
  };

  void discardInput() override {
    FlushConsoleInputBuffer(input_);
    keys_.clear();
    pendingScanCode_.reset();
  }

  Key nextKey() {
    while (keys_.empty()) readEvents();
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // Shows what was written, waits for input events and turns the key events
  // among them into keys.
  void readEvents() {
    for (;;) {
      checkBreak();
      screen().flush();
      const HANDLE waitFor[2] = {input_, breakEvent};
      const DWORD woken = WaitForMultipleObjects(2, waitFor, FALSE, INFINITE);
      if (woken == WAIT_FAILED) throw lastConsoleError(kLocationConsoleRead, false);
      if (woken != WAIT_OBJECT_0) continue;
      INPUT_RECORD records[64];
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, records, 64, &count)) {
        throw lastConsoleError(kLocationConsoleRead, false);
      }
      for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == KEY_EVENT) take(records[i].Event.KeyEvent);
      }
      if (!keys_.empty()) return;
    }
  }

  void take(const KEY_EVENT_RECORD& record) {
    ConsoleKeyEvent event;
    event.keyDown = record.bKeyDown != FALSE;
    event.repeatCount = record.wRepeatCount;
    event.virtualKey = record.wVirtualKeyCode;
    event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
    event.controlState = record.dwControlKeyState;
    const ConsoleKey key = translateKeyEvent(event);
    for (int n = 0; n < key.times; ++n) {
      if (key.kind == ConsoleKey::Kind::kExtended) {
        keys_.push_back({{0, key.scanCode}, 2});
      } else if (key.kind == ConsoleKey::Kind::kCharacter) {
        for (const char byte : utf8_.take(key.character)) {
          keys_.push_back({{static_cast<unsigned char>(byte), 0}, 1});
        }
      }
    }
  }

  HANDLE input_;
  std::deque<Key> keys_;
  Utf8FromUtf16 utf8_;
  // The scan code of a function or cursor key whose 0 was returned.
  std::optional<int> pendingScanCode_;
};

// Keys and lines as bytes of a standard input that is a file or a pipe.
class StreamConsole final : public WindowsConsole {
 public:
  StreamConsole(HANDLE input, std::unique_ptr<Screen> screen)
      : WindowsConsole(std::move(screen)), input_(input) {
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread_ = thread;
  }
  ~StreamConsole() override {
    readingThread = nullptr;
    if (thread_ != nullptr) CloseHandle(thread_);
  }

  int readKey() override {
    checkBreak();
    screen().flush();
    const std::optional<int> key = bytes_.readKey();
    if (!key) throw InputEnded{};
    return *key;
  }

  std::string readLine(std::size_t capacity) override {
    checkBreak();
    screen().flush();
    std::optional<std::string> line = bytes_.readLine();
    if (!line) throw InputEnded{};
    screen().write(*line);
    screen().lineEnd();
    screen().flush();
    if (line->size() > capacity) line->resize(capacity);
    return *line;
  }

 private:
  void discardInput() override { bytes_.discard(); }

  // Reads the next bytes of the stream into `bytes`; false at its end.
  bool fill(std::string& bytes) {
    char chunk[4096];
    for (;;) {
      checkBreak();
      DWORD read = 0;
      readingThread = thread_;
      const BOOL ok = ReadFile(input_, chunk, sizeof chunk, &read, nullptr);
      readingThread = nullptr;
      if (ok && read > 0) {
        bytes.assign(chunk, read);
        return true;
      }
      const DWORD error = ok ? ERROR_HANDLE_EOF : GetLastError();
      // Cancelled by Ctrl-C: the loop's checkBreak takes it.
      if (error == ERROR_OPERATION_ABORTED) continue;
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return false;
      throw IoError{errorNumberOf(fileSystemErrorOfWindowsCode(error), false),
                    kLocationConsoleRead};
    }
  }

  HANDLE input_;
  HANDLE thread_ = nullptr;
  ByteStreamInput bytes_{[this](std::string& bytes) { return fill(bytes); },
                         [this] { breakNow(); }};
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

std::unique_ptr<Console> makeWindowsConsole() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  std::unique_ptr<Screen> screen;
  if (isConsole(output)) {
    screen = std::make_unique<ConsoleScreen>(output);
  } else {
    screen = std::make_unique<EscapeScreen>();
  }
  if (isConsole(input)) return std::make_unique<KeyConsole>(input, std::move(screen));
  return std::make_unique<StreamConsole>(input, std::move(screen));
}

}  // namespace treskavine
