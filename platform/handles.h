// Handles (handles.cpp). Never included outside platform/.
#pragma once

namespace kit {

// One counter for every kind, so a handle is never reused within a run.
enum class HandleKind { Image, Sound, Font };
int NewHandle();

// Each kind's module registers how it releases its handles; ReleaseHandle asks each in turn.
using Releaser = bool (*)(int handle);  // true when the handle belonged to this kind
void RegisterReleaser(Releaser releaser);

}  // namespace kit
