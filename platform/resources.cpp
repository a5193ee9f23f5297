// Modules of embedded resources and what is read out of them: bitmaps by name, icon images, and
// dialog templates. Every reader checks each length before it reads, so a malformed or truncated
// resource gives nothing rather than a read beyond its end.
//
// [SECTION] Modules
// [SECTION] Bytes
// [SECTION] Bitmaps
// [SECTION] Icons
// [SECTION] Dialog templates
#include "platform/resources.h"

#include <cstring>
#include <mutex>
#include <string_view>

namespace platform {

// [SECTION] Modules ------------------------------------------------------------------------------

namespace {

// Instance handles are the module's place in the registry plus this, so that 0 is never one.
constexpr HINSTANCE kFirstInstance = 0x0100;

struct Registry {
    std::mutex mutex;
    std::vector<std::span<const Resource>> modules;
};
Registry& Modules() {
    static Registry registry;
    return registry;
}

std::span<const Resource> ModuleOf(HINSTANCE instance) {
    Registry& r = Modules();
    std::lock_guard lock(r.mutex);
    if (instance < kFirstInstance || instance - kFirstInstance >= int(r.modules.size())) return {};
    return r.modules[instance - kFirstInstance];
}

}  // namespace

HINSTANCE RegisterModule(std::span<const Resource> resources) {
    Registry& r = Modules();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.modules.size(); ++i)
        if (r.modules[i].data() == resources.data() && r.modules[i].size() == resources.size())
            return HINSTANCE(kFirstInstance + i);
    r.modules.push_back(resources);
    return HINSTANCE(kFirstInstance + r.modules.size() - 1);
}

std::span<const std::uint8_t> FindResource(HINSTANCE instance, WORD type, WORD number) {
    for (const Resource& res : ModuleOf(instance))
        if (res.type == type && res.number == number) return res.bytes;
    return {};
}

// [SECTION] Bytes --------------------------------------------------------------------------------

namespace {

// A cursor over little-endian bytes that fails, and stays failed, instead of reading past the end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes, std::size_t at = 0)
        : bytes_(bytes), at_(at), ok_(at <= bytes.size()) {}
    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }

    std::uint8_t U8() { return std::uint8_t(Take(1)); }
    std::uint16_t U16() { return std::uint16_t(Take(2)); }
    std::uint32_t U32() { return Take(4); }
    std::int16_t I16() { return std::int16_t(U16()); }
    std::int32_t I32() { return std::int32_t(U32()); }
    // A NUL-terminated string; fails when the terminator is missing.
    std::string String() {
        if (!ok_) return {};
        const auto rest = bytes_.subspan(at_);
        if (rest.empty()) return Fail(), std::string{};
        const void* nul = std::memchr(rest.data(), 0, rest.size());
        if (!nul) return Fail(), std::string{};
        const std::size_t n = std::size_t(static_cast<const std::uint8_t*>(nul) - rest.data());
        std::string s(reinterpret_cast<const char*>(rest.data()), n);
        at_ += n + 1;
        return s;
    }
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        if (!ok_ || bytes_.size() - at_ < n) return Fail(), std::span<const std::uint8_t>{};
        const auto s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }

  private:
    void Fail() { ok_ = false; }
    std::uint32_t Take(std::size_t n) {
        const auto s = Bytes(n);
        std::uint32_t v = 0;
        for (std::size_t i = s.size(); i-- > 0;) v = (v << 8) | s[i];
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
    bool ok_;
};

// [SECTION] Bitmaps ------------------------------------------------------------------------------

// A bitmap decodes whole; an icon image only its colour rows, which its height counts twice.
std::optional<DibPixels> Decode(std::span<const std::uint8_t> dib, bool icon) {
    Reader in(dib);
    const std::uint32_t headerSize = in.U32();
    const std::int32_t width = in.I32();
    const std::int32_t height = in.I32();
    const std::uint16_t planes = in.U16();
    const std::uint16_t bits = in.U16();
    const std::uint32_t compression = in.U32();
    in.U32();  // image size: may be 0 for uncompressed bitmaps, so the rows are measured instead
    in.U32();  // resolution
    in.U32();
    std::uint32_t used = in.U32();
    if (!in.ok() || headerSize < 40 || planes != 1 || (bits != 4 && bits != 8) || compression != 0)
        return std::nullopt;
    // Rows stored top row first (a negative height) are not supported.
    if (width < 1 || width > 32767 || height < 1 || height > 32767) return std::nullopt;
    if (used == 0) used = 1u << bits;
    if (used > (1u << bits)) return std::nullopt;

    Reader colours(dib, headerSize);
    std::vector<COLORREF> palette(used);
    for (COLORREF& c : palette) {
        const std::uint8_t b = colours.U8(), g = colours.U8(), r = colours.U8();
        colours.U8();
        c = RGB(r, g, b);
    }
    if (!colours.ok()) return std::nullopt;

    // An icon image's height counts its colour rows and its mask; the colour rows come first.
    const int rows = icon ? height / 2 : height;
    if (rows < 1) return std::nullopt;
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    const auto image = colours.Bytes(stride * std::size_t(rows));
    if (!colours.ok()) return std::nullopt;

    DibPixels out;
    out.width = width;
    out.height = rows;
    out.pixels.resize(std::size_t(width) * rows);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = image.data() + std::size_t(rows - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15u;
            if (index >= used) return std::nullopt;
            out.pixels[std::size_t(y) * width + x] = palette[index];
        }
    }
    return out;
}

// The bitmap number the module's name table gives `name`, or 0. Entries: length (16 bits, itself
// included), type, number with the top bit set, the type's name and the name, both NUL-terminated;
// a zero length ends the table.
WORD BitmapNumber(std::span<const Resource> module, std::string_view name) {
    for (const Resource& table : module) {
        if (table.type != RT_NAMETABLE) continue;
        std::size_t at = 0;
        while (true) {
            Reader in(table.bytes, at);
            const std::uint16_t length = in.U16();
            if (!in.ok() || length == 0) break;
            const std::uint16_t type = in.U16();
            const std::uint16_t number = in.U16();
            in.String();  // the type's name
            const std::string entryName = in.String();
            if (!in.ok() || length < in.at() - at || table.bytes.size() - at < length) break;
            if (type == RT_BITMAP && (number & 0x8000) && entryName == name)
                return WORD(number & 0x7FFF);
            at += length;
        }
    }
    return 0;
}

}  // namespace

std::optional<DibPixels> DecodeDib(std::span<const std::uint8_t> dib) {
    return Decode(dib, false);
}

HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
    const std::span<const Resource> module = ModuleOf(instance);
    const WORD number = name ? BitmapNumber(module, name) : 0;
    HBITMAP bitmap = 0;
    if (number) {
        if (auto dib = DecodeDib(FindResource(instance, RT_BITMAP, number)))
            bitmap = CreateBitmapFromPixels(dib->width, dib->height, dib->pixels);
    }
    // The name cannot be logged as a number; the bitmap's number says which it was.
    RecordCall(Call{"LoadBitmap", {instance, number}, bitmap});
    return bitmap;
}

// [SECTION] Icons --------------------------------------------------------------------------------

std::span<const std::uint8_t> FindIconImage(HINSTANCE instance, WORD groupNumber) {
    // A group: reserved 0, type 1, count, then 14-byte entries ending in the image's number.
    Reader in(FindResource(instance, RT_GROUP_ICON, groupNumber));
    const std::uint16_t reserved = in.U16(), type = in.U16(), count = in.U16();
    in.Bytes(12);
    const std::uint16_t image = in.U16();
    if (!in.ok() || reserved != 0 || type != 1 || count < 1) return {};
    return FindResource(instance, RT_ICON, image);
}

std::optional<DibPixels> DecodeIconImage(std::span<const std::uint8_t> image) {
    return Decode(image, true);
}

// [SECTION] Dialog templates ---------------------------------------------------------------------

namespace {

// A name, or 0xFF and a 16-bit number.
void NameOrNumber(Reader& in, std::string& name, WORD& number) {
    if (Reader peek = in; peek.U8() == 0xFF && peek.ok()) {
        in.U8();
        number = in.U16();
    } else {
        name = in.String();
    }
}

}  // namespace

DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    DialogTemplate t;
    t.style = in.U32();
    const std::uint8_t count = in.U8();
    t.x = in.I16();
    t.y = in.I16();
    t.cx = in.I16();
    t.cy = in.I16();
    NameOrNumber(in, t.menu, t.menuNumber);
    t.className = in.String();
    t.caption = in.String();
    if (t.style & DS_SETFONT) {
        t.pointSize = in.U16();
        t.faceName = in.String();
    }
    for (int i = 0; i < count && in.ok(); ++i) {
        DialogItemTemplate item;
        item.x = in.I16();
        item.y = in.I16();
        item.cx = in.I16();
        item.cy = in.I16();
        item.id = in.U16();
        item.style = in.U32();
        if (Reader peek = in; peek.U8() & 0x80) {
            item.classId = in.U8();
        } else {
            item.className = in.String();
        }
        NameOrNumber(in, item.text, item.textNumber);
        const std::uint8_t extra = in.U8();
        const auto data = in.Bytes(extra);
        item.creationData.assign(data.begin(), data.end());
        t.items.push_back(std::move(item));
    }
    if (!in.ok()) return DialogTemplate{};
    t.valid = true;
    return t;
}

}  // namespace platform
