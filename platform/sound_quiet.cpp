// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sound_quiet.h"

#ifdef _WIN32
// DirectSound and the wave-out driver print nothing of their own.
void quiet_sound_library() {}
#else
#include <dlfcn.h>

namespace {

// ALSA's error handler, as its header declares it.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int err, const char *fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignore_alsa_error(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

// ALSA is reached at run time: the graphics library loads it for its sound
// driver, and the game needs neither its headers nor a link of its own.
// The same library is then the one the driver uses, and it stays loaded
// with the handler in place until the program ends.
void quiet_sound_library() {
  void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;  // no ALSA on this machine: nothing to quiet
  auto set_handler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(ignore_alsa_error);
}
#endif
