// A hostile catalogue must not make the reader allocate what its counts and lengths claim. This program
// replaces the global allocation functions to watch the largest single request while such files are loaded.

#include "catalogue/data_chips.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {

std::atomic<std::size_t> g_largestAllocation{0};

void* Allocate(std::size_t size) {
    std::size_t largest = g_largestAllocation.load();
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using catalogue_test::Hex;

TEST(CatalogueLoad, HostileCountsAndLengthsAllocateNothingLarge) {
    const std::string padding(14, '\0');
    const std::string files[] = {
        Hex("FF FF 00 00 00 80") + padding,                    // 2^31 type names
        Hex("FF FF FE FF FF FF") + padding,                    // 2^32 - 2 type names
        Hex("00 00 FF FF FF 7F") + padding,                    // 2^31 - 1 chips
        Hex("01 00 FF FF FF FF FF FF 7F") + padding,           // a type name of 2^31 - 1 bytes
        Hex("01 00 FF FE FF FF FF FF FF FF 7F") + padding,     // a wide type name of 2^31 - 1 characters
        Hex("00 00 01 00 00 00 FF FF FF FE FF FF FF") + padding,  // a chip name of 2^32 - 2 bytes
    };
    constexpr std::size_t ALLOWED = 64 * 1024;
    for (const std::string& file : files) {
        SCOPED_TRACE(catalogue_test::ToHex(file));
        catalogue::CDataChips chips;
        std::istringstream in(file);
        g_largestAllocation = 0;
        const catalogue::CatalogueResult result = chips.Load(in);
        const std::size_t largest = g_largestAllocation;
        EXPECT_FALSE(result.ok);
        EXPECT_LT(largest, ALLOWED);
    }
}

}  // namespace
