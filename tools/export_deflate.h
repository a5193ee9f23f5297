// A deflate (RFC 1951) writer made for pictures whose rows repeat: each distinct piece of input is
// parsed into literals and matches once, and every later copy of it replays that parse, so a row
// that comes back costs a few dozen symbols instead of a pass over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace exporter {

// The parse of one piece of input. Its matches reach only inside the piece, so it stays valid
// wherever in the stream the piece is repeated.
struct DeflateParse {
    // A literal byte is its value; a match is kMatch | length << 16 | distance.
    static constexpr std::uint32_t kMatch = 0x8000'0000u;
    std::vector<std::uint32_t> symbols;
    std::uint32_t adler = 1;  // Adler-32 of the piece's bytes, for the zlib stream's trailer
    std::size_t length = 0;
};

class Deflater {
  public:
    // Compressed bytes are appended to `out`; the caller may take them away between calls.
    explicit Deflater(std::vector<std::uint8_t>& out);

    // Parses `bytes` (any length) on their own. `unit` is a distance worth trying first at every
    // position besides a hash lookup: the bytes of one pixel.
    void Parse(std::span<const std::uint8_t> bytes, int unit, DeflateParse& parse);
    // Appends the parsed piece to the stream; a block is written whenever enough symbols wait.
    void Add(const DeflateParse& parse);
    // Writes the last block and pads the stream to a whole byte.
    void Finish();

  private:
    void WriteBlock(bool last);
    void PutBits(std::uint64_t value, int count);
    void FlushBits();

    std::vector<std::uint8_t>& out_;
    std::vector<std::uint32_t> pending_;
    std::vector<std::uint32_t> hash_;  // position + 1 in the current piece's numbering, or older
    std::uint32_t base_ = 0;           // numbering of the current piece's first byte
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
};

}  // namespace exporter
