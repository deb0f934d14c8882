// Placeholder bodies until the real ones land.
#include <cstdarg>
#include "kit.h"

namespace kit {

int LoadSound(const char* path, int buffers) { return -1; }
int CopySound(int sound) { return -1; }
void FreeSound(int sound) {}
void PlaySound(int sound, PlayMode mode, bool fromStart) {}
void StopSound(int sound) {}
int IsSoundPlaying(int sound) { return -1; }
void SetSoundVolume(int sound, int volume) {}
void SetSoundRate(int sound, int hz) {}
int GetSoundRate(int sound) { return -1; }
long GetSoundPosition(int sound) { return -1; }
void SetSoundPosition(int sound, long frames) {}
long GetSoundLength(int sound) { return -1; }

}  // namespace kit

namespace kit::detail {
void InitSound(bool) {}
void ShutdownSound() {}
void AdvanceSoundFrame() {}
}  // namespace kit::detail
