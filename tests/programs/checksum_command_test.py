"""meter-cli checksum on files, against Python's own figures: zlib.crc32 and the sums over random bytes.

    checksum_command_test.py METER_CLI CATALOGUE

No instrument takes part: the command reads the file alone.
"""

import json
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zlib

from intelhex import IntelHex

METER_CLI, CATALOGUE = sys.argv[1:3]


def checksums(*arguments):
    result = subprocess.run([METER_CLI, "checksum", *arguments, "--json"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"status {result.returncode}: {result.stderr}")
    return json.loads(result.stdout)


def python_figures(data):
    return {
        "crc32": f"{zlib.crc32(data):08X}",
        "sum8": f"{sum(data) & 0xFF:02X}",
        "sum16": f"{sum(data) & 0xFFFF:04X}",
        "xor8": f"{xor(data):02X}",
    }


def xor(data):
    value = 0
    for byte in data:
        value ^= byte
    return value


class ChecksumCommand(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.random = random.Random(0x5EED)

    def tearDown(self):
        self.folder.cleanup()

    def file(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def test_a_binary_file_whole_and_in_part(self):
        data = self.random.randbytes(32768)
        path = self.file("image.bin", data)
        whole = checksums(path)
        self.assertEqual((whole["first"], whole["last"], whole["bytes"]), (0, 32767, 32768))
        for name, value in python_figures(data).items():
            self.assertEqual(whole[name], value, name)
        part = checksums(path, "--range", "0x1000:0x1FFF")
        self.assertEqual((part["first"], part["bytes"]), (0x1000, 0x1000))
        self.assertEqual(part["crc32"], f"{zlib.crc32(data[0x1000:0x2000]):08X}")

    # A hex file covering part of a 24C02: the chip's image, its other bytes blank (FF), as write sends it.
    def test_a_hex_file_as_the_chips_image(self):
        data = self.random.randbytes(48)
        hex_file = IntelHex()
        hex_file.frombytes(data, offset=0x20)
        path = os.path.join(self.folder.name, "part.hex")
        hex_file.write_hex_file(path)
        image = b"\xff" * 0x20 + data + b"\xff" * (256 - 0x20 - len(data))
        result = checksums(path, "--chip", "24C02", "--catalogue", CATALOGUE)
        self.assertEqual(result["bytes"], 256)
        self.assertEqual(result["crc32"], f"{zlib.crc32(image):08X}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
