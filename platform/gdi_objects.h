// Owners for what the drawing layer hands out: a created pen, brush, bitmap or font, a memory
// context, and a selection into a context. Each makes its one release call when it goes out of
// scope, so a closing brace is where an object is freed and a leak count can be trusted. The raw
// handles stay what callers draw with (get()); the owners only decide when the release happens.
//
// Locals are destroyed in the reverse order of their declaration: to have a selection undone
// before its object is deleted, declare the object first and the Selected after it.
//
// An owner releases whatever it was given, a null handle from a failed creation included, as the
// code that creates never tests a result. A default-made or moved-from owner makes no call.
#pragma once

#include <utility>

#include "platform/gdi.h"

namespace platform {

template <class Tag, BOOL (*Release)(HANDLE)>
class Owned {
  public:
    Owned() = default;
    [[nodiscard]] explicit Owned(HANDLE handle) : handle_(handle), owns_(true) {}
    Owned(Owned&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)), owns_(std::exchange(other.owns_, false)) {}
    // Releases what this held, then takes the other's object.
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Free();
            handle_ = std::exchange(other.handle_, 0);
            owns_ = std::exchange(other.owns_, false);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Free(); }

    HANDLE get() const { return handle_; }

  private:
    void Free() {
        if (owns_) Release(handle_);
    }
    HANDLE handle_ = 0;
    bool owns_ = false;
};

// DeleteObject for the objects, DeleteDC for the memory context.
using Pen = Owned<struct PenTag, DeleteObject>;
using Brush = Owned<struct BrushTag, DeleteObject>;
using Bitmap = Owned<struct BitmapTag, DeleteObject>;
using Font = Owned<struct FontTag, DeleteObject>;
using MemoryDC = Owned<struct MemoryDCTag, DeleteDC>;

// Selects an object into a context and, on scope exit, selects back the one it replaced.
class Selected {
  public:
    [[nodiscard]] Selected(HDC hdc, HGDIOBJ object)
        : hdc_(hdc), previous_(SelectObject(hdc, object)), on_(true) {}
    Selected(Selected&& other) noexcept
        : hdc_(other.hdc_),
          previous_(std::exchange(other.previous_, 0)),
          on_(std::exchange(other.on_, false)) {}
    // Not assignable: the new selection would be made before the old one is undone, and undoing
    // the old one would then replace the new.
    Selected& operator=(Selected&&) = delete;
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    ~Selected() { Undo(); }

  private:
    void Undo() {
        if (on_) SelectObject(hdc_, previous_);
    }
    HDC hdc_ = 0;
    HGDIOBJ previous_ = 0;
    bool on_ = false;
};

}  // namespace platform
