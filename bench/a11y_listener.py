# SPDX-License-Identifier: MIT
"""A client registered for a program's accessibility events, as a screen
reader registers, which reads each event's source back as a reader does.
Runs until killed; prints how many events it heard when asked (SIGTERM)."""

import signal
import sys

import pyatspi

heard = 0


def listen(event):
    global heard
    heard += 1
    try:
        event.source.name
        event.source.getRole()
    except Exception:  # The source may be gone by now.
        pass


def done(*_):
    print("a11y_listener: %d events" % heard, flush=True)
    sys.exit(0)


signal.signal(signal.SIGTERM, done)
pyatspi.Registry.registerEventListener(listen, "object:", "window:", "focus:")
print("a11y_listener: listening", flush=True)
pyatspi.Registry.start()
