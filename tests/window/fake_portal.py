#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The desktop's settings portal as far as contrast goes, for the contrast test.

Owns org.freedesktop.portal.Desktop on the session bus and answers Read and
ReadOne for org.freedesktop.appearance contrast as a portal does; prints
"ready" once it owns the name. Each line "contrast N" on its input changes the
preference and signals SettingChanged; the end of its input ends it.

    fake_portal.py <contrast>
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NODE = Gio.DBusNodeInfo.new_for_xml(f"""
<node>
  <interface name="{INTERFACE}">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>""")

contrast = int(sys.argv[1])
loop = GLib.MainLoop()
connection = None


def on_call(_conn, _sender, _path, _interface, method, parameters, invocation):
    namespace, key = parameters.unpack()
    if namespace != "org.freedesktop.appearance" or key != "contrast":
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        return
    value = GLib.Variant("u", contrast)
    # Read answers the value in one more variant than ReadOne does.
    if method == "Read":
        value = GLib.Variant("v", value)
    invocation.return_value(GLib.Variant("(v)", (value,)))


def on_bus(conn, _name):
    global connection
    connection = conn
    conn.register_object(PATH, NODE.interfaces[0], on_call, None, None)


def on_name(_conn, _name):
    print("ready", flush=True)


def on_lost(_conn, _name):
    print("fake_portal: could not own org.freedesktop.portal.Desktop", file=sys.stderr)
    loop.quit()


def on_input(source, condition):
    global contrast
    line = source.readline() if condition & GLib.IO_IN else ""
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) == 2 and words[0] == "contrast":
        contrast = int(words[1])
        connection.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                               GLib.Variant("(ssv)", ("org.freedesktop.appearance", "contrast",
                                                      GLib.Variant("u", contrast))))
        connection.flush_sync(None)
        print("changed", flush=True)
    return True


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, on_lost)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
loop.run()
