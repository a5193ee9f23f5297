// The presenter on a Wayland connection of its own event queue, beside the toolkit's.
//
// [SECTION] The compositor's objects
// [SECTION] Outputs
// [SECTION] Buffers
// [SECTION] The presenter
#include "platform/qt/wayland_present.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef KAROLUX_HAVE_WAYLAND
#include <fcntl.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/qt/frame_buffers.h"
#include "platform/qt/shm_format.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#endif

namespace platform::qt {

#ifdef KAROLUX_HAVE_WAYLAND

namespace {

// [SECTION] The compositor's objects -------------------------------------------------------------

// Owns one proxy: destroyed with the interface's own destructor request.
template <typename T, void (*Destroy)(T*)>
struct Owned {
    T* p = nullptr;
    Owned() = default;
    explicit Owned(T* proxy) : p(proxy) {}
    Owned(Owned&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) reset(std::exchange(o.p, nullptr));
        return *this;
    }
    ~Owned() { reset(); }
    void reset(T* proxy = nullptr) {
        if (p) Destroy(p);
        p = proxy;
    }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

void DestroyOutput(wl_output* o) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(o)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o);
    else
        wl_output_destroy(o);
}

using Registry = Owned<wl_registry, wl_registry_destroy>;
using Compositor = Owned<wl_compositor, wl_compositor_destroy>;
using Subcompositor = Owned<wl_subcompositor, wl_subcompositor_destroy>;
using Viewporter = Owned<wp_viewporter, wp_viewporter_destroy>;
using Shm = Owned<wl_shm, wl_shm_destroy>;
using OutputProxy = Owned<wl_output, DestroyOutput>;
using WlSurface = Owned<wl_surface, wl_surface_destroy>;
using Subsurface = Owned<wl_subsurface, wl_subsurface_destroy>;
using Viewport = Owned<wp_viewport, wp_viewport_destroy>;
using Region = Owned<wl_region, wl_region_destroy>;
using BufferProxy = Owned<wl_buffer, wl_buffer_destroy>;

// [SECTION] Outputs ------------------------------------------------------------------------------

// What the compositor says of one output. Pending values become current at its "done".
struct Output {
    std::uint32_t global = 0;
    OutputProxy proxy;
    std::string name;
    QPoint at;   // compositor space
    QSize mode;  // device pixels, as the output is turned
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QSize pendingMode;
    std::int32_t pendingTransform = WL_OUTPUT_TRANSFORM_NORMAL;
};

QSize Turned(QSize mode, std::int32_t transform) {
    // The odd transforms turn the output by a quarter.
    return (transform & 1) ? mode.transposed() : mode;
}

void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                    std::int32_t, std::int32_t, const char*, const char*, std::int32_t transform) {
    auto& o = *static_cast<Output*>(data);
    o.at = QPoint(x, y);
    o.pendingTransform = transform;
}
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h,
                std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->pendingMode = QSize(w, h);
}
void OutputDone(void* data, wl_output*) {
    auto& o = *static_cast<Output*>(data);
    o.transform = o.pendingTransform;
    o.mode = Turned(o.pendingMode, o.transform);
}
void OutputScale(void*, wl_output*, std::int32_t) {}
void OutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name ? name : "";
}
void OutputDescription(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener{OutputGeometry, OutputMode, OutputDone,
                                             OutputScale,    OutputName, OutputDescription};

// [SECTION] Buffers ------------------------------------------------------------------------------

static_assert(std::uint32_t(ShmFormat::Xrgb8888) == WL_SHM_FORMAT_XRGB8888);
static_assert(std::uint32_t(ShmFormat::Xrgb2101010) == WL_SHM_FORMAT_XRGB2101010);
static_assert(std::uint32_t(ShmFormat::Xbgr2101010) == WL_SHM_FORMAT_XBGR2101010);

// The toolkit's image over a buffer's words.
QImage::Format ImageFormatOf(ShmFormat format) {
    switch (format) {
        case ShmFormat::Xrgb8888:
            return QImage::Format_RGB32;
        case ShmFormat::Xrgb2101010:
            return QImage::Format_RGB30;
        case ShmFormat::Xbgr2101010:
            return QImage::Format_BGR30;
    }
    return QImage::Format_Invalid;
}

// One frame of shared memory at a size and in a format, and whether the compositor still reads
// it.
struct Buffer {
    BufferProxy proxy;
    void* data = MAP_FAILED;
    std::size_t bytes = 0;
    QSize size;
    ShmFormat format = ShmFormat::Xrgb8888;
    bool busy = false;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        proxy.reset();
        if (data != MAP_FAILED) munmap(data, bytes);
    }
};

void BufferRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
constexpr wl_buffer_listener kBufferListener{BufferRelease};

std::unique_ptr<Buffer> MakeBuffer(wl_shm* shm, QSize size, ShmFormat format) {
    auto b = std::make_unique<Buffer>();
    b->size = size;
    b->format = format;
    const std::size_t stride = std::size_t(size.width()) * 4;
    b->bytes = stride * std::size_t(size.height());
    const int fd = memfd_create("karolux-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(b->bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    b->data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b->data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, std::int32_t(b->bytes));
    b->proxy.reset(wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(),
                                             std::int32_t(stride), std::uint32_t(format)));
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->proxy.get(), &kBufferListener, b.get());
    return b;
}

// What covers one window: the subsurface over the toolkit's surface, and its frames.
struct Cover {
    const QWidget* widget = nullptr;
    wl_surface* parent = nullptr;  // the toolkit's, not ours
    // Declared so that the subsurface and the viewport go before their surface.
    WlSurface surface;
    Subsurface subsurface;
    Viewport viewport;
    std::vector<std::unique_ptr<Buffer>> buffers;
    QSize destination;
};

}  // namespace

// [SECTION] The presenter ------------------------------------------------------------------------

struct WaylandPresenter::Impl {
    wl_display* display = nullptr;  // the toolkit's connection
    wl_event_queue* queue = nullptr;
    Registry registry;
    Compositor compositor;
    Subcompositor subcompositor;
    Viewporter viewporter;
    Shm shm;
    std::vector<std::uint32_t> shmFormats;  // as the compositor lists them
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Cover>> covers;
    bool enabled = true;  // KAROLUX_WAYLAND_PRESENTER=off: the toolkit's drawing alone

    ~Impl() {
        covers.clear();
        outputs.clear();
        viewporter.reset();
        subcompositor.reset();
        shm.reset();
        compositor.reset();
        registry.reset();
        if (queue) {
            // Events still queued for our destroyed objects are dropped with the queue, not
            // dispatched: libwayland 1.21 nulls an argument naming a destroyed object before
            // dispatching and so never frees it (a cover's enter of an output we released).
            wl_event_queue_destroy(queue);
            // Just before the toolkit stops its two reader threads, often a millisecond after
            // the key that ended the loop. The toolkit hands each read its main thread prepares
            // to one of them; one stopped before it has run leaves that read pending, and the
            // other, woken by the answers to these last requests, then waits for it for ever. A
            // round trip of ours returns only once that read is done, with every answer in.
            if (wl_event_queue* last = wl_display_create_queue(display)) {
                wl_display_roundtrip_queue(display, last);
                wl_event_queue_destroy(last);
            }
        }
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto& impl = *static_cast<Impl*>(data);
        auto bind = [&](const wl_interface& i, std::uint32_t most) {
            return wl_registry_bind(registry, name, &i, std::min(version, most));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            impl.compositor.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface, 4)));
        else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
            impl.subcompositor.reset(
                static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1)));
        else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
            impl.viewporter.reset(static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1)));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            impl.shm.reset(static_cast<wl_shm*>(bind(wl_shm_interface, 1)));
            impl.shmFormats.clear();
            wl_shm_add_listener(impl.shm.get(), &kShmListener, &impl);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto o = std::make_unique<Output>();
            o->global = name;
            o->proxy.reset(static_cast<wl_output*>(bind(wl_output_interface, 4)));
            wl_output_add_listener(o->proxy.get(), &kOutputListener, o.get());
            impl.outputs.push_back(std::move(o));
        }
    }
    static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
        auto& outputs = static_cast<Impl*>(data)->outputs;
        std::erase_if(outputs, [name](const auto& o) { return o->global == name; });
    }
    static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};
    static void ShmFormatEvent(void* data, wl_shm*, std::uint32_t format) {
        static_cast<Impl*>(data)->shmFormats.push_back(format);
    }
    static constexpr wl_shm_listener kShmListener{ShmFormatEvent};

    // The output a screen shows: by name, else by its place in compositor space.
    const Output* OutputOf(const QScreen& screen) const {
        const std::string name = screen.name().toStdString();
        for (const auto& o : outputs)
            if (!o->name.empty() && o->name == name && o->mode.isValid()) return o.get();
        for (const auto& o : outputs)
            if (o->at == screen.geometry().topLeft() && o->mode.isValid()) return o.get();
        return nullptr;
    }

    Cover* CoverOf(const QWidget& widget) {
        for (auto& c : covers)
            if (c->widget == &widget) return c.get();
        return nullptr;
    }

    // A new subsurface over `parent`, which it leaves the pointer to.
    std::unique_ptr<Cover> MakeCover(const QWidget& widget, wl_surface* parent) {
        auto c = std::make_unique<Cover>();
        c->widget = &widget;
        c->parent = parent;
        c->surface.reset(wl_compositor_create_surface(compositor.get()));
        c->subsurface.reset(
            wl_subcompositor_get_subsurface(subcompositor.get(), c->surface.get(), parent));
        // Its frames show as soon as they are committed, whatever the toolkit's surface does.
        wl_subsurface_set_desync(c->subsurface.get());
        wl_subsurface_set_position(c->subsurface.get(), 0, 0);
        c->viewport.reset(wp_viewporter_get_viewport(viewporter.get(), c->surface.get()));
        const Region empty(wl_compositor_create_region(compositor.get()));
        wl_surface_set_input_region(c->surface.get(), empty.get());
        return c;
    }

    // A buffer of the size and format that the compositor no longer reads, made when none is
    // free.
    Buffer* FreeBuffer(Cover& c, QSize size, ShmFormat format) {
        return FreeFrameBuffer(
            c.buffers, [&](const Buffer& b) { return b.size == size && b.format == format; },
            [&] { return MakeBuffer(shm.get(), size, format); },
            [&] { wl_display_roundtrip_queue(display, queue); });
    }
};

WaylandPresenter::WaylandPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WaylandPresenter::~WaylandPresenter() = default;

std::unique_ptr<WaylandPresenter> WaylandPresenter::Create() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    if (const char* choice = std::getenv("KAROLUX_WAYLAND_PRESENTER"))
        impl->enabled = std::strcmp(choice, "off") != 0;
    impl->queue = wl_display_create_queue(display);
    if (!impl->queue) return nullptr;
    // The registry is made on our queue from the start, so that no event of it goes to the
    // toolkit's.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), impl->queue);
    impl->registry.reset(wl_display_get_registry(wrapper));
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(impl->registry.get(), &Impl::kRegistryListener, impl.get());
    // Globals first, then what the outputs say.
    wl_display_roundtrip_queue(display, impl->queue);
    wl_display_roundtrip_queue(display, impl->queue);
    return std::unique_ptr<WaylandPresenter>(new WaylandPresenter(std::move(impl)));
}

bool WaylandPresenter::CanPresent() const {
    return impl_->enabled && impl_->compositor && impl_->subcompositor && impl_->viewporter &&
           impl_->shm &&
           wl_proxy_get_version(reinterpret_cast<wl_proxy*>(impl_->compositor.get())) >=
               WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
}

int WaylandPresenter::ChannelBits() const {
    return CanPresent() ? ShmChannelBits(impl_->shmFormats) : 8;
}

std::optional<QSize> WaylandPresenter::DeviceSize(const QScreen& screen) {
    if (const Output* o = impl_->OutputOf(screen)) return o->mode;
    return std::nullopt;
}

void WaylandPresenter::Update(bool wait) {
    if (wait)
        wl_display_roundtrip_queue(impl_->display, impl_->queue);
    else
        wl_display_dispatch_queue_pending(impl_->display, impl_->queue);
}

namespace {
void ScaleGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, const char*, const char*, std::int32_t) {}
void ScaleMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void ScaleDone(void*, wl_output*) {}
void ScaleScale(void* data, wl_output*, std::int32_t scale) {
    int& largest = *static_cast<int*>(data);
    largest = std::max(largest, int(scale));
}
constexpr wl_output_listener kScaleListener{ScaleGeometry, ScaleMode,  ScaleDone,
                                            ScaleScale,    OutputName, OutputDescription};
void ScaleGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version) {
    if (std::strcmp(interface, wl_output_interface.name) != 0) return;
    auto* output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface,
                                                            std::min<std::uint32_t>(version, 2)));
    wl_output_add_listener(output, &kScaleListener, data);
}
void ScaleGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kScaleRegistry{ScaleGlobal, ScaleGlobalRemove};
}  // namespace

int WaylandPresenter::OutputScaleOfDesktop() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return 0;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 0;
    int largest = 0;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kScaleRegistry, &largest);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    // The outputs go with the connection.
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return largest;
}

bool WaylandPresenter::Present(QWidget& widget, const QImage& frame,
                               const std::function<void(QPainter&)>& paintOver) {
    Impl& impl = *impl_;
    if (!CanPresent() || frame.isNull() || !widget.isVisible()) return false;
    QWindow* window = widget.windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* parent =
        window && native
            ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window))
            : nullptr;
    if (!parent) return false;
    wl_display_dispatch_queue_pending(impl.display, impl.queue);

    Cover* cover = impl.CoverOf(widget);
    if (cover && cover->parent != parent) {
        // The toolkit made the window's surface anew (as it does on showing it again).
        Withdraw(widget);
        cover = nullptr;
    }
    if (!cover) {
        impl.covers.push_back(impl.MakeCover(widget, parent));
        cover = impl.covers.back().get();
    }
    const bool deep = frame.format() == QImage::Format_RGB30;
    const ShmFormat format =
        ChooseShmFormat(deep ? PixelLayout::Xrgb2101010 : PixelLayout::Xrgb8888, impl.shmFormats);
    Buffer* buffer = impl.FreeBuffer(*cover, frame.size(), format);
    if (!buffer) {
        // The last frame would stay over the toolkit's drawing, which is all there is now.
        Withdraw(widget);
        return false;
    }
    QImage target(static_cast<uchar*>(buffer->data), frame.width(), frame.height(),
                  frame.width() * 4, ImageFormatOf(format));
    const auto width = std::size_t(frame.width());
    if (deep && format != ShmFormat::Xrgb8888) {
        // Code for code: the toolkit's own conversion would go through 16 bits a channel.
        for (int y = 0; y < frame.height(); ++y)
            CopyRow10({reinterpret_cast<const std::uint32_t*>(frame.constScanLine(y)), width},
                      reinterpret_cast<std::uint32_t*>(target.scanLine(y)), format);
    } else if (frame.format() == QImage::Format_RGB32) {
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(target.scanLine(y), frame.constScanLine(y), width * 4);
    } else {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, frame);
    }
    if (paintOver && widget.width() > 0) {
        target.setDevicePixelRatio(double(frame.width()) / widget.width());
        QPainter painter(&target);
        paintOver(painter);
    }

    const QSize destination = widget.size();
    if (destination != cover->destination) {
        cover->destination = destination;
        wp_viewport_set_destination(cover->viewport.get(), destination.width(),
                                    destination.height());
    }
    wl_surface* surface = cover->surface.get();
    wl_surface_attach(surface, buffer->proxy.get(), 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, frame.width(), frame.height());
    wl_surface_commit(surface);
    buffer->busy = true;
    wl_display_flush(impl.display);
    return true;
}

void WaylandPresenter::Withdraw(const QWidget& widget) {
    std::erase_if(impl_->covers, [&](const auto& c) { return c->widget == &widget; });
    wl_display_flush(impl_->display);
}

bool WaylandPresenter::FullScreenOn(QWidget& widget, const QScreen* screen) {
    QWindow* window = widget.windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!window || !native) return false;
    auto* toplevel =
        static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", window));
    wl_output* output = nullptr;
    if (screen) {
        output = static_cast<wl_output*>(
            native->nativeResourceForScreen("output", const_cast<QScreen*>(screen)));
        if (!output) return false;
    }
    if (!toplevel) return false;
    xdg_toplevel_set_fullscreen(toplevel, output);
    wl_display_flush(impl_->display);
    return true;
}

#else  // without the Wayland client library: never a presenter

struct WaylandPresenter::Impl {};
WaylandPresenter::WaylandPresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WaylandPresenter::~WaylandPresenter() = default;
std::unique_ptr<WaylandPresenter> WaylandPresenter::Create() {
    return nullptr;
}
bool WaylandPresenter::CanPresent() const {
    return false;
}
std::optional<QSize> WaylandPresenter::DeviceSize(const QScreen&) {
    return std::nullopt;
}
void WaylandPresenter::Update(bool) {}
int WaylandPresenter::ChannelBits() const {
    return 8;
}
int WaylandPresenter::OutputScaleOfDesktop() {
    return 0;
}
bool WaylandPresenter::Present(QWidget&, const QImage&, const std::function<void(QPainter&)>&) {
    return false;
}
void WaylandPresenter::Withdraw(const QWidget&) {}
bool WaylandPresenter::FullScreenOn(QWidget&, const QScreen*) {
    return false;
}

#endif

}  // namespace platform::qt
