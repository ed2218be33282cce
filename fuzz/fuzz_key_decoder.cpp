// Fuzzes the key decoder, the one reader of what a terminal sends: typed
// bytes of any kind (function keys that look like cursor reports among
// them), with terminal replies (cursor position reports where the cursor
// can be, extended ones, window sizes, device attributes, the cursor's
// colour, in 7-bit and 8-bit forms) put in between whole keys, fed in pieces
// split at random points.  It checks that
//   - the keys do not depend on how the bytes were split into reads;
//   - a reply is never a typed key: the keys are those of the typing alone,
//     and every reply comes out, as it was sent, on the replies' queue; a
//     plain report outside the areas expected (Shift-F3) is a key;
//   - nothing is held without end: fewer bytes than the longest sequence are
//     ever held back, the time passing (Flush) at any point leaves nothing
//     held that waits for a time, and once the input ends nothing is held;
//   - an Esc is an Esc whatever came before it: an ESC fed at any point and
//     its time passing leave the Escape key as the newest key, and nothing
//     held;
//   - a full queue keeps every Esc and the keys typed after the last one,
//     and drops the oldest of the rest: behind a flood of keys it holds as
//     many keys as it can, in the order typed;
//   - every key is well formed.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz/fuzz_support.h"

using namespace sortdemo;
using sortdemo::fuzz::Fail;

namespace {

// Where plain cursor reports count as replies, as the probe expects them.
const CursorArea Areas[] = {{2, 1, 1}, {2, 2, 3}, {50, 1, 80}};

KeyDecoder NewDecoder() {
    KeyDecoder decoder;
    for (const CursorArea& area : Areas) decoder.ExpectCursorAt(area);
    return decoder;
}

struct Decoded {
    std::vector<Key> keys;
    std::vector<Reply> replies;
};

Decoded Drain(KeyDecoder& decoder) {
    Decoded out;
    while (auto key = decoder.Next()) out.keys.push_back(*key);
    while (auto reply = decoder.NextReply()) out.replies.push_back(*reply);
    return out;
}

void CheckHeld(const KeyDecoder& decoder) {
    if (decoder.HeldBytes() >= KeyDecoder::LongestSequence) Fail("a sequence held past the longest length");
}

Decoded DecodeWhole(const std::string& bytes) {
    KeyDecoder decoder = NewDecoder();
    for (char c : bytes) {
        decoder.Feed(static_cast<unsigned char>(c));
        CheckHeld(decoder);
    }
    decoder.End();
    if (decoder.Waiting()) Fail("bytes held back after the input ended");
    return Drain(decoder);
}

std::string Describe(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
        out += hex;
    }
    return out;
}

// A reply as a terminal would send it, and what it reads as.
std::string MakeReply(FuzzedDataProvider& in, Reply& reply) {
    const bool eight_bit = in.ConsumeBool();
    const std::string csi = eight_bit ? "\x9b" : "\x1b[";
    const int a = in.ConsumeIntegralInRange(0, 99999);
    const int b = in.ConsumeIntegralInRange(0, 99999);
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 4: {
            // The cursor's colour or the text's.
            const bool cursor = in.ConsumeBool();
            std::string colour = "rgb:" + std::to_string(a) + "/" + std::to_string(b) + "/0";
            reply = Reply{cursor ? Reply::CursorColour : Reply::TextColour, 0, 0, colour};
            return (eight_bit ? std::string("\x9d") : std::string("\x1b]")) + (cursor ? "12;" : "10;") + colour +
                   (in.ConsumeBool() ? "\x07" : "\x1b\\");
        }
        case 0: {
            const CursorArea& area = Areas[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Areas) - 1)];
            const int column = in.ConsumeIntegralInRange(area.first_column, area.last_column);
            reply = Reply{Reply::CursorPosition, area.row, column};
            return csi + std::to_string(area.row) + ";" + std::to_string(column) + "R";
        }
        case 1:
            reply = Reply{Reply::ExtendedCursorPosition, a, b};
            return csi + "?" + std::to_string(a) + ";" + std::to_string(b) + (in.ConsumeBool() ? ";1R" : "R");
        case 2:
            reply = Reply{Reply::WindowSize, a, b};
            return csi + "8;" + std::to_string(a) + ";" + std::to_string(b) + "t";
        default: {
            const bool primary = in.ConsumeBool();
            reply = Reply{Reply::DeviceAttributes, primary ? std::max(a, 1) : 0, 0};
            return csi + (primary ? "?" : ">") + std::to_string(a) + ";" + std::to_string(b) + "c";
        }
    }
}

// Typing that a terminal sends as one piece and that a decoder could take
// for a reply: F3 with a modifier, a report of a place nobody asked about,
// the starts of strings and mouse reports.
std::string MakeLookalike(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return "\x1b[1;" + std::to_string(in.ConsumeIntegralInRange(2, 16)) + "R";
        case 1:
            return "\x1b[" + std::to_string(in.ConsumeIntegralInRange(0, 60)) + ";" +
                   std::to_string(in.ConsumeIntegralInRange(0, 90)) + "R";
        case 2: return in.PickValueInArray({"\x1b]", "\x1bP", "\x90", "\x98", "\x9d", "\x9e", "\x9f"});
        default: return in.PickValueInArray({"\x1b[M", "\x1b[M!", "\x1b[M!!", "\x1bO", "\x1b[["});
    }
}

void CheckKeys(const std::vector<Key>& keys) {
    if (keys.size() > KeyDecoder::MaxKeys) Fail("more keys waiting than the bound");
    for (const Key& key : keys) {
        const bool printable = key.ch >= 0x20 && key.ch < 0x7f;
        if (key.kind == Key::Char ? !printable : key.ch != 0) Fail("a malformed key");
        if (key.kind == Key::Closed) Fail("the decoder made a Closed key");
    }
}

bool IsEscape(const Key& key) { return key.kind == Key::Escape; }

// What a full queue keeps of `all`, the keys as an unbounded queue would
// hold them: as many as it has room for, in the order typed, every Esc, and
// after the last Esc the keys typed after it from the first on.
void CheckBounded(const std::vector<Key>& all, const std::vector<Key>& kept, const std::string& sent) {
    if (kept.size() != std::min(all.size(), KeyDecoder::MaxKeys)) Fail("a full queue lost room: " + Describe(sent));
    std::size_t at = 0;
    for (const Key& key : kept) {
        while (at < all.size() && !(all[at] == key)) ++at;
        if (at++ == all.size()) Fail("a full queue changed the order of the keys: " + Describe(sent));
    }
    const auto escapes = static_cast<std::size_t>(std::count_if(all.begin(), all.end(), IsEscape));
    if (escapes <= KeyDecoder::MaxKeys &&
        static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), IsEscape)) != escapes)
        Fail("a full queue dropped an Esc: " + Describe(sent));
    const auto last_all = std::find_if(all.rbegin(), all.rend(), IsEscape).base();
    const auto last_kept = std::find_if(kept.rbegin(), kept.rend(), IsEscape).base();
    if (last_all == all.begin() || last_kept == kept.begin()) return;
    const auto after = static_cast<std::size_t>(kept.end() - last_kept);
    if (static_cast<std::size_t>(all.end() - last_all) < after || !std::equal(last_kept, kept.end(), last_all))
        Fail("a full queue dropped a key typed after the last Esc: " + Describe(sent));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // The typing, and the same with replies in it.
    std::string typed, sent;
    std::vector<Reply> replies;
    // How far the typing alone has got; it may hold replies of its own (a
    // user can type anything).
    KeyDecoder typing = NewDecoder();
    while (in.remaining_bytes() > 0 && sent.size() < 4096) {
        const int choice = in.ConsumeIntegralInRange(0, 7);
        if (choice <= 5) {
            const std::string chunk = choice == 5 ? MakeLookalike(in) : in.ConsumeRandomLengthString(16);
            typed += chunk;
            sent += chunk;
            typing.Feed(chunk);
            while (auto own = typing.NextReply()) replies.push_back(*own);
            continue;
        }
        // A reply goes between whole keys: not inside a sequence, and not
        // between the CR and LF of one Enter.
        if (typing.Waiting() || (!typed.empty() && typed.back() == '\r')) continue;
        Reply reply;
        sent += MakeReply(in, reply);
        replies.push_back(reply);
    }
    typing.End();
    while (auto own = typing.NextReply()) replies.push_back(*own);

    const Decoded alone = DecodeWhole(typed);
    const Decoded whole = DecodeWhole(sent);
    CheckKeys(whole.keys);
    if (whole.keys != alone.keys) Fail("replies changed the typed keys: " + Describe(sent));
    // The queue keeps the latest replies when nobody takes them.
    const std::size_t kept = std::min(replies.size(), KeyDecoder::MaxReplies);
    if (whole.replies != std::vector<Reply>(replies.end() - static_cast<std::ptrdiff_t>(kept), replies.end()))
        Fail("the replies did not come out as sent: " + Describe(sent));

    // The same bytes in reads of random lengths.
    KeyDecoder pieces = NewDecoder();
    std::size_t at = 0;
    FuzzedDataProvider splits(data, size);
    while (at < sent.size()) {
        const std::size_t length = 1 + splits.ConsumeIntegralInRange<std::size_t>(0, 64);
        pieces.Feed(sent.substr(at, length));
        at += length;
    }
    pieces.End();
    if (pieces.Waiting()) Fail("bytes held back after the input ended, in pieces");
    const Decoded split = Drain(pieces);
    if (split.keys != whole.keys || split.replies != whole.replies)
        Fail("the keys or replies depend on how the bytes were split: " + Describe(sent));

    // The time passing at random points: nothing that waits for a time stays
    // held, and an Esc after whatever came is an Esc.
    KeyDecoder flushed = NewDecoder();
    int esc_checks = 16;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        flushed.Feed(static_cast<unsigned char>(sent[i]));
        CheckHeld(flushed);
        if (splits.remaining_bytes() == 0) continue;
        const int draw = splits.ConsumeIntegralInRange(0, 15);
        if (draw < 2) {
            flushed.Flush();
            if (flushed.Holding()) Fail("bytes held back past their time: " + Describe(sent.substr(0, i + 1)));
        } else if (draw == 2 && esc_checks-- > 0) {
            KeyDecoder esc = flushed;
            esc.Feed(0x1b);
            esc.Flush();
            const Decoded got = Drain(esc);
            if (esc.Waiting() || got.keys.empty() || !IsEscape(got.keys.back()))
                Fail("an Esc after this was no Esc: " + Describe(sent.substr(0, i + 1)));
        }
    }
    flushed.End();
    CheckKeys(Drain(flushed).keys);

    // Behind a flood of keys that (nearly) fills the queue.
    if (whole.keys.size() >= KeyDecoder::MaxKeys) return 0;
    const std::size_t flood = KeyDecoder::MaxKeys - splits.ConsumeIntegralInRange<std::size_t>(0, 64);
    KeyDecoder full = NewDecoder();
    full.Feed(std::string(flood, 'x'));
    full.Feed(sent);
    full.End();
    std::vector<Key> all(flood, Key{Key::Char, 'x'});
    all.insert(all.end(), whole.keys.begin(), whole.keys.end());
    const Decoded bounded = Drain(full);
    CheckKeys(bounded.keys);
    CheckBounded(all, bounded.keys, sent);
    return 0;
}
