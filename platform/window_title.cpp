// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window_title.h"

#include <allegro.h>

#include <cstring>

#if defined(_WIN32)
#include <winalleg.h>
#else
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xalleg.h>
#endif

void set_window_title_utf8(const char *utf8, const char *ascii) {
  set_window_title(ascii);
#if defined(_WIN32)
  HWND window = win_get_window();
  wchar_t wide[128];
  if (window != nullptr && MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 128) > 0) SetWindowTextW(window, wide);
#else
  // No window (headless, or the graphics driver is not X11's): nothing.
  if (_xwin.display == nullptr || _xwin.window == None) return;
  XLOCK();
  // Allegro draws into a child of its top-level window, which carries the
  // names; a window manager's frame may lie around that one in turn.
  Window top = _xwin.window, root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(_xwin.display, _xwin.window, &root, &parent, &children, &count) && parent != None &&
      parent != root)
    top = parent;
  if (children != nullptr) XFree(children);
  const Atom name = XInternAtom(_xwin.display, "_NET_WM_NAME", False);
  const Atom type = XInternAtom(_xwin.display, "UTF8_STRING", False);
  XChangeProperty(_xwin.display, top, name, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(utf8), static_cast<int>(std::strlen(utf8)));
  XFlush(_xwin.display);
  XUNLOCK();
#endif
}
