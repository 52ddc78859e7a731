/*
 * Sets an item's modification time, on Windows by turning the time into a FILETIME and writing it
 * through an open handle, elsewhere through the standard library. On both paths a failure leaves
 * as a filesystem_error.
 */
#include "write_time.h"

#include <chrono>
#include <cstdint>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;

#if defined(_WIN32)

namespace {

// The file clock and the system clock count from epochs whole seconds apart.
std::chrono::seconds file_clock_to_unix_epoch() {
    // The two clocks are read a moment apart; rounding to whole seconds removes that small
    // difference. The result is kept, so later calls use the same distance.
    static const std::chrono::seconds distance = std::chrono::round<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch() - fs::file_time_type::clock::now().time_since_epoch());
    return distance;
}

[[noreturn]] void fail(const fs::path& item, DWORD error) {
    throw fs::filesystem_error("cannot set the modification time", item,
                               std::error_code(static_cast<int>(error), std::system_category()));
}

} // namespace

void zor::testing::set_write_time(const fs::path& item, fs::file_time_type time) {
    // The system counts in 100-nanosecond ticks since 1601.
    using ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr std::chrono::seconds unix_epoch_since_1601{11'644'473'600};
    // Adding the years from 1601 keeps times before 1970 positive: one second before 1970 becomes
    // 11,644,473,599 seconds, counted in ticks.
    const auto since_1601 =
        std::chrono::floor<ticks>(time.time_since_epoch() + file_clock_to_unix_epoch()) + unix_epoch_since_1601;
    const auto count = static_cast<std::uint64_t>(since_1601.count());
    const FILETIME written{static_cast<DWORD>(count & 0xffffffffu), static_cast<DWORD>(count >> 32)};

    // Folders open only with backup semantics.
    HANDLE opened =
        CreateFileW(item.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        fail(item, GetLastError());
    const bool set = SetFileTime(opened, nullptr, nullptr, &written) != 0;
    // Read before CloseHandle, which may replace the last error.
    const DWORD error = GetLastError();
    CloseHandle(opened);
    if (!set)
        fail(item, error);
}

#else

void zor::testing::set_write_time(const fs::path& item, fs::file_time_type time) {
    fs::last_write_time(item, time);
}

#endif
