#pragma once

// A system tray host as far as Qt asks for one on X11: a window that owns
// the screen's _NET_SYSTEM_TRAY selection, on an X connection of its own.
// Icons asking to dock are ignored. Without an X display it owns nothing.
struct _XDisplay;

class TrayHost
{
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    bool owns() const { return m_owns; }

private:
    _XDisplay *m_display = nullptr;
    unsigned long m_window = 0;
    bool m_owns = false;
};
