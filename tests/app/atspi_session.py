"""What the AT-SPI checks of the real program share: PASS/FAIL lines, Brisora started with
accessibility on (against the sample service where asked) and found on the accessibility bus, its
tree walked and its window given the keyboard focus.

Imported by the atspi_*.py scripts beside it, which run on a display and a D-Bus session of their
own (tools/private-display.sh under dbus-run-session).
"""
import contextlib
import os
import re
import subprocess
import sys
import time

import pyatspi

failures = 0


def check(what, ok, detail=''):
    global failures
    print(('PASS: ' if ok else 'FAIL: ') + what + ('' if ok or not detail else f' ({detail})'))
    if not ok:
        failures += 1


def finish(what):
    """Prints the summary line and ends the script, non-zero when a check failed."""
    print(f'PASS: {what}' if failures == 0 else f'FAIL: {failures} check(s) failed')
    sys.exit(1 if failures else 0)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name, role):
    for node in walk(root):
        if node.name == name and node.getRoleName() == role:
            return node
    return None


def focused_in(root):
    """Role and name of each object under `root` that says "focused"."""
    return [(node.getRoleName(), node.name) for node in walk(root) if node.getState().contains(pyatspi.STATE_FOCUSED)]


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == 'Brisora':
            return app
    return None


def on_the_bus(ready=lambda app: True):
    """Brisora's application object once `ready` holds for it, or whatever stands on the bus (None
    for nothing) when it never does within 30 s."""
    app = None
    for _ in range(300):
        app = application()
        if app is not None and ready(app):
            break
        time.sleep(0.1)
    return app


def xdotool(*arguments):
    return subprocess.run(['xdotool', *arguments], capture_output=True, text=True, timeout=60).stdout.split()


def focus_window():
    """Gives the keyboard focus to the main window once it is shown."""
    window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Form1$')
    xdotool('windowfocus', '--sync', window[0])


@contextlib.contextmanager
def running(brisora, settings, dropped=()):
    """Brisora with accessibility on, its environment this one's with `settings` and without the
    variables `dropped`; terminated on leaving."""
    environment = dict(os.environ, **settings, QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
    for name in ('QT_NO_GLIB', *dropped):
        environment.pop(name, None)
    program = subprocess.Popen([brisora], env=environment)
    try:
        yield program
    finally:
        program.terminate()
        program.wait(30)


@contextlib.contextmanager
def against_sample_service(brisora, service_program):
    """Brisora against the sample service, with a key it takes; yields whether both started (a
    service that does not say where it listens fails a check). Both are terminated on leaving."""
    service = subprocess.Popen([service_program], stdout=subprocess.PIPE, text=True)
    try:
        url = None
        for line in service.stdout:
            found = re.match(r'listening on (http://\S+)', line)
            if found:
                url = found.group(1)
                break
        check('sample service listens', url is not None)
        if url is None:
            yield False
            return
        with running(brisora, {'BRISORA_SERVICE_URL': url, 'BRISORA_ICON_URL': url, 'BRISORA_SERVICE_KEY': 'fake'}):
            yield True
    finally:
        service.terminate()
        service.wait(30)
