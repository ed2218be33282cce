// Fuzzes the key decoder, the one reader of what a terminal sends: typed
// bytes of any kind, with terminal replies (cursor position reports, window
// sizes, device attributes, the cursor's colour, in 7-bit and 8-bit forms) put in between whole
// keys, fed in pieces split at random points.  It checks that
//   - the keys do not depend on how the bytes were split into reads;
//   - a reply is never a typed key: the keys are those of the typing alone,
//     and every reply comes out, as it was sent, on the replies' queue;
//   - every byte is consumed: once the input ends nothing is held back, and
//     no more keys wait than the bound allows;
//   - every key is well formed, and the escape delay (Flush) at any point
//     leaves no lone ESC held back.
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

Decoded DecodeWhole(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.Feed(bytes);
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
        case 0:
            reply = Reply{Reply::CursorPosition, a, b};
            return csi + std::to_string(a) + ";" + std::to_string(b) + "R";
        case 1:
            reply = Reply{Reply::CursorPosition, a, b};
            return csi + "?" + std::to_string(a) + ";" + std::to_string(b) + ";1R";
        case 2:
            reply = Reply{Reply::WindowSize, a, b};
            return csi + "8;" + std::to_string(a) + ";" + std::to_string(b) + "t";
        default:
            reply = Reply{Reply::DeviceAttributes, 0, 0};
            return csi + (in.ConsumeBool() ? "?" : ">") + std::to_string(a) + ";" + std::to_string(b) + "c";
    }
}

void CheckKeys(const std::vector<Key>& keys) {
    if (keys.size() > KeyDecoder::MaxKeys + 1) Fail("more keys waiting than the bound");
    for (const Key& key : keys) {
        const bool printable = key.ch >= 0x20 && key.ch < 0x7f;
        if (key.kind == Key::Char ? !printable : key.ch != 0) Fail("a malformed key");
        if (key.kind == Key::Closed) Fail("the decoder made a Closed key");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // The typing, and the same with replies in it.
    std::string typed, sent;
    std::vector<Reply> replies;
    // How far the typing alone has got; it may hold replies of its own (a
    // user can type anything).
    KeyDecoder typing;
    while (in.remaining_bytes() > 0 && sent.size() < 4096) {
        if (in.ConsumeIntegralInRange(0, 3) != 0) {
            const std::string chunk = in.ConsumeRandomLengthString(16);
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
    KeyDecoder pieces;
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

    // The escape delay passing at random points: no lone ESC stays held.
    KeyDecoder flushed;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        flushed.Feed(static_cast<unsigned char>(sent[i]));
        if (splits.remaining_bytes() > 0 && splits.ConsumeIntegralInRange(0, 7) == 0) {
            flushed.Flush();
            if (flushed.HoldingEscape()) Fail("a lone ESC held back past the escape delay");
        }
    }
    flushed.End();
    CheckKeys(Drain(flushed).keys);
    return 0;
}
