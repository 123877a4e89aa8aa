#!/usr/bin/python3
"""Takes the screenshot README shows: the window after a search of the demo
site, with the list full of its shares. `make screenshot` runs it.

    /usr/bin/python3 tools/screenshot.py --program build/quorvane \
        --site tools/demo-site/demo_site.py --output data/screenshot.png

The window runs in the same private headless session as the end-to-end
test (Xvfb, session bus, demo site) and is driven the same way: 支持作者,
a link of the start page to enable searching, a keyword, 搜搜搜. The
picture is the window's own area of the screen, title bar included.
"""

import argparse
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "ui", "e2e"))
import e2e_test  # noqa: E402
from e2e_test import click, extents, find, is_sensitive, refresh, states, visible_link, wait_for, xdotool  # noqa: E402
from session import Session  # noqa: E402

KEYWORD = "演示"


def search(frame):
    pyatspi = e2e_test.pyatspi
    button = lambda label: find(frame, pyatspi.ROLE_PUSH_BUTTON, label)  # noqa: E731
    search_button = wait_for("搜搜搜", lambda: button("搜搜搜"))
    narrow_width = extents(frame)[2]
    click(wait_for("支持作者", lambda: button("支持作者")), "支持作者")
    wait_for("the window to widen", lambda: extents(refresh(frame))[2] > narrow_width + 200)
    click(wait_for("a link of the start page", lambda: visible_link(frame)), "the start page's link")
    wait_for("搜搜搜 to be enabled", lambda: is_sensitive(search_button))
    wait_for("the window to narrow again", lambda: extents(refresh(frame))[2] < narrow_width + 50)

    entry = wait_for("the keyword box", lambda: find(frame, pyatspi.ROLE_TEXT))
    click(entry, "the keyword box")
    wait_for("the keyword box to take the focus", lambda: states(entry).contains(pyatspi.STATE_FOCUSED))
    for attempt in range(3):
        xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "40", KEYWORD)
        try:
            wait_for("the keyword in the box", lambda: entry.queryText().getText(0, -1) == KEYWORD, timeout=5)
            break
        except e2e_test.CheckFailed:
            if attempt == 2:
                raise
    click(search_button, "搜搜搜")
    table = wait_for("the results list",
                     lambda: find(frame, pyatspi.ROLE_TABLE) or find(frame, pyatspi.ROLE_TREE_TABLE))
    wait_for("rows in the list", lambda: len(e2e_test.table_rows(table)) >= 3)


def capture(frame, output):
    import gi

    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk

    # The pointer off the window, so that no button shows as hovered, and a
    # moment for the last rows to be drawn.
    xdotool("mousemove", "--sync", "0", "0")
    time.sleep(1.0)
    x, y, width, height = extents(refresh(frame))
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if pixbuf is None:
        raise e2e_test.CheckFailed("the screen could not be read")
    pixbuf.savev(output, "png", [], [])
    print(f"{output}: {width}x{height}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    try:
        with Session(os.path.abspath(args.program), os.path.abspath(args.site), screen="1024x768x24") as session:
            session.use_in_this_process()
            import pyatspi

            e2e_test.pyatspi = pyatspi
            session.start_program()
            frame = wait_for("the window titled " + e2e_test.TITLE, e2e_test.main_window)
            search(frame)
            capture(frame, os.path.abspath(args.output))
    except e2e_test.CheckFailed as failure:
        print(f"screenshot: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
