// Writes the program's bitmaps, icon and dialog template into a folder:
//   karolux_mkres <folder>
// The files are committed in resources/; a test runs this again and compares.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "tools/mkres_image.h"

namespace mkres {

Bytes BmpFile(const Bytes& dib) {
    // The pixels start after the header and the colour table.
    const std::uint32_t bits = dib[14];
    const std::uint32_t used = dib[32] | (dib[33] << 8);
    const std::uint32_t colours = used ? used : (1u << bits);
    Bytes out;
    Put8(out, 'B');
    Put8(out, 'M');
    Put32(out, std::uint32_t(14 + dib.size()));
    Put32(out, 0);
    Put32(out, 14 + 40 + colours * 4);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace mkres

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: karolux_mkres <folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        mkres::WritePatterns(dir);
        mkres::WritePictures(dir);
        mkres::WriteIcon(dir);
        mkres::WriteDialog(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "karolux_mkres: %s\n", e.what());
        return 1;
    }
    return 0;
}
