#!/usr/bin/python3
"""The hour list as a screen reader finds it, read from the AT-SPI tree of the real program.

    atspi_hours.py BRISORA SAMPLE_SERVICE

Runs on a display and a D-Bus session of its own (tools/private-display.sh under
dbus-run-session). Starts the sample service and Brisora against it with accessibility on, asks
for the next hours with the keyboard and checks, in the tree the accessibility bus gives:
16 hour frames in order, each one object named as a person reads it, with every part inside it
named and no separator; only the control that has the keyboard focus says "focused".
Prints PASS/FAIL lines; exits non-zero when a check failed.
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

# Temperatures are read with the unit as a word ("17 grados"); the labels show "17 º".
FRAME_NAME = re.compile(r'^(\S+ \d+), (\d\d:\d\d): (-?\d+) grados?, (.+), mínima (-?\d+) grados?, máxima (-?\d+) grados?$')
failures = 0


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


def hour_list(app):
    for node in walk(app):
        if node.name == 'Próximas horas' and node.getRoleName() == 'filler':
            return node
    return None


def main():
    brisora, service_program = sys.argv[1], sys.argv[2]
    service = subprocess.Popen([service_program], stdout=subprocess.PIPE, text=True)
    program = None
    try:
        url = None
        for line in service.stdout:
            found = re.match(r'listening on (http://\S+)', line)
            if found:
                url = found.group(1)
                break
        check('sample service listens', url is not None)
        if url is None:
            return
        environment = dict(os.environ, BRISORA_SERVICE_URL=url, BRISORA_ICON_URL=url, BRISORA_SERVICE_KEY='fake',
                           QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
        environment.pop('QT_NO_GLIB', None)
        program = subprocess.Popen([brisora], env=environment)
        app = None
        for _ in range(300):
            app = application()
            if app is not None and hour_list(app) is not None:
                break
            time.sleep(0.1)
        check('Brisora is on the accessibility bus', app is not None)
        if app is None:
            return
        window = subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Form1$'],
                                capture_output=True, text=True, timeout=60).stdout.split()
        # Tab from the city box to "Datos de próximas horas" (past the controls the chart covers), then Enter.
        subprocess.run(['xdotool', 'windowfocus', '--sync', window[0]], check=False, timeout=60)
        subprocess.run(['xdotool', 'key', '--delay', '50', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Return'], check=False,
                       timeout=60)
        frames = []
        for _ in range(300):
            hours = hour_list(app)
            frames = [node for node in walk(hours)
                      if node.getRoleName() == 'panel'] if hours is not None else []
            if len(frames) == 16 and all(frame.name for frame in frames):
                break
            time.sleep(0.1)

        check('16 hour frames', len(frames) == 16, f'{len(frames)} found')
        names = [frame.name for frame in frames]
        check('each frame named as a person reads it', all(FRAME_NAME.match(name) for name in names),
              '; '.join(name for name in names if not FRAME_NAME.match(name)))
        hours = [FRAME_NAME.match(name).group(2) for name in names if FRAME_NAME.match(name)]
        check('frames in time order, 3 hours apart',
              len(hours) == 16 and all((int(b[:2]) - int(a[:2])) % 24 == 3 for a, b in zip(hours, hours[1:])),
              ', '.join(hours))
        bad_frames = 0
        for frame in frames:
            parts = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
            texts = [(part.getRoleName(), part.name) for part in parts]
            match = FRAME_NAME.match(frame.name)
            unnamed = [role for role, name in texts if not name]
            if unnamed or len(parts) != 7 or not match:
                check(f'frame "{frame.name}": 7 named parts, no separator', False, repr(texts))
                bad_frames += 1
                continue
            description = match.group(4)
            icon = [name for role, name in texts if role == 'image']
            shown = {name for role, name in texts if role == 'label'}
            said = match.group(3) + (' grado' if match.group(3) in ('1', '-1') else ' grados')
            if icon != ['Icono del tiempo'] or not {match.group(1), match.group(2), 'Temperatura: ' + said,
                                                    description} <= shown:
                check(f'frame "{frame.name}": its parts show what its name says', False, repr(texts))
                bad_frames += 1
        check('every frame: 7 named parts, no separator, the icon not named by the description', bad_frames == 0,
              f'{bad_frames} of {len(frames)} not')

        focused = [f'{node.getRoleName()} "{node.name}"' for node in walk(app)
                   if node.getState().contains(pyatspi.STATE_FOCUSED)]
        check('one object says "focused"', len(focused) == 1, ', '.join(focused))
        check('the focused object is the button', focused == ['push button "Datos de próximas horas"'],
              ', '.join(focused))
        # On to the tab row: its current tab alone has the focus then.
        subprocess.run(['xdotool', 'key', 'Tab'], check=False, timeout=60)
        for _ in range(100):
            focused = [f'{node.getRoleName()} "{node.name}"' for node in walk(app)
                       if node.getState().contains(pyatspi.STATE_FOCUSED)]
            if focused != ['push button "Datos de próximas horas"']:
                break
            time.sleep(0.1)
        check('Tab: the current tab alone says "focused"', focused == ['page tab "Próximas horas"'], ', '.join(focused))
    finally:
        if program is not None:
            program.terminate()
            program.wait(30)
        service.terminate()
        service.wait(30)


if __name__ == '__main__':
    main()
    print('PASS: hour list for screen readers' if failures == 0 else f'FAIL: {failures} check(s) failed')
    sys.exit(1 if failures else 0)
