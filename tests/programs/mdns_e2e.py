#!/usr/bin/python3
"""`meter-cli serve` found on the network as lab software finds instruments: avahi-browse and lxi-tools'
`lxi discover --mdns`, both asking an Avahi daemon of the test's own on a system bus of its own (a private
dbus-daemon, pointed to by DBUS_SYSTEM_BUS_ADDRESS), so that nothing of the machine's own bus or daemon is
used or disturbed. The daemon runs as root (it binds the mDNS port) in a mount namespace of its own, where a
private folder stands in for /run, which holds its pid file and socket. Where that cannot be had the tests
that need the daemon are skipped with the reason; serving without a daemon is tested everywhere.

    mdns_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE [unittest options]
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_processes
from e2e_processes import LINE_TIMEOUT, LineReader, Simulator, start, stop

METER_CLI = CATALOGUE = None

# Generous: the machine is shared and the programs carry the sanitizers.
RUN_TIMEOUT = 60
SERVING = re.compile(r"^serving SCPI on (?:\[[^\]]*\]|[^:]+):(\d+)$")
ANNOUNCED = re.compile(r'announced on the network as "(.*)" \(_scpi-raw\._tcp\)$')
IDENTITY = "E2E 4.2"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

AVAHI_CONFIG = """[server]
use-ipv4=yes
use-ipv6=yes
enable-dbus=yes
[publish]
publish-hinfo=no
publish-workstation=no
"""


def tearDownModule():
    e2e_processes.stop_all()


class SystemBus:
    """A dbus-daemon of the system bus's kind on a socket in `folder`."""

    def __init__(self, folder):
        config = os.path.join(folder, "bus.conf")
        self.socket = os.path.join(folder, "system_bus_socket")
        with open(config, "w") as out:
            out.write(BUS_CONFIG.format(socket=self.socket))
        self.process = start(["dbus-daemon", "--config-file", config, "--nofork", "--print-address"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        LineReader(self.process.stdout).next()  # the address: it is listening
        self.address = "unix:path=" + self.socket

    def stop(self):
        stop(self.process)


def avahi_unavailable():
    """Why no Avahi daemon of the test's own can run here, or None."""
    if os.geteuid() != 0:
        return "the Avahi daemon binds the mDNS port, which needs root"
    for program in ("avahi-daemon", "avahi-browse", "lxi", "unshare", "dbus-daemon"):
        if not shutil.which(program):
            return f"{program} is not installed"
    run = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True, text=True)
    if run.returncode != 0:
        return "no mount namespace of its own for the daemon's /run: " + run.stderr.strip()
    return None


class AvahiDaemon:
    """avahi-daemon on `bus`, with a private configuration and its /run in `folder`."""

    def __init__(self, folder, bus):
        config = os.path.join(folder, "avahi-daemon.conf")
        run = tempfile.mkdtemp(dir=folder, prefix="run-")
        with open(config, "w") as out:
            out.write(AVAHI_CONFIG)
        self.process = start(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                              'mount --bind "$0" /run && exec avahi-daemon --file "$1" --no-drop-root --no-chroot '
                              "--no-rlimits --no-proc-title", run, config],
                             env={**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": bus.address},
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        LineReader(self.process.stderr).until(r"Server startup complete")

    def stop(self):
        stop(self.process)


class Server:
    """`meter-cli serve` with the system bus `bus_address`; what it says on standard error is kept in a file."""

    def __init__(self, folder, sim, bus_address, listen="127.0.0.1:0", *options):
        self.log = tempfile.NamedTemporaryFile("w+", dir=folder, prefix="serve-", suffix=".txt", delete=False).name
        with open(self.log, "w") as errors:
            self.process = start([METER_CLI, "serve", "--listen", listen, "--settings", sim.settings, "--catalogue",
                                  CATALOGUE, *options],
                                 env={**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": bus_address},
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors, text=True)
        line = LineReader(self.process.stdout).next()
        serving = SERVING.match(line)
        if not serving:
            raise AssertionError(f"not serving: {line!r}\n{self.errors()}")
        self.port = int(serving[1])

    def errors(self):
        with open(self.log) as errors:
            return errors.read()

    def announced_name(self, times=1):
        """The name it says it is announced under, once it has said so `times` times."""
        deadline = time.monotonic() + LINE_TIMEOUT
        while time.monotonic() < deadline:
            names = [match[1] for match in map(ANNOUNCED.search, self.errors().splitlines()) if match]
            if len(names) >= times:
                return names[-1]
            if self.process.poll() is not None:
                raise AssertionError("serve ended:\n" + self.errors())
            time.sleep(0.1)
        raise AssertionError("not announced:\n" + self.errors())

    def identification(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=LINE_TIMEOUT) as client:
            client.sendall(b"*IDN?\n")
            return client.makefile().readline().rstrip("\n")

    def stop(self):
        stop(self.process)


def unescape(label):
    """A name as avahi-browse -p writes it: \\DDD for a byte, \\X for a character."""
    return re.sub(r"\\(\d{3}|.)", lambda m: chr(int(m[1])) if m[1].isdigit() else m[1], label)


def mdns_interfaces():
    """The interfaces that have joined the IPv4 mDNS group, 224.0.0.251: those a daemon announces on."""
    joined, interface = set(), None
    with open("/proc/net/igmp") as groups:
        for line in groups:
            if line[:1].isdigit():
                interface = line.split()[1]
            elif line.split()[:1] == ["FB0000E0"]:
                joined.add(interface)
    return joined


def browse(bus):
    """avahi-browse's resolved _scpi-raw._tcp services: (interface, family, name, address, port, txt) each."""
    run = subprocess.run(["avahi-browse", "--resolve", "--terminate", "--parsable", "_scpi-raw._tcp"],
                         env={**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": bus.address}, capture_output=True, text=True,
                         timeout=RUN_TIMEOUT)
    if run.returncode != 0:
        raise AssertionError(run.stderr)
    found = []
    for line in run.stdout.splitlines():
        fields = line.split(";")
        if fields[0] == "=":
            found.append((fields[1], fields[2], unescape(fields[3]), fields[7], int(fields[8]),
                          re.findall(r'"([^"]*)"', fields[9])))
    return found


def lxi_discover(bus):
    """lxi discover --mdns's services: (name, address, service, port) each."""
    run = subprocess.run(["lxi", "discover", "--mdns"], env={**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": bus.address},
                         capture_output=True, text=True, timeout=RUN_TIMEOUT)
    return re.findall(r'Found "(.*)" on address (\S+)\n\s+(\S+) service on port (\d+)', run.stdout)


class NoDaemonTest(unittest.TestCase):
    """Without an Avahi daemon serve says so once and serves."""

    def test_without_a_daemon_serve_says_so_once_and_answers(self):
        with tempfile.TemporaryDirectory() as folder:
            sim = Simulator(folder, "--identity", IDENTITY)
            self.addCleanup(sim.stop)
            bus = SystemBus(folder)
            self.addCleanup(bus.stop)
            cases = {"a system bus without the daemon": bus.address,
                     "no system bus at all": "unix:path=" + os.path.join(folder, "no-bus")}
            for case, address in cases.items():
                with self.subTest(case):
                    server = Server(folder, sim, address)
                    try:
                        self.assertEqual(server.identification().split(",")[2], IDENTITY, server.errors())
                        # Asked again after a while: the line is not said again.
                        self.assertEqual(server.identification().split(",")[2], IDENTITY, server.errors())
                    finally:
                        server.stop()
                    said = [line for line in server.errors().splitlines() if "Avahi" in line or "announced" in line]
                    self.assertEqual(len(said), 1, server.errors())
                    self.assertIn("serving without being announced", said[0])


class AnnouncedTest(unittest.TestCase):
    """serve announced by a daemon of the test's own, as avahi-browse and lxi-tools see it."""

    @classmethod
    def setUpClass(cls):
        reason = avahi_unavailable()
        if reason:
            print(f"skipped: {reason}", file=sys.stderr)
            raise unittest.SkipTest(reason)
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        cls.sim = Simulator(cls.folder.name, "--identity", IDENTITY)
        cls.addClassCleanup(cls.sim.stop)
        cls.bus = SystemBus(cls.folder.name)
        cls.addClassCleanup(cls.bus.stop)
        cls.daemon = AvahiDaemon(cls.folder.name, cls.bus)
        cls.addClassCleanup(lambda: cls.daemon.stop())

    def serve(self, *options, listen="127.0.0.1:0"):
        server = Server(self.folder.name, self.sim, self.bus.address, listen, *options)
        self.addCleanup(server.stop)
        return server

    def test_a_daemon_that_starts_later_announces_it(self):
        self.daemon.stop()
        server = self.serve()
        try:
            # Started without a daemon, then one starts; then that one stops and the next starts.
            for start in (1, 2):
                self.__class__.daemon = AvahiDaemon(self.folder.name, self.bus)
                name = server.announced_name(times=start)
                self.assertIn(server.port, {entry[4] for entry in browse(self.bus) if entry[2] == name})
                if start == 1:
                    self.daemon.stop()
        finally:
            server.stop()
        said = server.errors()
        self.assertIn("no Avahi daemon is running", said)
        self.assertIn("the Avahi daemon stopped", said)

    def test_avahi_browse_and_lxi_find_it_on_loopback_alone(self):
        server = self.serve()
        name = server.announced_name()
        self.assertTrue(name.startswith(f"meter-cli {IDENTITY} on "), name)

        ours = [entry for entry in browse(self.bus) if entry[4] == server.port]
        self.assertTrue(ours, server.errors())
        for interface, family, found_name, address, _, txt in ours:
            # Reached from this computer only, so found on its loopback interface only.
            self.assertEqual((interface, family, found_name, address), ("lo", "IPv4", name, "127.0.0.1"))
            self.assertEqual(txt, ["txtvers=1", "Manufacturer=meter", "Model=meter-cli", f"SerialNumber={IDENTITY}",
                                   "FirmwareVersion=" + server.identification().split(",")[3]])

        self.assertIn((name, "127.0.0.1", "scpi-raw", str(server.port)), lxi_discover(self.bus))

    def test_it_is_found_on_the_interfaces_its_address_is_reached_through(self):
        cases = {"127.0.0.1:0": {"lo"}, "0.0.0.0:0": mdns_interfaces()}
        for listen, interfaces in cases.items():
            with self.subTest(listen):
                server = self.serve(listen=listen)
                try:
                    name = server.announced_name()
                    found = {entry[0] for entry in browse(self.bus)
                             if entry[4] == server.port and entry[2] == name and entry[1] == "IPv4"}
                    self.assertEqual(found, interfaces, server.errors())
                finally:
                    server.stop()  # the instrument is the next case's

    def test_no_announce_is_not_found(self):
        quiet = self.serve("--no-announce")
        # Found beside it at the same moment: the browse would have seen the quiet one too.
        second = Simulator(self.folder.name, "--identity", IDENTITY, name="second")
        self.addCleanup(second.stop)
        announced = Server(self.folder.name, second, self.bus.address)
        self.addCleanup(announced.stop)
        announced.announced_name()
        ports = {entry[4] for entry in browse(self.bus)}
        self.assertIn(announced.port, ports)
        self.assertNotIn(quiet.port, ports, quiet.errors())
        self.assertNotIn(quiet.port, {int(entry[3]) for entry in lxi_discover(self.bus)})
        self.assertNotIn("announced", quiet.errors())


if __name__ == "__main__":
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE = (os.path.abspath(path) for path in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
