/*
 * Rewrites a program's terminal output so that the emulator reading it behaves like one that lacks
 * a single capability. Feed runs a state machine over the bytes and holds back an escape sequence
 * until its end. A finished CSI sequence goes to EndCsi, which passes, drops, replaces or wraps
 * it; line feeds and ESC M go to ScrollIn. TrackBackground records the pen's background from SGR
 * sequences, so that the other two can switch to the default background and back again. All of
 * this state outlives a call, so one filter must be fed one stream, in order.
 */
#include "tests/support/capability_filter.h"

#include <cstdlib>

namespace sortdemo::pty {

// A new enumerator must be added here by hand; nothing derives the list from the enum.
std::vector<Lack> EveryLack() {
    return {Lack::Rep,          Lack::RepOfNonAscii, Lack::Ech,           Lack::El,
            Lack::Bce,          Lack::ColumnAddress, Lack::CursorForward, Lack::CursorBackward,
            Lack::CursorUp,     Lack::RowAddress,    Lack::ScrollRegion,  Lack::RegionIgnored,
            Lack::ScrollInDefault};
}

const char* LackName(Lack lack) {
    switch (lack) {
        case Lack::Nothing: return "nothing lacking";
        case Lack::Rep: return "no REP";
        case Lack::RepOfNonAscii: return "REP of ASCII only";
        case Lack::Ech: return "no ECH";
        case Lack::El: return "no EL";
        case Lack::Bce: return "no BCE";
        case Lack::ColumnAddress: return "no column address";
        case Lack::CursorForward: return "no cursor forward";
        case Lack::CursorBackward: return "no cursor backward";
        case Lack::CursorUp: return "no cursor up";
        case Lack::RowAddress: return "no row address";
        case Lack::ScrollRegion: return "no scroll region";
        case Lack::RegionIgnored: return "region ignored by RI and LF";
        case Lack::ScrollInDefault: return "scrolled in in the default background";
    }
    // Reached only by a value that is no enumerator. With no default in the switch, compilers can
    // warn of a missing case.
    return "?";
}

std::string CapabilityFilter::Feed(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and fail the
        // 0xc0 test below.
        const auto byte = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::Ground:
                if (byte == 0x1b) {
                    state_ = State::Escape;
                    sequence_ = "\x1b";
                    continue;
                }
                // A UTF-8 lead byte starts a character outside ASCII.
                if (byte >= 0x20 && byte < 0x7f) last_ascii_ = true;
                // Continuation bytes (0x80 to 0xbf) match neither test, so the lead byte's answer
                // stands for the whole character.
                if (byte >= 0xc0) last_ascii_ = false;
                if (byte == '\n')
                    ScrollIn("\n", out);
                else
                    out += ch;
                continue;
            case State::Escape:
                // An ESC after an ESC begins the sequence again.
                if (byte == 0x1b) {
                    // The earlier ESC goes out alone; sequence_ already holds just the one ESC
                    // that the new sequence needs.
                    out += sequence_;
                    continue;
                }
                sequence_ += ch;
                if (byte == '[') {
                    state_ = State::Csi;
                } else if (byte == ']' || byte == 'P') {
                    state_ = State::String;
                    // A string's start goes out at once and its body follows byte by byte, so a
                    // line feed or letter inside it is not taken for a scroll or a graphic
                    // character.
                    out += sequence_;
                } else {
                    state_ = State::Ground;
                    if (byte == 'M')
                        ScrollIn(sequence_, out);
                    else
                        out += sequence_;
                }
                continue;
            case State::Csi:
                sequence_ += ch;
                // A control cuts the sequence short (CAN, ESC) or is done
                // within it: it goes on as it came, and is not acted on.
                if (byte < 0x20) {
                    state_ = State::Ground;
                    if (byte == 0x1b) {
                        // The ESC belongs to the next sequence, so it is taken off before the cut
                        // one is sent.
                        sequence_.pop_back();
                        state_ = State::Escape;
                        out += sequence_;
                        sequence_ = "\x1b";
                    } else {
                        out += sequence_;
                    }
                    continue;
                }
                if (byte >= 0x40 && byte <= 0x7e) {
                    state_ = State::Ground;
                    EndCsi(out);
                }
                continue;
            case State::String:
                out += ch;
                if (byte == 0x07) state_ = State::Ground;
                if (byte == 0x1b) state_ = State::StringEscape;
                continue;
            case State::StringEscape:
                out += ch;
                // ESC and a backslash end the string; after another ESC the backslash may still
                // come.
                state_ = byte == 0x1b ? State::StringEscape : (byte == '\\' ? State::Ground : State::String);
                continue;
        }
    }
    return out;
}

void CapabilityFilter::EndCsi(std::string& out) {
    const char final = sequence_.back();
    // No private marker (< = > ?) before the parameters.
    const bool plain = !(sequence_.size() > 3 && sequence_[2] >= 0x3c && sequence_[2] <= 0x3f);
    bool drop = false;
    if (plain) {
        switch (final) {
            case 'b': drop = lack_ == Lack::Rep || (lack_ == Lack::RepOfNonAscii && !last_ascii_); break;
            case 'X': drop = lack_ == Lack::Ech; break;
            case 'K': drop = lack_ == Lack::El; break;
            case 'G': drop = lack_ == Lack::ColumnAddress; break;
            case 'C': drop = lack_ == Lack::CursorForward; break;
            case 'D': drop = lack_ == Lack::CursorBackward; break;
            case 'A': drop = lack_ == Lack::CursorUp; break;
            case 'd': drop = lack_ == Lack::RowAddress; break;
            case 'c': drop = lack_ == Lack::El; break;
            case 'r':
                drop = lack_ == Lack::ScrollRegion;
                // Setting the region also homes the cursor, and that effect has to remain.
                if (lack_ == Lack::RegionIgnored) sequence_ = "\x1b[H";
                break;
            case 'm': TrackBackground(); break;
            default: break;
        }
    }
    // Leaves before region_set_ is touched, as a dropped region was never set.
    if (drop) return;
    if (plain && final == 'r') region_set_ = sequence_ != "\x1b[r";
    const bool erase = plain && (final == 'K' || final == 'X' || final == 'J');
    if (erase && lack_ == Lack::Bce) {
        // With background 44, CSI K becomes CSI 49m, CSI K, CSI 44m. These additions bypass
        // TrackBackground, so background_ keeps the program's colour.
        out += "\x1b[49m" + sequence_ + "\x1b[" + background_ + "m";
        return;
    }
    out += sequence_;
}

// A line feed or reverse index, which may scroll a blank row in: in the
// terminal's own background where it lacks that.
void CapabilityFilter::ScrollIn(std::string_view code, std::string& out) const {
    if (lack_ != Lack::ScrollInDefault) {
        out += code;
        return;
    }
    out += "\x1b[49m";
    out += code;
    out += "\x1b[" + background_ + "m";
}

// The background the pen has after an SGR: its last background parameter.
void CapabilityFilter::TrackBackground() {
    const std::string params = sequence_.substr(2, sequence_.size() - 3);
    std::size_t at = 0;
    // The <= gives empty parameters one round: CSI m reads as 0 and resets the background.
    while (at <= params.size()) {
        std::size_t end = params.find(';', at);
        if (end == std::string::npos) end = params.size();
        const std::string p = params.substr(at, end - at);
        const int n = p.empty() ? 0 : std::atoi(p.c_str());
        if (n == 0 || n == 49) background_ = "49";
        if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) background_ = p;
        if (n == 48) {
            // Stops here, or the 44 in 48;5;44 would be read as a background of its own.
            background_ = params.substr(at);  // 48;5;n or 48;2;r;g;b to the end
            return;
        }
        at = end + 1;
    }
}

}  // namespace sortdemo::pty
