#!/usr/bin/python3
"""The key dialog as a screen reader finds it, read from the AT-SPI tree of the real program.

    atspi_keydialog.py BRISORA

Runs on a display and a D-Bus session of its own (tools/private-display.sh under
dbus-run-session). Starts Brisora with no service key and an empty configuration folder, so that
Enter in the city box opens the key dialog before anything is sent, and moves the focus through
the dialog with Tab: at each step only the control that has the focus says "focused", and the
dialog holds no unnamed panel. Prints PASS/FAIL lines; exits non-zero when a check failed.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

failures = 0

# What has the focus after each key, as role and name.
STEPS = [
    (None, ('password text', 'Clave del servicio')),
    ('Tab', ('check box', 'Mostrar lo escrito')),
    ('Tab', ('push button', 'Guardar')),
    ('Tab', ('push button', 'Cancelar')),
    ('Tab', ('password text', 'Clave del servicio')),
    ('shift+Tab', ('push button', 'Cancelar')),
]


def check(what, ok, detail=''):
    global failures
    print(('PASS: ' if ok else 'FAIL: ') + what + ('' if ok or not detail else f' ({detail})'))
    if not ok:
        failures += 1


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'Brisora':
            return app
    return None


def key_dialog(app):
    for node in walk(app):
        if node.getRoleName() == 'dialog' and node.name == 'Clave del servicio':
            return node
    return None


def focused_in(app):
    return [(node.getRoleName(), node.name) for node in walk(app) if node.getState().contains(pyatspi.STATE_FOCUSED)]


def xdotool(*arguments):
    return subprocess.run(['xdotool', *arguments], capture_output=True, text=True, timeout=60).stdout.split()


def main():
    brisora = sys.argv[1]
    program = None
    with tempfile.TemporaryDirectory() as config:
        try:
            environment = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM='xcb',
                               QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
            for name in ('BRISORA_SERVICE_KEY', 'BRISORA_SERVICE_URL', 'BRISORA_ICON_URL', 'QT_NO_GLIB'):
                environment.pop(name, None)
            program = subprocess.Popen([brisora], env=environment)
            app = None
            for _ in range(300):
                app = application()
                if app is not None:
                    break
                time.sleep(0.1)
            check('Brisora is on the accessibility bus', app is not None)
            if app is None:
                return
            window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Form1$')
            xdotool('windowfocus', '--sync', window[0])
            # The city box has the focus as the window opens: Enter is the city search.
            xdotool('key', 'Return')
            dialog = None
            for _ in range(300):
                dialog = key_dialog(app)
                if dialog is not None:
                    break
                time.sleep(0.1)
            check('the key dialog opens', dialog is not None)
            if dialog is None:
                return
            panels = [node.getRoleName() for node in walk(dialog)
                      if node.getRoleName() in ('panel', 'filler') and not node.name]
            check('the dialog holds no unnamed panel', not panels, ', '.join(panels))
            for key, expected in STEPS:
                if key is not None:
                    xdotool('key', key)
                focused = []
                for _ in range(100):
                    focused = focused_in(app)
                    if focused == [expected]:
                        break
                    time.sleep(0.1)
                check(f'{key or "at the start"}: only {expected[0]} "{expected[1]}" says "focused"', focused == [expected],
                      ', '.join(f'{role} "{name}"' for role, name in focused))
            xdotool('key', 'Escape')
        finally:
            if program is not None:
                program.terminate()
                program.wait(30)


if __name__ == '__main__':
    main()
    print('PASS: key dialog for screen readers' if failures == 0 else f'FAIL: {failures} check(s) failed')
    sys.exit(1 if failures else 0)
