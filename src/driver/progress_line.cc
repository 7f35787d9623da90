/*
 * Draws the self-updating progress line on a file descriptor. RowFetched reads the clock only on
 * every check_every_-th row, and both reporters redraw at most once per 250 ms. Merging always
 * draws the call where merged equals total, so the final count is shown. Draw starts each line
 * with a carriage return and pads it with spaces to cover a longer earlier line, and shown_ keeps
 * the widest width so Finish can blank it. Write failures are dropped. ForStandardError builds a
 * line only for a terminal, and ProgressLineOn raises check_every to at least 1.
 */
#include "driver/progress_line.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_writer.h"
#include "platform/terminal.h"

namespace kelvador {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
// Reading the clock on every row would cost more than the drawing, so only every 4096th row looks
// at the time.
constexpr std::int32_t kRowsBetweenClockChecks = 4096;

class TerminalProgressLine : public ProgressLine {
 public:
  TerminalProgressLine(int fd, std::int32_t check_every)
      : fd_(fd), check_every_(check_every), start_(Clock::now()), last_draw_(start_) {}

  void RowFetched(std::int32_t rows) override {
    // Needs check_every_ of at least 1, which ProgressLineOn ensures; with 4096 only rows 4096,
    // 8192 and so on reach the clock.
    if (rows % check_every_ != 0) return;
    const Clock::time_point now = Clock::now();
    // last_draw_ starts at start_, so nothing is drawn in the first 250 ms.
    if (now - last_draw_ < kRedrawInterval) return;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // For example, 8192 rows after 2 seconds gives "4096 Zeilen/s".
    const double rate = seconds > 0 ? rows / seconds : 0.0;
    char text[160];
    const int length = std::snprintf(text, sizeof text, "\r%d Zeilen gelesen, %.0f Zeilen/s, %s",
                                     rows, rate, Elapsed(now).c_str());
    Draw(text, length);
  }

  void Merging(std::int64_t merged, std::int64_t total) override {
    const Clock::time_point now = Clock::now();
    // The final call, where merged equals total, skips the interval check.
    if (now - last_draw_ < kRedrawInterval && merged != total) return;
    last_draw_ = now;
    // With a total of 0 the line shows 100% and does not divide by zero; merged * 100 is computed
    // in 64 bits.
    const int percent = total > 0 ? static_cast<int>(merged * 100 / total) : 100;
    char text[160];
    const int length =
        std::snprintf(text, sizeof text, "\rMischen: %lld von %lld Saetzen (%d%%), %s",
                      static_cast<long long>(merged), static_cast<long long>(total), percent,
                      Elapsed(now).c_str());
    Draw(text, length);
  }

  void Finish() override {
    if (shown_ == 0) return;
    char blank[200];
    // The cap at 190 keeps '\r', the spaces and the closing '\r' (at most 192 bytes) inside blank.
    const int width = shown_ < 190 ? shown_ : 190;
    blank[0] = '\r';
    std::memset(blank + 1, ' ', static_cast<std::size_t>(width));
    blank[width + 1] = '\r';
    WriteAll(blank, width + 2);
    shown_ = 0;
  }

 private:
  std::string Elapsed(Clock::time_point now) const {
    const long total = static_cast<long>(std::chrono::duration<double>(now - start_).count());
    char text[32];
    // For example, 3725 seconds becomes "1:02:05".
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
  }

  // Draws `text` (starting with "\r"), blanking what is left of a longer line.
  void Draw(const char* text, int length) {
    if (length <= 0) return;
    // snprintf returns the length it would have written, which can exceed the 160-byte buffer; the
    // cap at 158 keeps the copy inside it.
    if (length > 158) length = 158;
    std::string line(text, static_cast<std::size_t>(length));
    // The leading '\r' takes no column on the screen.
    const int visible = length - 1;
    // For example, 40 columns shown and 30 new ones: 10 spaces cover the rest of the old line.
    if (visible < shown_) line.append(static_cast<std::size_t>(shown_ - visible), ' ');
    WriteAll(line.data(), static_cast<int>(line.size()));
    // shown_ never shrinks, so Finish blanks the widest line ever drawn.
    shown_ = visible > shown_ ? visible : shown_;
  }

  void WriteAll(const char* data, int size) {
    while (size > 0) {
      const std::int64_t done = WriteToFile(fd_, data, static_cast<std::size_t>(size));
      if (done <= 0) return;  // a progress line is not worth a failure
      data += done;
      size -= static_cast<int>(done);
    }
  }

  int fd_;
  std::int32_t check_every_;
  Clock::time_point start_;
  Clock::time_point last_draw_;
  int shown_ = 0;  // characters on the line now
};

}  // namespace

std::unique_ptr<ProgressLine> ProgressLine::ForStandardError() {
  // Callers get nullptr and must check for it before reporting.
  if (!IsTerminal(kStandardErrorFd)) return nullptr;
  return ProgressLineOn(kStandardErrorFd, kRowsBetweenClockChecks);
}

std::unique_ptr<ProgressLine> ProgressLineOn(int fd, std::int32_t check_every) {
  return std::make_unique<TerminalProgressLine>(fd, check_every < 1 ? 1 : check_every);
}

}  // namespace kelvador
