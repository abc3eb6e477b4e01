#!/usr/bin/python3
"""The city list as a screen reader finds it, read from the AT-SPI tree of the real program.

    atspi_cities.py BRISORA SAMPLE_SERVICE

Runs on a display and a D-Bus session of its own (tools/private-display.sh under
dbus-run-session). Starts the sample service and Brisora against it with accessibility on and
searches with the keyboard: first for the start city, then for a city the service does not know.
Checks, in the tree the accessibility bus gives, that the list holds the city found and no
notice, then no row and the notice "Sin ciudades que mostrar" as its description; and that the
keys of an empty list (arrows, Enter, Ctrl+Enter) neither add a row nor change the city box.
Prints PASS/FAIL lines; exits non-zero when a check failed.
"""
import subprocess
import sys
import time

import pyatspi

from atspi_session import against_sample_service, check, finish, find, focus_window, focused_in, on_the_bus, walk

NOTICE = 'Sin ciudades que mostrar'


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def wait_for(condition, tries=300):
    for _ in range(tries):
        if condition():
            return True
        time.sleep(0.1)
    return False


def keys(*names):
    subprocess.run(['xdotool', 'key', '--delay', '50', *names], check=False, timeout=60)


def main():
    brisora, service_program = sys.argv[1], sys.argv[2]
    with against_sample_service(brisora, service_program) as started:
        if not started:
            return
        app = on_the_bus(lambda app: find(app, 'Ciudades encontradas', 'list') is not None)
        cities = find(app, 'Ciudades encontradas', 'list') if app is not None else None
        box = find(app, 'Ciudad', 'text') if app is not None else None
        check('Brisora is on the accessibility bus with its city list and city box', cities is not None and box is not None)
        if cities is None or box is None:
            return
        check('before any search: no notice', cities.description == '', repr(cities.description))
        focus_window()

        # Enter in the city box searches for its start text, which the sample service knows.
        keys('Return')
        wait_for(lambda: cities.childCount > 0)
        rows = [cities.getChildAtIndex(i).name for i in range(cities.childCount)]
        check('a city found is a row of the list', 'Vallclara, ES' in rows, repr(rows))
        check('a list with rows has no notice', cities.description == '', repr(cities.description))

        # A click into the city box where the tree says it is, a city no one knows, Enter.
        extents = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(['xdotool', 'mousemove', '--sync', str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2), 'click', '1'], check=False, timeout=60)
        wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED), 100)
        check('a click gives the city box the focus', box.getState().contains(pyatspi.STATE_FOCUSED))
        keys('ctrl+a', 'BackSpace')
        subprocess.run(['xdotool', 'type', '--delay', '30', 'Ninguna'], check=False, timeout=60)
        wait_for(lambda: text_of(box) == 'Ninguna', 100)
        keys('Return')
        wait_for(lambda: cities.description == NOTICE)
        check('an empty search: the list\'s description is the notice', cities.description == NOTICE,
              repr(cities.description))
        check('an empty search: the list has no row', cities.childCount == 0, f'{cities.childCount} rows')
        check('an empty search: the list has the focus', cities.getState().contains(pyatspi.STATE_FOCUSED))
        check('the notice is no object of its own',
              not [node for node in walk(app) if node is not cities and NOTICE in (node.name or '')])

        # The keys of an empty list: nothing to select, nothing to copy into the city box.
        keys('Down', 'Return', 'Up', 'ctrl+Return', 'End', 'KP_Enter')
        time.sleep(0.5)
        check('keys on the empty list: still no row', cities.childCount == 0, f'{cities.childCount} rows')
        check('keys on the empty list: the city box keeps its text', text_of(box) == 'Ninguna', repr(text_of(box)))
        check('keys on the empty list: the notice stays', cities.description == NOTICE, repr(cities.description))
        focused = [f'{role} "{name}"' for role, name in focused_in(app)]
        check('the list alone says "focused"', focused == ['list "Ciudades encontradas"'], ', '.join(focused))


if __name__ == '__main__':
    main()
    finish('city list for screen readers')
