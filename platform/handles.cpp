// Kit handles: one counter for every kind, so no handle value is ever handed out twice in a run.
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/handles.h"
#include "platform/kit.h"
#include "platform/kit_phase.h"

namespace kit {
namespace {

std::atomic<int> lastHandle{0};
std::mutex releasersMutex;
std::vector<Releaser>& Releasers() {
  static std::vector<Releaser> releasers;
  return releasers;
}

}  // namespace

int NewHandle() { return ++lastHandle; }

void RegisterReleaser(Releaser releaser) {
  std::lock_guard lock(releasersMutex);
  for (Releaser known : Releasers())
    if (known == releaser) return;
  Releasers().push_back(releaser);
}

}  // namespace kit

int ReleaseHandle(KitHandle handle) {
  if (handle <= 0 || !kit::Running()) return -1;
  std::vector<kit::Releaser> releasers;
  {
    std::lock_guard lock(kit::releasersMutex);
    releasers = kit::Releasers();
  }
  for (kit::Releaser release : releasers)
    if (release(handle)) return 0;
  return -1;
}
