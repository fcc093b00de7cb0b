// The system's device-change notifications (WM_DEVICECHANGE) for every
// device interface, received by a message-only window of the thread that
// made the watch. A COM port comes and goes with its device's interfaces;
// a notification for another device only has the list read again for
// nothing. Each notification signals an event, which the owner waits on.
#include "serial/TPortWatch.h"

#include <windows.h>

#include <dbt.h>

namespace {

const wchar_t* const WindowClass = L"DetectorSetupPortWatch";

LRESULT CALLBACK WatchWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_DEVICECHANGE &&
        (WParam == DBT_DEVICEARRIVAL || WParam == DBT_DEVICEREMOVECOMPLETE ||
         WParam == DBT_DEVNODES_CHANGED)) {
        if (const HANDLE Event =
                reinterpret_cast<HANDLE>(GetWindowLongPtrW(Window, GWLP_USERDATA))) {
            SetEvent(Event);
        }
        return TRUE;
    }
    return DefWindowProcW(Window, Message, WParam, LParam);
}

} // namespace

struct TPortWatch::TState {
    HANDLE Event = nullptr;
    HWND Window = nullptr;
    HDEVNOTIFY Notify = nullptr;
};

TPortWatch::TPortWatch(const std::string&) : FState(std::make_unique<TState>()) {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WatchWindowProc;
    Class.hInstance = Instance;
    Class.lpszClassName = WindowClass;
    // A second watch finds the class already registered.
    if (RegisterClassExW(&Class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return;
    }
    FState->Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (FState->Event == nullptr) {
        return;
    }
    FState->Window = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     Instance, nullptr);
    if (FState->Window == nullptr) {
        return;
    }
    SetWindowLongPtrW(FState->Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(FState->Event));
    DEV_BROADCAST_DEVICEINTERFACE_W Filter{};
    Filter.dbcc_size = sizeof Filter;
    Filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    FState->Notify = RegisterDeviceNotificationW(
        FState->Window, &Filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
}

TPortWatch::~TPortWatch() {
    if (FState->Notify != nullptr) {
        UnregisterDeviceNotification(FState->Notify);
    }
    if (FState->Window != nullptr) {
        DestroyWindow(FState->Window);
    }
    if (FState->Event != nullptr) {
        CloseHandle(FState->Event);
    }
}

bool TPortWatch::Watching() const {
    return FState->Notify != nullptr;
}

std::intptr_t TPortWatch::Handle() const {
    return FState->Notify != nullptr ? reinterpret_cast<std::intptr_t>(FState->Event) : -1;
}

bool TPortWatch::TakeChanges() {
    if (FState->Event == nullptr || WaitForSingleObject(FState->Event, 0) != WAIT_OBJECT_0) {
        return false;
    }
    ResetEvent(FState->Event);
    return true;
}
