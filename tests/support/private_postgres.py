#!/usr/bin/python3
"""A PostgreSQL server of a test's own: Debian's server programs on a data folder and a unix socket folder
inside a folder of the test's, listening on no network address, so that tests running side by side neither
meet each other's servers nor a server of the machine's.

As a module:

    server = PrivatePostgres(folder)      # or PrivatePostgres() for a temporary folder of its own
    if server.unavailable: skip(server.unavailable)
    server.start()                        # raises RuntimeError with the server's log when it cannot start
    ... server.connection (key=value) or server.uri (postgresql://...) ...
    server.stop()                         # also at the end of a `with PrivatePostgres() as server:` block

From a test program in another language:

    private_postgres.py start FOLDER      prints the key=value connection; exit 77 with the reason when
                                          this machine has no PostgreSQL server programs
    private_postgres.py uri FOLDER        prints the postgresql:// form of a server started there
    private_postgres.py stop FOLDER       stops it (fast: open sessions are ended)

initdb refuses to run as root, and so does the server: as root both run as the user `postgres` (through
runuser), which is given the folder; root reaches the socket all the same. Sessions on the socket are
trusted: only the folder's owner and root can reach it.
"""

import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

SERVER_USER = "postgres"
DATABASE = "postgres"
PORT = 5432  # names the socket file only: the server opens no network port
START_TIMEOUT = 60
SKIPPED = 77


def server_programs():
    """The folder of the newest installed server version with initdb and pg_ctl, or None."""
    candidates = []
    for folder in glob.glob("/usr/lib/postgresql/*/bin"):
        if all(os.access(os.path.join(folder, name), os.X_OK) for name in ("initdb", "pg_ctl", "postgres")):
            version = os.path.basename(os.path.dirname(folder))
            candidates.append((int(version) if version.isdigit() else 0, folder))
    return max(candidates)[1] if candidates else None


class PrivatePostgres:
    def __init__(self, folder=None):
        self._own_folder = folder is None
        self.folder = os.path.abspath(folder) if folder else None
        self.programs = server_programs()
        self.as_root = os.geteuid() == 0
        self.unavailable = None
        if not self.programs:
            self.unavailable = "no PostgreSQL server programs in /usr/lib/postgresql/*/bin (Debian's postgresql)"
        elif self.as_root:
            try:
                pwd.getpwnam(SERVER_USER)
            except KeyError:
                self.unavailable = f"running as root, and there is no user {SERVER_USER} to run the server as"
        self.started = False

    @property
    def data(self):
        return os.path.join(self.folder, "data")

    @property
    def socket_folder(self):
        return os.path.join(self.folder, "socket")

    @property
    def log(self):
        return os.path.join(self.folder, "server.log")

    @property
    def connection(self):
        return f"host={self.socket_folder} port={PORT} dbname={DATABASE} user={SERVER_USER}"

    @property
    def uri(self):
        host = urllib.parse.quote(self.socket_folder, safe="")
        return f"postgresql://{SERVER_USER}@{host}:{PORT}/{DATABASE}"

    def _run(self, program, *arguments, check=True):
        command = [os.path.join(self.programs, program), *arguments]
        if self.as_root:
            command = ["runuser", "-u", SERVER_USER, "--", *command]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=START_TIMEOUT + 30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{program} failed ({result.returncode}):\n{result.stdout}{self._server_log()}")
        return result

    def _server_log(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return "\nserver log:\n" + log.read()
        except OSError:
            return ""

    def _hand_over(self, path):
        if self.as_root:
            user = pwd.getpwnam(SERVER_USER)
            os.chown(path, user.pw_uid, user.pw_gid)

    def start(self):
        if self.unavailable:
            raise RuntimeError(self.unavailable)
        if self.folder is None:
            self.folder = tempfile.mkdtemp(prefix="private-postgres-")
        os.makedirs(self.folder, exist_ok=True)
        # The server's user must reach the folder through every folder above it: the folders of a test's
        # own below the system's temporary folder (mkdtemp makes them private) are opened to be passed
        # through, not listed; and the folder itself is given to that user.
        if self.as_root:
            temporary = os.path.realpath(tempfile.gettempdir())
            above = os.path.dirname(os.path.realpath(self.folder))
            while above.startswith(temporary + os.sep):
                os.chmod(above, os.stat(above).st_mode | 0o001)
                above = os.path.dirname(above)
        self._hand_over(self.folder)
        os.chmod(self.folder, 0o700)
        if not os.path.exists(os.path.join(self.data, "PG_VERSION")):
            self._run("initdb", "--pgdata", self.data, "--username", SERVER_USER, "--auth", "trust",
                      "--encoding", "UTF8", "--locale", "C", "--no-sync")
            with open(os.path.join(self.data, "postgresql.conf"), "a", encoding="utf-8") as conf:
                conf.write(f"\nlisten_addresses = ''\nunix_socket_directories = '{self.socket_folder}'\n"
                           f"port = {PORT}\n")
        os.makedirs(self.socket_folder, mode=0o700, exist_ok=True)
        self._hand_over(self.socket_folder)
        self._run("pg_ctl", "start", "--pgdata", self.data, "--log", self.log, "--wait",
                  "--timeout", str(START_TIMEOUT))
        self.started = True
        return self

    def stop(self, mode="fast"):
        """Stops the server: `fast` ends open sessions and shuts down cleanly, `immediate` is as a crash."""
        if self.folder and os.path.exists(os.path.join(self.data, "postmaster.pid")):
            self._run("pg_ctl", "stop", "--pgdata", self.data, "--mode", mode, "--wait",
                      "--timeout", str(START_TIMEOUT), check=False)
        self.started = False

    def remove(self):
        self.stop()
        if self._own_folder and self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.remove()


def main(arguments):
    if len(arguments) != 2 or arguments[0] not in ("start", "uri", "stop"):
        print(__doc__, file=sys.stderr)
        return 2
    server = PrivatePostgres(arguments[1])
    if arguments[0] == "stop":
        server.stop()
        return 0
    if server.unavailable:
        print(server.unavailable)
        return SKIPPED
    if arguments[0] == "start":
        try:
            server.start()
        except RuntimeError as error:
            print(error, file=sys.stderr)
            return 1
        print(server.connection)
    else:
        print(server.uri)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
