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
import re
import subprocess
import sys
import time

from atspi_session import against_sample_service, check, finish, find, focus_window, focused_in, on_the_bus, walk

# Temperatures are read with the unit as a word ("17 grados"); the labels show "17 º".
FRAME_NAME = re.compile(r'^(\S+ \d+), (\d\d:\d\d): (-?\d+) grados?, (.+), mínima (-?\d+) grados?, máxima (-?\d+) grados?$')


def hour_list(app):
    return find(app, 'Próximas horas', 'filler')


def main():
    brisora, service_program = sys.argv[1], sys.argv[2]
    with against_sample_service(brisora, service_program) as started:
        if not started:
            return
        app = on_the_bus(lambda app: hour_list(app) is not None)
        check('Brisora is on the accessibility bus', app is not None)
        if app is None:
            return
        focus_window()
        # Tab from the city box to "Datos de próximas horas" (past the controls the chart covers), then Enter.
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

        focused = [f'{role} "{name}"' for role, name in focused_in(app)]
        check('one object says "focused"', len(focused) == 1, ', '.join(focused))
        check('the focused object is the button', focused == ['push button "Datos de próximas horas"'],
              ', '.join(focused))
        # On to the tab row: its current tab alone has the focus then.
        subprocess.run(['xdotool', 'key', 'Tab'], check=False, timeout=60)
        for _ in range(100):
            focused = [f'{role} "{name}"' for role, name in focused_in(app)]
            if focused != ['push button "Datos de próximas horas"']:
                break
            time.sleep(0.1)
        check('Tab: the current tab alone says "focused"', focused == ['page tab "Próximas horas"'], ', '.join(focused))


if __name__ == '__main__':
    main()
    finish('hour list for screen readers')
