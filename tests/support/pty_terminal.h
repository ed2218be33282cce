// A program run on a pseudo-terminal and read back through libvterm, the way
// a terminal emulator would show it.
//
// The terminal owns the pty pair, the child process and the emulated screen.
// Everything the program writes is fed to libvterm; libvterm's answers to
// terminal queries are written back to the program.  The parent keeps the
// slave side open as well, so the line discipline's modes can be read before
// and after the program ran, and output written just before the program
// exits is not lost.
//
// Nothing here blocks without a timeout: every wait polls the master (and the
// child's exit) with a deadline, and the destructor kills whatever is left.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::pty {

// How to start the program.
struct LaunchOptions {
    std::vector<std::string> args;  // argv[1..]; argv[0] is the program path
    // Changes to the test's own environment: a value sets the variable,
    // std::nullopt removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    bool stdinFromDevNull = false;  // standard input is /dev/null, not the terminal
    bool stderrToPipe = false;      // standard error goes to a pipe, read by StderrText()
    bool stderrClosed = false;      // standard error closed, as `2>&-` leaves it
    // Run the program as a job of a small shell that leads the session, so a
    // stop (Ctrl-Z, SIGTSTP) really stops it: the kernel discards the default
    // stop of a process group with no parent in the session, which is what
    // the program is when it leads the session itself.  See WaitForStop().
    bool jobControl = false;
    bool keepRawLog = false;  // keep every byte received, for RawLog()
    // Signals the program starts with ignored, as nohup leaves SIGHUP.
    std::vector<int> ignoredSignals;
};

// "exited with 0", "killed by SIGINT", "stopped by SIGTSTP", or "still
// running" for std::nullopt — readable in a failed assertion.
std::string DescribeWaitStatus(std::optional<int> status);

class PtyTerminal {
public:
    // Opens the pty pair with the given window size and SaneModes() on the
    // slave.  Throws std::runtime_error when the system has no pty to give.
    explicit PtyTerminal(int cols = 80, int rows = 50, const Emulation& emulation = {});
    // Kills the program's process group if it still runs, and reaps it.
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts `program` (a path; no PATH search) with the slave as its
    // controlling terminal and its standard descriptors, and returns once
    // it has been executed (or failed to be).  Throws
    // std::runtime_error if the fork fails; an exec failure shows as exit
    // status 127 with the reason on the terminal (or the stderr pipe).
    void Start(const std::string& program, const LaunchOptions& options = {});

    // The program's process id (in job-control mode, the job's, not the shell's).
    pid_t Pid() const { return pid_; }

    // Types bytes at the keyboard, e.g. "8\r", "\x1b" (Esc), "\x03" (Ctrl-C).
    void Send(std::string_view bytes);

    // Reads whatever output arrives within `timeout` into the screen; returns
    // whether any did.  Also notices the program's end.
    bool Pump(Millis timeout);

    // Pumps output until `done()` holds or the timeout passes; returns done().
    // Returns early once the program has ended and its output is drained.
    bool WaitFor(const std::function<bool()>& done, Millis timeout = Millis(5000));
    // Until row `row` reads exactly `text`.
    bool WaitForRow(int row, std::string_view text, Millis timeout = Millis(5000));
    // Until `text` appears anywhere on the screen.
    bool WaitForText(std::string_view text, Millis timeout = Millis(5000));

    // Pumps output until the program ends; returns its wait status, or
    // std::nullopt if it still runs after the timeout.  The output it wrote
    // before it ended is on the screen afterwards.
    std::optional<int> WaitForExit(Millis timeout = Millis(5000));
    // The same without reading what the program writes, as a terminal that
    // has stopped reading (a stalled link) would.  Not in job-control mode.
    std::optional<int> WaitForExitUnread(Millis timeout);
    // Job-control mode only: until the program is stopped, with the output
    // it wrote before on the screen; the shell then has the terminal back
    // and leaves its modes alone, so SlaveModes() shows what the program
    // restored before it stopped.
    // Continue() gives it to the program again, sends SIGCONT and returns
    // once the program is in the foreground.
    bool WaitForStop(Millis timeout = Millis(5000));
    void Continue();

    // The screen as it stands, as VtermScreen reads it.
    std::string RowText(int row) const { return screen_.RowText(row); }
    CellInfo Cell(int col, int row) const { return screen_.Cell(col, row); }
    std::string ScreenText() const { return screen_.ScreenText(); }
    const std::vector<std::string>& Scrollback() const { return screen_.Scrollback(); }
    bool IsAltScreen() const { return screen_.IsAltScreen(); }
    // The window's title, and how many titles are pushed on its stack.
    std::string Title() const { return screen_.Title(); }
    std::size_t TitlesPushed() const { return screen_.TitleStack().size(); }
    bool IsCursorVisible() const { return screen_.IsCursorVisible(); }
    bool IsRegionSet() const { return screen_.IsRegionSet(); }
    const std::string& CursorColour() const { return screen_.CursorColour(); }
    std::string OwnCursorColour() const { return screen_.OwnCursorColour(); }
    int CursorColumn() const { return screen_.CursorColumn(); }
    int CursorRow() const { return screen_.CursorRow(); }
    int Columns() const { return screen_.Columns(); }
    int Rows() const { return screen_.Rows(); }

    // Changes the window size: the kernel sends SIGWINCH to the foreground
    // process group; the emulated screen follows.
    void Resize(int cols, int rows);
    // The same for the kernel's size alone, for a window too large to
    // emulate: the emulated screen keeps its size, and what is drawn past
    // its edges is lost.
    void ReportWindowSize(int cols, int rows);
    // Sends a signal to the program.
    void Signal(int sig);
    // Closes the master: the terminal hangs up, the program sees SIGHUP and
    // EIO.  The screen keeps what had arrived.
    void CloseMaster();
    // Reads the program's output no faster than `bytes_per_second`, as a
    // terminal at the end of a slow link would; 0 reads as fast as it comes.
    void SetReadRate(int bytes_per_second);
    // From now on the terminal's answers to the program's questions reach it
    // `late` after the question, split as a terminal multiplexer or a slow
    // link may split them: the first byte (the ESC) then, the rest `split`
    // later.  They stay in order, each after the one before, and keys typed
    // (Send) while an answer is split come after its rest, as on a link.
    // Zeros answer at once again.  Answers are sent while the output is
    // pumped.
    void DelayAnswers(Millis late, Millis split);

    // The slave's modes now; throws std::runtime_error if they can't be read
    // (after a hang-up, for one).
    termios SlaveModes() const;

    // What a program started next on the terminal (the shell) would read:
    // the bytes still waiting on its input, taken off it, once every answer
    // still to come has come.  The slave is read in raw mode for it, its
    // modes put back after.
    std::string TakeLeftInput();
    // The program's last wait status (a stop among them), if any.
    std::optional<int> Status() const { return status_; }

    // Bytes received from the program so far, and all of them if
    // keepRawLog was set.
    std::size_t BytesReceived() const { return bytesReceived_; }
    const std::string& RawLog() const { return rawLog_; }

    // Everything the program wrote to standard error so far (stderrToPipe).
    std::string StderrText();

private:
    void Feed(const char* bytes, std::size_t len);
    void DrainMaster();
    void NoteChildEvent();
    void ReadJobReports();
    void Answer(const char* bytes, std::size_t len);
    // Sends the answers that are due; the time until the next one is due,
    // or `most` if that is sooner.
    Millis SendDueAnswers(Millis most);
    bool Finished() const { return status_.has_value() && !stopped_; }

    int master_ = -1;
    int slave_ = -1;
    int stderrPipe_ = -1;
    int pidFd_ = -1;       // readable when the program ends (not in job-control mode)
    int jobChannel_ = -1;  // job-control mode: the shell's reports in, our commands out
    pid_t pid_ = -1;        // the program
    pid_t leader_ = -1;     // the process we forked (the job shell in job-control mode)
    bool jobControl_ = false;
    bool keepRawLog_ = false;
    std::optional<int> status_;
    bool stopped_ = false;
    bool drained_ = false;  // the output after the end has been read
    int continues_ = 0;    // times the job shell gave the program the terminal again
    int readRate_ = 0;     // bytes a second, or 0 for no limit
    std::chrono::steady_clock::time_point nextRead_{};  // when the slow link takes its next bytes
    std::string reports_;  // a partly read report from the job shell
    // Answers on their way to the program, in order.
    struct DueAnswer {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
        bool rest = false;  // the rest of an answer whose first byte went
        bool keys = false;  // keys typed while it was on its way
    };
    std::deque<DueAnswer> answers_;
    Millis answerLate_{0};
    Millis answerSplit_{0};

    VtermScreen screen_;
    bool followsSizeRequests_ = false;
    std::string sizeRequestPart_;  // the start of a size request, until the rest comes

    std::size_t bytesReceived_ = 0;
    std::string rawLog_;
    std::string stderrText_;
};

}  // namespace sortdemo::pty
