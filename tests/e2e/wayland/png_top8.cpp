// Writes a PNG's samples reduced to 8 bits by keeping each one's top eight bits, which is what a
// compositor's 8-bit output shows of a 10-bit frame: a code v of the exporter's 16-bit images
// (v * 64 + v / 16) becomes v / 4. An 8-bit image is copied as it is.
//
//   png_top8 IN.png OUT.png
//
// Exits 0 when written, 2 when IN cannot be read or OUT cannot be written.
#include <png.h>

#include <cstdio>

namespace {

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

struct Reader {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};
struct Writer {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "png_top8: cannot %s %s\n", what, path);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_top8 IN.png OUT.png\n");
        return 2;
    }
    const File in{std::fopen(argv[1], "rb")};
    if (!in.f) return Fail("open", argv[1]);
    Reader r;
    png_structp reader = r.png;
    png_infop info = r.info;
    if (!info) return Fail("read", argv[1]);
    if (setjmp(png_jmpbuf(reader))) return Fail("read", argv[1]);
    png_init_io(reader, in.f);
    // Strip 16 keeps the high byte: no rounding.
    png_read_png(reader, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA, nullptr);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(reader, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    png_bytepp rows = png_get_rows(reader, info);

    const File out{std::fopen(argv[2], "wb")};
    if (!out.f) return Fail("write", argv[2]);
    Writer wr;
    png_structp writer = wr.png;
    png_infop winfo = wr.info;
    if (!winfo) return Fail("write", argv[2]);
    if (setjmp(png_jmpbuf(writer))) return Fail("write", argv[2]);
    png_init_io(writer, out.f);
    png_set_IHDR(writer, winfo, w, h, 8, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(writer, winfo, rows);
    png_write_png(writer, winfo, PNG_TRANSFORM_IDENTITY, nullptr);
    return 0;
}
