// Fonts and text: font matching through fontconfig, glyphs through FreeType, and DrawText's
// line breaking and drawing.
//
// [SECTION] Handles and the font record
// [SECTION] Matching a font
// [SECTION] Glyphs
// [SECTION] Breaking lines
// [SECTION] DrawText and the context
#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/surface.h"

namespace platform {

// [SECTION] Handles and the font record ----------------------------------------------------------

namespace {

struct FtLibraryClose {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FtFaceClose {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FcPatternClose {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FtLibrary = std::unique_ptr<FT_LibraryRec_, FtLibraryClose>;
using FtFace = std::unique_ptr<FT_FaceRec_, FtFaceClose>;
struct FcConfigClose {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternClose>;
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigClose>;

// One horizontal run of set pixels, relative to the pen position on the baseline.
struct Run {
    std::int32_t y, x0, x1;
};
struct Glyph {
    std::int32_t advance = 0;
    std::vector<Run> runs;
};

constexpr int kDefaultCellHeight = 12;

}  // namespace

struct FontData {
    // Each font has its own library, so fonts may live on different threads.
    FtLibrary library;
    FtFace face;
    FontMetrics metrics;
    mutable std::mutex mutex;  // guards the face and the cache
    mutable std::unordered_map<char32_t, Glyph> glyphs;
};

const FontMetrics& MetricsOf(const FontData& font) {
    return font.metrics;
}

// [SECTION] Matching a font ----------------------------------------------------------------------

namespace {

// The generic family fontconfig knows for a LOGFONT family, tried after the face name.
const char* GenericFamily(std::uint8_t pitchAndFamily) {
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return "monospace";
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return "serif";
        case FF_MODERN:
            return "monospace";
        case FF_SCRIPT:
            return "cursive";
        case FF_DECORATIVE:
            return "fantasy";
        default:
            return "sans-serif";
    }
}

struct MatchedFile {
    std::string path;
    int index = 0;
    std::string family, style;
};

// The system's font configuration, loaded once a thread and released with it rather than left
// to the library's process-wide default.
FcConfig* Config() {
    thread_local FcConfigPtr config{FcInitLoadConfigAndFonts()};
    return config.get();
}

std::optional<MatchedFile> FindFontFile(const LOGFONT& lf) {
    FcConfig* config = Config();
    if (!config) return std::nullopt;
    FcPatternPtr pattern{FcPatternCreate()};
    if (!pattern) return std::nullopt;
    const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    auto* p = pattern.get();
    if (!face.empty())
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddString(p, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(GenericFamily(lf.lfPitchAndFamily)));
    // Lighter than regular asks for regular: strokes thinner than a pixel break up in monochrome
    // glyphs, and the screen faces a LOGFONT names had no lighter weight to offer.
    const int weight = std::clamp<int>(lf.lfWeight, 400, 1000);
    FcPatternAddDouble(p, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(p, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(config, p, FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(p);

    FcResult result = FcResultNoMatch;
    FcPatternPtr match{FcFontMatch(config, p, &result)};
    if (!match) return std::nullopt;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    MatchedFile out;
    out.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &out.index);
    FcChar8* s = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &s) == FcResultMatch)
        out.family = reinterpret_cast<const char*>(s);
    if (FcPatternGetString(match.get(), FC_STYLE, 0, &s) == FcResultMatch)
        out.style = reinterpret_cast<const char*>(s);
    return out;
}

// The font's cell in design units: the extent Windows fonts declare for their lines, else the
// face's own ascender and descender.
std::pair<double, double> DesignCell(FT_Face face) {
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return {double(os2->usWinAscent), double(os2->usWinDescent)};
    if (face->ascender - face->descender > 0)
        return {double(face->ascender), -double(face->descender)};
    return {0.8 * face->units_per_EM, 0.2 * face->units_per_EM};
}

}  // namespace

std::shared_ptr<const FontData> MatchFont(const LOGFONT& lf) {
    const auto file = FindFontFile(lf);
    if (!file) return nullptr;
    auto font = std::make_shared<FontData>();
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return nullptr;
    font->library.reset(lib);
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file->path.c_str(), file->index, &face)) return nullptr;
    font->face.reset(face);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    int cell = lf.lfHeight > 0 ? lf.lfHeight : kDefaultCellHeight;
    int ascent = 0;
    if (FT_IS_SCALABLE(face)) {
        const auto [asc, desc] = DesignCell(face);
        const double upem = face->units_per_EM ? face->units_per_EM : 2048.0;
        double em = cell * upem / (asc + desc);
        if (lf.lfHeight < 0) {
            em = -int(lf.lfHeight);
            cell = std::max(1, int(std::lround(em * (asc + desc) / upem)));
        }
        const auto em26 = std::max<FT_F26Dot6>(1, std::lround(em * 64));
        if (FT_Set_Char_Size(face, 0, em26, 72, 72)) return nullptr;
        ascent = int(std::lround(cell * asc / (asc + desc)));
    } else {
        // A bitmap-only face: the strike nearest the wanted cell.
        if (face->num_fixed_sizes <= 0) return nullptr;
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - cell) <
                std::abs(face->available_sizes[best].height - cell))
                best = i;
        if (FT_Select_Size(face, best)) return nullptr;
        cell = face->available_sizes[best].height;
        ascent = int(face->size->metrics.ascender >> 6);
    }
    font->metrics = {cell, ascent, file->family, file->style};
    return font;
}

// [SECTION] Glyphs -------------------------------------------------------------------------------

namespace {

// Code page 1252 from 0x80 to 0x9F; the holes map to themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t FromAnsi(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b};
}

const Glyph& GlyphOf(const FontData& font, char32_t code) {
    if (auto it = font.glyphs.find(code); it != font.glyphs.end()) return it->second;
    Glyph g;
    FT_Face face = font.face.get();
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (!FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
        const FT_GlyphSlot slot = face->glyph;
        g.advance = std::int32_t((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (unsigned row = 0; row < bm.rows; ++row) {
                const unsigned char* bits = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
                const std::int32_t y = std::int32_t(row) - slot->bitmap_top;
                for (unsigned col = 0; col < bm.width;) {
                    auto set = [&](unsigned c) { return (bits[c >> 3] >> (7 - (c & 7))) & 1; };
                    if (!set(col)) {
                        ++col;
                        continue;
                    }
                    const unsigned start = col;
                    while (col < bm.width && set(col)) ++col;
                    g.runs.push_back({y, slot->bitmap_left + std::int32_t(start),
                                      slot->bitmap_left + std::int32_t(col)});
                }
            }
        }
    }
    return font.glyphs.emplace(code, std::move(g)).first->second;
}

// [SECTION] Breaking lines -----------------------------------------------------------------------

struct Line {
    std::size_t begin, end;  // into the code points
    std::int32_t width;
};

// The lines of one paragraph (text between line breaks) within maxWidth. A break between words
// drops the spaces at it; a word that fits no line alone is cut, at least one character a line.
void WrapParagraph(const FontData& font, const std::vector<char32_t>& codes, std::size_t begin,
                   std::size_t end, std::int32_t maxWidth, std::vector<Line>& lines) {
    std::size_t start = begin;
    while (true) {
        std::int32_t width = 0;
        std::size_t breakAt = 0;  // end of the last whole word on this line, 0: none yet
        std::int32_t breakWidth = 0;
        std::size_t i = start;
        for (; i < end; ++i) {
            const std::int32_t advance = GlyphOf(font, codes[i]).advance;
            if (codes[i] == U' ') {
                if (i > start && codes[i - 1] != U' ') breakAt = i, breakWidth = width;
            } else if (i > start && width + advance > maxWidth) {
                break;
            }
            width += advance;
        }
        if (i == end) {
            lines.push_back({start, end, width});
            return;
        }
        if (breakAt > start) {
            lines.push_back({start, breakAt, breakWidth});
            start = breakAt;
            while (start < end && codes[start] == U' ') ++start;
            if (start == end) return;
        } else {
            lines.push_back({start, i, width});
            start = i;
        }
    }
}

std::vector<Line> BreakLines(const FontData& font, const std::vector<char32_t>& codes,
                             std::int32_t maxWidth, bool wordBreak) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < codes.size()) {
        std::size_t end = begin;
        while (end < codes.size() && codes[end] != U'\n' && codes[end] != U'\r') ++end;
        if (wordBreak) {
            WrapParagraph(font, codes, begin, end, maxWidth, lines);
        } else {
            std::int32_t width = 0;
            for (std::size_t i = begin; i < end; ++i) width += GlyphOf(font, codes[i]).advance;
            lines.push_back({begin, end, width});
        }
        // CR LF is one break; a break that ends the text starts no further line.
        if (end < codes.size() && codes[end] == U'\r' && end + 1 < codes.size() &&
            codes[end + 1] == U'\n')
            ++end;
        begin = end + 1;
    }
    return lines;
}

}  // namespace

// [SECTION] DrawText and the context
// -----------------------------------------------------------------------------

int DrawTextOn(Surface& surface, const FontData& font, const TextStyle& style,
               std::string_view text, RECT& r, UINT format) {
    std::lock_guard lock(font.mutex);
    std::vector<char32_t> codes(text.size());
    std::transform(text.begin(), text.end(), codes.begin(), FromAnsi);

    const std::int32_t lineHeight = font.metrics.height;
    const auto lines =
        BreakLines(font, codes, std::int32_t(r.right) - r.left, (format & DT_WORDBREAK) != 0);
    const std::int32_t height = std::int32_t(lines.size()) * lineHeight;

    if (format & DT_CALCRECT) {
        r.bottom = static_cast<std::int16_t>(r.top + height);
        if (lines.size() <= 1)
            r.right = static_cast<std::int16_t>(r.left + (lines.empty() ? 0 : lines[0].width));
        return height;
    }

    // Clipped to r; the surface clips what lies outside it.
    const std::int32_t cx0 = r.left, cy0 = r.top, cx1 = r.right, cy1 = r.bottom;
    if (cx0 >= cx1 || cy0 >= cy1) return height;

    const Paint ink{surface.PixelOf(style.text), nullptr};
    const Paint background{surface.PixelOf(style.background), nullptr};
    const std::int32_t left = r.left;
    std::int32_t top = r.top;
    for (const Line& line : lines) {
        const std::int32_t bottom = top + lineHeight;
        if (top >= cy1) break;
        if (bottom > cy0) {
            if (style.opaque)
                surface.FillBox(std::max(left, cx0), std::max(top, cy0),
                                std::min(left + line.width, cx1), std::min(bottom, cy1),
                                background);
            const std::int32_t baseline = top + font.metrics.ascent;
            std::int32_t pen = left;
            for (std::size_t i = line.begin; i < line.end && pen < cx1; ++i) {
                const Glyph& g = GlyphOf(font, codes[i]);
                for (const Run& run : g.runs) {
                    const std::int32_t y = baseline + run.y;
                    if (y < cy0 || y >= cy1) continue;
                    const std::int32_t x0 = std::max(pen + run.x0, cx0);
                    const std::int32_t x1 = std::min(pen + run.x1, cx1);
                    if (x0 < x1) surface.FillBox(x0, y, x1, y + 1, ink);
                }
                pen += g.advance;
            }
        }
        top = bottom;
    }
    return height;
}

namespace {

bool SameFont(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Font objects hold only their description, and the About dialog makes its font anew for every
// paint: the fonts matched last are kept, so a repaint does not open the font file again.
const FontData* CachedFont(const LOGFONT& lf) {
    struct Entry {
        LOGFONT lf;
        std::shared_ptr<const FontData> font;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::vector<Entry> cache;  // the most recent last
    auto it = std::find_if(cache.begin(), cache.end(),
                           [&](const Entry& e) { return SameFont(e.lf, lf); });
    if (it != cache.end()) {
        std::rotate(it, it + 1, cache.end());
        return cache.back().font.get();
    }
    auto font = MatchFont(lf);
    if (!font) return nullptr;
    if (cache.size() == kKept) cache.erase(cache.begin());
    cache.push_back({lf, std::move(font)});
    return cache.back().font.get();
}

}  // namespace

int DrawText(HDC hdc, const char* text, int length, RECT* rect, UINT format) {
    int height = 0;
    const RECT given = rect ? *rect : RECT{};
    ContextView view{};
    if (rect && GetContextView(hdc, view)) {
        const std::string_view chars = !text        ? std::string_view{}
                                       : length < 0 ? std::string_view{text}
                                                    : std::string_view{text, std::size_t(length)};
        if (const FontData* font = CachedFont(view.font ? *view.font : LOGFONT{}))
            height = DrawTextOn(*view.surface, *font, view.text, chars, *rect, format);
    }
    if (Recording())
        RecordCall(Call{"DrawText",
                        {hdc, length, given.left, given.top, given.right, given.bottom, format},
                        height});
    return height;
}

}  // namespace platform
