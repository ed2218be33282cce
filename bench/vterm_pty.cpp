/*
 * Runs a terminal emulator on the master side of a pty, so that a benchmark can write to the slave
 * side and learn when its output was taken in. A reader thread feeds each chunk to libvterm, adds
 * its size to a running count, notes the time and wakes the waiters. One mutex covers the
 * emulator, the count, the time and the stop flag, so a cell is read between chunks and not
 * halfway through one.
 */
#include "bench/vterm_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace sortdemo::bench {

namespace {

// Carries on after a short write, and tries again at once on EAGAIN, which the non-blocking master
// gives when it can take no more. Another error drops the rest.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The default is tested first because libvterm keeps it as a flag beside the colour's type: a
// default colour also reads as indexed or RGB.
int PaletteIndex(const VTermColor& colour, bool is_default) {
    if (is_default) return DefaultColour;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : RgbColour;
}

}  // namespace

VtermPty::VtermPty(int cols, int rows) : cols_(cols), rows_(rows) {
    // A fresh terminal's cooked modes.
    termios modes{};
    modes.c_iflag = ICRNL | IXON;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK;
    const cc_t defaults[][2] = {{VINTR, 3}, {VQUIT, 28}, {VERASE, 127}, {VKILL, 21}, {VEOF, 4}, {VSUSP, 26}};
    for (const auto& d : defaults) modes.c_cc[d[0]] = d[1];
    modes.c_cc[VMIN] = 1;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, &modes, &size) < 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    // Answers to terminal queries go back to the program, as a terminal's would.
    vterm_output_set_callback(vt_, &VtermPty::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    last_fed_ = Clock::now();
    // Started last, since the thread uses the pty, the emulator and last_fed_ straight away.
    reader_ = std::thread([this] { Read(); });
}

VtermPty::~VtermPty() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Joined before anything is released, because the reader uses the master and the emulator
    // until it sees stop_. The lock is let go first, as the reader needs it to look.
    reader_.join();
    close(slave_);
    close(master_);
    vterm_free(vt_);
}

// libvterm calls this from inside vterm_input_write, while the reader holds mutex_, so it must not
// take that lock.
void VtermPty::Output(const char* bytes, std::size_t len, void* user) {
    WriteAll(static_cast<VtermPty*>(user)->master_, bytes, len);
}

void VtermPty::Type(std::string_view keys) { WriteAll(master_, keys.data(), keys.size()); }

void VtermPty::Read() {
    static constexpr std::size_t ChunkSize = 1 << 16;
    auto chunk = std::make_unique<char[]>(ChunkSize);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        // A short timeout, so that the stop is noticed without a wake-up pipe.
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, chunk.get(), ChunkSize);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        vterm_input_write(vt_, chunk.get(), static_cast<std::size_t>(n));
        consumed_ += static_cast<std::uint64_t>(n);
        last_fed_ = Clock::now();
        fed_.notify_all();
    }
}

std::uint64_t VtermPty::Consumed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consumed_;
}

Clock::time_point VtermPty::WaitUntilTakenIn(std::uint64_t bytes, std::chrono::milliseconds quiet) {
    std::unique_lock<std::mutex> lock(mutex_);
    // True when the period passes with no new bytes. The wait gives up the mutex meanwhile, so the
    // reader can go on feeding.
    const auto quiet_for = [&](std::chrono::milliseconds period) {
        const std::uint64_t seen = consumed_;
        return !fed_.wait_for(lock, period, [&] { return consumed_ != seen; });
    };
    // A second of silence ends the wait for the lower bound too: the count
    // may include bytes that went elsewhere (a profiler's own messages).
    while (consumed_ < bytes)
        if (quiet_for(std::chrono::seconds(1))) break;
    // Each arrival starts the period afresh: with quiet at 20 ms and chunks at 0, 15 and 30 ms,
    // this ends at about 50 ms and the result is the time of the last chunk.
    while (!quiet_for(quiet)) {
    }
    return last_fed_;
}

ScreenCell VtermPty::Cell(int col, int row) const {
    std::lock_guard<std::mutex> lock(mutex_);
    ScreenCell out;
    VTermScreenCell cell{};
    // libvterm counts from 0, row first, so column 1, row 1 is VTermPos{0, 0}. A position off the
    // screen gives a default blank.
    if (col < 1 || col > cols_ || row < 1 || row > rows_ ||
        !vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell))
        return out;
    if (cell.chars[0] != 0) out.ch = static_cast<char32_t>(cell.chars[0]);
    out.fg = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    out.bg = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    return out;
}

}  // namespace sortdemo::bench
