"""A GTK 3 window as an app's host window: it prints its X11 window id, then
one JSON line for every mouse and key event its own handlers get, and ends
when its standard input closes.

    python3 gtk-host.py WIDTH HEIGHT
"""
import json
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
gi.require_version('GdkX11', '3.0')
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402

PRESSES = {
    Gdk.EventType.BUTTON_PRESS: 'press',
    Gdk.EventType._2BUTTON_PRESS: 'double-press',
    Gdk.EventType._3BUTTON_PRESS: 'triple-press',
}


def emit(record):
    print(json.dumps(record), flush=True)
    return True  # handled: the event goes no further


def button(event):
    kind = PRESSES.get(event.type, 'release')
    return emit({'type': kind, 'button': event.button, 'x': event.x, 'y': event.y})


def scroll(event):
    ok, dx, dy = event.get_scroll_deltas()
    direction = event.direction.value_nick if event.direction != Gdk.ScrollDirection.SMOOTH else ('up' if dy < 0 else 'down')
    return emit({'type': 'scroll', 'direction': direction, 'x': event.x, 'y': event.y})


def motion(event):
    held = bool(event.state & Gdk.ModifierType.BUTTON1_MASK)
    return emit({'type': 'motion', 'x': event.x, 'y': event.y, 'button1': held})


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    window = Gtk.Window(title='lumerack GTK host')
    window.set_default_size(width, height)
    window.move(0, 0)
    window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.BUTTON_RELEASE_MASK |
                      Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.SCROLL_MASK | Gdk.EventMask.KEY_PRESS_MASK)
    window.connect('button-press-event', lambda _, event: button(event))
    window.connect('button-release-event', lambda _, event: button(event))
    window.connect('motion-notify-event', lambda _, event: motion(event))
    window.connect('scroll-event', lambda _, event: scroll(event))
    window.connect('key-press-event', lambda _, event: emit({'type': 'key', 'key': Gdk.keyval_name(event.keyval)}))
    window.connect('map-event', lambda *_: emit({'type': 'ready', 'xid': window.get_window().get_xid()}))
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN, lambda *_: Gtk.main_quit())
    window.show_all()
    Gtk.main()


main()
