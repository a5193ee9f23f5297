// The drawing layer's object table and operations. Every thread has its own table, as a process
// had its own drawing heap: the exporter paints several screens at once, one a thread. The calls
// patterns make by the thousand take a quick way when their handles are live and no recorder
// listens, and otherwise the checked way, the whole call, which reports misuse and logs.
//
// [SECTION] Object table
// [SECTION] Checks and call log
// [SECTION] Objects
// [SECTION] Contexts
// [SECTION] Drawing
#include "platform/gdi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/gdi_internal.h"
#include "platform/surface.h"

namespace platform {

// [SECTION] Object table ------------------------------------------------------------------------

namespace {

struct PenObj {
    bool null = false;
    COLORREF colour = 0;
};
struct BrushObj {
    BrushObj(bool null, COLORREF colour, std::shared_ptr<const Pattern8> pattern)
        : null(null), colour(colour), pattern(std::move(pattern)) {}
    bool null = false;
    COLORREF colour = 0;
    std::shared_ptr<const Pattern8> pattern;  // colour values, turned into pixels by PatternFor
    // The pattern as pixels of the layout last drawn on.
    mutable std::shared_ptr<const Pattern8> pixels;
    mutable PixelLayout pixelsLayout = kPixelLayout;

    std::shared_ptr<const Pattern8> PatternFor(PixelLayout layout) const {
        if (!pattern) return nullptr;
        if (!pixels || pixelsLayout != layout) {
            auto made = std::make_shared<Pattern8>();
            for (std::size_t i = 0; i < made->size(); ++i)
                (*made)[i] = PixelFromColor((*pattern)[i], layout);
            pixels = std::move(made);
            pixelsLayout = layout;
        }
        return pixels;
    }
};
struct BitmapObj {
    std::unique_ptr<Surface> pixels;
};
struct FontObj {
    // Out of line: fonts are few, and a slot is then one cache line.
    std::unique_ptr<const LOGFONT> lf;
};
struct DCObj {
    Surface* surface = nullptr;
    bool memory = false;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;  // memory contexts only
    std::int32_t x = 0, y = 0;
    COLORREF textColor = 0x000000, bkColor = 0xFFFFFF;  // SetTextColor, SetBkColor
    bool opaque = true;                                 // SetBkMode
};

using Body = std::variant<std::monostate, PenObj, BrushObj, BitmapObj, FontObj, DCObj>;
enum Kind { kFree, kPen, kBrush, kBitmap, kFont, kDC };  // the variant's indices
constexpr const char* kKindNames[] = {"nothing", "pen", "brush", "bitmap", "font", "context"};

struct Slot {
    Body body;
    bool stock = false;
    int selected = 0;  // contexts that hold it
};
static_assert(sizeof(Slot) <= 64, "a slot fits a cache line");

constexpr int kStockCount = 14;            // ids 0 to 13; the gaps stay free
constexpr std::size_t kQuarantine = 4096;  // freed handles wait this long before reuse

// Freed handles, oldest first, in a ring as big as the handle space: freeing and reusing a handle
// never allocates.
class FreedHandles {
  public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void push_back(HANDLE h) { ring_[(first_ + count_++) % ring_.size()] = h; }
    HANDLE pop_front() {
        const HANDLE h = ring_[first_];
        first_ = (first_ + 1) % ring_.size();
        --count_;
        return h;
    }

  private:
    std::array<HANDLE, 0x10000> ring_{};
    std::size_t first_ = 0, count_ = 0;
};

struct Table {
    std::vector<Slot> slots{1};  // handle 0 is null
    FreedHandles freed;
    HGDIOBJ stock[kStockCount] = {};
    HBITMAP stockBitmap = 0;  // what a fresh memory context holds
    int liveObjects = 0;
    int liveContexts = 0;
    Diagnostics diagnostics;
    CallRecorder* recorder = nullptr;

    Table();
    template <class Obj>
    HANDLE Add(Obj obj, bool isStock);
    HANDLE Take();
    void Free(HANDLE h);
};

// This thread's table, once made. A constant-initialised pointer costs a call one load, where the
// table itself would be checked for construction at each use.
thread_local constinit Table* current = nullptr;

[[gnu::cold, gnu::noinline]] Table& MadeTable() {
    thread_local Table table;
    current = &table;
    return table;
}

Table& T() {
    return current ? *current : MadeTable();
}

// A free handle, or 0 when the table is full.
HANDLE Table::Take() {
    if (freed.size() > kQuarantine || (slots.size() > 0xFFFF && !freed.empty()))
        return freed.pop_front();
    if (slots.size() > 0xFFFF) return 0;
    slots.emplace_back();
    return HANDLE(slots.size() - 1);
}

template <class Obj>
HANDLE Table::Add(Obj obj, bool isStock) {
    const HANDLE h = Take();
    if (!h) return 0;  // the table is full: creation fails with a null handle
    Slot& slot = slots[h];
    slot.body.emplace<Obj>(std::move(obj));
    slot.stock = isStock;
    slot.selected = 0;
    if (!isStock) {
        if constexpr (std::is_same_v<Obj, DCObj>)
            ++liveContexts;
        else
            ++liveObjects;
    }
    return h;
}

void Table::Free(HANDLE h) {
    if (slots[h].body.index() == kDC)
        --liveContexts;
    else
        --liveObjects;
    Slot& slot = slots[h];
    slot.body.emplace<std::monostate>();
    slot.stock = false;
    slot.selected = 0;
    freed.push_back(h);
}

Table::Table() {
    auto pen = [&](bool null, COLORREF c) { return Add(PenObj{null, c}, true); };
    auto brush = [&](bool null, COLORREF c) { return Add(BrushObj{null, c, nullptr}, true); };
    stock[WHITE_BRUSH] = brush(false, 0xFFFFFF);
    stock[LTGRAY_BRUSH] = brush(false, 0xC0C0C0);
    stock[GRAY_BRUSH] = brush(false, 0x808080);
    stock[DKGRAY_BRUSH] = brush(false, 0x404040);
    stock[BLACK_BRUSH] = brush(false, 0x000000);
    stock[NULL_BRUSH] = brush(true, 0);
    stock[WHITE_PEN] = pen(false, 0xFFFFFF);
    stock[BLACK_PEN] = pen(false, 0x000000);
    stock[NULL_PEN] = pen(true, 0);
    LOGFONT system{};
    system.lfHeight = 16;
    system.lfWeight = 700;
    std::snprintf(system.lfFaceName, LF_FACESIZE, "System");
    stock[SYSTEM_FONT] = Add(FontObj{std::make_unique<LOGFONT>(system)}, true);
    stockBitmap = Add(BitmapObj{std::make_unique<Surface>(1, 1)}, true);
}

// [SECTION] Checks and call log -----------------------------------------------------------------

[[gnu::cold, gnu::noinline]] void Report(Misuse kind, const char* op, HANDLE h, const char* what) {
    static constexpr const char* kNames[] = {"stale handle", "wrong kind", "delete stock",
                                             "delete selected", "bitmap into window context"};
    Diagnostics& d = T().diagnostics;
    ++d.misuses;
    char line[160];
    std::snprintf(line, sizeof line, "%s(%u): %s: %s", op, unsigned(h), kNames[int(kind)], what);
    d.misuseLog.emplace_back(line);
}

// The slot of a live handle, or null (counted as misuse unless the handle is null).
inline Slot* Lookup(Table& table, HANDLE h, const char* op) {
    if (h == 0) return nullptr;
    if (h >= table.slots.size() || table.slots[h].body.index() == kFree) [[unlikely]] {
        Report(Misuse::StaleHandle, op, h, "no such object");
        return nullptr;
    }
    return &table.slots[h];
}

template <class Obj>
inline Obj* LookupAs(Table& table, HANDLE h, const char* op) {
    Slot* s = Lookup(table, h, op);
    if (!s) return nullptr;
    Obj* obj = std::get_if<Obj>(&s->body);
    if (!obj) [[unlikely]]
        Report(Misuse::WrongKind, op, h, kKindNames[s->body.index()]);
    return obj;
}

// The common case of a call, with no recorder to tell: the slot of a handle in the table (free or
// not: the caller looks at what it holds), or the object of a live handle of the kind asked for.
// Null otherwise, and the call then goes the checked way, which reports misuse and logs; the quick
// way has neither, and so keeps no registers for them.
inline Slot* QuickSlot(HANDLE h) {
    Table* table = current;
    if (!table || table->recorder || h == 0 || h >= table->slots.size()) return nullptr;
    return &table->slots[h];
}
template <class Obj>
inline Obj* Quick(HANDLE h) {
    Slot* s = QuickSlot(h);
    return s ? std::get_if<Obj>(&s->body) : nullptr;
}

// Out of line and cold: the calls are logged only under a test's recorder, and the check on the
// way there should cost a load and a branch; the arguments are gathered only past it.
[[gnu::cold, gnu::noinline]] void LogCall(const char* op, std::initializer_list<std::int32_t> args,
                                          std::int32_t result) {
    RecordCall(Call{op, args, result});
}

template <class... Args>
inline std::int32_t Log(const Table& table, const char* op, std::int32_t result, Args... args) {
    if (table.recorder) [[unlikely]]
        LogCall(op, {std::int32_t(args)...}, result);
    return result;
}

}  // namespace

const Diagnostics& GetDiagnostics() {
    return T().diagnostics;
}
void ResetDiagnostics() {
    T().diagnostics = Diagnostics{};
}
int LiveObjectCount() {
    return T().liveObjects;
}
int LiveContextCount() {
    return T().liveContexts;
}

std::string ToString(const Call& call) {
    std::string s = call.op + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i) s += ", ";
        s += std::to_string(call.args[i]);
    }
    return s + ") = " + std::to_string(call.result);
}

CallRecorder::CallRecorder() : outer_(T().recorder) {
    T().recorder = this;
}
CallRecorder::~CallRecorder() {
    T().recorder = outer_;
}
std::vector<Call> CallRecorder::CallsNamed(std::string_view op) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}
void RecordCall(Call call) {
    if (CallRecorder* r = T().recorder) r->calls_.push_back(std::move(call));
}
bool Recording() {
    return T().recorder != nullptr;
}

// [SECTION] Objects -----------------------------------------------------------------------------

HGDIOBJ GetStockObject(int id) {
    Table& table = T();
    const HGDIOBJ h = (id >= 0 && id < kStockCount) ? table.stock[id] : 0;
    return HGDIOBJ(Log(table, "GetStockObject", h, id));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    Table& table = T();
    const bool null = style == PS_NULL;
    const HPEN h = table.Add(PenObj{null, ColorValue(colour)}, false);
    return HPEN(Log(table, "CreatePen", h, style, width, std::int32_t(colour)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    Table& table = T();
    const HBRUSH h = table.Add(BrushObj{false, ColorValue(colour), nullptr}, false);
    return HBRUSH(Log(table, "CreateSolidBrush", h, std::int32_t(colour)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    Table& table = T();
    HBRUSH h = 0;
    if (lb && lb->lbStyle == BS_SOLID) {
        h = table.Add(BrushObj{false, ColorValue(lb->lbColor), nullptr}, false);
    } else if (lb && lb->lbStyle == BS_NULL) {
        h = table.Add(BrushObj{true, 0, nullptr}, false);
    } else if (lb && lb->lbStyle == BS_PATTERN) {
        if (BitmapObj* bmp =
                LookupAs<BitmapObj>(table, HANDLE(lb->lbHatch), "CreateBrushIndirect")) {
            Surface& s = *bmp->pixels;
            auto pattern = std::make_shared<Pattern8>();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    (*pattern)[y * 8 + x] = s.PixelAt(x % s.Width(), y % s.Height());
            h = table.Add(BrushObj{false, 0, std::move(pattern)}, false);
        }
    }
    return HBRUSH(Log(table, "CreateBrushIndirect", h, lb ? lb->lbStyle : -1,
                      lb ? std::int32_t(lb->lbColor) : 0, lb ? HANDLE(lb->lbHatch) : 0));
}

HBITMAP CreateBitmapFromPixels(int w, int h, std::span<const COLORREF> pixels) {
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || pixels.size() != std::size_t(w) * h) return 0;
    const bool deep = AnyRGB10(pixels);
    return T().Add(
        BitmapObj{std::make_unique<Surface>(w, h, pixels, LayoutForDepth(deep ? 10 : 8))}, false);
}

HBITMAP CreateBitmapFromRows(int w, int h, int channelBits, std::span<const COLORREF> palette,
                             RowMaker rows, std::span<const std::int32_t> same) {
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || palette.empty() || !rows ||
        !RowSource::ValidRepeats(same, h))
        return 0;
    return T().Add(
        BitmapObj{std::make_unique<Surface>(w, h, RowSource(palette, std::move(rows), h, same),
                                            LayoutForDepth(channelBits))},
        false);
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    Table& table = T();
    const HFONT h = lf ? table.Add(FontObj{std::make_unique<LOGFONT>(*lf)}, false) : 0;
    return HFONT(Log(table, "CreateFontIndirect", h, lf ? lf->lfHeight : 0, lf ? lf->lfWeight : 0));
}

namespace {
// Where a context holds an object of the slot's kind, for pens, brushes and fonts; else null.
HANDLE* Holder(DCObj& dc, const Slot& slot) {
    switch (slot.body.index()) {
        case kPen:
            return &dc.pen;
        case kBrush:
            return &dc.brush;
        case kFont:
            return &dc.font;
        default:
            return nullptr;
    }
}
// A memory context's place for a bitmap no other context holds, drawing on it from now on; null
// for anything else, reported unless another context holds the bitmap.
HANDLE* BitmapHolder(DCObj& dc, Slot& slot, HANDLE object) {
    if (slot.body.index() != kBitmap) {
        Report(Misuse::WrongKind, "SelectObject", object, "not selectable");
        return nullptr;
    }
    if (!dc.memory) {
        Report(Misuse::BitmapIntoWindow, "SelectObject", object, "window context");
        return nullptr;
    }
    if (slot.selected > 0 && dc.bitmap != object) return nullptr;
    dc.surface = std::get<BitmapObj>(slot.body).pixels.get();
    return &dc.bitmap;
}
// Puts the object where the context held another, and gives that back.
HANDLE Hold(Table& table, HANDLE& held, HANDLE object, Slot& slot) {
    const HANDLE old = held;
    if (old) table.slots[old].selected--;
    held = object;
    slot.selected++;
    return old;
}

[[gnu::noinline]] HGDIOBJ CheckedSelectObject(HDC hdc, HGDIOBJ object) {
    Table& table = T();
    HGDIOBJ old = 0;
    DCObj* dc = LookupAs<DCObj>(table, hdc, "SelectObject");
    Slot* slot = dc ? Lookup(table, object, "SelectObject") : nullptr;
    if (dc && slot) {
        HANDLE* held = Holder(*dc, *slot);
        if (!held) held = BitmapHolder(*dc, *slot, object);
        if (held) old = Hold(table, *held, object, *slot);
    }
    return HGDIOBJ(Log(table, "SelectObject", old, hdc, object));
}

// A live object that is neither a context nor stock nor held by one.
bool Deletable(const Slot& slot) {
    return slot.body.index() != kFree && slot.body.index() != kDC && !slot.stock &&
           slot.selected == 0;
}

[[gnu::noinline]] BOOL CheckedDeleteObject(HGDIOBJ object) {
    Table& table = T();
    BOOL ok = FALSE;
    if (Slot* s = Lookup(table, object, "DeleteObject")) {
        if (s->body.index() == kDC) {
            Report(Misuse::WrongKind, "DeleteObject", object, "a context; use DeleteDC");
        } else if (s->stock) {
            Report(Misuse::DeleteStock, "DeleteObject", object, kKindNames[s->body.index()]);
        } else if (s->selected > 0) {
            Report(Misuse::DeleteSelected, "DeleteObject", object, kKindNames[s->body.index()]);
        } else {
            table.Free(object);
            ok = TRUE;
        }
    }
    return BOOL(Log(table, "DeleteObject", ok, object));
}
}  // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DCObj* dc = Quick<DCObj>(hdc);
    Slot* slot = dc ? QuickSlot(object) : nullptr;
    if (HANDLE* held = slot ? Holder(*dc, *slot) : nullptr) [[likely]]
        return Hold(*current, *held, object, *slot);
    return CheckedSelectObject(hdc, object);
}

BOOL DeleteObject(HGDIOBJ object) {
    if (Slot* slot = QuickSlot(object); slot && Deletable(*slot)) [[likely]] {
        current->Free(object);
        return TRUE;
    }
    return CheckedDeleteObject(object);
}

// [SECTION] Contexts ----------------------------------------------------------------------------

namespace {
HDC NewContext(Surface* surface, bool memory) {
    Table& t = T();
    DCObj dc;
    dc.surface = surface;
    dc.memory = memory;
    dc.pen = t.stock[BLACK_PEN];
    dc.brush = t.stock[WHITE_BRUSH];
    dc.font = t.stock[SYSTEM_FONT];
    if (memory) dc.bitmap = t.stockBitmap;
    const HDC h = t.Add(std::move(dc), false);
    if (!h) return 0;
    DCObj& made = std::get<DCObj>(t.slots[h].body);
    for (HANDLE held : {made.pen, made.brush, made.font, made.bitmap})
        if (held) t.slots[held].selected++;
    return h;
}

bool DestroyContext(HDC hdc, const char* op) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, op);
    if (!dc) return false;
    for (HANDLE held : {dc->pen, dc->brush, dc->font, dc->bitmap})
        if (held) table.slots[held].selected--;
    table.Free(hdc);
    return true;
}
}  // namespace

HDC CreateSurfaceContext(Surface& surface) {
    return NewContext(&surface, false);
}
void ReleaseSurfaceContext(HDC hdc) {
    DestroyContext(hdc, "ReleaseDC");
}

HDC CreateCompatibleDC(HDC hdc) {
    Table& table = T();
    if (hdc) LookupAs<DCObj>(table, hdc, "CreateCompatibleDC");
    const HDC h =
        NewContext(std::get<BitmapObj>(table.slots[table.stockBitmap].body).pixels.get(), true);
    return HDC(Log(table, "CreateCompatibleDC", h, hdc));
}

BOOL DeleteDC(HDC hdc) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, "DeleteDC");
    const bool ok = dc && dc->memory && DestroyContext(hdc, "DeleteDC");
    return BOOL(Log(table, "DeleteDC", ok, hdc));
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, "SetTextColor");
    const COLORREF old = dc ? std::exchange(dc->textColor, ColorValue(colour)) : CLR_INVALID;
    return COLORREF(Log(table, "SetTextColor", std::int32_t(old), hdc, std::int32_t(colour)));
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, "SetBkColor");
    const COLORREF old = dc ? std::exchange(dc->bkColor, ColorValue(colour)) : CLR_INVALID;
    return COLORREF(Log(table, "SetBkColor", std::int32_t(old), hdc, std::int32_t(colour)));
}

int SetBkMode(HDC hdc, int mode) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, "SetBkMode");
    int old = 0;
    if (dc && (mode == TRANSPARENT || mode == OPAQUE)) {
        old = dc->opaque ? OPAQUE : TRANSPARENT;
        dc->opaque = mode == OPAQUE;
    }
    return Log(table, "SetBkMode", old, hdc, mode);
}

int GetChannelBits(HDC hdc) {
    Table& table = T();
    const DCObj* dc = LookupAs<DCObj>(table, hdc, "GetChannelBits");
    return dc && dc->surface ? dc->surface->ChannelBits() : 0;
}

bool GetContextView(HDC hdc, ContextView& view) {
    Table& table = T();
    DCObj* dc = LookupAs<DCObj>(table, hdc, "context");
    if (!dc || !dc->surface) return false;
    const FontObj* font = dc->font ? std::get_if<FontObj>(&table.slots[dc->font].body) : nullptr;
    view = ContextView{dc->surface, font ? font->lf.get() : nullptr,
                       TextStyle{dc->textColor, dc->bkColor, dc->opaque}};
    return true;
}

// [SECTION] Drawing -----------------------------------------------------------------------------

namespace {
// A live context with something to draw on, or null.
DCObj* DrawingContext(Table& table, HDC hdc, const char* op) {
    DCObj* dc = LookupAs<DCObj>(table, hdc, op);
    return dc && dc->surface ? dc : nullptr;
}

// A drawing call: the quick way for a live context with something to draw on, the checked way
// (reported, logged) for anything else. It succeeds when there is a context.
template <auto draw, class... Args>
[[gnu::noinline]] BOOL CheckedDrawing(const char* op, HDC hdc, Args... args) {
    Table& table = T();
    DCObj* dc = DrawingContext(table, hdc, op);
    if (dc) draw(table, *dc, args...);
    return BOOL(Log(table, op, dc != nullptr, hdc, args...));
}
template <auto draw, class... Args>
inline BOOL Drawing(const char* op, HDC hdc, Args... args) {
    if (DCObj* dc = Quick<DCObj>(hdc); dc && dc->surface) [[likely]] {
        draw(*current, *dc, args...);
        return TRUE;
    }
    return CheckedDrawing<draw>(op, hdc, args...);
}

struct Tools {
    const PenObj* pen = nullptr;      // null: the null pen
    const BrushObj* brush = nullptr;  // null: the null brush
};
const PenObj* PenOf(const Table& table, const DCObj& dc) {
    const PenObj* pen = std::get_if<PenObj>(&table.slots[dc.pen].body);
    return pen && !pen->null ? pen : nullptr;
}
Tools ToolsOf(const Table& table, const DCObj& dc) {
    const BrushObj* brush = std::get_if<BrushObj>(&table.slots[dc.brush].body);
    return Tools{PenOf(table, dc), brush && !brush->null ? brush : nullptr};
}
Paint PaintOf(const BrushObj& b, const Surface& s) {
    Paint p = Paint::Solid(s.PixelOf(b.colour));
    p.pattern = b.PatternFor(s.Layout());  // anchored at the context's origin, the surface's
    return p;
}

void DrawRectangle(const Table& table, DCObj& dc, std::int16_t left, std::int16_t top,
                   std::int16_t right, std::int16_t bottom) {
    const Tools tools = ToolsOf(table, dc);
    Surface& s = *dc.surface;
    const std::int32_t l = std::min(left, right), r = std::max(left, right);
    const std::int32_t t = std::min(top, bottom), b = std::max(top, bottom);
    // A solid brush's box needs no paint made for it.
    auto inside = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        if (tools.brush->pattern)
            s.FillBox(x0, y0, x1, y1, PaintOf(*tools.brush, s));
        else
            s.FillSolid(x0, y0, x1, y1, s.PixelOf(tools.brush->colour));
    };
    if (tools.pen) {
        // The outline's sides come first: then the rasteriser sees a band's rows made alike
        // before the inside arrives, and writes that only once. The pieces do not overlap.
        const std::uint32_t pen = s.PixelOf(tools.pen->colour);
        if (r > l && b > t) {
            s.FillSolid(l, t + 1, l + 1, b - 1, pen);
            if (r - 1 > l) s.FillSolid(r - 1, t + 1, r, b - 1, pen);
            s.FillSolid(l, t, r, t + 1, pen);
            if (b - 1 > t) s.FillSolid(l, b - 1, r, b, pen);
        }
        if (tools.brush) inside(l + 1, t + 1, r - 1, b - 1);
    } else if (tools.brush) {
        inside(l, t, r - 1, b - 1);
    }
}

void DrawEllipse(const Table& table, DCObj& dc, std::int16_t left, std::int16_t top,
                 std::int16_t right, std::int16_t bottom) {
    const Tools tools = ToolsOf(table, dc);
    Surface& s = *dc.surface;
    std::int32_t l = std::min(left, right), r = std::max(left, right);
    std::int32_t t = std::min(top, bottom), b = std::max(top, bottom);
    const Paint fill = tools.brush ? PaintOf(*tools.brush, s) : Paint{};
    if (tools.pen) {
        const Paint pen = Paint::Solid(s.PixelOf(tools.pen->colour));
        s.FillEllipse(l, t, r, b, &pen, tools.brush ? &fill : nullptr);
    } else if (tools.brush) {
        s.FillEllipse(l, t, r - 1, b - 1, &fill, &fill);
    }
}

void DrawLine(const Table& table, DCObj& dc, std::int16_t x, std::int16_t y) {
    const std::int32_t x0 = dc.x, y0 = dc.y;
    dc.x = x;
    dc.y = y;
    if (const PenObj* pen = PenOf(table, dc))
        dc.surface->Line(x0, y0, x, y, dc.surface->PixelOf(pen->colour));
}

DWORD Move(DCObj& dc, std::int16_t x, std::int16_t y) {
    const DWORD previous = DWORD(WORD(dc.x)) | (DWORD(WORD(dc.y)) << 16);
    dc.x = x;
    dc.y = y;
    return previous;
}
[[gnu::noinline]] DWORD CheckedMoveTo(HDC hdc, std::int16_t x, std::int16_t y) {
    Table& table = T();
    DWORD previous = 0;
    if (DCObj* dc = LookupAs<DCObj>(table, hdc, "MoveTo")) previous = Move(*dc, x, y);
    Log(table, "MoveTo", std::int32_t(previous), hdc, x, y);
    return previous;
}
}  // namespace

BOOL Rectangle(HDC hdc, std::int16_t left, std::int16_t top, std::int16_t right,
               std::int16_t bottom) {
    return Drawing<DrawRectangle>("Rectangle", hdc, left, top, right, bottom);
}

BOOL Ellipse(HDC hdc, std::int16_t left, std::int16_t top, std::int16_t right,
             std::int16_t bottom) {
    return Drawing<DrawEllipse>("Ellipse", hdc, left, top, right, bottom);
}

BOOL LineTo(HDC hdc, std::int16_t x, std::int16_t y) {
    return Drawing<DrawLine>("LineTo", hdc, x, y);
}

DWORD MoveTo(HDC hdc, std::int16_t x, std::int16_t y) {
    if (DCObj* dc = Quick<DCObj>(hdc)) [[likely]]
        return Move(*dc, x, y);
    return CheckedMoveTo(hdc, x, y);
}

BOOL BitBlt(HDC dst, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, HDC src,
            std::int16_t xs, std::int16_t ys, DWORD rop) {
    Table& table = T();
    DCObj* to = LookupAs<DCObj>(table, dst, "BitBlt");
    DCObj* from = LookupAs<DCObj>(table, src, "BitBlt");
    const bool ok = to && from && to->surface && from->surface && rop == SRCCOPY;
    if (ok) to->surface->Blit(x, y, w, h, *from->surface, xs, ys);
    return BOOL(Log(table, "BitBlt", ok, dst, x, y, w, h, src, xs, ys, std::int32_t(rop)));
}

}  // namespace platform
