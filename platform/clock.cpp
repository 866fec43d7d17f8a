// Time: the millisecond counter, the plain and the pumping waits, and the virtual clock of
// headless runs, under which a wait only moves the counter on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/clock.h"
#include "platform/headless_settings.h"
#include "platform/kit_phase.h"
#include "platform/kit.h"

namespace kit {
namespace {

// The virtual clock counts microseconds so that the 1/60 s steps of the vsync wait add up
// exactly. It starts well above zero, as a machine's uptime would.
constexpr std::uint64_t kVirtualStartUs = 1'000'000'000;
constexpr std::uint64_t kFrameUs = 1'000'000 / 60;
std::atomic<std::uint64_t> virtualMicroseconds{kVirtualStartUs};
std::chrono::steady_clock::time_point lastFrameTime;  // of the last present, real or not

bool Virtual() { return Headless().virtualClock; }

std::uint32_t RealMilliseconds() {
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

}  // namespace

std::uint32_t NowMilliseconds() {
  if (Virtual()) return static_cast<std::uint32_t>(virtualMicroseconds.load() / 1000);
  return RealMilliseconds();
}

void WaitMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  if (Virtual()) {
    virtualMicroseconds += static_cast<std::uint64_t>(milliseconds) * 1000;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void WaitForVerticalBlank() {
  lastFrameTime = std::chrono::steady_clock::now();
  if (!Virtual()) return;
  const std::uint64_t now = virtualMicroseconds.load();
  virtualMicroseconds = (now / kFrameUs + 1) * kFrameUs;
}

void WaitForNextFrameTime() {
  if (!Virtual()) {
    // No present blocks for the vertical blank here: the frame's time is waited for instead.
    std::this_thread::sleep_until(lastFrameTime + std::chrono::microseconds(kFrameUs));
  }
  WaitForVerticalBlank();
}

}  // namespace kit

int MillisecondClock() { return static_cast<int>(kit::NowMilliseconds() & 0x7FFFFFFFu); }

void Sleep(int ms) { kit::WaitMilliseconds(ms); }
