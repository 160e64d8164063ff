/*
 * Repairs the directory header of a compiled help file in place. It reads the ITSF file header to
 * find the ITSP directory header, then scans every directory chunk for the PMGL listing chunk
 * whose previous-chunk link is -1. When that chunk's index differs from the header's first-listing
 * field, it writes the index there. Every check runs on a read-only stream, which is closed before
 * the file is reopened for writing, so any failure before the write leaves the file unchanged.
 */
#include "docbuilder/ChmDirectory.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace vellumark {

namespace {

// Little-endian: the byte at `at + 3` is shifted in first. For example, bytes 01 00 00 00 give 1.
// The caller must have read at least `at + 4` bytes.
std::uint32_t U32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The low 32 bits come first in the file, so the bytes at `at + 4` form the high half.
std::uint64_t U64(const std::vector<char>& b, std::size_t at) {
    return (static_cast<std::uint64_t>(U32(b, at + 4)) << 32) | U32(b, at);
}

bool Read(std::ifstream& in, std::uint64_t at, std::size_t size, std::vector<char>& out) {
    out.assign(size, '\0');
    // A short read sets failbit, and seekg on a failed stream does nothing, so the flags are
    // cleared before each seek.
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    // True only when all `size` bytes arrived; a file ending early gives false.
    return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(size)));
}

}  // namespace

bool MendChmDirectoryHead(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    // The file header: "ITSF", then (at 0x48) where the directory starts.
    std::vector<char> header;
    // 0x58 bytes covers the eight-byte directory offset at 0x48.
    if (!Read(in, 0, 0x58, header) || std::memcmp(header.data(), "ITSF", 4) != 0)
        return fail("not a compiled help file");
    const std::uint64_t directory = U64(header, 0x48);
    // The directory header: "ITSP", its length, the chunk size, the first listing chunk (0x20),
    // the number of chunks (0x2C).
    std::vector<char> itsp;
    if (!Read(in, directory, 0x54, itsp) || std::memcmp(itsp.data(), "ITSP", 4) != 0)
        return fail("no directory header");
    const std::uint32_t headerLength = U32(itsp, 0x08);
    const std::uint32_t chunkSize = U32(itsp, 0x10);
    const std::int32_t first = static_cast<std::int32_t>(U32(itsp, 0x20));
    const std::uint32_t chunks = U32(itsp, 0x2C);
    // The header must be at least the 0x54 bytes read, and each chunk at least the 0x14 bytes read
    // from it. The caps bound the loop count and chunk offsets.
    if (headerLength < 0x54 || chunkSize < 0x14 || chunkSize > (1u << 20) || chunks > (1u << 20))
        return fail("a directory header out of range");
    // The chain: the listing chunk ("PMGL") without a previous one (-1 at 0x0C) is its head.
    std::int32_t head = -1;
    std::vector<char> chunk;
    for (std::uint32_t i = 0; i < chunks; ++i) {
        // Chunk i starts after the header. For example, with a length of 0x54 and chunks of
        // 0x1000, chunk 2 is at directory + 0x2054.
        if (!Read(in, directory + headerLength + std::uint64_t{i} * chunkSize, 0x14, chunk))
            return fail("a directory chunk is missing");
        if (std::memcmp(chunk.data(), "PMGL", 4) != 0) continue;
        if (static_cast<std::int32_t>(U32(chunk, 0x0C)) == -1) {
            // A second chain head makes the right value ambiguous, so nothing is written.
            if (head != -1) return fail("two listing chains");
            head = static_cast<std::int32_t>(i);
        }
    }
    if (head == -1) return fail("no listing chunk");
    // Already correct: the file is not opened for writing.
    if (head == first) return true;
    in.close();
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // Little-endian again: head 1 is written as 01 00 00 00.
    const char bytes[4] = {static_cast<char>(head & 0xFF), static_cast<char>((head >> 8) & 0xFF),
                           static_cast<char>((head >> 16) & 0xFF),
                           static_cast<char>((head >> 24) & 0xFF)};
    out.seekp(static_cast<std::streamoff>(directory + 0x20));
    // The flush makes a failed write show up before true is returned.
    if (!out.write(bytes, 4) || !out.flush()) return fail("cannot write the directory header");
    return true;
}

}  // namespace vellumark
