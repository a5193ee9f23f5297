// The application framework. Toolkit-free: it stands on winsys.h alone, whichever window system
// the program links.
//
// [SECTION] Dispatch
// [SECTION] Modules and the application
// [SECTION] Windows
// [SECTION] Dialogs
#include "platform/owl.h"

#include <cstdio>
#include <unordered_map>

namespace platform {

// [SECTION] Dispatch ----------------------------------------------------------------------------

namespace {

// The application of this process, like the window system's session one at a time.
TApplication*& ApplicationSlot() {
    static TApplication* application = nullptr;
    return application;
}

struct ErrorText {
    std::int16_t code;
    const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {EM_INVALIDCHILD, "a child window could not be created"},
    {EM_INVALIDCLIENT, "a client window could not be created"},
    {EM_INVALIDMAINWINDOW, "the main window could not be created"},
    {EM_INVALIDMODULE, "the module is not valid"},
    {EM_INVALIDWINDOW, "a window could not be created"},
    {EM_OUTOFMEMORY, "out of memory"},
};

}  // namespace

// The window objects by handle, and the object whose window is being made, which the first
// message of that window binds. The application owns it, as the session owns the windows.
struct TApplication::WindowTable {
    std::unordered_map<HWND, TWindowsObject*> objects;
    TWindowsObject* creating = nullptr;
};

// Null when there is no application, which the window objects check before they touch the table;
// one that outlives the application can thus still be destroyed.
TApplication::WindowTable* TApplication::Windows() {
    TApplication* application = ApplicationSlot();
    return application ? application->windows_.get() : nullptr;
}

WORD ResponseKey(const TMessage& msg) {
    if (msg.Message != WM_COMMAND) return WORD(WM_FIRST + msg.Message);
    // A menu's command comes without a control; a control's notification names its window.
    return LOWORD(msg.LParam) == 0 ? WORD(CM_FIRST + msg.WParam) : WORD(ID_FIRST + msg.WParam);
}

// [SECTION] Modules and the application ---------------------------------------------------------

TModule::TModule(const char* name, HINSTANCE instance, const char* cmdLine)
    : Name(name ? name : ""), hInstance(instance), lpCmdLine(cmdLine ? cmdLine : "") {}

TModule::~TModule() = default;

void TModule::Error(int errorCode) {
    const char* what = "unknown error";
    for (const ErrorText& e : kErrorTexts)
        if (e.code == errorCode) what = e.text;
    char text[160];
    std::snprintf(text, sizeof text, "Error code = %d: %s.", errorCode, what);
    MessageBox(0, text, Name.c_str(), MB_OK | MB_ICONSTOP);
}

// Takes the object over and hands it back when its window was made. On failure the object is
// deleted and null returned; null passes through.
std::unique_ptr<TWindowsObject> TModule::MakeWindow(std::unique_ptr<TWindowsObject> object) {
    if (object && !object->Create()) object.reset();
    return object;
}

int TModule::ExecDialog(TDialog* dialog) {
    // The dialog object is owned from here on and deleted when this returns, so it must come from
    // new and the caller must not use it afterwards.
    const std::unique_ptr<TDialog> owned(dialog);
    return owned ? owned->Execute() : EM_INVALIDWINDOW;
}

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance,
                           const char* cmdLine, int cmdShow)
    : TModule(name, instance, cmdLine),
      hPrevInstance(prevInstance),
      nCmdShow(cmdShow),
      windows_(std::make_unique<WindowTable>()) {
    ApplicationSlot() = this;
}

TApplication::~TApplication() {
    // A window put into MainWindow after InitInstance is taken over first, so that it is deleted
    // here too.
    AdoptMainWindow();
    mainWindow_.reset();  // its destructor clears MainWindow
    // Cleared after the main window is gone, because its destructor still looks for the window
    // table through the slot. The comparison spares another application that has taken the slot
    // meanwhile.
    if (ApplicationSlot() == this) ApplicationSlot() = nullptr;
}

void TApplication::AdoptMainWindow() {
    // MainWindow is a plain pointer; from here mainWindow_ owns what it names, and a different
    // window owned before is deleted. Without the second test, resetting the owner to its own
    // object would delete it and keep the dangling pointer.
    if (MainWindow && MainWindow != mainWindow_.get()) mainWindow_.reset(MainWindow);
}

void TApplication::DeleteWindowObject(const TWindowsObject& object) {
    // Deletes the object if it is the owned main window; others are left to their own owners.
    if (&object == mainWindow_.get()) mainWindow_.reset();
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    AdoptMainWindow();
    // If the window cannot be made, MakeWindow deletes the object, whose destructor also clears
    // MainWindow, and the failure is kept in Status for Run to report.
    mainWindow_ = MakeWindow(std::move(mainWindow_));
    if (mainWindow_)
        MainWindow->Show(nCmdShow);
    else
        Status = EM_INVALIDMAINWINDOW;
}

void TApplication::InitMainWindow() {}

void TApplication::Run() {
    // InitApplication is for the first instance, the one without a predecessor. Each later step
    // needs Status to be 0, so a failure skips the message loop and ends in the error box.
    if (hPrevInstance == 0) InitApplication();
    if (Status == 0) InitInstance();
    if (Status == 0)
        MessageLoop();
    else
        Error(Status);
}

void TApplication::MessageLoop() {
    // The code given to PostQuitMessage becomes the application's Status, cut to 16 bits; a loop
    // that cannot go on gives -1.
    Status = std::int16_t(platform::MessageLoop());
}

TApplication* GetApplicationObject() {
    return ApplicationSlot();
}

// [SECTION] Windows ------------------------------------------------------------------------------

namespace {
constexpr TResponse<TWindowsObject> kWindowsObjectResponses[] = {
    {WM_FIRST + WM_CLOSE, &TWindowsObject::WMClose, "WMClose"},
    {WM_FIRST + WM_DESTROY, &TWindowsObject::WMDestroy, "WMDestroy"},
    {WM_FIRST + WM_NCDESTROY, &TWindowsObject::WMNCDestroy, "WMNCDestroy"},
};
constexpr TResponse<TWindow> kWindowResponses[] = {
    {WM_FIRST + WM_PAINT, &TWindow::WMPaint, "WMPaint"},
    {WM_FIRST + WM_LBUTTONDOWN, &TWindow::WMLButtonDown, "WMLButtonDown"},
};
// IDCANCEL stands under both bases, since it may come from a button or as a command that names no
// control.
constexpr TResponse<TDialog> kDialogResponses[] = {
    {ID_FIRST + IDOK, &TDialog::Ok, "Ok"},
    {ID_FIRST + IDCANCEL, &TDialog::Cancel, "Cancel"},
    {CM_FIRST + IDCANCEL, &TDialog::Cancel, "Cancel"},
    {WM_FIRST + WM_CLOSE, &TDialog::WMClose, "WMClose"},
};
}  // namespace

TWindowsObject::TWindowsObject(TWindowsObject* parent, const char* title, TModule* module)
    : Parent(parent), Title(title ? title : ""), Application(GetApplicationObject()) {
    // Without a module of its own the object uses the application, which may itself be null.
    Module = module ? module : static_cast<TModule*>(Application);
}

TWindowsObject::~TWindowsObject() {
    if (HWindow) {
        const HWND hwnd = HWindow;
        // The derived parts are already destroyed here, so messages from DestroyWindow must not
        // reach this object. Once detached, StdWndProc passes them to DefWindowProc. WMDestroy
        // therefore does not run, and deleting the main window's object this way posts no quit.
        Detach();  // this object can no longer answer the destroy messages
        DestroyWindow(hwnd);
    }
    // Keeps the next window made from being bound to a deleted object.
    if (auto* table = TApplication::Windows(); table && table->creating == this)
        table->creating = nullptr;
    if (Application && Application->MainWindow == this) Application->MainWindow = nullptr;
}

bool TWindowsObject::CanClose() {
    return true;
}

void TWindowsObject::CloseWindow() {
    if (CanClose()) ShutDownWindow();
}

// The object may be deleted when this returns, so a caller must not touch its members afterwards.
void TWindowsObject::ShutDownWindow() {
    if (HWindow) DestroyWindow(HWindow);
    // Last: the application may own this object and let it go now.
    if (Application) Application->DeleteWindowObject(*this);
}

void TWindowsObject::Show(int cmdShow) {
    if (HWindow) ShowWindow(HWindow, cmdShow);
}

void TWindowsObject::Dispatch(RTMessage msg) {
    // The default processing runs when no table has the key; a handler that wants it as well must
    // call DefWndProc itself.
    if (!Respond(ResponseKey(msg), msg)) DefWndProc(msg);
}

bool TWindowsObject::Respond(WORD key, RTMessage msg) {
    return RespondFrom(ResponseTable(), *this, key, msg);
}

void TWindowsObject::DefWndProc(RTMessage msg) {
    msg.Result = DefWindowProc(msg.Receiver, msg.Message, msg.WParam, LPARAM(msg.LParam));
}

void TWindowsObject::WMClose(RTMessage) {
    CloseWindow();
}

void TWindowsObject::WMDestroy(RTMessage msg) {
    // Destroying the main window is what ends the message loop, with the current Status as its
    // code.
    if (Application && Application->MainWindow == this) PostQuitMessage(Application->Status);
    DefWndProc(msg);
}

void TWindowsObject::WMNCDestroy(RTMessage msg) {
    DefWndProc(msg);
    // The handle is let go after the default processing, which still belongs to this window; later
    // messages for the handle find no object.
    Detach();
}

std::span<const TResponse<TWindowsObject>> TWindowsObject::ResponseTable() {
    return kWindowsObjectResponses;
}

void TWindowsObject::Attach(HWND hwnd) {
    HWindow = hwnd;
    if (auto* table = TApplication::Windows()) table->objects[hwnd] = this;
}

void TWindowsObject::Detach() {
    // Harmless when repeated: with HWindow already 0 nothing is erased.
    if (auto* table = TApplication::Windows(); table && HWindow) table->objects.erase(HWindow);
    HWindow = 0;
}

TWindowsObject* TWindowsObject::FromHandle(HWND hwnd) {
    TApplication::WindowTable* table = TApplication::Windows();
    if (!table) return nullptr;
    auto it = table->objects.find(hwnd);
    if (it != table->objects.end()) return it->second;
    // An unknown handle while an object is waiting is taken as that object's new window.
    // `creating` is cleared before the message is handled, so that a window made inside the
    // handler is not bound to the same object.
    if (TWindowsObject* pending = table->creating) {
        table->creating = nullptr;
        pending->Attach(hwnd);
        return pending;
    }
    return nullptr;
}

LRESULT TWindowsObject::StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* object = FromHandle(hwnd);
    if (!object) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The message lives on this stack frame, so its result can still be read if the handler let
    // the application delete the object.
    TMessage m{hwnd, WORD(msg), wParam, DWORD(lParam), 0};
    object->Dispatch(m);
    return m.Result;
}

BOOL TWindowsObject::StdDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* object = FromHandle(hwnd);
    if (!object) return FALSE;
    TMessage m{hwnd, WORD(msg), wParam, DWORD(lParam), 0};
    object->Dispatch(m);  // a dialog's default processing is part of its dispatch
    return TRUE;
}

TWindow::TWindow(TWindowsObject* parent, const char* title, TModule* module)
    : TWindowsObject(parent, title, module) {}

TWindow::~TWindow() = default;

const char* TWindow::GetClassName() {
    return "OWLWindow";
}

void TWindow::GetWindowClass(WNDCLASS& wndClass) {
    wndClass.style = CS_HREDRAW | CS_VREDRAW;
    wndClass.lpfnWndProc = &TWindowsObject::StdWndProc;
    wndClass.cbClsExtra = 0;
    wndClass.cbWndExtra = 0;
    wndClass.hInstance = Module ? Module->hInstance : 0;
    wndClass.hIcon = LoadIcon(0, MAKEINTRESOURCE(IDI_APPLICATION));
    wndClass.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    // A system colour is given as its index plus 1, so that index 0 is not mistaken for no brush.
    wndClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wndClass.lpszMenuName = nullptr;
    wndClass.lpszClassName = GetClassName();
}

void TWindow::Paint(HDC, PAINTSTRUCT&) {}

bool TWindow::Create() {
    const HINSTANCE instance = Module ? Module->hInstance : 0;
    const char* className = GetClassName();
    WNDCLASS wc;
    // GetWindowClass is asked once per class name and later windows reuse the registration, so a
    // derived class that changes the settings needs a class name of its own.
    if (!GetClassInfo(instance, className, &wc)) {
        GetWindowClass(wc);
        if (!RegisterClass(&wc)) return false;
    }
    TApplication::WindowTable* table = TApplication::Windows();
    // Set directly before the creation, so that the first message to arrive, sent while
    // CreateWindowEx still runs, finds this object.
    if (table) table->creating = this;
    const HWND hwnd =
        CreateWindowEx(Attr.ExStyle, className, Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W,
                       Attr.H, Parent ? Parent->HWindow : 0, Attr.Menu, instance, Attr.Param);
    if (table && table->creating == this) table->creating = nullptr;
    if (!hwnd) {
        // The object may have been bound during a WM_CREATE that then refused the window; the dead
        // handle is forgotten here.
        Detach();
        return false;
    }
    // Binds the object when no message of the creation went through StdWndProc.
    if (!HWindow) Attach(hwnd);
    return true;
}

bool TWindow::Respond(WORD key, RTMessage msg) {
    // The own table is searched before the base's, so an entry here wins over one for the same key
    // in TWindowsObject.
    return RespondFrom(ResponseTable(), *this, key, msg) || TWindowsObject::Respond(key, msg);
}

void TWindow::WMPaint(RTMessage) {
    PAINTSTRUCT ps;
    // Called even if Paint draws nothing, because BeginPaint validates the window; without it the
    // window would stay due for painting.
    const HDC hdc = BeginPaint(HWindow, &ps);
    Paint(hdc, ps);
    EndPaint(HWindow, &ps);
}

void TWindow::WMLButtonDown(RTMessage msg) {
    DefWndProc(msg);
}

std::span<const TResponse<TWindow>> TWindow::ResponseTable() {
    return kWindowResponses;
}

// [SECTION] Dialogs ------------------------------------------------------------------------------

TDialog::TDialog(TWindowsObject* parent, int resourceId, TModule* module)
    : TWindowsObject(parent, nullptr, module), ResourceId(resourceId) {}

TDialog::~TDialog() = default;

int TDialog::Execute() {
    // Set before the dialog opens, because EndDlg does nothing without it and a handler may end
    // the dialog as early as WM_INITDIALOG.
    IsModal = true;
    TApplication::WindowTable* table = TApplication::Windows();
    if (table) table->creating = this;
    const int result = DialogBox(Module ? Module->hInstance : 0, WORD(ResourceId),
                                 Parent ? Parent->HWindow : 0, &TWindowsObject::StdDlgProc);
    // Still set when the dialog could not be opened and no message arrived to bind the object.
    if (table && table->creating == this) table->creating = nullptr;
    IsModal = false;
    return result;
}

void TDialog::CloseWindow() {
    // CanClose can refuse an Ok; Cancel and WMClose go to EndDlg without asking it.
    if (CanClose()) EndDlg(IDOK);
}

// A modal dialog is merely marked as ended, since DialogBox destroys its window once the answer is
// done; otherwise the base destroys the window itself.
void TDialog::ShutDownWindow() {
    if (IsModal)
        EndDlg(IDCANCEL);
    else
        TWindowsObject::ShutDownWindow();
}

bool TDialog::Respond(WORD key, RTMessage msg) {
    return RespondFrom(ResponseTable(), *this, key, msg) || TWindowsObject::Respond(key, msg);
}

void TDialog::DefWndProc(RTMessage msg) {
    msg.Result = DefDlgProc(msg.Receiver, msg.Message, msg.WParam, LPARAM(msg.LParam));
}

void TDialog::Ok(RTMessage) {
    CloseWindow();
}

void TDialog::Cancel(RTMessage) {
    EndDlg(IDCANCEL);
}

void TDialog::WMClose(RTMessage msg) {
    Cancel(msg);
}

std::span<const TResponse<TDialog>> TDialog::ResponseTable() {
    return kDialogResponses;
}

void TDialog::EndDlg(int result) {
    // Ignored outside Execute and once the window is gone, so a late call has no effect.
    if (IsModal && HWindow) EndDialog(HWindow, result);
}

}  // namespace platform
