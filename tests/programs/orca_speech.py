"""What Orca says while a program runs: a session of its own for each test, headless.

    with OrcaSession() as orca:
        orca.start_meter(METER, SIMULATOR, "--input-hz", "999994")
        mark = orca.mark()
        orca.key("Tab")
        orca.wait_for(r"Connect.*push button", mark)

A session is a virtual X display (Xvfb) with a window manager (Openbox), a private D-Bus session bus with the accessibility bus on it,
speech-dispatcher whose only voice appends each utterance to a file (one line each, but for the line breaks
an utterance holds itself), Orca with settings of its
own, and the programs under test with Qt's accessibility always on. Every process it started is ended when the
session ends, passed or failed. Runs as root (as CI does) and as any user: nothing is read from or left in
the user's own folders.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import on_virtual_display

# The programs, as main() was given them.
METER = KORVEL = SIMULATOR = CATALOGUE = None

# Generous: the machine is shared, the programs carry the sanitizers and Orca itself is written in Python.
START_TIMEOUT = 60.0
SPEECH_TIMEOUT = 30.0
# How long Orca is silent once it has said all that a key, a window or a change brings.
SETTLE_S = 1.5

# What Orca says for a key itself (its key echo), before what the key brings.
KEY_ECHO = re.compile(r"^(tab|left shift|right shift|left alt|right alt|left control|right control|space|return|"
                      r"escape|enter)$", re.I)

# Orca's greeting once it listens to the accessibility bus.
ORCA_STARTED = re.compile(r"Screen reader on")

_SPEECHD_CONF = """\
AddModule "textlog" "sd_generic" "textlog.conf"
DefaultModule textlog
AudioOutputMethod "alsa"
AudioALSADevice "null"
LogLevel 3
LogDir "{log}"
"""

# The module's command runs under /bin/sh with the utterance in single quotes ($DATA comes with its own quotes
# escaped). One chunk per utterance: the module would otherwise cut long ones at their punctuation.
_TEXTLOG_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {spoken}"
GenericMaxChunkLength 100000
GenericDelimiters ""
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "textlog"
DefaultVoice "textlog"
"""

# Orca's own settings: its defaults (as a new user has them), but no braille display and no sounds.
_ORCA_SETTINGS = """\
{
    "general": {
        "firstStart": false,
        "enableSpeech": true,
        "enableBraille": false,
        "enableBrailleMonitor": false,
        "enableSound": false,
        "speechServerFactory": "orca.speechdispatcherfactory",
        "enableKeyEcho": true,
        "profile": ["Default", "default"],
        "activeProfile": ["Default", "default"],
        "startingProfile": ["Default", "default"]
    },
    "keybindings": {},
    "pronunciations": {},
    "profiles": {
        "default": {
            "profile": ["Default", "default"]
        }
    }
}
"""


class SessionError(AssertionError):
    pass


class OrcaSession:
    """Xvfb, D-Bus, the accessibility bus, speech-dispatcher and Orca for one test; the programs it starts."""

    def __init__(self, keep_folder=None):
        self._processes = []  # (name, process), in the order they were started
        # ORCA_SPEECH_KEEP=1 keeps the session's folder, with Orca's own debug log in it, to see why.
        self._keep_folder = os.environ.get("ORCA_SPEECH_KEEP") == "1" if keep_folder is None else keep_folder
        self.folder = None
        self.env = None
        self.spoken_file = None

    # ----------------------------------------------------------------------------------------------------
    # The session

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, error, trace):
        if kind is not None and self.spoken_file:
            print(f"orca_speech: Orca said:\n{self.transcript()}", file=sys.stderr)
        for name, process in reversed(self._processes):
            _stop(process)
        self._processes.clear()
        if self._display:
            _stop(self._display)
            self._display = None
        if self.folder and self._keep_folder:
            print(f"orca_speech: the session's folder is kept: {self.folder}", file=sys.stderr)
        elif self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False

    _display = None

    def _start(self):
        self.folder = tempfile.mkdtemp(prefix="orca-speech-")
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "run")
        speechd_conf = os.path.join(self.folder, "speech-dispatcher")
        orca_prefs = os.path.join(self.folder, "orca")
        for path in (home, runtime, os.path.join(speechd_conf, "modules"), orca_prefs,
                     os.path.join(self.folder, "speech-log")):
            os.makedirs(path, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.spoken_file = os.path.join(self.folder, "spoken.txt")
        open(self.spoken_file, "w").close()

        for attempt in range(1, on_virtual_display.ATTEMPTS + 1):
            server, display = on_virtual_display.start_display()
            if server:
                break
        else:
            raise SessionError("no virtual display")
        self._display = server

        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "DBUS_", "XDG_", "AT_SPI", "SPEECHD", "GTK_", "WAYLAND"))}
        env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   NO_AT_BRIDGE="0", GTK_A11Y="atspi", ASAN_OPTIONS="detect_leaks=0")
        env.pop("LANGUAGE", None)
        self.env = env

        # A window manager gives the keyboard back to the window that a closed dialog or message box was
        # over, as on a desktop; without one the keys go nowhere once a dialog has closed.
        self._spawn("openbox", ["openbox", "--sm-disable"])
        _wait(lambda: _window_manager_runs(display), START_TIMEOUT, "the window manager")

        bus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        address = _read_line(bus.stdout, START_TIMEOUT, "dbus-daemon's address")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._spawn("at-spi-bus-launcher", [_libexec("at-spi-bus-launcher"), "--launch-immediately"])
        self._wait_for_bus_name("org.a11y.Bus")

        socket_path = os.path.join(runtime, "speech-dispatcher", "speechd.sock")
        with open(os.path.join(speechd_conf, "speechd.conf"), "w") as conf:
            conf.write(_SPEECHD_CONF.format(log=os.path.join(self.folder, "speech-log")))
        with open(os.path.join(speechd_conf, "modules", "textlog.conf"), "w") as conf:
            conf.write(_TEXTLOG_CONF.format(spoken=_sh_quote(self.spoken_file)))
        env["SPEECHD_ADDRESS"] = f"unix_socket:{socket_path}"
        self._spawn("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                          "--communication-method", "unix_socket", "--socket-path", socket_path,
                                          "--config-dir", speechd_conf,
                                          "--pid-file", os.path.join(runtime, "speechd.pid")])
        _wait(lambda: os.path.exists(socket_path), START_TIMEOUT, "speech-dispatcher's socket")

        with open(os.path.join(orca_prefs, "user-settings.conf"), "w") as settings:
            settings.write(_ORCA_SETTINGS)
        # Orca's own launcher will not start while another Orca of this user runs (as the other tests' sessions
        # do, side by side); its main module has no such check.
        debug = [os.path.join(self.folder, "orca-debug.out")] if self._keep_folder else []
        self._spawn("orca", ["/usr/bin/python3", "-c", _ORCA_MAIN, orca_prefs, *debug])
        self.wait_for(ORCA_STARTED, 0, timeout=START_TIMEOUT)

    def _spawn(self, name, command, **options):
        """A process of the session itself; what it says goes to NAME.log in the session's folder."""
        with open(os.path.join(self.folder, name + ".log"), "w") as log:
            options.setdefault("stdout", log)
            process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stderr=log,
                                       start_new_session=True, **options)
        self._processes.append((name, process))
        return process

    def _wait_for_bus_name(self, name):
        def owned():
            run = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                                 env=self.env, capture_output=True, text=True)
            return "boolean true" in run.stdout
        _wait(owned, START_TIMEOUT, f"{name} on the session bus")

    def _check_running(self):
        for name, process in self._processes:
            if name in ("dbus-daemon", "speech-dispatcher", "orca") and process.poll() is not None:
                raise SessionError(f"{name} ended with status {process.returncode}")

    # ----------------------------------------------------------------------------------------------------
    # The programs

    def start(self, name, command, cwd=None, **options):
        """A program of the session, with Qt's accessibility on; ended when the session ends."""
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, start_new_session=True,
                                   **options)
        self._processes.append((name, process))
        return process

    def start_simulator(self, simulator, *options):
        """instrument-sim on a link in the session's folder, serving; the link's path."""
        link = os.path.join(self.folder, "instrument")
        sim = self.start("instrument-sim", [simulator, "--link", link, *options], stdout=subprocess.PIPE, text=True)
        _read_line(sim.stdout, START_TIMEOUT, "instrument-sim's device")
        return link

    def start_meter(self, meter, simulator=None, *sim_options, settings=""):
        """meter with a settings file of its own (pointing at instrument-sim when one is given, with
        `sim_options`; more sections in `settings`), once Orca has spoken its window."""
        folder = os.path.join(self.folder, "meter")
        os.makedirs(folder, exist_ok=True)
        # The settings file lives beside the program, so the program runs from a copy in the folder.
        program = shutil.copy(meter, os.path.join(folder, "meter"))
        port = self.start_simulator(simulator, *sim_options) if simulator else os.path.join(self.folder, "no-device")
        with open(os.path.join(folder, "meter.ini"), "w") as out:
            out.write(f"[COM Setting]\nPort={port}\n{settings}")
        return self._start_window("meter", [program], folder)

    def start_korvel(self, korvel, catalogue):
        """Korvel with the chip catalogue `catalogue`, once Orca has spoken its window."""
        folder = os.path.join(self.folder, "korvel")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(catalogue, os.path.join(folder, "progr.ini"))
        return self._start_window("korvel", [korvel], folder)

    def _start_window(self, name, command, folder):
        mark = self.mark()
        self.start(name, command, cwd=folder)
        self.wait_for(r"\b(frame|dialog)\.?$", mark, timeout=START_TIMEOUT)
        # The focused control follows the window; a test's first key comes after it, not in its midst.
        self.quiet_for(SETTLE_S)
        return mark

    # ----------------------------------------------------------------------------------------------------
    # Keys and speech

    def key(self, *keys, delay_ms=60):
        """Keys as xdotool names them ("Tab", "alt+o", "shift+Tab"), typed one after the other."""
        self._check_running()
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms), *keys], env=self.env, check=True,
                       timeout=START_TIMEOUT)

    def press_until(self, key, pattern, presses=15):
        """Presses `key` (Tab, Down, ...) until what Orca says for one press has `pattern` in it; what it said
        for that press. Fails with all it said when `presses` presses did not bring it."""
        regex = re.compile(pattern, re.I) if isinstance(pattern, str) else pattern
        start = self.mark()
        for _ in range(presses):
            mark = self.mark()
            self.key(key)
            # The key's echo comes first; the focus or value it brings follows at once, in a few utterances.
            self.wait_for(_beyond_key_echo, mark)
            self.quiet_for(0.5)
            said = self.utterances_since(mark)
            if any(regex.search(line) for line in said):
                return said
        listed = "\n".join(f"  {line!r}" for line in self.utterances_since(start))
        raise AssertionError(f"{presses} presses of {key} did not bring /{regex.pattern}/; Orca said:\n{listed}")

    def type(self, text):
        self._check_running()
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env, check=True, timeout=START_TIMEOUT)

    def _lines(self):
        with open(self.spoken_file, encoding="utf-8", errors="replace") as spoken:
            return [line for line in spoken.read().split("\n")]

    def mark(self):
        """Where the speech is now: utterances_since() and wait_for() look only at what comes after it."""
        return max(len(self._lines()) - 1, 0)

    def utterances_since(self, mark):
        """Every utterance since `mark`, whole ones only, in the order spoken."""
        lines = self._lines()
        return [line.strip() for line in lines[mark:-1] if line.strip()]

    def wait_for(self, pattern, mark, timeout=SPEECH_TIMEOUT):
        """The first utterance since `mark` that `pattern` (a regular expression, case ignored, or a function
        of the utterance) is found in; fails with everything said since `mark` when none comes within
        `timeout` seconds."""
        if callable(pattern):
            found, shown = pattern, getattr(pattern, "__name__", "the utterance asked for")
        else:
            regex = re.compile(pattern, re.I) if isinstance(pattern, str) else pattern
            found, shown = regex.search, f"/{regex.pattern}/"
        end = time.monotonic() + timeout
        while True:
            for utterance in self.utterances_since(mark):
                if found(utterance):
                    return utterance
            if time.monotonic() > end:
                said = "\n".join(f"  {line!r}" for line in self.utterances_since(mark)) or "  (nothing)"
                raise AssertionError(f"Orca did not say {shown} within {timeout:.0f} s; it said:\n{said}")
            self._check_running()
            time.sleep(0.1)

    def assert_not_said(self, pattern, mark):
        """That nothing since `mark` has `pattern` in it (call it after a wait_for() or quiet_for())."""
        regex = re.compile(pattern, re.I) if isinstance(pattern, str) else pattern
        said = self.utterances_since(mark)
        found = [line for line in said if regex.search(line)]
        if found:
            listed = "\n".join(f"  {line!r}" for line in said)
            raise AssertionError(f"Orca said /{regex.pattern}/ in {found[0]!r}; all it said:\n{listed}")

    def quiet_for(self, seconds):
        """Waits until nothing has been said for `seconds`; the mark after it."""
        last = len(self._lines())
        since = time.monotonic()
        end = since + START_TIMEOUT
        while time.monotonic() - since < seconds:
            if time.monotonic() > end:
                raise AssertionError("Orca never fell quiet")
            time.sleep(0.1)
            now = len(self._lines())
            if now != last:
                last, since = now, time.monotonic()
        return self.mark()

    def transcript(self):
        return "\n".join(f"  {line}" for line in self.utterances_since(0))


# Orca's main module, started without its launcher's check for another Orca of the same user.
_ORCA_MAIN = """\
import sys
prefs, debug_file = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None
sys.argv = ["orca"]
from orca import debug, orca
if debug_file:
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w")
manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


def _window_manager_runs(display):
    """Whether a window manager has announced itself on `display` (_NET_SUPPORTING_WM_CHECK on the root)."""
    import ctypes
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                        ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_void_p)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return False
    try:
        kind, size, items, after, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                          ctypes.c_void_p())
        atom = xlib.XInternAtom(connection, b"_NET_SUPPORTING_WM_CHECK", 0)
        any_type = 0
        xlib.XGetWindowProperty(connection, xlib.XDefaultRootWindow(connection), atom, 0, 1, 0, any_type,
                                ctypes.byref(kind), ctypes.byref(size), ctypes.byref(items), ctypes.byref(after),
                                ctypes.byref(data))
        if data.value:
            xlib.XFree(data)
        return items.value > 0
    finally:
        xlib.XCloseDisplay(connection)


def _beyond_key_echo(utterance):
    return not KEY_ECHO.match(utterance)


def _libexec(name):
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/x86_64-linux-gnu/at-spi2-core"):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    raise SessionError(f"{name} is not installed")


def _sh_quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


def _read_line(stream, timeout, what):
    import select
    if not select.select([stream], [], [], timeout)[0]:
        raise SessionError(f"no {what} within {timeout:.0f} s")
    line = stream.readline().strip()
    if not line:
        raise SessionError(f"no {what}: the output ended")
    return line


def _wait(condition, timeout, what):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise SessionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def _stop(process):
    """Ends `process` and whatever it started in its session (at-spi-bus-launcher's bus, Orca's helpers)."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                process.kill()
            process.wait()
    else:
        # Its children may outlive it in its process group.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


class OrcaTestCase(unittest.TestCase):
    """A test with an Orca session of its own in self.orca, ended when the test ends."""

    def setUp(self):
        self.orca = OrcaSession()
        self.orca.__enter__()
        self.addCleanup(self._end_session)

    def _end_session(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = [test for test, _ in getattr(result, "failures", []) + getattr(result, "errors", [])]
        if self in failed:
            print(f"\n{self.id()}: all that Orca said:\n{self.orca.transcript()}", file=sys.stderr)
        self.orca.__exit__(None, None, None)

    def start_meter(self, *sim_options, settings=""):
        """meter connected to nothing yet, against instrument-sim started with `sim_options`."""
        return self.orca.start_meter(METER, SIMULATOR, *sim_options, settings=settings)

    def start_korvel(self):
        return self.orca.start_korvel(KORVEL, CATALOGUE)


def main():
    """    SCRIPT METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]"""
    global METER, KORVEL, SIMULATOR, CATALOGUE
    if len(sys.argv) < 5:
        raise SystemExit(f"usage: {sys.argv[0]} METER KORVEL INSTRUMENT_SIM CATALOGUE [unittest options]")
    METER, KORVEL, SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:5])
    unittest.main(module="__main__", argv=[sys.argv[0], *sys.argv[5:]])
