/*
 * Opens its own X connection and makes a 1x1 window the owner of the default screen's tray
 * selection; owns() reports whether the server accepted that claim.
 */
#include "TrayHost.h"

#include <X11/Xlib.h>

#include <string>

TrayHost::TrayHost()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(m_display, name.c_str(), False);
    XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
    // Flushes the claim to the server so the owner read back below reflects it.
    XSync(m_display, False);
    m_owns = XGetSelectionOwner(m_display, selection) == m_window;
}

TrayHost::~TrayHost()
{
    if (!m_display)
        return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}
