#!/usr/bin/python3
"""`meter-cli serve` on a network of its own: the examples of docs/scpi.md (PyVISA and lxi-tools) run as
they are written, against a server on the default address 127.0.0.1:5025, and --allow letting in only the
clients of the networks it names, with clients from addresses of their own. A network namespace (unshare
--net, as root of a user namespace) gives the port and the addresses without touching the computer's.

    scpi_network_e2e.py METER_CLI INSTRUMENT_SIM CATALOGUE SCPI_DOC [unittest options]

Every process started here is ended when its test or class ends, passed or failed.
"""

import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import unittest

import e2e_processes
from e2e_processes import LINE_TIMEOUT, LineReader, Simulator, start, stop

METER_CLI = CATALOGUE = SCPI_DOC = None
RUN_TIMEOUT = 60
IN_NAMESPACE = "METER_SCPI_NETWORK_NAMESPACE"

# The addresses of the namespace's loopback device besides 127.0.0.1 and ::1: each is an address of this
# computer that is not a loopback address, as a network card's would be.
ADDRESSES = ["10.9.0.1/32", "10.9.0.2/32", "10.9.1.7/32", "fd00::1/128", "fd00::2/128"]
SIMULATED_HZ = 1000000  # instrument-sim's input unless told otherwise


def tearDownModule():
    e2e_processes.stop_all()


def set_up_network():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    for address in ADDRESSES:
        extra = ["nodad"] if ":" in address else []
        subprocess.run(["ip", "address", "add", address, "dev", "lo", *extra], check=True)


class Server:
    """`meter-cli serve` with `options`; what it says on standard error is kept in a file."""

    def __init__(self, folder, sim, *options):
        self.log = os.path.join(folder, "serve-stderr.txt")
        with open(self.log, "w") as errors:
            self.process = start([METER_CLI, "serve", "--settings", sim.settings, "--catalogue", CATALOGUE,
                                  *options], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors,
                                 text=True)
        line = LineReader(self.process.stdout).next()
        serving = re.match(r"^serving SCPI on (.*):(\d+)$", line)
        if not serving:
            raise AssertionError(f"not serving: {line!r}\n{self.errors()}")
        self.port = int(serving[2])

    def errors(self):
        with open(self.log) as errors:
            return errors.read()

    def stop(self):
        stop(self.process)


def doc_blocks(language):
    with open(SCPI_DOC, encoding="utf-8") as doc:
        return re.findall(r"^```" + language + r"\n(.*?)^```$", doc.read(), re.M | re.S)


class DocExamplesTest(unittest.TestCase):
    """The examples as the document gives them, against a fresh server: no gate in its settings file, so the
    10 s gate, on the default address."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.sim = Simulator(folder.name)
        self.addCleanup(self.sim.stop)
        self.server = Server(folder.name, self.sim)
        self.addCleanup(self.server.stop)
        self.assertEqual(self.server.port, 5025)

    def assertAnswers(self, lines):
        """The identification, then a reading of the simulated input."""
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("meter,meter-cli,SIM 1.0,"), lines)
        self.assertEqual(float(lines[1]), SIMULATED_HZ, lines)

    def test_the_python_examples(self):
        """The first block is the whole example; the ones after it go on from it, as a reader types them into
        the same session."""
        examples = doc_blocks("python")
        self.assertTrue(examples, "no Python example")
        # Debian's python3, which sees Debian's PyVISA.
        run = subprocess.run(["/usr/bin/python3", "-c", "\n".join(examples)], capture_output=True, text=True,
                             timeout=RUN_TIMEOUT + 15 * (len(examples) - 1))
        self.assertEqual(run.returncode, 0, run.stderr + self.server.errors())
        lines = run.stdout.splitlines()
        self.assertAnswers(lines[:2])
        if len(examples) > 1:
            # The overlapped count's reading, fetched once it is done.
            self.assertEqual(float(lines[-1]), SIMULATED_HZ, lines)

    def test_the_lxi_tools_example(self):
        commands = [shlex.split(line) for block in doc_blocks("sh") for line in block.splitlines()
                    if line.startswith("lxi ")]
        self.assertTrue(commands, "no lxi-tools example")
        answers = []
        for command in commands:
            run = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 0, run.stderr + self.server.errors())
            answers += run.stdout.splitlines()
        self.assertAnswers(answers)
        # What the document says of lxi-tools without --raw.
        without = subprocess.run([word for word in commands[0] if word != "--raw"], capture_output=True,
                                 text=True, timeout=RUN_TIMEOUT)
        self.assertNotEqual(without.returncode, 0)
        self.assertIn("Unable to connect to LXI device", without.stdout + without.stderr)


class AllowTest(unittest.TestCase):
    """--allow NETWORK/BITS: clients of the networks named are served, any other is closed at once and named
    on standard error."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.sim = Simulator(self.folder)
        self.addCleanup(self.sim.stop)

    def served(self, family, source, target, port):
        """True when a client from `source` gets its answer, False when it is closed without one."""
        with socket.socket(family, socket.SOCK_STREAM) as client:
            client.settimeout(LINE_TIMEOUT)
            client.bind((source, 0))
            client.connect((target, port))
            try:
                client.sendall(b"*IDN?\n")
                answer = client.recv(4096)
            except (ConnectionResetError, BrokenPipeError):
                answer = b""
        if answer:
            self.assertTrue(answer.startswith(b"meter,meter-cli,"), answer)
        return bool(answer)

    def test_only_the_networks_allowed_connect(self):
        four, six = socket.AF_INET, socket.AF_INET6
        servers = [
            # (--listen, --allow values, what standard error says of the listen, [(family, source, served)])
            ("0.0.0.0:0", ["10.9.0.1/32", "10.9.1.0/24"], "for clients of 10.9.0.1/32, 10.9.1.0/24 only",
             [(four, "10.9.0.1", True), (four, "10.9.1.7", True), (four, "10.9.0.2", False),
              (four, "127.0.0.1", False)]),
            ("[::]:0", ["fd00::1/128"], "for clients of fd00::1/128 only",
             [(six, "fd00::1", True), (six, "fd00::2", False)]),
            # Without --allow, anyone who reaches the address, with the warning.
            ("0.0.0.0:0", [], "SCPI has no authentication", [(four, "10.9.0.2", True)]),
        ]
        for listen, allowed, listening, clients in servers:
            options = ["--listen", listen] + [word for network in allowed for word in ("--allow", network)]
            server = Server(self.folder, self.sim, *options)
            try:
                self.assertIn(listening, server.errors())
                for family, source, expected in clients:
                    with self.subTest(listen=listen, source=source):
                        target = "10.9.0.1" if family == four else "fd00::1"
                        self.assertEqual(self.served(family, source, target, server.port), expected,
                                         server.errors())
                        if not expected:
                            self.assertIn(f"refused client {source}:", server.errors())
            finally:
                server.stop()


if __name__ == "__main__":
    if os.environ.get(IN_NAMESPACE) != "1":
        probe = subprocess.run(["unshare", "--net", "--map-root-user", "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"skipped: no network namespace can be made here ({probe.stderr.strip()})")
            sys.exit(0)
        os.environ[IN_NAMESPACE] = "1"
        os.execvp("unshare", ["unshare", "--net", "--map-root-user", sys.executable, "-B", *sys.argv])
    set_up_network()
    METER_CLI, e2e_processes.SIMULATOR, CATALOGUE, SCPI_DOC = (os.path.abspath(path) for path in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]])
