#!/usr/bin/python3
"""The key dialog as a screen reader finds it, read from the AT-SPI tree of the real program.

    atspi_keydialog.py BRISORA

Runs on a display and a D-Bus session of its own (tools/private-display.sh under
dbus-run-session). Starts Brisora with no service key and an empty configuration folder, so that
Enter in the city box opens the key dialog before anything is sent, and moves the focus through
the dialog with Tab: at each step only the control that has the focus says "focused", and the
dialog holds no unnamed panel. Prints PASS/FAIL lines; exits non-zero when a check failed.
"""
import sys
import tempfile
import time

from atspi_session import check, finish, find, focus_window, focused_in, on_the_bus, running, walk, xdotool

# What has the focus after each key, as role and name.
STEPS = [
    (None, ('password text', 'Clave del servicio')),
    ('Tab', ('check box', 'Mostrar lo escrito')),
    ('Tab', ('push button', 'Guardar')),
    ('Tab', ('push button', 'Cancelar')),
    ('Tab', ('password text', 'Clave del servicio')),
    ('shift+Tab', ('push button', 'Cancelar')),
]


def key_dialog(app):
    return find(app, 'Clave del servicio', 'dialog')


def main():
    brisora = sys.argv[1]
    with tempfile.TemporaryDirectory() as config, \
            running(brisora, {'XDG_CONFIG_HOME': config},
                    dropped=('BRISORA_SERVICE_KEY', 'BRISORA_SERVICE_URL', 'BRISORA_ICON_URL')):
        app = on_the_bus()
        check('Brisora is on the accessibility bus', app is not None)
        if app is None:
            return
        focus_window()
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


if __name__ == '__main__':
    main()
    finish('key dialog for screen readers')
