#pragma once

// The command line of meter-cli: one command, its arguments and its options. Plain parsing; nothing is
// opened or read here.

// Project
#include "counter/counter_reading.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace metercli {

enum class Command { Identify, Count, Sweep, Read, Write, Verify, Blank, Upgrade, Chips, Serve, Checksum, Help, Version };

// Where `serve` listens unless told otherwise: this computer only, on the port SCPI instruments use.
inline constexpr std::string_view DEFAULT_LISTEN_ADDRESS = "127.0.0.1";
inline constexpr std::uint16_t DEFAULT_LISTEN_PORT = 5025;

// A sweep given by its two tuning words rather than by frequencies.
struct SweepWords {
    std::uint32_t start = 0;
    std::uint32_t step = 0;
};

// Addresses FIRST to LAST of an image, both included.
struct AddressRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

struct CliOptions {
    Command command = Command::Help;
    // The command's own arguments: the chip, the file, the pattern.
    std::vector<std::string> arguments;

    // For this run only; never written to the settings file.
    std::string port;  // the first --port
    // write drives an instrument on each --port given, all in one run; every other command takes one.
    std::vector<std::string> ports;
    std::optional<std::uint32_t> baud;
    std::filesystem::path settingsFile;
    std::filesystem::path catalogueFile;
    bool json = false;

    // count and sweep. Gate and input as the counter page numbers them; unset takes the settings file's.
    std::optional<std::uint8_t> gateIndex;
    std::optional<std::uint8_t> inputIndex;
    std::uint64_t repeat = 1;  // -n; 0 runs until interrupted
    std::filesystem::path csvFile;
    std::optional<std::uint32_t> startHz;
    std::optional<std::uint32_t> endHz;
    std::optional<SweepWords> words;
    bool analysis = false;  // sweep: the band's figures after each sweep

    // read
    std::filesystem::path outputFile;
    // write
    bool verify = true;
    std::string serial;        // --serial ADDR:BYTES:START[:STEP], parsed by the production code
    std::string serialFormat;  // --serial-format
    std::filesystem::path serialStateFile;
    std::filesystem::path serialLogFile;  // --log: a line for every number taken and for how its chip ended
    std::string serialDatabase;           // --serial-db: a PostgreSQL connection instead of the state file
    bool repeatChips = false;  // --repeat

    // checksum: the chip whose image the file is loaded into, and the part of the image to sum
    std::string chip;
    std::optional<AddressRange> range;

    // serve: --listen ADDRESS:PORT ("[::1]:5025" for an IPv6 address)
    std::string listenAddress{DEFAULT_LISTEN_ADDRESS};
    std::uint16_t listenPort = DEFAULT_LISTEN_PORT;
    // serve: --allow NETWORK/BITS, each given; empty: anyone who reaches the address may connect
    std::vector<std::string> allowedNetworks;
    bool announce = true;  // over DNS-SD, on the interfaces the address is reached through
};

struct ParsedCommandLine {
    std::optional<CliOptions> options;
    std::string error;  // set when options is empty
};

// `arguments` without the program name.
[[nodiscard]] ParsedCommandLine ParseCliOptions(std::span<const std::string> arguments,
                                                const std::filesystem::path& currentFolder);

struct ListenPlace {
    std::string address;
    std::uint16_t port = 0;
};
// "127.0.0.1:5025", "0.0.0.0:5025", "[::1]:5025", "localhost:5025": an address (or host name) and a port
// from 0 to 65535, 0 for any free one. Empty when the text is not one.
[[nodiscard]] std::optional<ListenPlace> ParseListenPlace(std::string_view text);

// "192.168.1.0/24", "10.0.0.7/32", "fd00::/64": an IPv4 or IPv6 address and a prefix length that fits it.
[[nodiscard]] bool IsNetwork(std::string_view text);

// A gate as "10ms", "100 ms", "1s", "10s", or in seconds ("0.01" … "10"): the counter page's gate index.
[[nodiscard]] std::optional<std::uint8_t> ParseGate(std::string_view text);

[[nodiscard]] std::string CliHelpText(const std::filesystem::path& settingsFile);

}  // namespace metercli
