// The application framework: messages and response tables, the application, windows and modal
// dialogs. It stands on the window system of winsys.h and knows no toolkit.
//
// A class binds its response functions in a constexpr table of TResponse rows keyed by
// WM_FIRST + message number or CM_FIRST + command id; Dispatch looks a key up in the class's table
// and, when it is not there, in its base's, ending in the window system's default processing.
//
// [SECTION] Messages and response tables
// [SECTION] Modules and the application
// [SECTION] Windows
// [SECTION] Dialogs
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/gdi.h"
#include "platform/winsys.h"

namespace platform {

// [SECTION] Messages and response tables ------------------------------------------------------

constexpr WORD WM_FIRST = 0x0000;  // + message number
constexpr WORD ID_FIRST = 0x8000;  // + id of the child control that notified its parent
constexpr WORD CM_FIRST = 0xA000;  // + menu command id

// Error codes of an application's Status.
constexpr std::int16_t EM_INVALIDCHILD = -1;
constexpr std::int16_t EM_INVALIDCLIENT = -2;
constexpr std::int16_t EM_INVALIDMAINWINDOW = -3;
constexpr std::int16_t EM_INVALIDMODULE = -4;
constexpr std::int16_t EM_INVALIDWINDOW = -5;
constexpr std::int16_t EM_OUTOFMEMORY = -6;

struct TMessage {
    HWND Receiver = 0;
    WORD Message = 0;
    WORD WParam = 0;
    DWORD LParam = 0;  // a mouse message: client x in the low word, y in the high word
    LONG Result = 0;
};
using RTMessage = TMessage&;

// One row of a class's response table.
template <class T>
struct TResponse {
    WORD key;
    void (T::*fn)(RTMessage);
    const char* name;  // the function's name, for tests and diagnostics
};

// Calls the response bound to `key` in `table`; false when the table has none.
template <class T>
bool RespondFrom(std::span<const TResponse<T>> table, T& self, WORD key, RTMessage msg) {
    for (const TResponse<T>& row : table)
        if (row.key == key) {
            (self.*row.fn)(msg);
            return true;
        }
    return false;
}

// The key a message is dispatched on: commands by their id, everything else by its number.
WORD ResponseKey(const TMessage& msg);

// [SECTION] Modules and the application ---------------------------------------------------------

class TWindowsObject;
class TWindow;
class TDialog;

class TModule {
  public:
    TModule(const char* name, HINSTANCE instance, const char* cmdLine);
    virtual ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    // Reports an error code in the error box captioned with the module's name.
    virtual void Error(int errorCode);
    // Creates the object's window; gives the object back, or null (the object deleted) when the
    // window cannot be made.
    std::unique_ptr<TWindowsObject> MakeWindow(std::unique_ptr<TWindowsObject> object);
    // Runs the dialog modally and deletes it; returns its result (negative when it failed).
    int ExecDialog(TDialog* dialog);

    std::string Name;
    HINSTANCE hInstance;
    std::string lpCmdLine;
    std::int16_t Status = 0;
};

class TApplication : public TModule {
  public:
    TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance, const char* cmdLine,
                 int cmdShow);
    // Deletes a main window object that still exists.
    ~TApplication() override;

    virtual void InitApplication();
    virtual void InitInstance();
    virtual void InitMainWindow();
    // InitApplication for the first instance, InitInstance, then the message loop until the quit
    // message, whose code becomes Status.
    virtual void Run();

    // Deletes `object` if it is the main window object this application owns.
    void DeleteWindowObject(const TWindowsObject& object);

    HINSTANCE hPrevInstance;
    int nCmdShow;
    // Set by InitMainWindow to a new window object, which the application then owns.
    TWindowsObject* MainWindow = nullptr;

  protected:
    virtual void MessageLoop();

  private:
    friend class TWindowsObject;
    friend class TWindow;
    friend class TDialog;
    // What the framework keeps of the application's windows; the current application's, or null.
    struct WindowTable;
    static WindowTable* Windows();

    void AdoptMainWindow();
    std::unique_ptr<TWindowsObject> mainWindow_;
    std::unique_ptr<WindowTable> windows_;
};

// The application of this process, from its construction to its destruction.
TApplication* GetApplicationObject();

// [SECTION] Windows ------------------------------------------------------------------------------

// What windows and dialogs share: the handle, the parent, the title, dispatch and closing.
class TWindowsObject {
  public:
    TWindowsObject(TWindowsObject* parent, const char* title, TModule* module = nullptr);
    virtual ~TWindowsObject();
    TWindowsObject(const TWindowsObject&) = delete;
    TWindowsObject& operator=(const TWindowsObject&) = delete;

    TApplication* GetApplication() const { return Application; }
    TModule* GetModule() const { return Module; }
    TWindowsObject* Parent;
    HWND HWindow = 0;
    std::string Title;

    // Makes the window; false when the window system cannot.
    virtual bool Create() = 0;
    virtual bool CanClose();
    // Closes the window if CanClose allows it: the main window through the application.
    virtual void CloseWindow();
    // Destroys the window; the application then deletes the object when it owns it (the main
    // window).
    virtual void ShutDownWindow();
    void Show(int cmdShow);

    // Looks the message's key up in the class's table, then in its bases'; the default processing
    // when none has it.
    void Dispatch(RTMessage msg);
    virtual bool Respond(WORD key, RTMessage msg);
    virtual void DefWndProc(RTMessage msg);

    // Responses of every window.
    void WMClose(RTMessage msg);
    void WMDestroy(RTMessage msg);
    void WMNCDestroy(RTMessage msg);
    static std::span<const TResponse<TWindowsObject>> ResponseTable();

    // Binds the object being created to the first window that the window system reports.
    static LRESULT StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static BOOL StdDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static TWindowsObject* FromHandle(HWND hwnd);

  protected:
    void Attach(HWND hwnd);
    void Detach();
    TApplication* Application;
    TModule* Module;
};

struct TWindowAttr {
    DWORD Style = WS_OVERLAPPEDWINDOW;
    DWORD ExStyle = 0;
    std::int16_t X = CW_USEDEFAULT, Y = 0, W = CW_USEDEFAULT, H = 0;
    HMENU Menu = 0;
    int Id = 0;
    void* Param = nullptr;
};

class TWindow : public TWindowsObject {
  public:
    TWindow(TWindowsObject* parent, const char* title, TModule* module = nullptr);
    ~TWindow() override;

    // The name of the window class that Create registers (if this module has not yet) and uses.
    virtual const char* GetClassName();
    // The class description: CS_HREDRAW | CS_VREDRAW, the framework's window procedure, the
    // module's instance, IDI_APPLICATION, IDC_ARROW, background COLOR_WINDOW + 1, no menu.
    virtual void GetWindowClass(WNDCLASS& wndClass);
    // Draws the client area; called by the WM_PAINT response between BeginPaint and EndPaint.
    virtual void Paint(HDC hdc, PAINTSTRUCT& ps);

    bool Create() override;
    bool Respond(WORD key, RTMessage msg) override;

    void WMPaint(RTMessage msg);
    // Serves a scroller, which these windows do not have.
    void WMLButtonDown(RTMessage msg);
    static std::span<const TResponse<TWindow>> ResponseTable();

    TWindowAttr Attr;
};

// [SECTION] Dialogs ------------------------------------------------------------------------------

class TDialog : public TWindowsObject {
  public:
    // The dialog of template `resourceId` in `module` (the application's when null).
    TDialog(TWindowsObject* parent, int resourceId, TModule* module = nullptr);
    ~TDialog() override;

    // Runs the dialog modally, owned by the parent's window; returns EndDialog's value.
    virtual int Execute();
    bool Create() override { return false; }  // this framework has modal dialogs only
    void CloseWindow() override;
    void ShutDownWindow() override;
    bool Respond(WORD key, RTMessage msg) override;
    void DefWndProc(RTMessage msg) override;

    void Ok(RTMessage msg);
    void Cancel(RTMessage msg);
    void WMClose(RTMessage msg);
    static std::span<const TResponse<TDialog>> ResponseTable();

    int ResourceId;
    bool IsModal = false;

  protected:
    void EndDlg(int result);
};

}  // namespace platform
