# A desktop notification service for tests: owns org.freedesktop.Notifications on the session bus it is started
# on, prints "ready" once it does, then one JSON line per notification it is asked to show.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    n = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.n = int(replaces) or self.n + 1
        hinted = {k: int(v) if isinstance(v, (dbus.Byte, dbus.Boolean)) else str(v) for k, v in hints.items()}
        print(json.dumps({"app": str(app), "icon": str(icon), "summary": str(summary), "body": str(body),
                          "actions": [str(a) for a in actions], "hints": hinted, "timeout": int(timeout),
                          "urgency_is_byte": isinstance(hints.get("urgency"), dbus.Byte)},
                         ensure_ascii=False), flush=True)
        return self.n

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1]) if len(sys.argv) > 1 else dbus.SessionBus()
name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
Server(bus, "/org/freedesktop/Notifications")
print("ready", flush=True)
GLib.MainLoop().run()
