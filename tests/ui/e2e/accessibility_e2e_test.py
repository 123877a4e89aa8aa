#!/usr/bin/python3
"""The program used by the keyboard alone and read by assistive technology.

    /usr/bin/python3 accessibility_e2e_test.py --program build/quorvane \
        --site tools/demo-site/demo_site.py

Keys are real X input (xdotool, through XTest); what they do is read back
through the accessibility tree (AT-SPI). The program's searches go to a site
of this test's own that answers with the demo site's pages, at once or only
when the test lets a held request go. Checked:

  - what a screen reader is told: the keyword box named by its label, the
    list, the page number and the browser box;
  - Enter in the keyword box searches exactly as 搜搜搜 does, and not while
    搜搜搜 is disabled;
  - Tab at the narrow width visits the visible controls only, in order, and
    focus that was in the browser box goes to the keyword box on narrowing;
  - the list's menu opens at the selected row from Shift+F10 and from the
    Menu key, Escape closes it, and Ctrl+C copies the selected row's link;
  - the window is busy while a run is under way, until the last one ends:
    marked busy for AT-SPI, and the pointer over it changed, as the X server
    reports it.

Exits 0 when every check holds; otherwise prints what failed, with the logs,
and exits 1.
"""

import ctypes
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test as e2e  # noqa: E402
from e2e_test import check, click, find, refresh, states, wait_for  # noqa: E402
from session import SEARCH_HOST  # noqa: E402

KEYWORD = "keyboard"
LIST_NAME = "搜索结果"
PAGE_LABEL_DESCRIPTION = "当前页码"
BROWSER_BOX_NAME = "支持作者的推荐网页"
MENU_ITEMS = ["打开链接", "复制链接"]
EMPTY_KEYWORD_TITLE = "靠"
# The tab stops at the narrow width, in order, as focused() names them.
NARROW_TAB_STOPS = ["名称：", "搜搜搜", LIST_NAME, "上一页", "下一页", "是否删除当前页", "刷新", "支持作者"]


class HeldSite:
    """The share-search site as the program sees it: serves the demo site's
    result pages, and while `holding` keeps each request waiting until the
    test releases it, oldest first, as a slow site would."""

    def __init__(self, site):
        self.site = site
        self.holding = False
        self.requests = []
        self._waiting = []
        self._lock = threading.Condition()
        outer = self

        class Handler(site.Handler):
            def do_GET(self):
                release = threading.Event()
                with outer._lock:
                    outer.requests.append(self.path)
                    if outer.holding:
                        outer._waiting.append(release)
                        outer._lock.notify_all()
                    else:
                        release.set()
                release.wait(60)
                super().do_GET()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.server.pages = e2e.PAGES_WITH_RESULTS
        self.server.verbose = False
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def connect_to(self):
        return {"QUORVANE_CONNECT_TO": f"{SEARCH_HOST}:127.0.0.1:{self.server.server_address[1]}"}

    def held(self):
        with self._lock:
            return len(self._waiting)

    def release_oldest(self):
        with self._lock:
            self._waiting.pop(0).set()


held_site = None


def program_env(session, site):
    global held_site
    held_site = HeldSite(site)
    return held_site.connect_to()


# What the tree says ------------------------------------------------------------


def relation_targets(node, relation_type):
    for relation in node.getRelationSet():
        if relation.getRelationType() == relation_type:
            return [relation.getTarget(i) for i in range(relation.getNTargets())]
    return []


def results_table(frame):
    pyatspi = e2e.pyatspi
    return find(frame, pyatspi.ROLE_TABLE) or find(frame, pyatspi.ROLE_TREE_TABLE)


def check_what_assistive_technology_is_told(frame):
    """Names, descriptions and relations."""
    pyatspi = e2e.pyatspi
    entry = wait_for("the keyword box", lambda: find(frame, pyatspi.ROLE_TEXT))
    label = wait_for("the label 名称：", lambda: find(frame, pyatspi.ROLE_LABEL, "名称："))
    table = wait_for("the results list", lambda: results_table(frame))
    page_label = wait_for("the page label", lambda: find(frame, pyatspi.ROLE_LABEL, "1"))
    browser = wait_for("the browser box", lambda: find(frame, pyatspi.ROLE_PANEL, BROWSER_BOX_NAME)
                       or find(frame, pyatspi.ROLE_FILLER, BROWSER_BOX_NAME))
    cases = [
        ("the keyword box's name", lambda: entry.name, "名称："),
        ("the keyword box labelled by", lambda: [n.name for n in relation_targets(entry, pyatspi.RELATION_LABELLED_BY)],
         ["名称："]),
        ("the label a label for", lambda: [n.getRole() for n in relation_targets(label, pyatspi.RELATION_LABEL_FOR)],
         [pyatspi.ROLE_TEXT]),
        ("the list's name", lambda: table.name, LIST_NAME),
        ("the page label's description", lambda: page_label.description, PAGE_LABEL_DESCRIPTION),
        ("the browser box's name", lambda: browser.name, BROWSER_BOX_NAME),
    ]
    for what, probe, wanted in cases:
        got = probe()
        check(got == wanted, f"{what}: {got!r}, not {wanted!r}")


def busy(frame):
    return states(frame).contains(e2e.pyatspi.STATE_BUSY)


class XCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p), ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


def pointer_shape():
    """The pointer's image as the X server shows it now: size, hot spot and
    pixels."""
    x11 = ctypes.CDLL("libX11.so.6")
    fixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(XCursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    try:
        image = fixes.XFixesGetCursorImage(display).contents
        pixels = ctypes.cast(image.pixels, ctypes.POINTER(ctypes.c_ulong * (image.width * image.height))).contents
        shape = (image.width, image.height, image.xhot, image.yhot, bytes(pixels))
        x11.XFree(ctypes.addressof(image))
        return shape
    finally:
        x11.XCloseDisplay(display)


def check_busy_while_runs_are_under_way(frame, start_run, start_second_run, rows_of, shape=None):
    """Two overlapping runs against a held site: busy from the first start
    until the second ends, and only then. `shape`, when given, reads the
    pointer's image over the window: another while busy (the busy pointer
    is animated), the plain one again once the runs are over."""
    check(not busy(frame), "the window is busy before any run")
    plain = shape() if shape else None
    held_site.holding = True
    start_run()
    wait_for("the first request to be held", lambda: held_site.held() == 1)
    wait_for("the window to be busy", lambda: busy(frame))
    start_second_run()
    wait_for("the second request to be held", lambda: held_site.held() == 2)
    if shape:
        wait_for("the busy pointer over the window", lambda: shape() != plain)
    held_site.holding = False
    rows_before = rows_of()
    held_site.release_oldest()
    wait_for("the first run's rows", lambda: rows_of() > rows_before)
    time.sleep(0.5)
    check(busy(frame), "the window stopped being busy while a run was still under way")
    if shape:
        check(shape() != plain, "the pointer is plain again while a run is still under way")
    held_site.release_oldest()
    wait_for("the window to stop being busy after the last run", lambda: not busy(frame))
    if shape:
        wait_for("the pointer to be plain again", lambda: shape() == plain)


# Keys and focus ----------------------------------------------------------------


def key(*names):
    e2e.xdotool("key", "--clearmodifiers", *names)


def focused_node(frame):
    """The window's own object that has the focus, or None. The browser
    box's page is left out: the link focused last keeps saying so after the
    focus has left the box, as a page's focused element does."""
    pyatspi = e2e.pyatspi
    queue = [refresh(frame)]
    while queue:
        node = queue.pop(0)
        try:
            if node.name == BROWSER_BOX_NAME:
                continue
            if node.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_LINK, pyatspi.ROLE_DOCUMENT_WEB) and \
                    node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
            queue.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)
        except Exception:
            continue
    return None


def focused(frame):
    """The name of the window's control that has the focus, the list's name
    for the list or one of its cells, or None."""
    pyatspi = e2e.pyatspi
    node = focused_node(frame)
    if node is None:
        return None
    role = node.getRole()
    if role in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE):
        return LIST_NAME
    return node.name or f"unnamed {node.getRoleName()}"


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def focused_link():
    """The page's link that has the focus, wherever the page's objects hang."""
    pyatspi = e2e.pyatspi
    for _, window in e2e.top_levels():
        for node in e2e.descendants(refresh(window)):
            try:
                if node.getRole() == pyatspi.ROLE_LINK and node.getState().contains(pyatspi.STATE_FOCUSED):
                    return node
            except Exception:
                continue
    return None


def check_tab_walk(frame):
    """From the keyword box, Tab visits the visible controls in order and
    comes back around without ever landing outside the window."""
    walk = []
    for _ in range(len(NARROW_TAB_STOPS) + 4):
        key("Tab")
        name = wait_for("the focus to move", lambda: (lambda n: n if n != (walk[-1] if walk else "名称：") else None)(
            focused(frame)), timeout=5)
        node = focused_node(frame)
        check(node is not None and inside(e2e.extents(node), e2e.extents(frame)),
              f"Tab took the focus to {name!r}, outside the window")
        walk.append(name)
        if name == NARROW_TAB_STOPS[0]:
            break
    check(walk[:len(NARROW_TAB_STOPS) - 1] == NARROW_TAB_STOPS[1:],
          f"the Tab walk went {walk!r}, not {NARROW_TAB_STOPS[1:]!r}")
    check(walk[-1] == NARROW_TAB_STOPS[0], f"the Tab walk did not come back to the keyword box: {walk!r}")


def shown_menu():
    """The items of the program's open pop-up menu and its extents, or None."""
    pyatspi = e2e.pyatspi
    for _, window in e2e.top_levels():
        for node in [window] + list(e2e.descendants(refresh(window), limit=400)):
            try:
                if node.getRole() not in (pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU):
                    continue
                if not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                items = [node.getChildAtIndex(i).name for i in range(node.childCount)]
                return items, e2e.extents(node)
            except Exception:
                continue
    return None


def check_list_menu_by_keyboard(frame, table, session):
    """Shift+F10 and the Menu key open the menu at the selected row, Escape
    closes it, nothing opens without a selected row; Ctrl+C copies."""
    pyatspi = e2e.pyatspi
    t = refresh(table).queryTable()
    check(t.nRows >= 3, f"the list holds {t.nRows} rows")
    cases = [
        # keys that select, menu key, the row expected selected (None: none)
        ([], "shift+F10", 0),  # Tab into the list selects its first row
        (["ctrl+space"], "shift+F10", None),
        (["ctrl+space"], "Menu", 0),
        (["Down", "Down"], "Menu", 2),
        (["Up"], "shift+F10", 1),
    ]
    for moves, menu_key, row in cases:
        if moves:
            key(*moves)
        key(menu_key)
        what = f"{menu_key} after {moves!r}"
        if row is None:
            time.sleep(1)
            check(shown_menu() is None, f"{what}: a menu opened with no row selected")
            continue
        items, (mx, my, _, _) = wait_for(f"{what}: the menu", shown_menu)
        check(items == MENU_ITEMS, f"{what}: the menu holds {items!r}")
        cx, cy, _, ch = e2e.extents(refresh(table).queryTable().getAccessibleAt(row, 0))
        check(abs(mx - cx) <= 2 and abs(my - (cy + ch)) <= 2,
              f"{what}: the menu opened at ({mx}, {my}), not at row {row}'s cell ({cx}, {cy + ch})")
        key("Escape")
        wait_for(f"{what}: Escape to close the menu", lambda: shown_menu() is None)
        check(focused(frame) == LIST_NAME, f"{what}: the list lost the focus to {focused(frame)!r}")

    # Ctrl+C: the selected row's (row 1) link is what pasting gives.
    link = refresh(table).queryTable().getAccessibleAt(1, 3).name
    key("ctrl+c")
    opened_before = len(session.links_opened())
    entry = find(frame, pyatspi.ROLE_TEXT)
    key("shift+Tab", "shift+Tab")
    wait_for("the keyword box to take the focus", lambda: states(entry).contains(pyatspi.STATE_FOCUSED))
    key("ctrl+a", "BackSpace", "ctrl+v")
    wait_for("the copied link to be pasted", lambda: entry.queryText().getText(0, -1) == link)
    check(len(session.links_opened()) == opened_before, "Ctrl+C opened the link")


# The drive ---------------------------------------------------------------------


def drive(session, site):
    pyatspi = e2e.pyatspi
    frame = wait_for("the window titled " + e2e.TITLE, e2e.main_window)
    button = lambda label: find(frame, pyatspi.ROLE_PUSH_BUTTON, label)  # noqa: E731
    search = wait_for("搜搜搜", lambda: button("搜搜搜"))
    entry = wait_for("the keyword box", lambda: find(frame, pyatspi.ROLE_TEXT))
    table = wait_for("the results list", lambda: results_table(frame))
    rows = lambda: refresh(table).queryTable().nRows  # noqa: E731

    check_what_assistive_technology_is_told(frame)

    # Enter while 搜搜搜 is disabled: nothing.
    click(entry, "the keyword box")
    wait_for("the keyword box to take the focus", lambda: states(entry).contains(pyatspi.STATE_FOCUSED))
    e2e.xdotool("type", "--delay", "20", KEYWORD)
    wait_for("the keyword in the box", lambda: entry.queryText().getText(0, -1) == KEYWORD)
    key("Return")
    time.sleep(1.5)
    check(held_site.requests == [], f"Enter searched while 搜搜搜 was disabled: {held_site.requests!r}")
    check(not busy(frame), "the window is busy after an Enter that searched nothing")

    # Unlock from the keyboard: Tab from 支持作者 enters the browser box
    # once it shows, Enter follows its first link, and the focus, inside the
    # box as it goes out of sight, comes back to the keyword box.
    narrow_width = e2e.extents(frame)[2]
    click(button("支持作者"), "支持作者")
    wait_for("the window to widen", lambda: e2e.extents(refresh(frame))[2] > narrow_width + 200)
    wait_for("the start page to show", lambda: e2e.visible_link(frame))
    wait_for("支持作者 to have the focus", lambda: focused(frame) == "支持作者")
    key("Tab")
    wait_for("the focus to leave 支持作者", lambda: focused(frame) != "支持作者")
    check(focused(frame) not in NARROW_TAB_STOPS, f"Tab from 支持作者 went to {focused(frame)!r}")
    # The page takes the focus first, then its first link.
    key("Tab")
    wait_for("the focus to reach the browser box's first link", focused_link)
    key("Return")
    wait_for("搜搜搜 to be enabled", lambda: e2e.is_sensitive(search))
    wait_for("the window to narrow again", lambda: e2e.extents(refresh(frame))[2] < narrow_width + 50)
    wait_for("the focus to come back to the keyword box", lambda: states(entry).contains(pyatspi.STATE_FOCUSED))

    # Tab at the narrow width, from the keyword box, every control enabled.
    check_tab_walk(frame)

    # Enter on an empty box: the box that 搜搜搜 shows, and no search.
    key("ctrl+a", "BackSpace")
    wait_for("the keyword box to be empty", lambda: entry.queryText().getText(0, -1) == "")
    key("Return")

    def empty_keyword_box():
        for _, window in e2e.top_levels():
            if window.name == EMPTY_KEYWORD_TITLE:
                return refresh(window)
        return None

    box = wait_for(f"the box titled {EMPTY_KEYWORD_TITLE}", empty_keyword_box)
    click(wait_for("the box's button", lambda: find(box, pyatspi.ROLE_PUSH_BUTTON)), "the box's button")
    wait_for("the box to close", lambda: empty_keyword_box() is None)
    check(held_site.requests == [], f"Enter on an empty box searched: {held_site.requests!r}")

    # Enter with a keyword: one search, page 1's rows.
    click(entry, "the keyword box")
    wait_for("the keyword box to take the focus", lambda: states(entry).contains(pyatspi.STATE_FOCUSED))
    e2e.xdotool("type", "--delay", "20", KEYWORD)
    wait_for("the keyword in the box", lambda: entry.queryText().getText(0, -1) == KEYWORD)
    key("Return")
    expected = len(site.shares(KEYWORD, 1, e2e.PAGES_WITH_RESULTS))
    wait_for(f"{expected} rows", lambda: rows() == expected)
    wait_for("the run to end", lambda: not busy(frame))
    check(len(held_site.requests) == 1 and "page=1&" in held_site.requests[0],
          f"one Enter made the requests {held_site.requests!r}")

    # The list's menu and copy, from the keyboard: into the list with Tab
    # (搜搜搜 is next to the keyword box).
    key("Tab", "Tab")
    wait_for("the list to take the focus", lambda: focused(frame) == LIST_NAME)
    check_list_menu_by_keyboard(frame, table, session)

    # Busy while runs are under way: Enter in the keyword box, which holds
    # the pasted link, starts one, 刷新 another.
    # The pointer rests on 刷新, where the window's own pointer shows.
    x, y, w, h = e2e.extents(button("刷新"))
    e2e.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    check_busy_while_runs_are_under_way(frame, lambda: key("Return"), lambda: e2e.xdotool("click", "1"), rows,
                                        shape=pointer_shape)

    click(wait_for("the title bar's close button", lambda: e2e.close_button(frame)), "the close button")
    e2e.expect_clean_exit(session)


if __name__ == "__main__":
    sys.exit(e2e.run(__doc__.splitlines()[0], drive, program_env=program_env))
