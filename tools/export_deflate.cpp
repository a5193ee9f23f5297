/*
 * Turns pieces of bytes into one raw deflate stream. Parse finds matches greedily, using a hash
 * table kept from call to call, and leaves packed symbols in the caller's DeflateParse without
 * touching the stream. Add copies them into a queue; WriteBlock prices that queue under the fixed
 * and a newly built dynamic Huffman code and writes the cheaper one through a 64-bit buffer.
 * Finish has to come last, since it marks the final block and pads the last byte. No zlib header
 * or trailer is written here.
 */
#include "tools/export_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace exporter {

namespace {

// [SECTION] The code tables of the format --------------------------------------------------------

constexpr int kLitLenCodes = 286;
constexpr int kDistCodes = 30;
constexpr int kCodeLenCodes = 19;
constexpr int kEndOfBlock = 256;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;
// Enough symbols that a block's code tables cost little beside them.
constexpr std::size_t kBlockSymbols = std::size_t{1} << 16;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code-length code's lengths.
constexpr std::array<std::uint8_t, kCodeLenCodes> kCodeLenOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length 3..258 to its code's index in kLengthBase.
constexpr std::array<std::uint8_t, kMaxMatch + 1> kLengthCode = [] {
    std::array<std::uint8_t, kMaxMatch + 1> code{};
    // Each base overwrites the tail left by the one before, so a length ends with the last index
    // whose base does not exceed it: 14 gets index 9 (base 13), and 258 gets 28, not 27.
    for (std::size_t c = 0; c < kLengthBase.size(); ++c)
        for (std::size_t l = kLengthBase[c]; l <= kMaxMatch; ++l) code[l] = std::uint8_t(c);
    return code;
}();

// Distance 1..32768 to its code: distances up to 256 one by one, farther ones by 128s.
constexpr std::array<std::uint8_t, 512> kDistCodeTable = [] {
    std::array<std::uint8_t, 512> code{};
    std::size_t c = 0;
    for (std::size_t d = 1; d <= kWindow; ++d) {
        if (c + 1 < kDistBase.size() && d >= kDistBase[c + 1]) ++c;
        // From 257 on, each code covers whole steps of 128, so a cell never has to hold two codes:
        // distances 257 to 384 all fall in cell 258 with code 16.
        code[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)] = std::uint8_t(c);
    }
    return code;
}();
// The distance must be 1 to 32768; zero would wrap round to an index far outside the table.
constexpr int DistCode(std::uint32_t d) {
    return kDistCodeTable[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)];
}

// [SECTION] Huffman codes ------------------------------------------------------------------------

struct Code {
    std::uint16_t bits = 0;  // already reversed: deflate sends a code's top bit first
    std::uint8_t length = 0;
};

// Code lengths of at most `limit` bits for the frequencies. At least two symbols get a code, so
// that every code is complete, which every decoder accepts.
void BuildLengths(std::span<const std::uint32_t> freq, int limit, std::span<std::uint8_t> lengths) {
    const int n = int(freq.size());
    std::vector<std::uint32_t> f(freq.begin(), freq.end());
    // Missing symbols are filled in from the low end, and only in the copy. A block without
    // matches gives distance codes 0 and 1 one bit each, while the caller's counts, and so its
    // cost sums, stay true.
    for (int i = 0, used = int(std::count_if(f.begin(), f.end(), [](auto v) { return v; }));
         used < 2 && i < n; ++i)
        if (!f[i]) f[i] = 1, ++used;
    std::vector<int> leaves;
    for (int i = 0; i < n; ++i)
        if (f[i]) leaves.push_back(i);
    const int m = int(leaves.size());
    // Nodes 0..m-1 are the leaves by weight, m.. the joins in the order made (their weights never
    // decrease), so the two lightest are always at the front of one of two queues.
    std::vector<std::uint64_t> weight(std::size_t(2 * m - 1));
    std::vector<int> left(std::size_t(m - 1)), right(std::size_t(m - 1)), depth(weight.size());
    for (;;) {
        std::sort(leaves.begin(), leaves.end(), [&](int a, int b) { return f[a] < f[b]; });
        for (int i = 0; i < m; ++i) weight[std::size_t(i)] = f[std::size_t(leaves[std::size_t(i)])];
        int nextLeaf = 0, nextJoin = m;
        // `made` is the number of nodes built so far, so nextJoin == made means no join is
        // waiting. On equal weights a leaf goes first, which keeps the tree shallow.
        auto take = [&](int made) {
            if (nextLeaf < m && (nextJoin == made ||
                                 weight[std::size_t(nextLeaf)] <= weight[std::size_t(nextJoin)]))
                return nextLeaf++;
            return nextJoin++;
        };
        for (int j = m; j < 2 * m - 1; ++j) {
            const int a = take(j), b = take(j);
            left[std::size_t(j - m)] = a, right[std::size_t(j - m)] = b;
            weight[std::size_t(j)] = weight[std::size_t(a)] + weight[std::size_t(b)];
        }
        depth[std::size_t(2 * m - 2)] = 0;
        int deepest = 0;
        // A join has a higher index than its two children, so walking down from the root sets a
        // parent's depth before it is read.
        for (int j = 2 * m - 2; j >= m; --j) {
            const int d = depth[std::size_t(j)] + 1;
            depth[std::size_t(left[std::size_t(j - m)])] = d;
            depth[std::size_t(right[std::size_t(j - m)])] = d;
            deepest = std::max(deepest, d);
        }
        // The loop ends because repeated halving takes the used weights to 1, where 286 leaves are
        // at most 9 deep and 19 at most 5. The | 1 keeps a used symbol from dropping to zero: 1,
        // 1, 2, 3, 5 become 1, 1, 1, 1, 3.
        if (deepest <= limit) break;
        // Too deep: flatten the weights and build again.
        for (std::uint32_t& v : f)
            if (v) v = (v >> 1) | 1;
    }
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    for (int i = 0; i < m; ++i)
        lengths[std::size_t(leaves[std::size_t(i)])] = std::uint8_t(depth[std::size_t(i)]);
}

// The canonical codes for the lengths.
void AssignCodes(std::span<const std::uint8_t> lengths, std::span<Code> codes) {
    std::array<std::uint16_t, 16> count{}, next{};
    for (std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    // A length's first code is one past the last code of the length before, with a zero appended.
    // Lengths 2, 1, 3, 3 give the symbols 10, 0, 110 and 111.
    for (int l = 1, code = 0; l < 16; ++l)
        next[std::size_t(l)] = std::uint16_t(code = (code + count[std::size_t(l - 1)]) << 1);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        codes[s] = {};
        if (!l) continue;
        std::uint32_t code = next[std::size_t(l)]++, reversed = 0;
        // PutBits sends the lowest bit first, so 110 is kept as 011.
        for (int b = 0; b < l; ++b) reversed |= ((code >> b) & 1u) << (l - 1 - b);
        codes[s] = {std::uint16_t(reversed), std::uint8_t(l)};
    }
}

std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
    std::size_t n = 0;
    for (; n + 8 <= max; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // With little-endian loads the lowest set bit of the XOR lies in the first differing byte:
        // a difference at byte 3 leaves 24 to 31 zero bits, and dividing by 8 gives 3.
        if (x != y) return n + std::size_t(std::countr_zero(x ^ y) / 8);
    }
    while (n < max && a[n] == b[n]) ++n;
    return n;
}

constexpr int kHashBits = 15;
// Reads four bytes, so the caller checks that they are there. Different bytes may share a slot;
// MatchLength compares the real ones, so a clash can cost a match but not make a wrong one.
std::uint32_t Hash4(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
}

}  // namespace

// [SECTION] The writer ---------------------------------------------------------------------------

Deflater::Deflater(std::vector<std::uint8_t>& out) : out_(out), hash_(std::size_t{1} << kHashBits) {
    pending_.reserve(kBlockSymbols + 1024);
}

void Deflater::Parse(std::span<const std::uint8_t> bytes, int unit, DeflateParse& parse) {
    const std::uint8_t* b = bytes.data();
    const std::size_t n = bytes.size();
    parse.symbols.clear();
    parse.length = n;
    parse.adler = std::uint32_t(adler32_z(1, b, n));
    // Table entries are 32-bit, so the numbering restarts before it would overflow. The table must
    // be emptied with it, or old entries above the new base_ would pass for positions in this
    // piece.
    if (n >= std::size_t(UINT32_MAX) - base_) {
        std::fill(hash_.begin(), hash_.end(), 0u);
        base_ = 0;
    }
    const std::size_t step = std::size_t(std::max(unit, 1));
    std::size_t lastDistance = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t most = std::min(kMaxMatch, n - i);
        std::size_t bestLength = 0, bestDistance = 0;
        // d > i keeps a match inside the piece. Only a strictly longer match replaces the best so
        // far, so on a tie the candidate tried first stays.
        auto consider = [&](std::size_t d) {
            if (d == 0 || d > i || d > kWindow || d == bestDistance) return;
            const std::size_t l = MatchLength(b + i, b + i - d, most);
            if (l > bestLength) bestLength = l, bestDistance = d;
        };
        if (most >= 3) {
            // The distance of the last match first: a pattern's period, once found, goes on.
            consider(lastDistance);
            if (bestLength < most) consider(1);
            if (bestLength < most) consider(step);
            // Hash4 needs four bytes. Positions inside a match, or already matched to the full
            // length, are not entered, so later matches cannot be found through them.
            if (bestLength < most && most >= 4) {
                std::uint32_t& slot = hash_[Hash4(b + i)];
                const std::uint32_t seen = slot;
                slot = base_ + std::uint32_t(i) + 1;
                // Entries of earlier pieces are at most base_, so this test drops them without
                // clearing the table. With base_ 1000, position 5 is stored as 1006; found again
                // at position 20 it gives distance 15. The + 1 lets 0 mean empty.
                if (seen > base_) consider(i - (seen - 1 - base_));
            }
        }
        if (bestLength >= 3) {
            // Length 258 needs nine bits and distance 32768 sixteen, so the fields do not overlap.
            // Length 10 at distance 4 is 0x800A0004.
            parse.symbols.push_back(DeflateParse::kMatch | std::uint32_t(bestLength) << 16 |
                                    std::uint32_t(bestDistance));
            i += bestLength;
            lastDistance = bestDistance;
        } else {
            parse.symbols.push_back(b[i]);
            ++i;
        }
    }
    base_ += std::uint32_t(n);
}

// The symbols are copied, so the parse may be reused or changed afterwards. A piece is not split
// between blocks, so a block can run past kBlockSymbols.
void Deflater::Add(const DeflateParse& parse) {
    pending_.insert(pending_.end(), parse.symbols.begin(), parse.symbols.end());
    if (pending_.size() >= kBlockSymbols) WriteBlock(false);
}

void Deflater::Finish() {
    // Written even when nothing waits, since the stream needs a block marked as last. Alone in a
    // stream, an empty one takes 3 header bits and a 7-bit end code, then 6 bits of padding: two
    // bytes.
    WriteBlock(true);
    if (bitCount_ > 0) PutBits(0, (8 - bitCount_ % 8) % 8);
    FlushBits();
}

// `value` must have no bits set beyond `count`, or they would spoil what follows. Fewer than 32
// bits wait between calls, so up to 32 more fit and one word out is enough; the largest call here
// is 28, a 15-bit distance code with 13 extra bits.
void Deflater::PutBits(std::uint64_t value, int count) {
    bits_ |= value << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 32) {
        const std::uint32_t word = std::uint32_t(bits_);
        const std::uint8_t bytes[4] = {std::uint8_t(word), std::uint8_t(word >> 8),
                                       std::uint8_t(word >> 16), std::uint8_t(word >> 24)};
        out_.insert(out_.end(), bytes, bytes + 4);
        bits_ >>= 32;
        bitCount_ -= 32;
    }
}

// A part of a byte goes out as a whole one, so this belongs at the end of the stream only.
void Deflater::FlushBits() {
    for (; bitCount_ > 0; bitCount_ -= 8, bits_ >>= 8) out_.push_back(std::uint8_t(bits_));
    bitCount_ = 0;
    bits_ = 0;
}

// Goes over the queue twice, first to count and price, then to write. Bits left from the block
// before stay in the buffer, as these blocks need not start on a byte.
void Deflater::WriteBlock(bool last) {
    std::array<std::uint32_t, kLitLenCodes> litFreq{};
    std::array<std::uint32_t, kDistCodes> distFreq{};
    std::uint64_t extraBits = 0;
    for (std::uint32_t s : pending_) {
        if (!(s & DeflateParse::kMatch)) {
            ++litFreq[s];
            continue;
        }
        const int lc = kLengthCode[(s >> 16) & 0x1FF], dc = DistCode(s & 0xFFFF);
        ++litFreq[std::size_t(257 + lc)];
        ++distFreq[std::size_t(dc)];
        extraBits += kLengthExtra[std::size_t(lc)] + kDistExtra[std::size_t(dc)];
    }
    litFreq[kEndOfBlock] = 1;

    // The dynamic codes and what their block would cost.
    std::array<std::uint8_t, kLitLenCodes + kDistCodes> lengths{};
    BuildLengths(litFreq, 15, std::span(lengths).first(kLitLenCodes));
    BuildLengths(distFreq, 15, std::span(lengths).subspan(kLitLenCodes));
    // Trailing unused symbols are not sent, down to the format's least counts of 257 and 1.
    int litCount = kLitLenCodes, distCount = kDistCodes;
    while (litCount > 257 && !lengths[std::size_t(litCount - 1)]) --litCount;
    while (distCount > 1 && !lengths[std::size_t(kLitLenCodes + distCount - 1)]) --distCount;
    // Both code lengths, one after the other, run-length coded with the code-length code.
    std::vector<std::uint8_t> all(lengths.begin(), lengths.begin() + litCount);
    all.insert(all.end(), lengths.begin() + kLitLenCodes,
               lengths.begin() + kLitLenCodes + distCount);
    struct Run {
        std::uint8_t symbol, extra;
    };
    std::vector<Run> runs;
    // 140 zeros become an 18 for 138 of them and two single zeros. Nine lengths of 8 become 8, a
    // 16 for six copies, then 8 and 8, as two are too few for a 16. A run may cross from the
    // literal lengths into the distance lengths.
    for (std::size_t i = 0; i < all.size();) {
        const std::uint8_t v = all[i];
        std::size_t same = 1;
        while (i + same < all.size() && all[i + same] == v) ++same;
        if (v == 0 && same >= 11) {
            const std::size_t k = std::min<std::size_t>(same, 138);
            runs.push_back({18, std::uint8_t(k - 11)});
            i += k;
        } else if (v == 0 && same >= 3) {
            runs.push_back({17, std::uint8_t(same - 3)});
            i += same;
        } else {
            runs.push_back({v, 0});
            ++i;
            for (std::size_t rest = same - 1; rest >= 3;) {
                const std::size_t k = std::min<std::size_t>(rest, 6);
                runs.push_back({16, std::uint8_t(k - 3)});
                i += k, rest -= k;
            }
        }
    }
    std::array<std::uint32_t, kCodeLenCodes> clFreq{};
    for (const Run& r : runs) ++clFreq[r.symbol];
    std::array<std::uint8_t, kCodeLenCodes> clLengths{};
    // Each of these lengths is sent in three bits, so 7 is the limit.
    BuildLengths(clFreq, 7, clLengths);
    int clCount = kCodeLenCodes;
    while (clCount > 4 && !clLengths[kCodeLenOrder[std::size_t(clCount - 1)]]) --clCount;

    constexpr std::array<std::uint8_t, kCodeLenCodes> kRunExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 2, 3, 7};
    // Symbols that got a code only to make it complete have a count of zero and add nothing to
    // these sums.
    std::uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * std::uint64_t(clCount) + extraBits;
    for (const Run& r : runs) dynamicBits += clLengths[r.symbol] + kRunExtra[r.symbol];
    std::uint64_t fixedBits = 3 + extraBits;
    for (int s = 0; s < kLitLenCodes; ++s) {
        dynamicBits += std::uint64_t(litFreq[std::size_t(s)]) * lengths[std::size_t(s)];
        fixedBits += std::uint64_t(litFreq[std::size_t(s)]) * (s < 144   ? 8
                                                               : s < 256 ? 9
                                                               : s < 280 ? 7
                                                                         : 8);
    }
    for (int s = 0; s < kDistCodes; ++s) {
        dynamicBits +=
            std::uint64_t(distFreq[std::size_t(s)]) * lengths[std::size_t(kLitLenCodes + s)];
        fixedBits += std::uint64_t(distFreq[std::size_t(s)]) * 5;
    }

    const bool fixed = fixedBits <= dynamicBits;
    if (fixed) {
        // The fixed lengths overwrite the dynamic ones, so the symbols are written the same way
        // for both. litCount, distCount and the runs still describe the dynamic code and are used
        // only for it.
        for (int s = 0; s < kLitLenCodes; ++s)
            lengths[std::size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < kDistCodes; ++s) lengths[std::size_t(kLitLenCodes + s)] = 5;
    }
    // The fixed code has two lengths more than any block uses, and they shift the longest codes.
    std::array<std::uint8_t, kLitLenCodes + 2> litLengths{};
    std::copy_n(lengths.begin(), kLitLenCodes, litLengths.begin());
    // With these two, 152 symbols have 8 bits and the 9-bit codes start at (48 + 152) * 2 = 400;
    // without them they would start at 396, and decoders would read other literals.
    if (fixed) litLengths[kLitLenCodes] = litLengths[kLitLenCodes + 1] = 8;
    std::array<Code, kLitLenCodes + 2> litCodes;
    std::array<Code, kDistCodes> distCodes;
    AssignCodes(litLengths, litCodes);
    AssignCodes(std::span(lengths).subspan(kLitLenCodes), distCodes);

    PutBits(last ? 1 : 0, 1);
    PutBits(fixed ? 1 : 2, 2);
    if (!fixed) {
        std::array<Code, kCodeLenCodes> clCodes;
        AssignCodes(clLengths, clCodes);
        PutBits(std::uint32_t(litCount - 257), 5);
        PutBits(std::uint32_t(distCount - 1), 5);
        PutBits(std::uint32_t(clCount - 4), 4);
        for (int i = 0; i < clCount; ++i) PutBits(clLengths[kCodeLenOrder[std::size_t(i)]], 3);
        for (const Run& r : runs) {
            PutBits(clCodes[r.symbol].bits, clCodes[r.symbol].length);
            if (kRunExtra[r.symbol]) PutBits(r.extra, kRunExtra[r.symbol]);
        }
    }
    for (std::uint32_t s : pending_) {
        if (!(s & DeflateParse::kMatch)) {
            PutBits(litCodes[s].bits, litCodes[s].length);
            continue;
        }
        const std::uint32_t length = (s >> 16) & 0x1FF, distance = s & 0xFFFF;
        const int lc = kLengthCode[length], dc = DistCode(distance);
        const Code& l = litCodes[std::size_t(257 + lc)];
        // The extra bits sit above the code and so follow it in the stream. In the same way,
        // distance 300 below is code 16 with 300 - 257 = 43 in seven bits.
        PutBits(l.bits | std::uint64_t(length - kLengthBase[std::size_t(lc)]) << l.length,
                l.length + kLengthExtra[std::size_t(lc)]);
        const Code& d = distCodes[std::size_t(dc)];
        PutBits(d.bits | std::uint64_t(distance - kDistBase[std::size_t(dc)]) << d.length,
                d.length + kDistExtra[std::size_t(dc)]);
    }
    PutBits(litCodes[kEndOfBlock].bits, litCodes[kEndOfBlock].length);
    pending_.clear();
}

}  // namespace exporter
